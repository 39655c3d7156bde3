#include "components/drop_shadow.h"
#include "components/theme.h"

#include <QTest>

using namespace benchloft;

class TestDropShadow : public QObject {
    Q_OBJECT

private slots:
    // A shadow is seen exactly when its widget is, however the widget came to be hidden or shown.
    void followsItsWidgetsVisibility_data()
    {
        QTest::addColumn<bool>("hiddenBeforeParentShows");
        QTest::newRow("nominal: widget shown with its parent") << false;
        QTest::newRow("robustness: widget hidden before its parent is first shown") << true;
    }
    void followsItsWidgetsVisibility()
    {
        QFETCH(bool, hiddenBeforeParentShows);
        QWidget parent;
        parent.resize(400, 300);
        auto* card = new QWidget(&parent);
        card->setGeometry(100, 100, 120, 60);
        theme::addShadow(card, 14, 3, 36, 12);
        auto* shadow = parent.findChild<DropShadow*>();
        QVERIFY(shadow);
        if (hiddenBeforeParentShows)
            card->hide();
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QCOMPARE(shadow->isVisible(), card->isVisible());
        QVERIFY(shadow->geometry().contains(card->geometry()));

        card->setVisible(!card->isVisible());
        QCOMPARE(shadow->isVisible(), card->isVisible());
    }

    // What a shadow paints (made ahead on its thread, from the blurred shape of the smallest
    // rectangle with the same corners stretched to the widget's size) is the shape of the whole
    // widget blurred: no seam where the middle row and column repeat, none at the corners.
    void paintsTheWholeShapeBlurred_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("blurRadius");
        QTest::addColumn<qreal>("cornerRadius");
        QTest::newRow("nominal: a wide pill, blurred at half size") << QSize(603, 52) << 26.0 << -1.0;
        QTest::newRow("nominal: a card with round corners") << QSize(300, 90) << 24.0 << 16.0;
        QTest::newRow("edge: a narrow blur, made at full size") << QSize(140, 40) << 6.0 << 8.0;
        QTest::newRow("edge: smaller than its corners, nothing stretched") << QSize(30, 20) << 14.0 << 12.0;
    }
    void paintsTheWholeShapeBlurred()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, blurRadius);
        QFETCH(qreal, cornerRadius);
        QWidget parent;
        parent.resize(800, 300);
        auto* card = new QWidget(&parent);
        card->setGeometry(60, 60, size.width(), size.height());
        const DropShadow::Style style{blurRadius, 4, 50, cornerRadius};
        theme::addShadow(card, style.blurRadius, style.offsetY, style.alpha, style.cornerRadius);
        auto* shadow = parent.findChild<DropShadow*>();
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        QImage painted(shadow->size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        shadow->render(&painted, {}, {}, QWidget::RenderFlags());
        const QImage expected =
            DropShadow::blurredShape(size, style).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(painted.size(), expected.size());
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                worst = std::max(worst, std::abs(qAlpha(painted.pixel(x, y)) - qAlpha(expected.pixel(x, y))));
        QVERIFY2(worst <= 3, qPrintable(QStringLiteral("alpha differs by up to %1").arg(worst)));
    }
};

QTEST_MAIN(TestDropShadow)
#include "tst_drop_shadow.moc"
