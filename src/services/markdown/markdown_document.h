#pragma once

#include "markdown_file.h"
#include "markdown_service.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QTextDocument;

namespace benchloft {

class FailureNotices;

// The open Markdown document: its file (none until first saved), its title, its text (the
// QTextDocument every editor view shows and edits, so typing, undo and the cursor survive the page
// being rebuilt), and which version of the file the text came from. It lives in the application
// context; the Markdown page is a view on it.
//
// A file is adopted only when reading it succeeded: a file that cannot be read is reported and the
// document stays as it was. Before a write replaces the file (or a retitle deletes it), the file's
// stamp is compared with the one this document read or wrote: a version another program wrote in
// between is never overwritten or deleted without the user's word.
class MarkdownDocument : public QObject {
    Q_OBJECT
public:
    static constexpr const char* untitled = "Untitled";

    explicit MarkdownDocument(FailureNotices& notices, QObject* parent = nullptr);
    ~MarkdownDocument() override;

    QTextDocument* textDocument() const { return m_text; }
    QString text() const;
    const std::optional<QString>& path() const { return m_path; }
    const QString& title() const { return m_title; }
    bool isLoading() const { return m_loadingPath.has_value(); }
    // The text differs from what was last read or written.
    bool hasUnsavedChanges() const;

    // Where the editor's cursor was when its view went away.
    int cursorPosition() const { return m_cursorPosition; }
    void setCursorPosition(int position) { m_cursorPosition = position; }

    // Reads path and shows it when the read succeeds (none: an empty "Untitled" document).
    // Opening the file shown does nothing. Callers ask before dropping unsaved text.
    void open(const std::optional<QString>& path);
    // Reads the file again, dropping unsaved text.
    void reload();
    // An empty document under title, saved at once.
    void startNew(const QString& title);

    // What a save does when the file changed on disk since it was read or written.
    enum class ChangedFile { Ask, Overwrite };
    // Writes the text under the title. existing: what to do when another document already has
    // the title's file. Ends in saved(), or fileChangedOnSave() / titleTaken() (nothing written),
    // or a reported failure.
    void save(MarkdownService::ExistingFile existing = MarkdownService::ExistingFile::Refuse,
              ChangedFile changed = ChangedFile::Ask);
    // Saves the text as a new document "<title> copy" (the file on disk stays as it is).
    void saveAsCopy();
    // Gives the document another title. A document with a file is saved under the new title at
    // once, which moves its file (the store deletes the old one, the file the text came from);
    // one without waits for its first save.
    void rename(const QString& title);
    // Takes a rename back: the title of the file shown again (nothing for a document without one).
    void restoreTitle();
    // Looks whether another program changed the file: reloads quietly when there is no unsaved
    // text, and says fileChangedOutside() otherwise.
    void checkFile();

signals:
    void loadingChanged();
    void titleChanged();
    // The document now shows another file or text (open, reload, new).
    void opened();
    void saved(const QString& path);
    void saveFailed(const QString& message);
    // The title's file belongs to another document.
    void titleTaken();
    // The file on disk is not the version the text came from: while saving (nothing written) or
    // found by checkFile() with unsaved text.
    void fileChangedOnSave();
    void fileChangedOutside();

private:
    // What the worker knows of the file: updated by each read and write in queue order, so a
    // save queued behind another compares against the stamp that save left.
    struct Tracker;

    void read(const QString& path);
    void adopt(const QString& path, const QString& text, const std::shared_ptr<Tracker>& tracker);
    void write(const QString& title, MarkdownService::ExistingFile existing, ChangedFile changed, bool asCopy);

    FailureNotices& m_notices;
    QTextDocument* m_text;
    std::optional<QString> m_path;
    QString m_title;
    std::shared_ptr<Tracker> m_tracker;
    std::optional<QString> m_loadingPath;
    quint64 m_loadToken = 0;
    quint64 m_generation = 0; // changes whenever the document starts on other text
    int m_cursorPosition = 0;
};

} // namespace benchloft
