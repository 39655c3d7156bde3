/*
 * Checks painting helpers against reference drawings. It covers the handle geometry and dragging
 * of the thin scroll bar style, theme::fillRoundedRect compared with quarter discs and with a
 * border and fill drawn separately, theme::paintLine compared with QPainter::drawText, and the
 * size hint of PillButton. Each pixel test draws the same scene twice into images of equal size,
 * once through the helper and once by the plain route. It then compares the two images either
 * exactly or within a small per-channel tolerance.
 */
#include "components/pill_button.h"
#include "components/theme.h"
#include "components/thin_scroll_bar_style.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

using namespace benchloft;

class TestPaintedLabels : public QObject {
    Q_OBJECT

private slots:
    // The thin bar's handle stays in the groove below the inset, is never shorter than its
    // minimum, meets the groove's ends at the range's ends, and moves the value when dragged.
    void aThinScrollBarScrollsWithinItsGroove()
    {
        // An 8 by 400 bar with a range of 5000 and a page step of 100, so a handle sized in
        // proportion would be very short.
        QScrollBar bar(Qt::Vertical);
        bar.resize(8, 400);
        bar.setRange(0, 5000);
        bar.setPageStep(100);
        // With an inset of 60, the handle is expected to run from 62 at the start of the range to
        // 397 at the end of the range in the 400-tall bar.
        ThinScrollBarStyle::apply(&bar, 60);
        QCOMPARE(bar.sizeHint().width(), 8);
        // Builds the style option as the scroll bar would, so that subControlRect returns the
        // handle rect for the bar's current position.
        auto handle = [&] {
            QStyleOptionSlider option;
            option.initFrom(&bar);
            option.orientation = Qt::Vertical;
            option.minimum = bar.minimum();
            option.maximum = bar.maximum();
            option.sliderPosition = bar.sliderPosition();
            option.sliderValue = bar.value();
            option.pageStep = bar.pageStep();
            option.rect = bar.rect();
            return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        };
        QCOMPARE(handle().top(), 62);
        // The handle is expected at its minimum length, because the page step is tiny against the
        // range.
        QCOMPARE(handle().height(), 24);
        // The handle is 4 px wide, inside the 8 px bar.
        QCOMPARE(handle().width(), 4);
        bar.setValue(bar.maximum());
        QCOMPARE(handle().bottom(), 397);

        bar.setValue(0);
        const QPoint grab = handle().center();
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, grab);
        // A move event with the left button held, sent directly, because QTest offers a press and
        // a release but no drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(0, 100)),
                         QPointF(bar.mapToGlobal(grab + QPoint(0, 100))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &move);
        QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, grab + QPoint(0, 100));
        // A 100 px drag down from the top is expected to move the value well into the 0 to 5000
        // range.
        QVERIFY(bar.value() > 1000);
    }

    // A bordered card with an opaque fill draws only the border's frame under it: the pixels are
    // those of the border filled whole and the fill laid over it.
    void aBorderedCardDrawsAsBorderThenFill_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("border");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("card") << QRect(3, 4, 120, 60) << 16 << 1 << QColor(Qt::white);
        QTest::newRow("thick ring") << QRect(3, 4, 120, 60) << 14 << 2 << QColor(0xfe, 0xf3, 0xee);
        QTest::newRow("pill") << QRect(2, 2, 90, 30) << 40 << 1 << QColor(Qt::white);
        QTest::newRow("square corners") << QRect(5, 5, 40, 20) << 0 << 1 << QColor(Qt::white);
        QTest::newRow("translucent fill") << QRect(3, 4, 120, 60) << 16 << 1 << QColor(0, 0, 0, 60);
        QTest::newRow("robustness: border wider than the radius") << QRect(3, 4, 50, 40) << 2 << 4 << QColor(Qt::white);
    }
    // A card's corners come from a kept picture of them, moved whole pixels; they look as the
    // antialiased quarter discs drawn in place do, to a level of rounding.
    void aCardsCornersLookAsQuarterDiscs()
    {
        const QRect rect(5, 7, 101, 57);
        const int radius = 14;
        const QColor fill(0xfe, 0xf3, 0xee);
        // When kept is true, the shape comes from fillRoundedRect. Otherwise the same shape is
        // built from three rectangles and four antialiased quarter pies, each of diameter 2 *
        // radius.
        auto draw = [&](bool kept, QPoint offset) {
            QImage image(130, 80, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(0x20, 0x30, 0x40));
            QPainter painter(&image);
            painter.translate(offset);
            if (kept) {
                theme::fillRoundedRect(painter, rect, radius, fill);
            } else {
                painter.fillRect(rect.adjusted(radius, 0, -radius, 0), fill);
                // The left strip is radius wide and spans the height between the top and bottom
                // corners; the next line draws the matching right strip.
                painter.fillRect(rect.adjusted(0, radius, -rect.width() + radius, -radius), fill);
                painter.fillRect(rect.adjusted(rect.width() - radius, radius, 0, -radius), fill);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(fill);
                const int d = 2 * radius;
                // Qt angles are in sixteenths of a degree: a start of 90 * 16 with a span of 90 *
                // 16 covers the top-left quarter.
                painter.drawPie(QRect(rect.left(), rect.top(), d, d), 90 * 16, 90 * 16);
                painter.drawPie(QRect(rect.right() - d + 1, rect.top(), d, d), 0, 90 * 16);
                painter.drawPie(QRect(rect.left(), rect.bottom() - d + 1, d, d), 180 * 16, 90 * 16);
                painter.drawPie(QRect(rect.right() - d + 1, rect.bottom() - d + 1, d, d), 270 * 16, 90 * 16);
            }
            return image;
        };
        // The second offset moves the whole scene by whole pixels, so the kept corners must still
        // match the pies drawn in place.
        for (const QPoint offset : {QPoint(0, 0), QPoint(9, 4)}) {
            const QImage kept = draw(true, offset), pies = draw(false, offset);
            int worst = 0;
            for (int y = 0; y < kept.height(); ++y) {
                for (int x = 0; x < kept.width(); ++x) {
                    const QRgb a = kept.pixel(x, y), b = pies.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
                }
            }
            // Only the colour channels are compared; the background is opaque, so alpha carries no
            // difference.
            QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        }
    }

    void aBorderedCardDrawsAsBorderThenFill()
    {
        QFETCH(QRect, rect);
        QFETCH(int, radius);
        QFETCH(int, border);
        QFETCH(QColor, fill);
        const QColor edge(0xe4, 0xdd, 0xd6);
        // When together is true, the border and fill are drawn in one call. Otherwise the whole
        // rect is filled with the edge colour, then the rect inset by border is filled using
        // radius - border.
        auto draw = [&](bool together) {
            QImage image(130, 70, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(0xee, 0xe6, 0xda));
            QPainter painter(&image);
            if (together) {
                theme::fillRoundedRect(painter, rect, radius, fill, edge, border);
            } else {
                theme::fillRoundedRect(painter, rect, radius, edge);
                // For the card row, rect (3, 4, 120, 60) inset by 1 gives (4, 5, 118, 58) with
                // radius 15. In the robustness row, 2 - 4 passes a radius of -2.
                theme::fillRoundedRect(painter, rect.adjusted(border, border, -border, -border), radius - border, fill);
            }
            return image;
        };
        // The images must be identical, with no tolerance.
        QCOMPARE(draw(true), draw(false));
    }

    // A line drawn from a kept layout looks exactly as the same line drawn afresh, first time and
    // again, moved, and under a scale.
    void aKeptLineDrawsAsDrawText_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("elide");
        QTest::addColumn<qreal>("scale");
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        QTest::newRow("left, centred vertically") << left << "Welcome to benchLoft" << int(Qt::ElideNone) << 1.0;
        QTest::newRow("right") << int(Qt::AlignRight | Qt::AlignVCenter) << "2 hr ago" << int(Qt::ElideNone) << 1.0;
        QTest::newRow("centred") << int(Qt::AlignCenter) << "Home" << int(Qt::ElideNone) << 1.0;
        QTest::newRow("elided") << left << "A name far too long for the box it has to fit in" << int(Qt::ElideRight)
                                << 1.0;
        QTest::newRow("scaled") << int(Qt::AlignCenter) << "Canvas" << int(Qt::ElideNone) << 0.9;
    }
    void aKeptLineDrawsAsDrawText()
    {
        QFETCH(int, flags);
        QFETCH(QString, text);
        QFETCH(int, elide);
        QFETCH(qreal, scale);
        const QFont font = theme::font(14, QFont::Medium);
        // The half-pixel x puts the box at a fractional position, so the comparison covers
        // sub-pixel placement.
        const QRectF box(7.5, 3, 180, 24);
        auto draw = [&](bool kept, QPointF offset) {
            QImage image(220, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.translate(offset);
            painter.scale(scale, scale);
            if (kept) {
                theme::paintLine(painter, box, flags, text, Qt::TextElideMode(elide));
            } else {
                // Elides to the box width truncated to an int, which is the width the reference
                // uses for paintLine to match.
                const QString shown = QFontMetrics(font).elidedText(text, Qt::TextElideMode(elide), int(box.width()));
                painter.drawText(box, flags, shown);
            }
            return image;
        };
        // The zero offset appears twice, so both the first draw and a repeat draw through
        // paintLine must match drawText; the last offset checks a moved line.
        for (const QPointF offset : {QPointF(0, 0), QPointF(0, 0), QPointF(11, 5)})
            QCOMPARE(draw(true, offset), draw(false, offset));
    }

    // The size hint is measured once per text and font, and follows either when it changes.
    void sizeHintFollowsTextAndFont()
    {
        QWidget parent;
        PillButton button(u'\0', QStringLiteral("Home"), &parent);
        // Measured once here; the next line checks that a repeat call returns the same width.
        const int home = button.sizeHint().width();
        QCOMPARE(button.sizeHint().width(), home);

        button.setText(QStringLiteral("Home and away"));
        const int longer = button.sizeHint().width();
        QVERIFY(longer > home);
        // The width grows by exactly the difference in text advance, so everything else in the
        // hint stays fixed while the text changes.
        QCOMPARE(longer - home, button.fontMetrics().horizontalAdvance(QStringLiteral("Home and away")) -
                                    button.fontMetrics().horizontalAdvance(QStringLiteral("Home")));

        QFont larger = button.font();
        // QFontInfo gives the resolved pixel size even when the font was set in points, so
        // doubling it always enlarges the font.
        larger.setPixelSize(2 * QFontInfo(larger).pixelSize());
        button.setFont(larger);
        QVERIFY(button.sizeHint().width() > longer);

        button.setText(QString());
        // With empty text, the hint is expected to be square.
        QCOMPARE(button.sizeHint().width(), button.sizeHint().height());
    }
};

QTEST_MAIN(TestPaintedLabels)
#include "tst_painted_labels.moc"
