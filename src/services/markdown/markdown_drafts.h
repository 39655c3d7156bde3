#pragma once

#include <QString>

#include <optional>

namespace benchloft {

// What the Markdown editor was holding when its page went away: enough to show the same document,
// saved or not, when the page is built again.
struct MarkdownDraft {
    std::optional<QString> openedFor; // the path the page was built or last re-pointed with
    QString text;
    QString savedText; // the text as last read or written; differs from text while unsaved
    QString title;
    std::optional<QString> currentPath;
    int cursorPosition = 0;

    bool hasUnsavedChanges() const { return text != savedText; }
};

// The process-wide holder of the one Markdown draft; the main screen rebuilds pages on every tab
// switch, and this is where the editor's text waits meanwhile. UI thread only.
class MarkdownDrafts {
public:
    static MarkdownDrafts& instance();

    const std::optional<MarkdownDraft>& draft() const { return m_draft; }
    void keep(MarkdownDraft draft) { m_draft = std::move(draft); }
    void clear() { m_draft.reset(); }
    // A save that finished after its page went away: the draft it came from now names the file
    // written and counts text as saved.
    void recordSave(const QString& title, const std::optional<QString>& previousPath, const QString& path,
                    const QString& text);

private:
    std::optional<MarkdownDraft> m_draft;
};

} // namespace benchloft
