#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

namespace benchloft {

// The pictures of a canvas page's image nodes, read and decoded off the UI thread. A picture is
// asked for by path; until it has arrived (or when it cannot be read) the answer is a null image,
// and loaded(path) says when to paint again.
class ImageCache : public QObject {
    Q_OBJECT
public:
    // Pictures are kept at most this many pixels on their longer side.
    static constexpr int maxSide = 2048;

    using QObject::QObject;

    QImage image(const QString& path);

signals:
    void loaded(const QString& path);

private:
    struct Entry {
        QImage image;
        bool pending = true;
    };
    QHash<QString, Entry> m_entries;
};

} // namespace benchloft
