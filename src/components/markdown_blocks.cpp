#include "markdown_blocks.h"

#include "markdown_text_document.h"
#include "services/common/image_cache.h"
#include "services/markdown/markdown_renderer.h"
#include "theme.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QThread>

#include <algorithm>

namespace benchloft {

MarkdownBlocks::Update MarkdownBlocks::relayout(const QString& markdown, double width, const QList<size_t>& shownKeys,
                                                double shownWidth, ImageCache* cache,
                                                const QHash<QString, QImage>& pictures, bool runButtons,
                                                QThread* target)
{
    const markdown::HtmlBlocks blocks = markdown::toHtmlBlocks(QByteArrayView(markdown.toUtf8()), runButtons);
    const QByteArrayView html(blocks.html);
    Update update;
    update.width = width;
    update.text = markdown;
    // Top-level blocks are grouped into runs, one document each: a document per paragraph would
    // cost tens of kilobytes apiece on a long text. A run ends where its content says (a block
    // whose hash ends in three zero bits, once the run has some length) or at a cap, so an edit
    // moves no boundary beyond its own run and the next, and the runs after it are kept.
    QList<qsizetype> ends;
    qsizetype runStart = 0;
    int runBlocks = 0;
    for (qsizetype i = 0, from = 0; i < blocks.ends.size(); from = blocks.ends[i], ++i) {
        const qsizetype end = blocks.ends[i];
        ++runBlocks;
        const bool last = i + 1 == blocks.ends.size();
        const bool cut = (qHash(html.sliced(from, end - from)) & 7) == 0 && end - runStart >= minRunBytes;
        if (!last && !cut && runBlocks < maxRunBlocks && end - runStart < maxRunBytes)
            continue;
        // 0 marks a run to make again, so no run's own key is 0.
        update.keys.append(std::max<size_t>(qHash(html.sliced(runStart, end - runStart)), 1));
        ends.append(end);
        runStart = end;
        runBlocks = 0;
    }
    // Equal 64-bit hashes of the HTML stand for equal runs; at another width none is kept.
    if (width == shownWidth) {
        const qsizetype common = std::min(shownKeys.size(), update.keys.size());
        while (update.prefix < common && shownKeys[update.prefix] == update.keys[update.prefix])
            ++update.prefix;
        while (update.suffix < common - update.prefix &&
               shownKeys[shownKeys.size() - 1 - update.suffix] == update.keys[update.keys.size() - 1 - update.suffix])
            ++update.suffix;
    }
    const QString styleSheet = markdown::styleSheet();
    for (qsizetype i = update.prefix; i < update.keys.size() - update.suffix; ++i) {
        const qsizetype start = i == 0 ? 0 : ends[i - 1];
        auto document = std::make_shared<MarkdownTextDocument>(cache);
        if (!cache)
            document->setPictureSnapshot(pictures);
        document->setDocumentMargin(0);
        document->setDefaultFont(theme::font(14));
        document->setDefaultStyleSheet(styleSheet);
        document->setTextWidth(width);
        // Whitespace after the block's last tag would show as a trailing space.
        document->setHtml(QString::fromUtf8(html.sliced(start, ends[i] - start).trimmed()));
        Block block;
        block.key = update.keys[i];
        const QTextBlock first = document->begin();
        const QTextBlock last = document->lastBlock();
        block.topMargin = first.isValid() ? first.blockFormat().topMargin() : 0;
        block.bottomMargin = last.isValid() ? last.blockFormat().bottomMargin() : 0;
        block.height = document->size().height(); // the whole layout, here
        if (target)
            document->moveToThread(target);
        block.document = std::move(document);
        update.changed.append(std::move(block));
    }
    return update;
}

void MarkdownBlocks::apply(Update update)
{
    const qsizetype changedTo = m_blocks.size() - update.suffix;
    m_blocks.remove(update.prefix, changedTo - update.prefix);
    m_blocks.insert(update.prefix, update.changed.size(), Block{});
    std::move(update.changed.begin(), update.changed.end(), m_blocks.begin() + update.prefix);
    m_lastLaidOut = update.changed.size();
    // A kept block made stale meanwhile (its picture arrived) keeps its key 0.
    m_keys.resize(m_blocks.size());
    for (qsizetype i = 0; i < m_blocks.size(); ++i)
        m_keys[i] = m_blocks[i].key;
    m_width = update.width;
    m_text = std::move(update.text);
    computeTops();
    m_waiting.clear();
    for (const Block& block : std::as_const(m_blocks))
        m_waiting.unite(block.document->waitingPictures());
}

void MarkdownBlocks::computeTops()
{
    m_tops.resize(m_blocks.size() + 1);
    double y = 0;
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        // A document leaves out its outer margins; between neighbours the larger one stands, as
        // within one document.
        if (i > 0)
            y += std::max(m_blocks[i - 1].bottomMargin, m_blocks[i].topMargin);
        m_tops[i] = y;
        y += m_blocks[i].height;
    }
    m_tops[m_blocks.size()] = y;
}

double MarkdownBlocks::height() const
{
    return m_tops.isEmpty() ? 0 : m_tops.last();
}

int MarkdownBlocks::blockAt(double y) const
{
    if (m_blocks.isEmpty())
        return -1;
    const auto it = std::upper_bound(m_tops.cbegin(), m_tops.cend() - 1, y);
    return std::clamp(int(it - m_tops.cbegin()) - 1, 0, int(m_blocks.size()) - 1);
}

void MarkdownBlocks::draw(QPainter* painter, const QRectF& clip, const QPalette& palette) const
{
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette;
    for (int i = std::max(blockAt(clip.top()), 0); i < m_blocks.size() && m_tops[i] < clip.bottom(); ++i) {
        const double top = m_tops[i];
        context.clip = QRectF(clip.left(), std::max(0.0, clip.top() - top), clip.width(), clip.height());
        painter->save();
        painter->translate(0, top);
        m_blocks[i].document->documentLayout()->draw(painter, context);
        painter->restore();
    }
}

QString MarkdownBlocks::anchorAt(QPointF point) const
{
    const int index = blockAt(point.y());
    if (index < 0)
        return {};
    return m_blocks[index].document->documentLayout()->anchorAt(point - QPointF(0, m_tops[index]));
}

void MarkdownBlocks::pictureArrived(const QString& path)
{
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        if (m_blocks[i].document->waitingPictures().contains(path)) {
            m_blocks[i].key = 0;
            m_keys[i] = 0;
        }
    }
}

QHash<QString, QImage> MarkdownBlocks::arrivedPictures(const ImageCache& cache) const
{
    QHash<QString, QImage> pictures;
    for (const QString& path : m_waiting) {
        if (QImage picture = cache.peek(path); !picture.isNull())
            pictures.insert(path, picture);
    }
    return pictures;
}

} // namespace benchloft
