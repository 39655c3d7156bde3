/*
 * Checks shape::roundedRect, which renders a rounded box with an optional border into an image,
 * against two references built in the test. One is a QPainter antialiased fill of the same outer
 * and inner paths. The other is a per-pixel rebuild from shape::coverage. The painter comparison
 * allows a wide margin because the two ways of antialiasing curves differ. The coverage comparison
 * allows only rounding error, so it pins down the exact blending formula.
 */
#include "components/rounded_shape.h"

#include <QPainter>
#include <QPainterPath>
#include <QTest>

using namespace benchloft;

class TestRoundedShape : public QObject {
    Q_OBJECT

private slots:
    // The computed shape is the one a painter's antialiased path draws: the same pixels inside,
    // outside and along the straight edges, the curved edges within the few levels by which two
    // ways of antialiasing differ.
    void matchesThePaintedShape_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("borderWidth");
        QTest::addColumn<QColor>("fill");
        const QColor opaque(20, 120, 220), translucent(20, 120, 220, 200);
        QTest::newRow("nominal: a pill with an edge")
            << QSize(300, 52) << QRectF(0, 0, 300, 52) << 26.0 << 1.0 << opaque;
        QTest::newRow("nominal: a card with a border")
            << QSize(200, 90) << QRectF(0, 0, 200, 90) << 12.0 << 2.0 << opaque;
        // With a border width of 0 no border colour is used and the fill covers the whole shape.
        QTest::newRow("nominal: a translucent disc")
            << QSize(32, 32) << QRectF(0, 0, 32, 32) << 16.0 << 0.0 << translucent;
        // Fractional box edges leave every edge pixel only partly covered.
        QTest::newRow("edge: a shape inside a larger image, off the pixel grid")
            << QSize(120, 80) << QRectF(13.5, 20.25, 80, 30) << 9.0 << 0.0 << opaque;
        // A radius larger than the box allows must be clamped, not drawn as given.
        QTest::newRow("edge: a radius past half the shorter side")
            << QSize(60, 20) << QRectF(0, 0, 60, 20) << 40.0 << 0.0 << opaque;
        QTest::newRow("edge: square corners") << QSize(40, 30) << QRectF(5, 5, 30, 20) << 0.0 << 0.0 << opaque;
    }
    void matchesThePaintedShape()
    {
        QFETCH(QSize, size);
        QFETCH(QRectF, box);
        QFETCH(qreal, radius);
        QFETCH(qreal, borderWidth);
        QFETCH(QColor, fill);
        const QColor border(200, 40, 40);
        const QImage computed =
            shape::roundedRect(size, box, radius, fill, borderWidth > 0 ? border : QColor(), borderWidth);

        // Painted the classic way: the whole shape in the border's colour, the inside over it.
        QImage painted(size, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        {
            QPainter painter(&painted);
            painter.setRenderHint(QPainter::Antialiasing);
            // The corner is clamped to half the shorter side: a radius of 40 on a 60 by 20 box
            // becomes 10.
            const qreal corner = std::min({radius, box.width() / 2, box.height() / 2});
            QPainterPath outer;
            outer.addRoundedRect(box, corner, corner);
            painter.fillPath(outer, borderWidth > 0 ? border : fill);
            if (borderWidth > 0) {
                // The inner radius shrinks by the border width and stops at 0: a 12 radius with a
                // 2 border gives 10.
                const qreal innerCorner = std::max<qreal>(corner - borderWidth, 0);
                QPainterPath inner;
                inner.addRoundedRect(box.adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth), innerCorner,
                                     innerCorner);
                painter.fillPath(inner, fill);
            }
        }
        // And pixel by pixel from the coverage alone: the rows' straight runs, filled whole, are
        // no different from what each pixel's own distance gives.
        const qreal corner = std::min({radius, box.width() / 2, box.height() / 2});
        const QRectF innerBox = box.adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth);
        auto fromCoverage = [&](int x, int y) {
            // Coverage is sampled at the pixel centre, hence the 0.5 offsets.
            const qreal outer = shape::coverage(x + 0.5, y + 0.5, box, corner);
            // With no border, inner equals outer, so the border term in the blend below drops out.
            const qreal inner =
                borderWidth > 0 ? shape::coverage(x + 0.5, y + 0.5, innerBox, std::max<qreal>(corner - borderWidth, 0))
                                : outer;
            // Both colours are premultiplied first, matching the image format, so each channel
            // becomes a plain weighted sum.
            const QRgb f = qPremultiply(fill.rgba()), b = qPremultiply(border.rgba());
            auto channel = [&](int shift) {
                // Each channel is the fill weighted by inner coverage plus the border weighted by
                // the ring's coverage, outer minus inner; alpha is blended the same way through
                // shift 24.
                return qRound(((f >> shift) & 0xff) * inner + ((b >> shift) & 0xff) * (outer - inner));
            };
            return qRgba(channel(16), channel(8), channel(0), channel(24));
        };
        int worstPainted = 0, worstCovered = 0;
        // The gap between two pixels is their largest difference on any one channel.
        auto difference = [](QRgb a, QRgb b) {
            return std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                             std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        };
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                worstPainted = std::max(worstPainted, difference(computed.pixel(x, y), painted.pixel(x, y)));
                worstCovered = std::max(worstCovered, difference(computed.pixel(x, y), fromCoverage(x, y)));
            }
        }
        // The loose bound applies to the painter reference and the tight one to the coverage
        // rebuild, which may differ only by rounding.
        QVERIFY2(worstPainted <= 40, qPrintable(QStringLiteral("differs from the painted by %1").arg(worstPainted)));
        QVERIFY2(worstCovered <= 1, qPrintable(QStringLiteral("differs from the coverage by %1").arg(worstCovered)));
    }
};

QTEST_MAIN(TestRoundedShape)
#include "tst_rounded_shape.moc"
