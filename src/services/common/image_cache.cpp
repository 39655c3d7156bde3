#include "image_cache.h"

#include "core/error.h"
#include "services/common/run_in_pool.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <bit>

namespace benchloft {

namespace {

// Sizes go up in powers of two: zooming re-decodes a picture a few times, not at every step.
int sideFor(QSize drawnPixels)
{
    if (drawnPixels.isEmpty())
        return ImageCache::maxSide;
    const int longer = std::clamp(std::max(drawnPixels.width(), drawnPixels.height()), 1, ImageCache::maxSide);
    return std::min(int(std::bit_ceil(unsigned(longer))), ImageCache::maxSide);
}

struct Decoded {
    QImage image;
    int sourceSide = 0;
};

Decoded decode(const QString& path, int side)
{
    // A FIFO or a device would block a pool thread, or never end; a huge file is not a picture
    // anyone dropped on purpose.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > ImageCache::maxFileBytes)
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid())
        return {QImage(), 0};
    const int sourceSide = std::max(size.width(), size.height());
    if (sourceSide > side)
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    return {reader.read(), sourceSide}; // null when unreadable: no picture is shown
}

} // namespace

QImage ImageCache::image(const QString& path, QSize drawnPixels)
{
    const int side = sideFor(drawnPixels);
    auto found = m_entries.find(path);
    if (found == m_entries.end()) {
        m_entries.insert(path, Entry{{}, true, false, 0, 0, ++m_useClock});
        read(path, side);
        return {};
    }
    found->lastUse = ++m_useClock;
    // Drawn larger than decoded, and the file has more to give: decode it again, larger.
    if (!found->pending && !found->reading && !found->image.isNull() && side > found->side &&
        found->sourceSide > found->side)
        read(path, side);
    return found->image;
}

QImage ImageCache::peek(const QString& path) const
{
    return m_entries.value(path).image;
}

void ImageCache::read(const QString& path, int side)
{
    m_entries[path].reading = true;
    runInPool([path, side] { return decode(path, side); }).then(this, [this, path, side](Decoded decoded) {
        // A read that is over before then() is called continues at once, inside image(); the
        // picture is posted, so loaded() never comes while a caller is still laying out.
        QMetaObject::invokeMethod(
            this,
            [this, path, side, decoded = std::move(decoded)] { store(path, decoded.image, side, decoded.sourceSide); },
            Qt::QueuedConnection);
    });
}

void ImageCache::store(const QString& path, const QImage& picture, int side, int sourceSide)
{
    auto found = m_entries.find(path);
    if (found == m_entries.end())
        return;
    m_bytes -= found->image.sizeInBytes();
    found->image = QImage();
    const qint64 bytes = picture.sizeInBytes();
    evictOver(m_budget - bytes);
    // Eviction may have taken other entries, never this one (it holds no picture now).
    found = m_entries.find(path);
    m_bytes += bytes;
    found->image = picture;
    found->pending = false;
    found->reading = false;
    found->side = side;
    found->sourceSide = sourceSide;
    found->lastUse = ++m_useClock;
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
            if (!it->reading && !it->image.isNull() && (oldest == m_entries.end() || it->lastUse < oldest->lastUse))
                oldest = it;
        }
        if (oldest == m_entries.end())
            return;
        m_bytes -= oldest->image.sizeInBytes();
        m_entries.erase(oldest);
    }
}

} // namespace benchloft
