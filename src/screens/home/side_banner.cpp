#include "side_banner.h"

#include "components/theme.h"

#include <QPainter>

namespace benchloft {

SideBanner::SideBanner(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sideBanner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SideBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    theme::fillRoundedRect(painter, rect(), theme::panelRadius, Qt::black);
}

} // namespace benchloft
