/*
 * Makes vertical scroll bars thin without a style sheet, through one proxy style shared by all of
 * them. apply gives a bar that style and records a per-bar top inset as a dynamic property.
 * subControlRect then works out the groove and handle from the bar's range, page step and inset,
 * and drawComplexControl paints only the handle from that geometry. Horizontal bars and other
 * controls go to the base style.
 */
#include "thin_scroll_bar_style.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <algorithm>

namespace benchloft {

namespace {

constexpr int extent = 8;
constexpr int margin = 2;
constexpr int handleMinimum = 24;
constexpr qreal handleRadius = 2;
const QColor handleColour(35, 25, 24, 60);
// Property name that apply sets on each bar and subControlRect reads back, so one shared style can
// leave a different inset on each bar.
const char* const topInsetProperty = "benchloftTopInset";

bool isVertical(const QStyleOptionComplex* option)
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    return bar && bar->orientation == Qt::Vertical;
}

} // namespace

void ThinScrollBarStyle::apply(QScrollBar* bar, int topInset)
{
    // One style for every bar, made with the first and gone with the application.
    static ThinScrollBarStyle* const style = [] {
        auto* made = new ThinScrollBarStyle;
        made->setParent(qApp);
        return made;
    }();
    // Set before the style change or update, so the first layout and paint already see the new
    // inset.
    bar->setProperty(topInsetProperty, topInset);
    // A bar that already has the style only repaints; calling setStyle again is skipped.
    if (bar->style() != style)
        bar->setStyle(style);
    else
        bar->update();
}

int ThinScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_ScrollBarExtent)
        return extent;
    if (metric == PM_ScrollBarSliderMin)
        return handleMinimum;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QRect ThinScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                         const QWidget* widget) const
{
    if (control != CC_ScrollBar || !isVertical(option))
        return QProxyStyle::subControlRect(control, option, part, widget);
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // Without a widget the inset is 0, as it is for a bar whose property was never set.
    const int topInset = widget ? widget->property(topInsetProperty).toInt() : 0;
    QRect groove = option->rect.adjusted(margin, margin + topInset, -margin, -margin);
    // A bar shorter than its margins plus inset would give a negative height; it is held at 0.
    if (groove.height() < 0)
        groove.setHeight(0);
    // Handle length is in proportion to the visible page. For example, groove 200, range 800 and
    // page step 200 give 200*200/1000 = 40 pixels; the 64-bit product keeps large ranges from
    // overflowing.
    const int range = bar->maximum - bar->minimum;
    int length = groove.height();
    if (range > 0)
        length = int(qint64(groove.height()) * bar->pageStep / (qint64(range) + bar->pageStep));
    // Raised to 24 pixels at least, but never longer than the groove itself.
    length = std::clamp(length, std::min(handleMinimum, groove.height()), groove.height());
    // The handle travels over groove height minus its length: with the 40 above that is 160, so
    // position 400 of 0..800 puts it 80 pixels down.
    const int offset = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                               groove.height() - length, bar->upsideDown);
    const QRect handle(groove.left(), groove.top() + offset, groove.width(), length);
    switch (part) {
    case SC_ScrollBarGroove:
        return groove;
    case SC_ScrollBarSlider:
        return handle;
    // The page areas above and below the handle split the rest of the groove, so a click there
    // still pages.
    case SC_ScrollBarSubPage:
        return QRect(groove.left(), groove.top(), groove.width(), handle.top() - groove.top());
    case SC_ScrollBarAddPage:
        return QRect(groove.left(), handle.bottom() + 1, groove.width(), groove.bottom() - handle.bottom());
    default:
        return {}; // no arrows
    }
}

void ThinScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const
{
    if (control != CC_ScrollBar || !isVertical(option))
        return QProxyStyle::drawComplexControl(control, option, painter, widget);
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // With nothing to scroll, nothing at all is drawn, not even the groove.
    if (bar->maximum <= bar->minimum)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(handleColour);
    painter->drawRoundedRect(QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)), handleRadius,
                             handleRadius);
    painter->restore();
}

} // namespace benchloft
