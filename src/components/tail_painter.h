#pragma once

#include <QSizeF>

class QPainter;
class QRectF;

namespace benchloft {

// The downward tail of a speech-bubble dialog: an opaque white triangle whose base lies along
// the top edge of the paint rectangle and whose apex is the middle of its bottom edge. No outline
// and no shadow, so it continues the white card above it.
class TailPainter {
public:
    static constexpr QSizeF size{20, 12}; // the rectangle both bubbles paint it in

    void paint(QPainter& painter, const QRectF& rect) const;
};

} // namespace benchloft
