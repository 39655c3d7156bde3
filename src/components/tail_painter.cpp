/*
 * Fills the triangle from the rectangle's top corners down to the middle of its bottom edge in
 * white. save and restore keep the antialiasing hint from leaking into the caller's painter.
 */
#include "tail_painter.h"

#include "theme.h"

#include <QPainter>
#include <QPainterPath>

namespace benchloft {

void TailPainter::paint(QPainter& painter, const QRectF& rect) const
{
    QPainterPath triangle;
    triangle.moveTo(rect.topLeft());
    triangle.lineTo(rect.left() + rect.width() / 2, rect.bottom());
    triangle.lineTo(rect.topRight());
    triangle.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(triangle, theme::white);
    painter.restore();
}

} // namespace benchloft
