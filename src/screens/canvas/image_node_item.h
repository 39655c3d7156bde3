#pragma once

#include "canvas_node_item.h"

namespace benchloft {

class ImageCache;

// The view of a picture: the file at the model's path, scaled to cover the node and cropped,
// inside a thin translucent blue frame, with white handles ringed in blue. Moving and
// aspect-locked corner resizing; no header, no buttons (deleted through the node menu).
class ImageNodeItem : public CanvasNodeItem {
public:
    enum { Type = UserType + 2 };

    ImageNodeItem(std::shared_ptr<CanvasImageModel> model, const NodeCallbacks& callbacks, ImageCache* cache);
    int type() const override { return Type; }

    CanvasImageModel& image() const { return static_cast<CanvasImageModel&>(*m_model); }
    // True once the picture has been read (at the node's size at zoom 1; asks for it when not).
    bool showsPicture() const;
    bool waitsForPicture(const QString& path) const override { return image().imagePath == path; }
    // Pictures may be translucent.
    QRectF opaqueRect() const override { return {}; }

protected:
    void paintNode(QPainter* painter) override;
    bool resizeStep(canvas_geometry::Corner corner, double dx, double dy) override;

private:
    ImageCache* m_cache;
};

} // namespace benchloft
