#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

namespace benchloft {

// Pictures of local files, read and decoded off the UI thread: the image nodes of a canvas and the
// pictures in rendered Markdown. A picture is asked for by path; until it has arrived (or when it
// cannot be read) the answer is a null image, and loaded(path) says when to paint again. Only
// regular files are read, decoded at most maxSide pixels on their longer side, and the decoded
// pictures kept are bounded by maxBytes (the least recently asked for go first).
class ImageCache : public QObject {
    Q_OBJECT
public:
    static constexpr int maxSide = 2048;
    static constexpr qint64 maxBytes = 256ll * 1024 * 1024;

    using QObject::QObject;

    QImage image(const QString& path);
    // True while path's picture is being read.
    bool isPending(const QString& path) const;

signals:
    void loaded(const QString& path);

private:
    struct Entry {
        QImage image;
        bool pending = true;
        quint64 lastUse = 0;
    };
    void store(const QString& path, const QImage& picture);
    void evictOver(qint64 budget);

    QHash<QString, Entry> m_entries;
    qint64 m_bytes = 0;
    quint64 m_useClock = 0;
};

} // namespace benchloft
