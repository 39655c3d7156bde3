#pragma once

#include <QProxyStyle>

class QScrollBar;

namespace benchloft {

// The theme's thin vertical scroll bar: 8 pixels wide, no arrows, a clear groove and a small
// rounded handle. It looks as the thin scroll bar style sheet does, without the style sheet's
// cost, which a page built on every visit would pay each time. Horizontal bars keep the
// application's style.
class ThinScrollBarStyle : public QProxyStyle {
public:
    // Gives bar the thin look; topInset leaves that many pixels at its top free, for chrome drawn
    // over the top of the bar's area.
    static void apply(QScrollBar* bar, int topInset = 0);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    ThinScrollBarStyle() = default;
};

} // namespace benchloft
