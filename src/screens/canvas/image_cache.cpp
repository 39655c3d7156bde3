/*
 * Maps each path to one entry: the first request stores a pending entry and starts one decode on
 * the thread pool, and every request returns what is stored, null until the decode arrives;
 * arrival stores the image and emits loaded.
 */
#include "image_cache.h"

#include "core/error.h"
#include "services/common/run_in_pool.h"

#include <QImageReader>

namespace benchloft {

QImage ImageCache::image(const QString& path)
{
    auto found = m_entries.find(path);
    if (found != m_entries.end())
        return found->image;
    // Stored before the decode starts, so requests while it runs start no second read; a failed
    // read stays null and is never retried.
    m_entries.insert(path, Entry{});
    runInPool([path] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > maxSide || size.height() > maxSide))
            reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
        return reader.read(); // null when missing or unreadable: the node shows no picture
    }).then(this, [this, path](QImage picture) {
        m_entries[path] = Entry{std::move(picture), false};
        emit loaded(path);
    });
    return {};
}

} // namespace benchloft
