/*
 * A thin vertical handle that paints a centred rounded grip. While the left button is held, it
 * emits the rounded horizontal distance the pointer has travelled since the press.
 */
#include "split_divider.h"

#include "components/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace benchloft {

SplitDivider::SplitDivider(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("splitDivider"));
    setFixedWidth(thickness);
    setCursor(Qt::SplitHCursor);
}

void SplitDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // This is a 4 by 40 pill centred in the strip; on the 24-wide divider it spans x 10 to 14.
    const QRectF grip(width() / 2.0 - 2, height() / 2.0 - 20, 4, 40);
    QPainterPath path;
    path.addRoundedRect(grip, 2, 2);
    painter.fillPath(path, theme::outline.lighter(150));
}

void SplitDivider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Global coordinates: the divider itself moves while it is dragged.
    m_pressX = event->globalPosition().x();
    emit dragStarted();
}

void SplitDivider::mouseMoveEvent(QMouseEvent* event)
{
    // A press at global x 300 with the pointer now at 312.6 emits 13.
    if (event->buttons() & Qt::LeftButton)
        emit dragged(int(std::round(event->globalPosition().x() - m_pressX)));
}

} // namespace benchloft
