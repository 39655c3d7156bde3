#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

namespace benchloft {

// Pictures of local files, read and decoded off the UI thread: the image nodes of a canvas and the
// pictures in rendered Markdown. A picture is asked for by path and the size it is drawn at; until
// it has arrived (or when it cannot be read) the answer is a null image, and loaded(path) says when
// to paint again. A picture is decoded at the size drawn (rounded up to a power of two, at most
// maxSide pixels on its longer side) and decoded again, larger, when it is drawn larger than that;
// meanwhile the smaller one is shown. Only regular files of at most maxFileBytes are read, and the
// decoded pictures kept are bounded by maxBytes (the least recently asked for go first). The
// application has one, which every page that shows pictures reads through.
class ImageCache : public QObject {
    Q_OBJECT
public:
    static constexpr int maxSide = 2048;
    static constexpr qint64 maxBytes = 256ll * 1024 * 1024;
    static constexpr qint64 maxFileBytes = 256ll * 1024 * 1024;

    // budgetBytes: how many bytes of decoded pictures are kept (maxBytes for the application's).
    explicit ImageCache(QObject* parent = nullptr, qint64 budgetBytes = maxBytes)
        : QObject(parent), m_budget(budgetBytes)
    {
    }

    // drawnPixels: the device pixels the picture covers; empty for "as large as allowed".
    QImage image(const QString& path, QSize drawnPixels = {});
    // The picture as decoded so far, without asking for it (no read starts).
    QImage peek(const QString& path) const;
    // True while path's picture is being read for the first time.
    bool isPending(const QString& path) const;
    // The bytes of the decoded pictures kept.
    qint64 bytes() const { return m_bytes; }

signals:
    void loaded(const QString& path);

private:
    struct Entry {
        QImage image;
        bool pending = true;  // nothing decoded yet
        bool reading = false; // a read is under way
        int side = 0;         // the longer side it was decoded for
        int sourceSide = 0;   // the file's own longer side, once known (0: unknown)
        quint64 lastUse = 0;
    };
    void read(const QString& path, int side);
    void store(const QString& path, const QImage& picture, int side, int sourceSide);
    void evictOver(qint64 budget);

    QHash<QString, Entry> m_entries;
    qint64 m_budget;
    qint64 m_bytes = 0;
    quint64 m_useClock = 0;
};

} // namespace benchloft
