/*
 * Sanitizes stored values into finite ones inside the canvas bounds. sanitized returns a corrected
 * copy of a viewport. sanitize resizes a node before moving it, because the position's range
 * depends on the clamped side.
 */
#include "canvas_limits.h"

#include "canvas_node_model.h"

#include <algorithm>
#include <cmath>

namespace benchloft::canvas_limits {

namespace {

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

double clampSide(double side)
{
    if (std::isnan(side))
        return sceneSize;
    return std::clamp(side, minNodeSide, sceneSize); // +∞ clamps to the largest, −∞ to the least
}

double clampPosition(double position, double side)
{
    // A side of 500 keeps the position within [-450, 9950], so 50 units stay inside; a side of 20
    // stays wholly inside, within [0, 9980].
    const double inside = std::min(minInside, side);
    return std::clamp(finiteOr(position, 0.0), inside - side, sceneSize - inside);
}

} // namespace

Viewport sanitized(const Viewport& viewport)
{
    const Viewport fallback;
    const double scale =
        std::isfinite(viewport.scale) && viewport.scale > 0 ? std::clamp(viewport.scale, minZoom, maxZoom) : 1.0;
    // The view's top-left corner shows canvas point −(x, y) / scale.
    const double low = -2 * sceneSize * scale;
    const double high = sceneSize * scale;
    return Viewport{std::clamp(finiteOr(viewport.x, fallback.x), low, high),
                    std::clamp(finiteOr(viewport.y, fallback.y), low, high), scale};
}

void sanitize(CanvasNodeModel& node)
{
    const double width = clampSide(node.size.width());
    const double height = clampSide(node.size.height());
    node.size = QSizeF(width, height);
    node.position = QPointF(clampPosition(node.position.x(), width), clampPosition(node.position.y(), height));
}

} // namespace benchloft::canvas_limits
