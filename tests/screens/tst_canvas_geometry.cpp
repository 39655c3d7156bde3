/*
 * Pins down the pure functions of canvas_geometry with hand-worked numbers, using no window or
 * application object, so QTEST_APPLESS_MAIN is enough. A Viewport is an offset plus a scale, with
 * view = canvas × scale + offset. The cases check that mapping and its inverse, where new nodes
 * land, how the view centres on several nodes or on one found node inside a free area, and zooming
 * about the pointer between minZoom and maxZoom. They also check corner resizes of notes, command
 * cards and images, which return an empty optional when a step is refused, and the fitting and row
 * layout of dropped images. The last cases check the bounds of the scene square that takes input.
 */
#include "screens/canvas/canvas_geometry.h"

#include <QTest>

#include <vector>

using namespace benchloft;
using namespace benchloft::canvas_geometry;

// Registers Corner as a meta type so it can be used as a QTest data column.
Q_DECLARE_METATYPE(benchloft::canvas_geometry::Corner)

namespace {

// Wraps a Frame in std::optional to match what the resize functions return; an empty optional
// means the step was refused.
std::optional<Frame> frame(QPointF position, QSizeF size)
{
    return Frame{position, size};
}

} // namespace

class TestCanvasGeometry : public QObject {
    Q_OBJECT

private slots:
    void defaultViewShowsTheSceneMiddleAtTheTopLeft()
    {
        const Viewport view = defaultViewport();
        // Canvas (4500, 4500) maps to 4500 − 4500 = 0 at the top-left. toCanvas inverts the
        // mapping: ((100 + 100) / 2, (100 + 300) / 2) = (100, 200).
        QCOMPARE(view, (Viewport{-4500, -4500, 1}));
        QCOMPARE(toView(view, QPointF(4500, 4500)), QPointF(0, 0));
        QCOMPARE(toCanvas(Viewport{-100, -300, 2}, QPointF(100, 100)), QPointF(100, 200));
    }

    // Under the default view, the centre (600, 400) of a 1200 × 800 page is canvas (5100, 4900);
    // less half a card that gives (4925, 4775).
    void newNodesGoToThePageCentre()
    {
        // Half a command card (175, 125) up and left of the centre of a 1200 × 800 page.
        QCOMPARE(newNodePosition(defaultViewport(), QSizeF(1200, 800)), QPointF(4925, 4775));
        // At zoom 2 with no offset, the page centre (600, 400) is canvas (300, 200), less the same
        // half card.
        QCOMPARE(newNodePosition(Viewport{0, 0, 2}, QSizeF(1200, 800)), QPointF(300 - 175, 200 - 125));
    }

    void centering_data()
    {
        QTest::addColumn<Viewport>("view");
        QTest::addColumn<QList<QRectF>>("nodes");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<Viewport>("expected");
        // The node's centre (300, 350) goes to the window's centre (500, 400) at the kept zoom 2,
        // giving offsets 500 − 600 = −100 and 400 − 700 = −300.
        QTest::newRow("nominal: one node at zoom 2 keeps the zoom")
            << Viewport{7, 9, 2} << QList<QRectF>{{100, 200, 400, 300}} << QSizeF(1000, 800) << Viewport{-100, -300, 2};
        // The two nodes bound (0, 0) to (1000, 600), exactly the window, so the centres already
        // match and the offset is zero at zoom 1.
        QTest::newRow("nominal: the bounding box of several nodes")
            << Viewport{0, 0, 1} << QList<QRectF>{{0, 0, 100, 100}, {900, 500, 100, 100}} << QSizeF(1000, 600)
            << Viewport{0, 0, 1};
        // With nothing to centre on, both the offset and the zoom of 3 are dropped.
        QTest::newRow("robustness: no nodes gives the default view")
            << Viewport{7, 9, 3} << QList<QRectF>{} << QSizeF(1000, 800) << Viewport{-4500, -4500, 1};
    }
    void centering()
    {
        QFETCH(Viewport, view);
        QFETCH(QList<QRectF>, nodes);
        QFETCH(QSizeF, window);
        QFETCH(Viewport, expected);
        const std::vector<QRectF> rects(nodes.begin(), nodes.end());
        QCOMPARE(centered(view, rects, window), expected);
    }

    // A found node is centred in the free area (1000 × 600 at (0, 100)), readable and whole.
    void showingAHit_data()
    {
        QTest::addColumn<Viewport>("view");
        QTest::addColumn<QRectF>("node");
        QTest::addColumn<Viewport>("expected");
        // The free area's centre is (500, 400) and the node's centre is (1150, 2100), so at zoom s
        // the offset is (500 − 1150 s, 400 − 2100 s).
        QTest::newRow("fits at zoom 1: panned only")
            << Viewport{7, 9, 1} << QRectF(1000, 2000, 300, 200) << Viewport{500 - 1150, 400 - 2100, 1};
        QTest::newRow("zoomed in and fits: the zoom stays")
            << Viewport{7, 9, 2} << QRectF(1000, 2000, 300, 200) << Viewport{500 - 2300, 400 - 4200, 2};
        // Zoom 0.2 is not kept: the result uses zoom 1 and the same offsets as the first row,
        // while zoom 2 in the row above is kept.
        QTest::newRow("zoomed far out: back to zoom 1")
            << Viewport{7, 9, 0.2} << QRectF(1000, 2000, 300, 200) << Viewport{500 - 1150, 400 - 2100, 1};
        // At 0.5 the 1840 × 520 node spans 920 × 260 pixels, inside the 1000 × 600 area. Its
        // centre (920, 260) scaled by 0.5 sets the offset.
        QTest::newRow("too large: zoomed out until it fits within the margin")
            << Viewport{7, 9, 1} << QRectF(0, 0, 1840, 520) << Viewport{500 - 920 * 0.5, 400 - 260 * 0.5, 0.5};
        // A node 100000 wide stops at minZoom even though it still does not fit.
        QTest::newRow("huge: no further out than the least zoom")
            << Viewport{7, 9, 1} << QRectF(0, 0, 100000, 100)
            << Viewport{500 - 50000 * minZoom, 400 - 50 * minZoom, minZoom};
    }
    void showingAHit()
    {
        QFETCH(Viewport, view);
        QFETCH(QRectF, node);
        QFETCH(Viewport, expected);
        // The free area starts 100 pixels down, so its centre is (500, 400) rather than the centre
        // of the whole view.
        QCOMPARE(showing(view, node, QRectF(0, 100, 1000, 600)), expected);
    }

    void zoomKeepsThePointUnderThePointerAndItsLimits()
    {
        const Viewport view{-4500, -4500, 1};
        const QPointF pointer(300, 200);
        // Zooming to 2 about the pointer keeps the canvas point under it fixed. Requests of 100
        // and 0.001 clamp to maxZoom and minZoom.
        const Viewport zoomed = zoomedAbout(view, 2, pointer);
        QCOMPARE(zoomed.scale, 2.0);
        QCOMPARE(toCanvas(zoomed, pointer), toCanvas(view, pointer));
        QCOMPARE(zoomedAbout(view, 100, pointer).scale, maxZoom);
        QCOMPARE(zoomedAbout(view, 0.001, pointer).scale, minZoom);
    }

    void noteResize_data()
    {
        QTest::addColumn<Corner>("corner");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<std::optional<Frame>>("expected");
        // All rows start from a 400 × 300 frame at (100, 100). Top-left by (50, 50) gives position
        // (150, 150) and size 350 × 250, leaving the corner (500, 400) unchanged.
        QTest::newRow("nominal: top-left keeps the bottom-right corner")
            << Corner::TopLeft << QPointF(50, 50) << frame({150, 150}, {350, 250});
        // Top-right by (10, 20) keeps x, moves the top down to 120, and gives width 410 and height
        // 280. Bottom-left by (10, 20) moves x to 110 and gives width 390 and height 320.
        QTest::newRow("nominal: top-right") << Corner::TopRight << QPointF(10, 20) << frame({100, 120}, {410, 280});
        QTest::newRow("nominal: bottom-left") << Corner::BottomLeft << QPointF(10, 20) << frame({110, 100}, {390, 320});
        // The width must stay above 250. A change of −149.5 leaves 250.5 and is taken; −150 leaves
        // exactly 250 and is refused.
        QTest::newRow("nominal: width 250.5 is accepted")
            << Corner::BottomRight << QPointF(-149.5, 0) << frame({100, 100}, {250.5, 300});
        QTest::newRow("robustness: width exactly 250 drops the step")
            << Corner::BottomRight << QPointF(-150, 0) << std::optional<Frame>();
        // A step is taken or refused as a whole: a height of 150 also throws away the width change
        // of 40.
        QTest::newRow("robustness: a height too small drops the width change too")
            << Corner::BottomRight << QPointF(40, -150) << std::optional<Frame>();
    }
    void noteResize()
    {
        QFETCH(Corner, corner);
        QFETCH(QPointF, delta);
        QFETCH(std::optional<Frame>, expected);
        QCOMPARE(resizeNote(Frame{{100, 100}, {400, 300}}, corner, delta.x(), delta.y()), expected);
    }

    void commandResize_data()
    {
        QTest::addColumn<Corner>("corner");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<std::optional<Frame>>("expected");
        const auto frame = [](QPointF position, QSizeF size) { return std::optional<Frame>(Frame{position, size}); };
        // All rows start from a 350 × 250 frame at (100, 100). The command card's width bound is
        // 200, lower than a note's 250, and a height of 150 is refused here too.
        QTest::newRow("nominal: bottom-right grows")
            << Corner::BottomRight << QPointF(30, 40) << frame({100, 100}, {380, 290});
        QTest::newRow("nominal: top-left keeps the bottom-right corner")
            << Corner::TopLeft << QPointF(40, 50) << frame({140, 150}, {310, 200});
        QTest::newRow("nominal: width 200.5, narrower than any note")
            << Corner::BottomRight << QPointF(-149.5, 0) << frame({100, 100}, {200.5, 250});
        QTest::newRow("robustness: width exactly 200 drops the step")
            << Corner::BottomRight << QPointF(-150, 0) << std::optional<Frame>();
        QTest::newRow("robustness: height exactly 150 drops the step")
            << Corner::TopRight << QPointF(0, 100) << std::optional<Frame>();
        // Top-left by (300, −20) would leave a width of 50, so the move of the top and the change
        // of height are refused with it.
        QTest::newRow("robustness: a large step past the width drops its position and height too")
            << Corner::TopLeft << QPointF(300, -20) << std::optional<Frame>();
    }
    void commandResize()
    {
        QFETCH(Corner, corner);
        QFETCH(QPointF, delta);
        QFETCH(std::optional<Frame>, expected);
        QCOMPARE(resizeCommand(Frame{{100, 100}, {350, 250}}, corner, delta.x(), delta.y()), expected);
    }

    void imageResize_data()
    {
        QTest::addColumn<std::optional<Frame>>("start");
        QTest::addColumn<Corner>("corner");
        QTest::addColumn<double>("dx");
        QTest::addColumn<std::optional<Frame>>("expected");
        // Only dx is given and the height follows the 2:1 ratio, so +100 wide is +50 high: 500 ×
        // 250.
        QTest::newRow("nominal: bottom-right keeps the aspect ratio")
            << frame({0, 0}, {400, 200}) << Corner::BottomRight << 100.0 << frame({0, 0}, {500, 250});
        // Top-left by 100 shrinks to 300 × 150 and moves to (100, 50), so the corner (400, 200)
        // stays. Top-right grows to 500 × 250 and raises the top to 200 − 250 = −50.
        QTest::newRow("nominal: top-left keeps the bottom-right corner")
            << frame({0, 0}, {400, 200}) << Corner::TopLeft << 100.0 << frame({100, 50}, {300, 150});
        QTest::newRow("nominal: top-right moves only the top")
            << frame({0, 0}, {400, 200}) << Corner::TopRight << 100.0 << frame({0, -50}, {500, 250});
        // 120 × 60 narrowed by 20 becomes 100 × 50, and a height of exactly 50 is refused.
        QTest::newRow("robustness: a height of exactly 50 drops the step")
            << frame({0, 0}, {120, 60}) << Corner::BottomRight << -20.0 << std::optional<Frame>();
    }
    void imageResize()
    {
        QFETCH(std::optional<Frame>, start);
        QFETCH(Corner, corner);
        QFETCH(double, dx);
        QFETCH(std::optional<Frame>, expected);
        QCOMPARE(resizeImage(*start, corner, dx), expected);
    }

    void droppedImagesFitIn400()
    {
        // The longer side is brought down to 400 with proportions kept; an image already within
        // 400 is left as it is.
        QCOMPARE(fitDroppedImage(QSizeF(1600, 800)), QSizeF(400, 200));
        QCOMPARE(fitDroppedImage(QSizeF(300, 200)), QSizeF(300, 200));
        QCOMPARE(fitDroppedImage(QSizeF(500, 1000)), QSizeF(200, 400));
    }

    void dropLayout_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QList<QPointF>>("expected");
        // Each image advances the cursor by its width plus 24: 1000, 1424, 1848, then 2272. After
        // the third image the cursor is 1272 past the start, beyond 1200, so the fourth starts a
        // new row 400 + 24 lower.
        QTest::newRow("nominal: a row closes once the cursor passes 1200")
            << QPointF(1000, 1000) << QSizeF(400, 400)
            << QList<QPointF>{{1000, 1000}, {1424, 1000}, {1848, 1000}, {1000, 1424}};
        // Images 100 wide leave the cursor only 620 past the start after five, so all five stay on
        // the first row.
        QTest::newRow("nominal: small images share one row")
            << QPointF(0, 0) << QSizeF(100, 50) << QList<QPointF>{{0, 0}, {124, 0}, {248, 0}, {372, 0}, {496, 0}};
    }
    void dropLayout()
    {
        QFETCH(QPointF, start);
        QFETCH(QSizeF, size);
        QFETCH(QList<QPointF>, expected);
        // DropLayout keeps its cursor between calls, so one object places every image in turn.
        DropLayout layout(start);
        QList<QPointF> placed;
        for (qsizetype i = 0; i < expected.size(); ++i)
            placed.append(layout.place(size));
        QCOMPARE(placed, expected);
    }

    void onlyTheSquareTakesInput_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("inside");
        // The scene is the square from 0 to 10000 on both axes, edges included: 10000 is inside,
        // while 10000.5 and −0.5 are not.
        QTest::newRow("nominal: the middle") << QPointF(5000, 5000) << true;
        QTest::newRow("nominal: the far corner") << QPointF(10000, 10000) << true;
        QTest::newRow("robustness: just past the right edge") << QPointF(10000.5, 10) << false;
        QTest::newRow("robustness: above the top") << QPointF(10, -0.5) << false;
    }
    void onlyTheSquareTakesInput()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, inside);
        QCOMPARE(insideScene(point), inside);
    }
};

QTEST_APPLESS_MAIN(TestCanvasGeometry)
#include "tst_canvas_geometry.moc"
