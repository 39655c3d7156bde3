#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QList>
#include <QMargins>
#include <QUrl>

#include "services/markdown/rendered_markdown.h"

#include <functional>
#include <memory>
#include <optional>

class QTextDocument;

namespace benchloft {

class ImageCache;
class MarkdownTextDocument;

// A scrolling, selectable view of GitHub-flavoured Markdown that keeps up with typing on long
// documents. Parsing runs off the UI thread, one render at a time: text set while a render runs
// waits, and only the newest waiting text is rendered next. An edit is rendered by parsing only the
// top-level blocks around it (see renderEdit) and shown at once; a whole parse then follows in the
// background, once the newest text is shown, and replaces any block that differs, so what stays on
// screen is always what a whole parse gives. Each top-level block is laid out as a
// document of its own, so an edit lays out again only the blocks whose HTML changed; blocks in view
// are laid out first, those a few screens above and below in short slices while the UI idles, and
// the rest only when scrolled near (estimated heights stand in for them until then).
// Links show as links and do nothing, but for the "▶ Run" link under shell code blocks, whose click
// asks for the block to run (runRequested; nothing runs without it); titles of links and pictures
// show as tool tips. Pictures of
// local files are read off the UI thread and shown once decoded; nothing comes from the network.
class MarkdownPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    // pictures: the application's picture cache; without one the preview keeps its own.
    explicit MarkdownPreview(ImageCache* pictures = nullptr, QWidget* parent = nullptr);
    ~MarkdownPreview() override;

    void setMarkdown(const QString& markdown);
    // Pull form for long texts: source() is asked for the text only when a render starts, so a
    // burst of edits costs one copy of the text per render, not one per keystroke. Paragraph and
    // line separators (U+2029, U+2028, as in QTextDocument's raw text) count as line feeds.
    void setSource(std::function<QString()> source) { m_source = std::move(source); }
    void sourceChanged();
    // Space kept clear around the rendered text inside the viewport.
    void setInsets(QMargins insets);
    // The folder relative picture paths start from (a document's own folder); none by default.
    void setBaseFolder(const QString& folder);

    // True while a render runs or text waits for one.
    bool isRendering() const { return m_renderRunning || m_waitingText.has_value() || m_sourceStale; }
    // True until the text shown has been checked against a whole parse (after an edit rendered
    // in part).
    bool isVerifying() const { return m_needsCheck || m_checkRunning; }
    // The HTML of every block shown, in order.
    QByteArray shownHtml() const;
    int blockCount() const { return int(m_blocks.size()); }
    // Block index's document, laid out at the current width.
    QTextDocument* blockDocument(int index);
    // How many blocks were laid out since construction (each edit adds only the changed ones).
    qint64 layoutCount() const { return m_layoutCount; }
    // Every block's text, blocks separated by a blank line.
    QString toPlainText();
    QString selectedText() const;
    void selectAll();
    // The code of the run link under a viewport point, if any.
    std::optional<QString> runCodeAt(const QPoint& viewportPoint);

signals:
    // The newest text given is now shown.
    void rendered();
    // The text shown is now known to be shown as a whole parse renders it.
    void verified();
    // The run link of a shell code block was clicked: code is the block's text.
    void runRequested(const QString& code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Block {
        std::shared_ptr<MarkdownTextDocument> document; // null until laid out
        qreal height = 0;                               // laid out, or estimated until then
        qreal topMargin = 0;                            // first and last paragraph margins, left out of the height
        qreal bottomMargin = 0;
        qreal width = -1; // the width the document was laid out at
        qreal extent = 0; // how wide it is laid out: a table can be wider than the text
    };
    struct Rendered;
    // A place in the text: a block and a character position inside its document.
    struct Position {
        int block = -1;
        int offset = 0;
        bool operator==(const Position&) const = default;
        bool operator<(const Position& other) const
        {
            return block != other.block ? block < other.block : offset < other.offset;
        }
    };

    void startRender();
    void startCheck();
    void apply(const Rendered& rendered);
    // Lets go of a rendering off the UI thread: freeing a long document's blocks takes a while.
    static void release(markdown::SharedRendering rendering);
    bool layOut(int index);
    void layOutIdleSlice();
    void queueIdleSlice();
    void layOutVisible();
    void updateScrollRange();
    qreal blockTop(int index);
    int blockAt(qreal y);
    qreal contentWidth() const;
    // How far the view is scrolled sideways: wide tables make the text wider than the view.
    int sideScroll() const;
    // The block under a viewport point and the character position there (-1 when an exact hit
    // finds none).
    Position hitTest(const QPoint& viewportPoint, Qt::HitTestAccuracy accuracy);
    Position positionAt(const QPoint& viewportPoint);
    QString toolTipAt(const QPoint& viewportPoint);
    void pictureLoaded(const QString& path);

    ImageCache* m_pictures;
    QList<Block> m_blocks;
    markdown::SharedRendering m_shown; // the rendering m_blocks show
    quint64 m_shownVersion = 0;        // counts changes of m_shown
    bool m_needsCheck = false;         // m_shown came from an edit rendered in part
    bool m_checkRunning = false;
    QList<qreal> m_tops; // valid while !m_topsDirty
    bool m_topsDirty = true;
    QMargins m_insets{24, 24, 24, 24};
    QUrl m_baseUrl;
    qreal m_layoutWidth = -1;
    std::optional<QString> m_waitingText;
    std::function<QString()> m_source;
    bool m_sourceStale = false;
    bool m_renderRunning = false;
    bool m_idleSliceQueued = false;
    qint64 m_layoutCount = 0;
    Position m_anchor;
    Position m_cursor;
};

} // namespace benchloft
