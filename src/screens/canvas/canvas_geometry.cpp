/*
 * Pure viewport and frame arithmetic for the canvas page. A Viewport is an offset plus a scale,
 * with view = canvas × scale + offset, and toCanvas applies the inverse. The framing functions
 * build on that mapping by solving for the offset that puts a chosen canvas point at a chosen view
 * point. The resize functions turn a corner drag into a new frame or reject it, and DropLayout
 * keeps a cursor across calls to lay dropped images out in rows.
 */
#include "canvas_geometry.h"

#include <algorithm>
#include <limits>

namespace benchloft::canvas_geometry {

Viewport defaultViewport()
{
    // Example: toView maps canvas (4500, 4500) to 4500 × 1 − 4500 = 0 on both axes, the page's
    // top-left.
    return Viewport{-4500.0, -4500.0, 1.0};
}

QPointF toView(const Viewport& viewport, QPointF canvasPoint)
{
    return canvasPoint * viewport.scale + QPointF(viewport.x, viewport.y);
}

QPointF toCanvas(const Viewport& viewport, QPointF viewPoint)
{
    // Divides by the scale, so only a viewport with a nonzero scale gives finite points.
    return (viewPoint - QPointF(viewport.x, viewport.y)) / viewport.scale;
}

bool insideScene(QPointF p)
{
    // Both edges count: 0 and sceneSize are inside.
    return p.x() >= 0 && p.y() >= 0 && p.x() <= sceneSize && p.y() <= sceneSize;
}

QPointF newNodePosition(const Viewport& viewport, QSizeF pagePixels)
{
    // Example: a 1000 × 800 page at the default view has its centre (500, 400) at canvas (5000,
    // 4900), less (175, 125) gives (4825, 4775).
    return toCanvas(viewport, QPointF(pagePixels.width() / 2, pagePixels.height() / 2)) - QPointF(175, 125);
}

Viewport zoomedAbout(const Viewport& viewport, double factor, QPointF viewPoint)
{
    const double scale = std::clamp(viewport.scale * factor, minZoom, maxZoom);
    // The anchor is found under the old viewport, then the offset is solved so the anchor maps
    // back to viewPoint at the new scale. Example: scale 1 to 2 about view (100, 0) with offset 0
    // gives anchor (100, 0) and offset 100 − 200 = −100, and 100 × 2 − 100 = 100 again.
    const QPointF anchor = toCanvas(viewport, viewPoint);
    const QPointF translation = viewPoint - anchor * scale;
    return Viewport{translation.x(), translation.y(), scale};
}

Viewport centered(const Viewport& viewport, std::span<const QRectF> nodeRects, QSizeF windowPixels)
{
    // Without nodes the zoom resets to 1 as well.
    if (nodeRects.empty())
        return defaultViewport();
    // Starting at the extremes lets the first rect set all four bounds.
    double minX = std::numeric_limits<double>::max();
    double minY = minX;
    double maxX = std::numeric_limits<double>::lowest();
    double maxY = maxX;
    for (const QRectF& rect : nodeRects) {
        minX = std::min(minX, rect.x());
        minY = std::min(minY, rect.y());
        maxX = std::max(maxX, rect.x() + rect.width());
        maxY = std::max(maxY, rect.y() + rect.height());
    }
    const double s = viewport.scale;
    // Example: nodes spanning (0, 0) to (200, 100) in an 800 × 600 window at scale 1 give offset
    // (400 − 100, 300 − 50) = (300, 250).
    return Viewport{windowPixels.width() / 2 - (minX + maxX) / 2 * s, windowPixels.height() / 2 - (minY + maxY) / 2 * s,
                    s};
}

Viewport fitted(std::span<const QRectF> nodeRects, const QRectF& area)
{
    // Starting from front() is why nodeRects must not be empty.
    QRectF bounds = nodeRects.front();
    for (const QRectF& rect : nodeRects)
        bounds = bounds.united(rect);
    constexpr double margin = 40;
    // The floor of 1 keeps an area smaller than the margins from giving a zero or negative scale.
    const double width = std::max(1.0, area.width() - 2 * margin);
    const double height = std::max(1.0, area.height() - 2 * margin);
    // The smaller ratio makes both sides fit; max(…, 1.0) keeps flat bounds from dividing by zero.
    // Example: bounds 1000 × 500 in an 840 × 600 area leave 760 × 520, ratios 0.76 and 1.04, so
    // the scale is 0.76.
    const double scale = std::clamp(
        std::min(width / std::max(bounds.width(), 1.0), height / std::max(bounds.height(), 1.0)), minZoom, maxZoom);
    const QPointF translation = area.center() - bounds.center() * scale;
    return Viewport{translation.x(), translation.y(), scale};
}

Viewport showing(const Viewport& viewport, const QRectF& rect, const QRectF& area)
{
    constexpr double margin = 40;
    const double width = std::max(1.0, area.width() - 2 * margin);
    const double height = std::max(1.0, area.height() - 2 * margin);
    const double fits = std::min(width / std::max(rect.width(), 1.0), height / std::max(rect.height(), 1.0));
    // max(scale, 1) lifts a zoomed-out view to 1, and min with fits shrinks only when the rect
    // would not fit. Example: scale 0.5 with fits 2 gives 1; scale 3 with fits 2 gives 2; scale
    // 1.5 with fits 4 stays 1.5.
    const double scale = std::clamp(std::min(std::max(viewport.scale, 1.0), fits), minZoom, maxZoom);
    const QPointF translation = area.center() - rect.center() * scale;
    return Viewport{translation.x(), translation.y(), scale};
}

namespace {

// Position shift and size change of a corner drag, before the limits are checked.
Frame dragCorner(const Frame& frame, Corner corner, double dx, double dy)
{
    const double w = frame.size.width();
    const double h = frame.size.height();
    switch (corner) {
    case Corner::TopLeft:
        // Example: dragging by (10, 5) moves the position by (10, 5) and shrinks the size by (10,
        // 5), so the bottom-right corner stays put.
        return {frame.position + QPointF(dx, dy), QSizeF(w - dx, h - dy)};
    case Corner::TopRight:
        return {frame.position + QPointF(0, dy), QSizeF(w + dx, h - dy)};
    case Corner::BottomLeft:
        return {frame.position + QPointF(dx, 0), QSizeF(w - dx, h + dy)};
    case Corner::BottomRight:
        break;
    }
    // Bottom-right keeps the position; only the size changes.
    return {frame.position, QSizeF(w + dx, h + dy)};
}

// No clamping: a step that would reach a limit is dropped whole, position included.
std::optional<Frame> dragCornerAbove(const Frame& frame, Corner corner, double dx, double dy, QSizeF limit)
{
    const Frame next = dragCorner(frame, corner, dx, dy);
    // Negated comparisons also reject NaN sizes, and a size equal to the limit is dropped: a note
    // exactly 250 wide fails.
    if (!(next.size.width() > limit.width()) || !(next.size.height() > limit.height()))
        return std::nullopt;
    return next;
}

} // namespace

std::optional<Frame> resizeNote(const Frame& frame, Corner corner, double dx, double dy)
{
    return dragCornerAbove(frame, corner, dx, dy, QSizeF(250, 150));
}

std::optional<Frame> resizeCommand(const Frame& frame, Corner corner, double dx, double dy)
{
    return dragCornerAbove(frame, corner, dx, dy, QSizeF(200, 150));
}

std::optional<Frame> resizeImage(const Frame& frame, Corner corner, double dx)
{
    const double w = frame.size.width();
    const double h = frame.size.height();
    // The ratio comes from the current frame, so each step keeps the frame's aspect as it stands.
    const double ratio = w / h;
    const bool left = corner == Corner::TopLeft || corner == Corner::BottomLeft;
    const bool top = corner == Corner::TopLeft || corner == Corner::TopRight;
    const double width = left ? w - dx : w + dx;
    // Example: a 200 × 100 image dragged from the bottom-right by 20 becomes 220 × 110.
    const double height = width / ratio;
    if (!(width > 50) || !(height > 50))
        return std::nullopt;
    // Left corners shift x by dx so the right edge stays; top corners shift y by the height change
    // so the bottom edge stays. Example: top-left, 200 × 100, dx 20 gives 180 × 90 and a shift of
    // (20, 10).
    const QPointF shift(left ? dx : 0, top ? h - height : 0);
    return Frame{frame.position + shift, QSizeF(width, height)};
}

QSizeF fitDroppedImage(QSizeF pixels)
{
    double w = pixels.width();
    double h = pixels.height();
    // Only pictures with a side over 400 shrink: 800 × 200 becomes 400 × 100, while 300 × 200
    // stays.
    if (w > 400 || h > 400) {
        const double longer = std::max(w, h);
        w = w * 400 / longer;
        h = h * 400 / longer;
    }
    return {w, h};
}

QPointF DropLayout::place(QSizeF size)
{
    const QPointF position = m_cursor;
    // The row height is the tallest image placed in the row so far, so the next row clears it.
    m_rowHeight = std::max(m_rowHeight, size.height());
    m_cursor.rx() += size.width() + 24;
    // The check follows the advance, so the image that crosses 1200 stays in its row and only the
    // next one wraps. Example: starting at x 0 with widths 600, the first goes at 0, the second at
    // 624 (cursor then 1248), and the third at x 0 on a new row.
    if (m_cursor.x() - m_start.x() > 1200) {
        m_cursor = QPointF(m_start.x(), m_cursor.y() + m_rowHeight + 24);
        m_rowHeight = 0;
    }
    return position;
}

} // namespace benchloft::canvas_geometry
