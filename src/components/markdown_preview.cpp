#include "markdown_preview.h"

#include "accessibility.h"

#include "core/error.h"
#include "core/when_finished.h"
#include "markdown_text_document.h"
#include "services/common/image_cache.h"
#include "services/common/run_in_pool.h"
#include "services/markdown/markdown_renderer.h"
#include "theme.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QThreadPool>
#include <QTimer>
#include <QToolTip>

namespace benchloft {

namespace {

constexpr qint64 idleSliceMs = 6;           // a slice of background layout stays well inside one frame
constexpr qreal neighbourhoodScreens = 3.0; // how far above and below the viewport layout runs ahead

} // namespace

// A render, and how it lines up with the blocks shown when it started: the first `prefix` and the
// last `suffix` blocks are unchanged (the usual case for one keystroke), the rest is new.
struct MarkdownPreview::Rendered {
    markdown::SharedRendering rendering;
    qsizetype prefix = 0;
    qsizetype suffix = 0;
    bool partial = false; // an edit rendered in part, to be checked against a whole parse
};

namespace {

// One thread of its own for the whole parses that check edits and for freeing old renderings, so
// that neither keeps the next edit's render waiting for a thread of the global pool. Never
// destroyed; the application waits for its work as it ends, before static data goes that a parse
// still running could read.
QThreadPool* backgroundPool()
{
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(1);
        qAddPostRoutine([] { backgroundPool()->waitForDone(); });
        return threads;
    }();
    return pool;
}

// How many blocks at the start and at the end two lists of blocks share (and the end's count
// leaves the start's alone). Equal 64-bit hashes of the HTML stand for equal blocks.
std::pair<qsizetype, qsizetype> sharedEnds(const QList<size_t>& oldKeys, const QList<size_t>& newKeys)
{
    const qsizetype common = std::min(oldKeys.size(), newKeys.size());
    qsizetype prefix = 0;
    while (prefix < common && oldKeys[prefix] == newKeys[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < common - prefix && oldKeys[oldKeys.size() - 1 - suffix] == newKeys[newKeys.size() - 1 - suffix])
        ++suffix;
    return {prefix, suffix};
}

} // namespace

MarkdownPreview::MarkdownPreview(ImageCache* pictures, QWidget* parent)
    : QAbstractScrollArea(parent), m_pictures(pictures ? pictures : new ImageCache(this))
{
    connect(m_pictures, &ImageCache::loaded, this, &MarkdownPreview::pictureLoaded);
    setObjectName(QStringLiteral("markdownPreview"));
    setAccessibleRole(this, QAccessible::Document);
    setAccessibleName(tr("Preview"));
    setFrameShape(QFrame::NoFrame);
    // Reached with Tab too, to scroll and select with the keyboard.
    setFocusPolicy(Qt::StrongFocus);
    // Only a table wider than the view makes the text scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setSingleStep(40);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
}

MarkdownPreview::~MarkdownPreview() = default;

void MarkdownPreview::setInsets(QMargins insets)
{
    m_insets = insets;
    m_topsDirty = true;
    updateScrollRange();
    viewport()->update();
}

void MarkdownPreview::setBaseFolder(const QString& folder)
{
    const QUrl base = folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder + QLatin1Char('/'));
    if (base == m_baseUrl)
        return;
    m_baseUrl = base;
    // Pictures found (or not) from the old folder are looked up again.
    for (Block& block : m_blocks)
        block.document.reset();
    m_topsDirty = true;
    layOutVisible();
    updateScrollRange();
    viewport()->update();
    queueIdleSlice();
}

void MarkdownPreview::setMarkdown(const QString& markdown)
{
    m_waitingText = markdown;
    m_sourceStale = false;
    startRender();
}

void MarkdownPreview::sourceChanged()
{
    m_waitingText.reset();
    m_sourceStale = true;
    startRender();
}

void MarkdownPreview::startRender()
{
    if (m_renderRunning)
        return;
    QString text;
    if (m_waitingText) {
        text = std::move(*m_waitingText);
        m_waitingText.reset();
    } else if (m_sourceStale && m_source) {
        text = m_source();
        m_sourceStale = false;
    } else {
        return;
    }
    m_renderRunning = true;
    // The preview may go (its page left) while a render runs.
    auto render = runInPool([text, shown = m_shown] {
        // An editor's raw text separates paragraphs with U+2029; Markdown wants line feeds.
        QString source = text;
        source.replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QChar::LineSeparator, QLatin1Char('\n'));
        QByteArray utf8 = source.toUtf8();
        Rendered rendered;
        if (shown) {
            if (std::optional<markdown::EditRendering> edit = markdown::renderEdit(shown, utf8, true)) {
                // Only the blocks of the part parsed again can differ; of those, equal ones are kept.
                const qsizetype before = edit->firstBlock;
                const qsizetype after = shown->blocks.size() - before - edit->replacedBlocks;
                const auto [prefix, suffix] = sharedEnds(shown->keys.sliced(before, edit->replacedBlocks),
                                                         edit->rendering->keys.sliced(before, edit->newBlocks));
                rendered.prefix = before + prefix;
                rendered.suffix = after + suffix;
                rendered.partial = edit->rendering != shown;
                rendered.rendering = std::move(edit->rendering);
                return rendered;
            }
        }
        rendered.rendering = markdown::renderMarkdown(std::move(utf8), true);
        if (shown)
            std::tie(rendered.prefix, rendered.suffix) = sharedEnds(shown->keys, rendered.rendering->keys);
        return rendered;
    });
    whenFinished(std::move(render), this, [this](QFuture<Rendered> done) {
        m_renderRunning = false;
        std::optional<Rendered> result;
        try {
            result = done.result();
        } catch (...) {
            logError("Error rendering markdown: ", std::current_exception());
            startRender();
            return;
        }
        runLoggingErrors("Error rendering markdown: ", [&] { apply(*result); });
        if (!isRendering()) {
            emit rendered();
            startCheck();
            return;
        }
        // The next render starts in a later turn of the event loop, so that applying one and
        // taking the text for the next never add up to one long stall.
        QMetaObject::invokeMethod(this, &MarkdownPreview::startRender, Qt::QueuedConnection);
    });
}

void MarkdownPreview::startCheck()
{
    // One whole parse at a time, of the newest text shown: while edits keep coming it waits, and
    // a parse overtaken by an edit is dropped and made again for the text shown then.
    if (m_checkRunning || !m_needsCheck || isRendering() || !m_shown)
        return;
    m_checkRunning = true;
    auto check = runInPool(backgroundPool(), [shown = m_shown] {
        Rendered whole;
        whole.rendering = markdown::renderMarkdown(shown->source, true);
        std::tie(whole.prefix, whole.suffix) = sharedEnds(shown->keys, whole.rendering->keys);
        return whole;
    });
    whenFinished(std::move(check), this, [this, version = m_shownVersion](QFuture<Rendered> done) {
        m_checkRunning = false;
        std::optional<Rendered> result;
        try {
            result = done.result();
        } catch (...) {
            logError("Error rendering markdown: ", std::current_exception());
            return;
        }
        if (version != m_shownVersion) {
            release(std::move(result->rendering));
            startCheck();
            return;
        }
        m_needsCheck = false;
        if (result->prefix == m_blocks.size() && result->rendering->blocks.size() == m_blocks.size()) {
            // As shown already; the whole parse's notes of where blocks lie are kept for the next
            // edit, and the blocks' laid-out documents stay.
            release(std::exchange(m_shown, result->rendering));
        } else {
            runLoggingErrors("Error rendering markdown: ", [&] { apply(*result); });
        }
        emit verified();
    });
}

void MarkdownPreview::release(markdown::SharedRendering rendering)
{
    if (rendering && rendering.use_count() == 1)
        backgroundPool()->start([rendering = std::move(rendering)]() mutable { rendering.reset(); });
}

QByteArray MarkdownPreview::shownHtml() const
{
    return m_shown ? m_shown->blocks.join() : QByteArray();
}

void MarkdownPreview::apply(const Rendered& rendered)
{
    // Blocks outside the changed stretch keep their laid-out documents; only new ones cost layout.
    const markdown::RenderedMarkdown& rendering = *rendered.rendering;
    const qsizetype changedFrom = rendered.prefix;
    const qsizetype oldChangedTo = m_blocks.size() - rendered.suffix;
    const qsizetype newChangedTo = rendering.blocks.size() - rendered.suffix;
    const qreal width = contentWidth();
    QList<Block> changed;
    changed.reserve(newChangedTo - changedFrom);
    for (qsizetype i = changedFrom; i < newChangedTo; ++i) {
        Block block;
        // A rough height until it is laid out: about 8 px per character across, 20 px a line.
        const qreal lines = std::ceil(rendering.blocks[i].size() * 0.8 * 8.0 / qMax<qreal>(width, 80.0));
        block.height = 20.0 * qMax<qreal>(lines, 1.0) + 10.0;
        changed.append(std::move(block));
    }
    m_blocks.remove(changedFrom, oldChangedTo - changedFrom);
    m_blocks.insert(changedFrom, changed.size(), Block{});
    std::move(changed.begin(), changed.end(), m_blocks.begin() + changedFrom);
    release(std::exchange(m_shown, rendered.rendering));
    ++m_shownVersion;
    m_needsCheck = rendered.partial;
    m_anchor = m_cursor = Position{};
    m_topsDirty = true;
    layOutVisible();
    updateScrollRange();
    viewport()->update();
    queueIdleSlice();
}

qreal MarkdownPreview::contentWidth() const
{
    // The scroll bar's room is always kept, so its appearing does not lay everything out again.
    const int bar = verticalScrollBar()->isVisible() ? 0 : verticalScrollBar()->sizeHint().width();
    return qMax(40, viewport()->width() - bar - m_insets.left() - m_insets.right());
}

bool MarkdownPreview::layOut(int index)
{
    Block& block = m_blocks[index];
    const qreal width = contentWidth();
    if (block.document && block.width == width)
        return false;
    // Pictures were fitted to the width the document was made at.
    if (block.document && block.document->placedPictures())
        block.document.reset();
    if (!block.document) {
        auto document = std::make_shared<MarkdownTextDocument>(m_pictures);
        document->setDocumentMargin(0);
        document->setBaseUrl(m_baseUrl);
        document->setDefaultFont(theme::font(14));
        document->setDefaultStyleSheet(markdown::styleSheet());
        document->setTextWidth(width);
        if (markdown::isTable(m_shown->blocks[index])) {
            // Columns as wide as their longest word at least: a table too wide scrolls sideways.
            QTextOption option = document->defaultTextOption();
            option.setWrapMode(QTextOption::WordWrap);
            document->setDefaultTextOption(option);
        }
        // Whitespace after the block's last tag would show as a trailing space.
        document->setHtml(QString::fromUtf8(m_shown->blocks[index].trimmed()));
        block.document = std::move(document);
    }
    block.document->setTextWidth(width);
    block.width = width;
    const QTextBlock first = block.document->begin();
    const QTextBlock last = block.document->lastBlock();
    block.topMargin = first.isValid() ? first.blockFormat().topMargin() : 0;
    block.bottomMargin = last.isValid() ? last.blockFormat().bottomMargin() : 0;
    block.height = block.document->size().height();
    // Only a table is let grow wider than the text; anything else wider (deep indentation) is
    // clipped as before rather than made to scroll.
    block.extent = markdown::isTable(m_shown->blocks[index]) ? block.document->size().width() : 0;
    ++m_layoutCount;
    m_topsDirty = true;
    return true;
}

void MarkdownPreview::pictureLoaded(const QString& path)
{
    // Blocks that waited for the picture are made again; the cache now answers at once.
    bool changed = false;
    for (Block& block : m_blocks) {
        if (block.document && block.document->waitingPictures().contains(path)) {
            block.document.reset();
            changed = true;
        }
    }
    if (!changed)
        return;
    m_topsDirty = true;
    layOutVisible();
    updateScrollRange();
    viewport()->update();
    queueIdleSlice();
}

void MarkdownPreview::layOutVisible()
{
    const qreal top = verticalScrollBar()->value() - m_insets.top();
    const qreal bottom = top + viewport()->height() + 200;
    const int first = blockAt(top);
    if (first < 0)
        return;
    // Walks down by the new heights, so tops are worked out once afterwards, not per block.
    qreal y = blockTop(first);
    for (int i = first; i < m_blocks.size() && y < bottom; ++i) {
        if (i > first)
            y += qMax(m_blocks[i - 1].bottomMargin, m_blocks[i].topMargin);
        layOut(i);
        y += m_blocks[i].height;
    }
}

void MarkdownPreview::layOutIdleSlice()
{
    m_idleSliceQueued = false;
    QElapsedTimer clock;
    clock.start();
    // Blocks laid out above the viewport change their height: what the user reads stays put.
    const qreal viewTop = verticalScrollBar()->value() - m_insets.top();
    const int anchor = blockAt(viewTop);
    const qreal anchorOffset = anchor >= 0 ? viewTop - blockTop(anchor) : 0;
    const qreal width = contentWidth();
    // Only the neighbourhood of the viewport is laid out ahead of need; the rest keeps estimated
    // heights until it comes near, so a long document costs no layout it never shows.
    const qreal reach = viewport()->height() * neighbourhoodScreens;
    const int first = qMax(0, blockAt(viewTop - reach));
    const int last = blockAt(viewTop + viewport()->height() + reach);
    bool changed = false;
    bool remaining = false;
    for (int i = first; i >= 0 && i <= last; ++i) {
        const Block& block = m_blocks[i];
        if (block.document && block.width == width)
            continue;
        if (clock.elapsed() >= idleSliceMs) {
            remaining = true;
            break;
        }
        changed |= layOut(i);
    }
    if (changed) {
        updateScrollRange();
        if (anchor >= 0)
            verticalScrollBar()->setValue(int(std::round(blockTop(anchor) + anchorOffset + m_insets.top())));
        viewport()->update();
    }
    if (remaining)
        queueIdleSlice();
}

void MarkdownPreview::queueIdleSlice()
{
    if (m_idleSliceQueued || m_blocks.isEmpty())
        return;
    m_idleSliceQueued = true;
    QTimer::singleShot(0, this, &MarkdownPreview::layOutIdleSlice);
}

qreal MarkdownPreview::blockTop(int index)
{
    if (m_topsDirty) {
        m_tops.resize(m_blocks.size() + 1);
        qreal y = 0;
        for (qsizetype i = 0; i < m_blocks.size(); ++i) {
            // A document leaves out its outer margins; between neighbours the larger one stands,
            // as within one document.
            if (i > 0)
                y += qMax(m_blocks[i - 1].bottomMargin, m_blocks[i].topMargin);
            m_tops[i] = y;
            y += m_blocks[i].height;
        }
        m_tops[m_blocks.size()] = y;
        m_topsDirty = false;
    }
    return m_tops[qBound(qsizetype(0), qsizetype(index), m_blocks.size())];
}

int MarkdownPreview::blockAt(qreal y)
{
    if (m_blocks.isEmpty())
        return -1;
    blockTop(0);
    const auto it = std::upper_bound(m_tops.cbegin(), m_tops.cend() - 1, y);
    return qBound(0, int(it - m_tops.cbegin()) - 1, int(m_blocks.size()) - 1);
}

int MarkdownPreview::sideScroll() const
{
    return horizontalScrollBar()->value();
}

void MarkdownPreview::updateScrollRange()
{
    qreal widest = 0;
    for (const Block& block : std::as_const(m_blocks))
        widest = std::max(widest, block.extent);
    horizontalScrollBar()->setRange(0, qMax(0, int(std::ceil(widest - contentWidth()))));
    horizontalScrollBar()->setPageStep(int(contentWidth()));
    const int content = int(std::ceil(blockTop(int(m_blocks.size())))) + m_insets.top() + m_insets.bottom();
    verticalScrollBar()->setRange(0, qMax(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

QTextDocument* MarkdownPreview::blockDocument(int index)
{
    if (index < 0 || index >= m_blocks.size())
        return nullptr;
    layOut(index);
    return m_blocks[index].document.get();
}

QString MarkdownPreview::toPlainText()
{
    QStringList parts;
    for (int i = 0; i < m_blocks.size(); ++i)
        parts << blockDocument(i)->toPlainText();
    return parts.join(QStringLiteral("\n\n"));
}

QString MarkdownPreview::selectedText() const
{
    if (m_anchor == m_cursor || m_anchor.block < 0)
        return {};
    const Position from = std::min(m_anchor, m_cursor);
    const Position to = std::max(m_anchor, m_cursor);
    QStringList parts;
    for (int i = from.block; i <= to.block; ++i) {
        QTextDocument* document = m_blocks[i].document.get();
        if (!document)
            continue;
        QTextCursor cursor(document);
        cursor.setPosition(i == from.block ? from.offset : 0);
        cursor.setPosition(i == to.block ? to.offset : document->characterCount() - 1, QTextCursor::KeepAnchor);
        parts << cursor.selection().toPlainText();
    }
    return parts.join(QStringLiteral("\n\n"));
}

void MarkdownPreview::selectAll()
{
    if (m_blocks.isEmpty())
        return;
    m_anchor = {0, 0};
    const int last = int(m_blocks.size()) - 1;
    m_cursor = {last, blockDocument(last)->characterCount() - 1};
    // The whole selection must be laid out to be copied.
    for (int i = 0; i < m_blocks.size(); ++i)
        layOut(i);
    updateScrollRange();
    viewport()->update();
}

MarkdownPreview::Position MarkdownPreview::hitTest(const QPoint& viewportPoint, Qt::HitTestAccuracy accuracy)
{
    const qreal y = viewportPoint.y() + verticalScrollBar()->value() - m_insets.top();
    const int index = blockAt(y);
    if (index < 0)
        return {};
    layOut(index);
    QTextDocument* document = m_blocks[index].document.get();
    const QPointF local(viewportPoint.x() + sideScroll() - m_insets.left(), y - blockTop(index));
    return {index, document->documentLayout()->hitTest(local, accuracy)};
}

MarkdownPreview::Position MarkdownPreview::positionAt(const QPoint& viewportPoint)
{
    Position position = hitTest(viewportPoint, Qt::FuzzyHit);
    position.offset = qMax(0, position.offset);
    return position;
}

QString MarkdownPreview::toolTipAt(const QPoint& viewportPoint)
{
    const Position hit = hitTest(viewportPoint, Qt::ExactHit);
    if (hit.block < 0)
        return {};
    QTextDocument* document = m_blocks[hit.block].document.get();
    const int at = hit.offset;
    // Over a picture the hit lands before or after it, by the half the point is in.
    for (const int position : {at, at - 1}) {
        if (position < 0 || position + 1 >= document->characterCount())
            continue;
        QTextCursor cursor(document);
        cursor.setPosition(position + 1);
        const QTextCharFormat format = cursor.charFormat(); // of the character at position
        if (!format.toolTip().isEmpty() && (position == at || format.isImageFormat()))
            return format.toolTip();
    }
    return {};
}

bool MarkdownPreview::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = toolTipAt(help->pos());
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, viewport());
    }
    return true;
}

void MarkdownPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    layOutVisible();
    const int scroll = verticalScrollBar()->value();
    const qreal top = scroll - m_insets.top();
    const qreal bottom = top + viewport()->height();
    const Position from = std::min(m_anchor, m_cursor);
    const Position to = std::max(m_anchor, m_cursor);
    const bool selecting = from.block >= 0 && !(from == to);

    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, theme::onSurface);
    for (int i = blockAt(top); i >= 0 && i < m_blocks.size() && blockTop(i) < bottom; ++i) {
        QTextDocument* document = m_blocks[i].document.get();
        if (!document)
            continue;
        const qreal y = blockTop(i) - top;
        context.selections.clear();
        if (selecting && i >= from.block && i <= to.block) {
            QAbstractTextDocumentLayout::Selection selection;
            selection.cursor = QTextCursor(document);
            selection.cursor.setPosition(i == from.block ? from.offset : 0);
            selection.cursor.setPosition(i == to.block ? to.offset : document->characterCount() - 1,
                                         QTextCursor::KeepAnchor);
            selection.format.setBackground(theme::primaryContainer);
            context.selections.append(selection);
        }
        context.clip = QRectF(sideScroll() - m_insets.left(), qMax<qreal>(0, top - blockTop(i)), viewport()->width(),
                              viewport()->height());
        painter.save();
        painter.translate(m_insets.left() - sideScroll(), y);
        document->documentLayout()->draw(&painter, context);
        painter.restore();
    }
}

void MarkdownPreview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (contentWidth() != m_layoutWidth) {
        // A new width lays out again what is in view now and the rest while the UI idles.
        m_layoutWidth = contentWidth();
        layOutVisible();
        queueIdleSlice();
    }
    updateScrollRange();
}

void MarkdownPreview::scrollContentsBy(int, int)
{
    viewport()->update();
    queueIdleSlice(); // the neighbourhood moved with the view
}

std::optional<QString> MarkdownPreview::runCodeAt(const QPoint& viewportPoint)
{
    const qreal y = viewportPoint.y() + verticalScrollBar()->value() - m_insets.top();
    const int index = blockAt(y);
    if (index < 0)
        return std::nullopt;
    layOut(index);
    QTextDocument* document = m_blocks[index].document.get();
    const QPointF local(viewportPoint.x() + sideScroll() - m_insets.left(), y - blockTop(index));
    return markdown::codeOfRunLink(document->documentLayout()->anchorAt(local));
}

void MarkdownPreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    if (const std::optional<QString> code = runCodeAt(event->position().toPoint())) {
        emit runRequested(*code);
        return;
    }
    m_cursor = positionAt(event->position().toPoint());
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_cursor;
    viewport()->update();
}

void MarkdownPreview::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_cursor = positionAt(event->position().toPoint());
    viewport()->update();
}

void MarkdownPreview::mouseDoubleClickEvent(QMouseEvent* event)
{
    const Position at = positionAt(event->position().toPoint());
    if (at.block < 0)
        return;
    QTextCursor word(m_blocks[at.block].document.get());
    word.setPosition(at.offset);
    word.select(QTextCursor::WordUnderCursor);
    m_anchor = {at.block, word.anchor()};
    m_cursor = {at.block, word.position()};
    viewport()->update();
}

void MarkdownPreview::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        if (const QString text = selectedText(); !text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

} // namespace benchloft
