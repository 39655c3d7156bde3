/*
 * Shows a transient notification bar as a child of the anchor's top-level window. Bars are created
 * only through showMessage, which deletes any earlier bars in that window, shows the new one on
 * top, and schedules its deletion. The bar filters its window's resize events, so it stays at the
 * bottom centre.
 */
#include "snack_bar.h"

#include "theme.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

namespace benchloft {

namespace {

constexpr int barHeight = 48;
constexpr int bottomMargin = 24;

} // namespace

SnackBar::SnackBar(QWidget* host, const QString& text) : QWidget(host), m_text(text)
{
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    const QFontMetrics metrics(theme::font(14, QFont::Medium));
    // The width is the text's advance plus 24 on each side, matching the inset used when painting,
    // and never less than 240.
    setFixedSize(qMax(240, metrics.horizontalAdvance(text) + 48), barHeight);
    host->installEventFilter(this);
    place();
}

SnackBar* SnackBar::showMessage(QWidget* anchor, const QString& text, int durationMs)
{
    QWidget* host = anchor->window();
    for (SnackBar* old : host->findChildren<SnackBar*>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    auto* bar = new SnackBar(host, text);
    bar->QWidget::show();
    bar->raise();
    // The bar is the timer's context, so the timer is dropped if a newer message deletes this bar
    // first.
    QTimer::singleShot(durationMs, bar, &QObject::deleteLater);
    return bar;
}

void SnackBar::place()
{
    // For an 800 × 600 window and a 240-wide bar, the bar goes to x = 280 and y = 600 − 24 − 48 =
    // 528.
    move((parentWidget()->width() - width()) / 2, parentWidget()->height() - bottomMargin - barHeight);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event)
{
    // Only the window's resizes move the bar; every event still goes on to the base filter.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void SnackBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    theme::fillRoundedRect(painter, rect(), 10, theme::inverseSurface);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(theme::font(14, QFont::Medium));
    painter.setPen(theme::inverseOnSurface);
    painter.drawText(rect().adjusted(24, 0, -24, 0), Qt::AlignCenter, m_text);
}

} // namespace benchloft
