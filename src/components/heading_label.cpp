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
    const QColor colour = palette().color(QPalette::WindowText);
    const QString key = QStringList{QStringLiteral("heading"), m_text, QString::number(m_pixelSize),
                                    QString::number(int(m_weight)), QString::number(colour.rgba())}
                            .join(QChar(0x1f));
    theme::paintKept(*this, key, [this, colour](QPainter& painter) {
        painter.setPen(colour);
        theme::paintScaledText(painter, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, m_text, m_pixelSize,
                               m_weight);
    });
}

} // namespace benchloft
