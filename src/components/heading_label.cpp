#include "heading_label.h"

#include "theme.h"

#include <QPainter>

namespace benchloft {

HeadingLabel::HeadingLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& colour,
                           QWidget* parent)
    : QWidget(parent), m_pixelSize(pixelSize), m_weight(weight), m_colour(colour)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // It paints its plain background too (see paintEvent).
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    const QString key = QStringList{QStringLiteral("heading"), m_text, QString::number(m_pixelSize),
                                    QString::number(int(m_weight)), QString::number(m_colour.rgba())}
                            .join(QChar(0x1f));
    // Drawn on the background it lies on, the picture is copied rather than blended, and the
    // parent's background leaves the label out.
    theme::paintKept(
        *this, key,
        [this](QPainter& painter) {
            painter.setPen(m_colour);
            theme::paintScaledText(painter, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, m_text, m_pixelSize,
                                   m_weight);
        },
        palette().color(QPalette::Window));
}

} // namespace benchloft
