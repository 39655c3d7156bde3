/*
 * Converts a stored viewport to and from a column-major 4×4 matrix, and that matrix to and from a
 * QTransform; only elements 0, 1, 4, 5, 12 and 13 carry the 2-D part.
 */
#include "viewport_transform.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace benchloft {

Viewport viewportFromTransform(const Matrix4& m)
{
    const auto columnLength = [&m](int column) {
        const int base = column * 4;
        return std::hypot(m[base], m[base + 1], m[base + 2]);
    };
    // Rotation does not change a column's length: scale 2 turned 90° stores m[1] = 2 and m[4] =
    // -2, and the scale read back is still 2.
    return Viewport{m[12], m[13], std::max({columnLength(0), columnLength(1), columnLength(2)})};
}

Matrix4 transformFromViewport(const Viewport& viewport)
{
    Matrix4 m{};
    m[0] = m[5] = m[10] = viewport.scale;
    m[12] = viewport.x;
    m[13] = viewport.y;
    m[14] = 0;
    m[15] = 1;
    return m;
}

QTransform toQTransform(const Matrix4& m)
{
    return QTransform(m[0], m[1], m[4], m[5], m[12], m[13]);
}

Matrix4 fromQTransform(const QTransform& t)
{
    Matrix4 m{};
    m[0] = t.m11();
    m[1] = t.m12();
    m[4] = t.m21();
    m[5] = t.m22();
    m[10] = std::hypot(t.m11(), t.m12()); // the view's zoom, so that depth never outweighs it

    m[12] = t.dx();
    m[13] = t.dy();
    m[15] = 1;
    return m;
}

} // namespace benchloft
