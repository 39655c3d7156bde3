#include "navigation_pill.h"

#include "components/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace benchloft {

NavigationPill::NavigationPill(QWidget* parent) : QWidget(parent), m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("navigationPill"));
    setFixedHeight(pillHeight);
    m_row->setContentsMargins(10, 8, 8, 8);
    m_row->setSpacing(4);
    m_row->setSizeConstraint(QLayout::SetFixedSize);
    theme::addShadow(this, 26, 6, 38);
}

void NavigationPill::paintEvent(QPaintEvent*)
{
    // The pill repaints with every tab change (the page beneath it changes): its antialiased outline
    // is drawn once per size and kept.
    theme::paintKept(*this, QStringLiteral("navigationPill"), [this](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath pill;
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(pill, theme::pillGlass);
        painter.setPen(QPen(theme::pillGlassEdge, 1));
        painter.drawPath(pill);
    });
}

} // namespace benchloft
