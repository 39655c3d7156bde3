/*
 * Draws antialiased rounded rectangles into premultiplied images from the signed distance of each
 * pixel centre to a rounded box. coverage turns that distance into a fraction, 0.5 minus the
 * distance, clamped to 0 to 1. roundedRect works row by row. In each row it finds the central span
 * where every pixel has the same coverage and fills that span with one value. It computes exact
 * coverage only for the pixels between that span and the edge. A border is the band between the
 * outer shape and an inset inner shape, weighted by the difference of their two coverages.
 */
#include "rounded_shape.h"

#include <algorithm>
#include <cmath>

namespace benchloft::shape {

namespace {

qreal clampedRadius(const QRectF& box, qreal radius)
{
    // Clamps the radius to between 0 and half the shorter side. For a 100 × 40 box, a radius of 30
    // becomes 20 and a negative radius becomes 0.
    return std::clamp<qreal>(radius, 0, std::min(box.width(), box.height()) / 2);
}

// Pairs a rectangle with its already clamped radius, so the per-row maths never sees an oversized
// corner.
struct Box {
    QRectF rect;
    qreal radius;

    Box(const QRectF& r, qreal corner) : rect(r), radius(clampedRadius(r, corner)) {}

    // Of a row of pixels centred at y: how far from the centre the straight part of the row reaches
    // (every pixel nearer to the centre is covered alike), and that pixels' coverage.
    std::pair<qreal, qreal> straightPart(qreal y) const
    {
        // qy is how far the row lies into the corner band. It is negative in the middle band,
        // where the straight span shrinks by the distance to the top or bottom straight edge.
        // Example: a 100 × 40 box at the origin with radius 10, at y = 20.5, gives qy = −9.5, a
        // reach of 30.5 and a coverage of 1.
        const qreal qy = std::abs(y - rect.center().y()) - (rect.height() / 2 - radius);
        return {rect.width() / 2 - radius + std::min<qreal>(qy, 0), std::clamp<qreal>(0.5 - (qy - radius), 0, 1)};
    }
};

// a * weight + b * otherWeight, channel by channel, for premultiplied pixels.
QRgb mixed(QRgb a, qreal weight, QRgb b, qreal otherWeight)
{
    auto channel = [&](int shift) {
        // In premultiplied pixels, every channel, alpha included, mixes linearly, so the weights
        // apply to each byte alike.
        const qreal value = ((a >> shift) & 0xff) * weight + ((b >> shift) & 0xff) * otherWeight;
        // The clamp keeps rounding from carrying a channel past 255 into the next byte.
        return uint(std::clamp(qRound(value), 0, 255)) << shift;
    };
    return channel(24) | channel(16) | channel(8) | channel(0);
}

} // namespace

qreal coverage(qreal x, qreal y, const QRectF& box, qreal radius)
{
    radius = clampedRadius(box, radius);
    const qreal qx = std::abs(x - box.center().x()) - (box.width() / 2 - radius);
    const qreal qy = std::abs(y - box.center().y()) - (box.height() / 2 - radius);
    const qreal distance =
        std::hypot(std::max<qreal>(qx, 0), std::max<qreal>(qy, 0)) + std::min<qreal>(std::max(qx, qy), 0) - radius;
    // A centre exactly on the edge gets 0.5, and a centre 0.3 inside gets 0.8. A centre half a
    // pixel or more outside gets 0.
    return std::clamp<qreal>(0.5 - distance, 0, 1);
}

QImage roundedRect(const QSize& size, qreal radius, const QColor& fill, const QColor& border, qreal borderWidth)
{
    return roundedRect(size, QRectF(QPointF(0, 0), QSizeF(size)), radius, fill, border, borderWidth);
}

QImage roundedRect(const QSize& size, const QRectF& box, qreal radius, const QColor& fill, const QColor& border,
                   qreal borderWidth)
{
    // QImage leaves new pixel data uninitialised, so every row below writes all of its pixels.
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    // A border is drawn only with a valid colour and a positive width.
    const bool bordered = border.isValid() && borderWidth > 0;
    const Box outer(box, radius);
    // The inner box is inset by the border width on every side. Its radius shrinks by the same
    // amount, which keeps the corners concentric, and Box clamps a negative result to 0.
    const Box inner(outer.rect.adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth),
                    outer.radius - borderWidth);
    const QRgb fillPixel = qPremultiply(fill.rgba()), borderPixel = bordered ? qPremultiply(border.rgba()) : 0;
    const qreal centreX = outer.rect.center().x(), centreY = outer.rect.center().y();
    const int width = size.width();
    // The columns whose pixels' centres lie within reach of the centre.
    auto columnsWithin = [centreX, width](qreal reach) {
        // A column qualifies when its pixel centre, column + 0.5, lies within reach of centreX.
        // Example: centreX 50 and reach 30.5 give columns 19 up to, but not including, 81. end is
        // never less than first, so a negative reach yields an empty range.
        const int first = std::clamp(int(std::ceil(centreX - reach - 0.5)), 0, width);
        const int end = std::clamp(int(std::floor(centreX + reach - 0.5)) + 1, first, width);
        return std::pair{first, end};
    };
    // Beyond the box by a pixel nothing is covered.
    const auto [shapeFirst, shapeEnd] = columnsWithin(outer.rect.width() / 2 + 1);
    for (int row = 0; row < size.height(); ++row) {
        const qreal y = row + 0.5;
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
        // Rows a pixel or more beyond the top or bottom are entirely transparent.
        if (std::abs(y - centreY) >= outer.rect.height() / 2 + 1) {
            std::fill_n(line, width, 0);
            continue;
        }
        const auto [outerReach, outerCoverage] = outer.straightPart(y);
        const auto [innerReach, innerCoverage] =
            bordered ? inner.straightPart(y) : std::pair<qreal, qreal>{outerReach, outerCoverage};
        // Only the pixels between the straight part and the box's edge need a distance of their own.
        const auto [straightFirst, straightEnd] = columnsWithin(std::min(outerReach, innerReach));
        auto edge = [&](int column) {
            const qreal x = column + 0.5;
            const qreal covered = coverage(x, y, outer.rect, outer.radius);
            const qreal filled = bordered ? coverage(x, y, inner.rect, inner.radius) : covered;
            // The fill is weighted by inner coverage and the border by the band between the
            // shapes. An outer coverage of 1 and an inner coverage of 0.25 give 25% fill plus 75%
            // border.
            line[column] = mixed(fillPixel, filled, borderPixel, covered - filled);
        };
        std::fill_n(line, shapeFirst, 0);
        for (int column = shapeFirst; column < std::min(straightFirst, shapeEnd); ++column)
            edge(column);
        // Every pixel of the straight span has the same value, so it is computed once per row.
        std::fill_n(line + straightFirst, straightEnd - straightFirst,
                    mixed(fillPixel, innerCoverage, borderPixel, outerCoverage - innerCoverage));
        for (int column = std::max(straightEnd, shapeFirst); column < shapeEnd; ++column)
            edge(column);
        std::fill_n(line + shapeEnd, width - shapeEnd, 0);
    }
    return picture;
}

} // namespace benchloft::shape
