#pragma once

#include "services/canvas/canvas_limits.h"
#include "services/canvas/viewport_transform.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <span>

// The canvas page's geometry as plain functions: what the page, its node views and the drop
// pipeline compute, testable without widgets. Canvas units throughout unless a name says pixels.
namespace benchloft::canvas_geometry {

inline constexpr double sceneSize = canvas_limits::sceneSize;
inline constexpr double minZoom = canvas_limits::minZoom;
inline constexpr double maxZoom = canvas_limits::maxZoom;
inline constexpr double handleSize = 16.0; // corner handles; also the box's extra width and height
inline constexpr double cardInset = handleSize / 2;

// Zoom 1 with canvas point (4500, 4500) at the page's top-left corner.
Viewport defaultViewport();

// The view point of canvas point p, and back.
QPointF toView(const Viewport& viewport, QPointF canvasPoint);
QPointF toCanvas(const Viewport& viewport, QPointF viewPoint);

// True for points of the 10,000 × 10,000 square, the only part of the scene that takes input.
bool insideScene(QPointF canvasPoint);

// Where a note or command group added without a position goes: the page centre in canvas units
// less (175, 125), half a command card.
QPointF newNodePosition(const Viewport& viewport, QSizeF pagePixels);

// Zooms by factor about a view point (which stays over the same canvas point), the zoom kept
// within [minZoom, maxZoom].
Viewport zoomedAbout(const Viewport& viewport, double factor, QPointF viewPoint);

// The view that puts the centre of the nodes' bounding box at the window's centre at the same
// zoom; the default view when there are no nodes.
Viewport centered(const Viewport& viewport, std::span<const QRectF> nodeRects, QSizeF windowPixels);

// The view that shows all of nodeRects as large as fits in area (view pixels) with a margin of
// 40 pixels, centred, the zoom within [minZoom, maxZoom]; nodeRects must not be empty.
Viewport fitted(std::span<const QRectF> nodeRects, const QRectF& area);

// The view that brings rect (a found node) into area (view pixels), centred: at the present zoom
// when that is at least 1 and the rect fits with the 40-pixel margin, at zoom 1 when zoomed
// further out (a hit must be readable), and zoomed out just enough when it does not fit.
Viewport showing(const Viewport& viewport, const QRectF& rect, const QRectF& area);

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

struct Frame {
    QPointF position;
    QSizeF size;
    bool operator==(const Frame&) const = default;
};

// One resize step of a note from a corner by (dx, dy) canvas units: the opposite corner stays;
// nullopt (the whole step dropped) unless width > 250 and height > 150.
std::optional<Frame> resizeNote(const Frame& frame, Corner corner, double dx, double dy);

// The same step for a command card, whose limits are width > 200 and height > 150.
std::optional<Frame> resizeCommand(const Frame& frame, Corner corner, double dx, double dy);

// One resize step of an image: only dx counts, the aspect ratio stays; nullopt unless both sides
// stay above 50.
std::optional<Frame> resizeImage(const Frame& frame, Corner corner, double dx);

// A dropped picture's node size: its pixel size, scaled so the longer side is at most 400.
QSizeF fitDroppedImage(QSizeF pixels);

// Places dropped images left to right from a start point with 24-unit gaps; a row closes after the
// image that carries the cursor more than 1200 units right of the start.
class DropLayout {
public:
    explicit DropLayout(QPointF start) : m_start(start), m_cursor(start) {}
    // The position for an image of size, and advances past it.
    QPointF place(QSizeF size);

private:
    QPointF m_start;
    QPointF m_cursor;
    double m_rowHeight = 0;
};

} // namespace benchloft::canvas_geometry
