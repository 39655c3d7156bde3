#pragma once

#include "components/canvas_floating_bar.h"
#include "screens/page.h"
#include "services/markdown/markdown_service.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <utility>

class QLineEdit;
class QPlainTextEdit;

namespace benchloft {

class BusyIndicator;
class FindBar;
class ImageCache;
class MarkdownDocument;
class MarkdownPreview;
class ModalOverlay;
class SegmentedSwitch;
class SplitDivider;

// Which panes the Markdown page shows.
enum class MarkdownMode { edit, split, preview };

// The Markdown tab: a view on the open document (MarkdownDocument), edited as plain text beside a
// live preview, saved through the Markdown store under its title. The editor edits the document's
// own text, so typing, undo and the cursor outlive the page (which the main screen rebuilds on
// every tab switch). Unsaved work is never dropped without a question: starting another document
// over unsaved text, saving over another document's file, or over a version another program
// wrote, asks first. A failed save is reported and keeps the text.
class MarkdownPage : public Page {
    Q_OBJECT
public:
    static constexpr int savedNoticeMs = 1200;
    static constexpr int errorNoticeMs = 8000;
    static constexpr double minimumRatio = 0.2;
    static constexpr double maximumRatio = 0.8;

    // pictures: the application's picture cache, which the preview reads pictures through.
    MarkdownPage(MarkdownDocument& document, ImageCache& pictures, QWidget* parent = nullptr);
    ~MarkdownPage() override;

    MarkdownDocument& document() const { return m_document; }

    // Opens another document (or an empty "Untitled" one), asking first when that would drop
    // unsaved text. The document shown changes nothing.
    void openDocument(std::optional<QString> path) override;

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

    QString title() const;
    std::optional<QString> currentPath() const;
    bool isLoading() const;
    bool hasUnsavedChanges() const;

    QPlainTextEdit* editor() const { return m_editor; }
    MarkdownPreview* preview() const { return m_preview; }
    SplitDivider* divider() const { return m_divider; }
    SegmentedSwitch* modeSwitch() const { return m_modeSwitch; }
    QLineEdit* titleField() const { return m_titleField; }
    FindBar* findBar() const { return m_findBar; }
    // Shows the find bar over the source (switching from preview to split), with the replace row
    // when replacing.
    void openFind(bool replacing);
    CanvasFloatingBar* floatingBar() const { return m_bar; }

signals:
    void saved(const QString& path);
    void saveFailed(const QString& message);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void safeAreaChanged() override;

private:
    void askToReplace();
    void askAboutChangedFile();
    void askToDiscardThen(std::function<void()> discard);
    void ask(ModalOverlay* dialog);
    void documentOpened();
    void followDocumentFolder();
    void rebuildBar();
    void layoutPanes();
    void focusEditor();
    // Where the text starts below the chrome, the title and the switch: in the source (below the
    // find bar too, when it shows) and in the preview.
    void setTopInsets(int editorTop, int previewTop);

    MarkdownDocument& m_document;
    MarkdownMode m_mode = MarkdownMode::split;
    double m_splitRatio = 0.5;
    int m_dragStartEditorWidth = 0;
    bool m_barHasContent = false;
    std::pair<int, int> m_topInsets{-1, -1};

    QPlainTextEdit* m_editor;
    MarkdownPreview* m_preview;
    SplitDivider* m_divider;
    SegmentedSwitch* m_modeSwitch;
    QLineEdit* m_titleField;
    FindBar* m_findBar;
    BusyIndicator* m_busy;
    QPointer<CanvasFloatingBar> m_bar;
};

} // namespace benchloft
