/*
 * Shows a pixmap at its logical size, centred. sizeHint divides the pixel size by the device pixel
 * ratio, so 200×100 at ratio 2 gives 100×50, and paintEvent centres the pixmap at that size. The
 * fixed size policy holds the widget at the hint.
 */
#include "picture_label.h"

#include <QPainter>

namespace benchloft {

PictureLabel::PictureLabel(const QPixmap& picture, QWidget* parent) : QWidget(parent), m_picture(picture)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PictureLabel::sizeHint() const
{
    return (QSizeF(m_picture.size()) / m_picture.devicePixelRatio()).toSize();
}

void PictureLabel::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    const QSizeF size = QSizeF(m_picture.size()) / m_picture.devicePixelRatio();
    QPainter(this).drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), m_picture);
}

} // namespace benchloft
