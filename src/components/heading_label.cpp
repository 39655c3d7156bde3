#include "heading_label.h"

#include "theme.h"

#include <QPainter>

namespace benchloft {

HeadingLabel::HeadingLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent)
    : QWidget(parent), m_pixelSize(pixelSize), m_weight(weight)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(text);
}

void HeadingLabel::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize HeadingLabel::sizeHint() const
{
    return theme::scaledTextSize(m_text, m_pixelSize, m_weight).toSize();
}

void HeadingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    theme::paintScaledText(painter, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, m_text, m_pixelSize, m_weight);
}

} // namespace benchloft
