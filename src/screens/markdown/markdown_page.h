#pragma once

#include "components/canvas_floating_bar.h"
#include "screens/page.h"
#include "services/markdown/markdown_service.h"

#include <QPointer>

#include <functional>
#include <optional>

class QPlainTextEdit;

namespace benchloft {

class BusyIndicator;
class MarkdownPreview;
class ModalOverlay;
class SegmentedSwitch;
class SplitDivider;

// Which panes the Markdown page shows.
enum class MarkdownMode { edit, split, preview };

// The Markdown tab: one document edited as plain text beside a live preview, saved through the
// Markdown store under its title. Unsaved work is never dropped without a question: the editor's
// state outlives the page (which the main screen rebuilds on every tab switch) in MarkdownDrafts,
// and starting another document over unsaved text, or saving over another document's file, asks
// first. A failed save shows its error and keeps the text.
class MarkdownPage : public Page {
    Q_OBJECT
public:
    static constexpr int savedNoticeMs = 1200;
    static constexpr int errorNoticeMs = 8000;
    static constexpr double minimumRatio = 0.2;
    static constexpr double maximumRatio = 0.8;

    explicit MarkdownPage(std::optional<QString> path, QWidget* parent = nullptr);
    ~MarkdownPage() override;

    // The screen now remembers another document: open it (or an empty "Untitled" one), asking
    // first when that would drop unsaved text. An equal path changes nothing.
    void setMarkdownPath(std::optional<QString> path) override;

    // Reads path into the editor; the title becomes the file name with every ".md" removed.
    void loadFile(const QString& path);
    // Writes the document under its title; asks before replacing another document's file.
    void saveMarkdown();
    void showSaveAnimation();
    // Asks for a name and starts a new, empty document of that name, saved at once.
    void newMarkdown();
    void shareMarkdown();

    MarkdownMode mode() const { return m_mode; }
    void setMode(MarkdownMode mode);
    double splitRatio() const { return m_splitRatio; }
    // Clamped to 0.2 .. 0.8.
    void setSplitRatio(double ratio);

    QString title() const { return m_title; }
    std::optional<QString> currentPath() const { return m_currentPath; }
    bool isLoading() const { return m_loading; }
    bool hasUnsavedChanges() const;

    QPlainTextEdit* editor() const { return m_editor; }
    MarkdownPreview* preview() const { return m_preview; }
    SplitDivider* divider() const { return m_divider; }
    SegmentedSwitch* modeSwitch() const { return m_modeSwitch; }
    CanvasFloatingBar* floatingBar() const { return m_bar; }

signals:
    void loadFinished();
    void saved(const QString& path);
    void saveFailed(const QString& message);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void save(MarkdownService::ExistingFile existing);
    void savedAs(const QString& path, const QString& text);
    void askToReplace();
    void showSaveError(const QString& message);
    void open(std::optional<QString> path);
    void startNewDocument(const QString& title);
    void setText(const QString& text);
    void askToDiscardThen(std::function<void()> discard);
    void ask(ModalOverlay* dialog);
    void rebuildBar();
    void layoutPanes();
    void focusEditor();
    void setTopInset(int top);

    MarkdownService m_service;
    std::optional<QString> m_openedFor; // what the screen handed in
    MarkdownMode m_mode = MarkdownMode::split;
    QString m_title;
    std::optional<QString> m_currentPath;
    QString m_savedText;
    bool m_loading = false;
    double m_splitRatio = 0.5;
    int m_dragStartEditorWidth = 0;
    bool m_barHasContent = false;
    int m_topInset = -1;

    QPlainTextEdit* m_editor;
    MarkdownPreview* m_preview;
    SplitDivider* m_divider;
    SegmentedSwitch* m_modeSwitch;
    BusyIndicator* m_busy;
    QPointer<CanvasFloatingBar> m_bar;
};

} // namespace benchloft
