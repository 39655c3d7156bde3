#include "navigation_pill.h"

#include "components/theme.h"

#include <QHBoxLayout>
#include <QPainter>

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
    // is made once per size and kept.
    theme::paintKept(*this, QStringLiteral("navigationPill"), [this](QPainter& painter) {
        theme::paintRoundedShape(painter, rect(), height() / 2.0, theme::pillGlass, theme::pillGlassEdge, 1);
    });
}

} // namespace benchloft
