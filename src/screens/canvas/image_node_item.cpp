#include "image_node_item.h"

#include "components/theme.h"
#include "services/common/image_cache.h"

#include <QPainter>

#include <cmath>

namespace benchloft {

ImageNodeItem::ImageNodeItem(std::shared_ptr<CanvasImageModel> model, const NodeCallbacks& callbacks, ImageCache* cache)
    : CanvasNodeItem(std::move(model), callbacks), m_cache(cache)
{
}

bool ImageNodeItem::showsPicture() const
{
    return image().imagePath && m_cache && !m_cache->image(*image().imagePath, cardRect().size().toSize()).isNull();
}

bool ImageNodeItem::resizeStep(canvas_geometry::Corner corner, double dx, double)
{
    return applyFrame(canvas_geometry::resizeImage({m_model->position, m_model->size}, corner, dx));
}

void ImageNodeItem::paintNode(QPainter* painter)
{
    const QRectF card = cardRect();
    if (!image().imagePath) {
        painter->fillRect(card, theme::imagePlaceholder);
    } else {
        // Decoded at the size it covers on the device, not at the file's: a 2048-pixel picture in
        // a 400-unit node seen from far out needs a few kilobytes, not 16 MB.
        const QTransform& world = painter->worldTransform();
        const double deviceScale =
            std::hypot(world.m11(), world.m12()) * (painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
        const QSize drawn = (card.size() * deviceScale).toSize().expandedTo(QSize(1, 1));
        const QImage picture = m_cache ? m_cache->image(*image().imagePath, drawn) : QImage();
        if (picture.isNull()) {
            painter->fillRect(card, theme::imageLoading);
        } else {
            // Cover: the largest part of the picture with the node's aspect ratio, centred.
            const QSizeF source = QSizeF(card.size()).scaled(picture.size(), Qt::KeepAspectRatio);
            const QRectF crop((picture.width() - source.width()) / 2, (picture.height() - source.height()) / 2,
                              source.width(), source.height());
            painter->setRenderHint(QPainter::SmoothPixmapTransform, detailed(painter));
            painter->drawImage(card, picture, crop);
        }
    }
    if (!detailed(painter))
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(theme::imageFrame, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(card);
    paintHandles(painter, theme::white, theme::imageHandle);
}

} // namespace benchloft
