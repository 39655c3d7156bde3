#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

// Antialiased rounded rectangles computed from each pixel's distance to the edge rather than
// rasterised by a painter: the same soft one-pixel edge, at a fraction of the cost of an
// antialiased path (whose stroker alone cost a window's first frame a quarter of a millisecond).
namespace benchloft::shape {

// How much of the pixel centred at (x, y) lies inside the rounded rectangle box with corner radius
// (at most half its shorter side), from 0 to 1.
qreal coverage(qreal x, qreal y, const QRectF& box, qreal radius);

// An image of size (device pixels, premultiplied) showing the rounded rectangle box: fill inside,
// and a border of borderWidth along the inside of its edge when border is valid; transparent
// around it. radius is clamped to half the shorter side.
QImage roundedRect(const QSize& size, const QRectF& box, qreal radius, const QColor& fill,
                   const QColor& border = QColor(), qreal borderWidth = 0);
// The same filling the whole image.
QImage roundedRect(const QSize& size, qreal radius, const QColor& fill, const QColor& border = QColor(),
                   qreal borderWidth = 0);

} // namespace benchloft::shape
