#include "image_cache.h"

#include "core/error.h"
#include "services/common/run_in_pool.h"

#include <QFileInfo>
#include <QImageReader>

namespace benchloft {

QImage ImageCache::image(const QString& path)
{
    auto found = m_entries.find(path);
    if (found != m_entries.end()) {
        found->lastUse = ++m_useClock;
        return found->image;
    }
    m_entries.insert(path, Entry{{}, true, ++m_useClock});
    runInPool([path] {
        // A FIFO or a device would block a pool thread, or never end.
        if (!QFileInfo(path).isFile())
            return QImage();
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > maxSide || size.height() > maxSide))
            reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
        return reader.read(); // null when missing or unreadable: no picture is shown
    }).then(this, [this, path](QImage picture) {
        // A read that is over before then() is called continues at once, inside image(); the
        // picture is posted, so loaded() never comes while a caller is still laying out.
        QMetaObject::invokeMethod(
            this, [this, path, picture = std::move(picture)] { store(path, picture); }, Qt::QueuedConnection);
    });
    return {};
}

void ImageCache::store(const QString& path, const QImage& picture)
{
    const qint64 bytes = picture.sizeInBytes();
    evictOver(maxBytes - bytes);
    m_bytes += bytes;
    m_entries[path] = Entry{picture, false, ++m_useClock};
    emit loaded(path);
}

bool ImageCache::isPending(const QString& path) const
{
    const auto found = m_entries.constFind(path);
    return found != m_entries.cend() && found->pending;
}

void ImageCache::evictOver(qint64 budget)
{
    while (m_bytes > qMax<qint64>(budget, 0)) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (!it->pending && !it->image.isNull() && (oldest == m_entries.end() || it->lastUse < oldest->lastUse))
                oldest = it;
        }
        if (oldest == m_entries.end())
            return;
        m_bytes -= oldest->image.sizeInBytes();
        m_entries.erase(oldest);
    }
}

} // namespace benchloft
