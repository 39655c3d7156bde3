/*
 * A spinning busy indicator. A looping animation drives the angle from 0 to 360 every 900 ms, and
 * each step repaints a 100-degree arc over a full circular track. The animation runs only while
 * the widget is shown.
 */
#include "busy_indicator.h"

#include "theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace benchloft {

BusyIndicator::BusyIndicator(QWidget* parent)
    : QWidget(parent), m_spin(new QVariantAnimation(this)), m_arc(theme::seed), m_track(theme::primaryContainer)
{
    setObjectName(QStringLiteral("busyIndicator"));
    setFixedSize(sizeHint());
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(900);
    // A loop count of −1 repeats the animation until it is stopped.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toReal();
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Stroke and inset scale with the size, so a small indicator keeps the large one's look.
    const qreal stroke = std::max(2.0, width() * 3.5 / 32);
    const qreal inset = width() / 8.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(m_track, stroke));
    painter.drawEllipse(box);
    painter.setPen(QPen(m_arc, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree, and positive angles run counter-clockwise, so
    // the negated start moves the arc clockwise.
    painter.drawArc(box, int(-m_angle * 16), 100 * 16);
}

void BusyIndicator::setColors(const QColor& arc, const QColor& track)
{
    m_arc = arc;
    m_track = track;
    update();
}

void BusyIndicator::showEvent(QShowEvent* event)
{
    // Starting on show and stopping on hide means a hidden indicator triggers no repaints.
    m_spin->start();
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    m_spin->stop();
    QWidget::hideEvent(event);
}

} // namespace benchloft
