#pragma once

#include <array>

class QTransform;

namespace benchloft {

// A 4 × 4 transform stored column by column; the translation sits in elements 12, 13 and 14.
using Matrix4 = std::array<double, 16>;

// The three stored values of a canvas's viewport: a canvas point p is drawn at scale·p + (x, y).
struct Viewport {
    double x = -4500.0;
    double y = -4500.0;
    double scale = 1.0;

    bool operator==(const Viewport&) const = default;
};

// The scale is the longest of the first three columns (over their first three elements).
Viewport viewportFromTransform(const Matrix4& transform);
Matrix4 transformFromViewport(const Viewport& viewport);

// The same transforms as the 2-D QTransform a QGraphicsView uses.
QTransform toQTransform(const Matrix4& transform);
Matrix4 fromQTransform(const QTransform& transform);

} // namespace benchloft
