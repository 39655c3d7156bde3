#include "side_banner.h"

#include "components/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace benchloft {

SideBanner::SideBanner(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sideBanner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SideBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), theme::panelRadius, theme::panelRadius);
    painter.fillPath(panel, Qt::black);
}

} // namespace benchloft
