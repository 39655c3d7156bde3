/*
 * Paints a timeline entry's gutter: a 2-pixel line down the centre over the span from lineSpan,
 * with a seed-coloured dot ringed in white at dotY.
 */
#include "timeline_gutter.h"

#include "theme.h"

#include <QPainter>

namespace benchloft {

TimelineGutter::TimelineGutter(bool isFirst, bool isLast, QWidget* parent)
    : QWidget(parent), m_isFirst(isFirst), m_isLast(isLast)
{
    setObjectName(QStringLiteral("timelineGutter"));
    setFixedWidth(26);
}

std::pair<int, int> TimelineGutter::lineSpan() const
{
    // An entry that is both first and last gets only the short stretch from 18 to 42, or to its
    // height if it is shorter.
    return {m_isFirst ? topInset : 0, m_isLast ? qMin(lastStop, height()) : height()};
}

void TimelineGutter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto [start, end] = lineSpan();
    const qreal x = width() / 2.0;
    painter.setPen(QPen(theme::outlineVariant, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(x, start), QPointF(x, end));
    painter.setPen(QPen(theme::white, 2));
    painter.setBrush(theme::seed);
    painter.drawEllipse(QPointF(x, dotY), 5, 5);
}

} // namespace benchloft
