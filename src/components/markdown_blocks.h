#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>

#include <memory>

class QPainter;
class QPalette;
class QRectF;
class QThread;

namespace benchloft {

class ImageCache;
class MarkdownTextDocument;

// Rendered Markdown laid out as one document per run of top-level blocks (a few kilobytes of
// HTML), so that after an edit only the runs whose HTML changed are laid out again; the others
// keep their documents. A new layout is
// made with relayout() (safe on any thread: it reads only its arguments) and taken in with
// apply() on the thread that owns the blocks. Blocks are stacked with the larger of neighbouring
// margins between them, as within one document, and drawn only where the clip reaches.
class MarkdownBlocks {
public:
    // The bounds of a run: it ends at a block of its content's choosing once it holds minRunBytes
    // of HTML, and at the latest after maxRunBlocks blocks or maxRunBytes.
    static constexpr qsizetype minRunBytes = 2 * 1024;
    static constexpr qsizetype maxRunBytes = 64 * 1024;
    static constexpr int maxRunBlocks = 16;

    // What relayout() made: the new keys, and documents for the blocks between the unchanged first
    // `prefix` and last `suffix` ones.
    struct Block {
        size_t key = 0; // hash of the block's HTML; 0 for one to make again
        std::shared_ptr<MarkdownTextDocument> document;
        double height = 0;
        double topMargin = 0; // the outer margins, left out of the height
        double bottomMargin = 0;
    };
    struct Update {
        QList<size_t> keys;
        qsizetype prefix = 0;
        qsizetype suffix = 0;
        QList<Block> changed;
        double width = 0;
        QString text;
    };

    // Lays out markdown at width, reusing the blocks of shown (keys laid out at shownWidth); the
    // documents are handed to target. Pictures come from cache when given (UI thread), else only
    // from pictures (a snapshot), and the others are named as waiting.
    static Update relayout(const QString& markdown, double width, const QList<size_t>& shownKeys, double shownWidth,
                           ImageCache* cache, const QHash<QString, QImage>& pictures, bool runButtons, QThread* target);
    void apply(Update update);

    bool isEmpty() const { return m_blocks.isEmpty(); }
    const QList<size_t>& keys() const { return m_keys; }
    double width() const { return m_width; }
    // The markdown laid out.
    const QString& text() const { return m_text; }
    double height() const;
    // How many runs the last apply() took new documents for.
    qsizetype lastLaidOut() const { return m_lastLaidOut; }

    // Draws the blocks that clip (in layout coordinates) reaches, at the painter's origin.
    void draw(QPainter* painter, const QRectF& clip, const QPalette& palette) const;
    // The link at a point in layout coordinates, or empty.
    QString anchorAt(QPointF point) const;
    // The pictures the blocks were laid out without, as they were still being read.
    const QSet<QString>& waitingPictures() const { return m_waiting; }
    // Blocks laid out without path's picture are made again by the next relayout.
    void pictureArrived(const QString& path);
    // The pictures the blocks waited for that the cache has now, to hand to relayout().
    QHash<QString, QImage> arrivedPictures(const ImageCache& cache) const;

private:
    int blockAt(double y) const;
    void computeTops();

    QList<Block> m_blocks;
    QList<size_t> m_keys;
    QList<double> m_tops; // each block's top, and the total height last
    double m_width = -1;
    QString m_text;
    QSet<QString> m_waiting;
    qsizetype m_lastLaidOut = 0;
};

} // namespace benchloft
