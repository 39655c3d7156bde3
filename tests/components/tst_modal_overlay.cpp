/*
 * Checks how ModalOverlay is dismissed and where it places its content inside a host window. Each
 * test opens an overlay over a new 800 by 600 window that has been made active. dismissal sends
 * one kind of input and counts the dismissed signals. placementFollowsTheWindow resizes the window
 * after the overlay opens, then checks that the overlay still covers the window and that the
 * content is placed for the new size.
 */
#include "components/modal_overlay.h"

#include <QSignalSpy>
#include <QTest>

using namespace benchloft;

class TestModalOverlay : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_window->show();
        // The window is made active so that a focus widget exists for the key clicks in dismissal.
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    void dismissal_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("dismissed");
        QTest::newRow("nominal: click on the barrier") << "barrier" << true;
        QTest::newRow("nominal: Escape") << "escape" << true;
        QTest::newRow("robustness: click on the content") << "content" << false;
        QTest::newRow("robustness: other keys") << "key" << false;
    }
    void dismissal()
    {
        QFETCH(QString, action);
        QFETCH(bool, dismissed);
        auto* content = new QWidget;
        content->resize(300, 200);
        // The QPointer becomes null once the overlay is deleted, which the dismissed cases wait
        // for.
        QPointer<ModalOverlay> overlay = ModalOverlay::open(m_window.get(), content, ModalOverlay::Placement::Center);
        QSignalSpy spy(overlay.data(), &ModalOverlay::dismissed);
        QCOMPARE(overlay->geometry(), m_window->rect());
        // Centred in 800 by 600, the content's top-left is ((800 - 300) / 2, (600 - 200) / 2) =
        // (250, 200).
        QCOMPARE(content->geometry(), QRect(250, 200, 300, 200));
        if (action == "barrier")
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(20, 20));
        else if (action == "escape")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (action == "content")
            QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
        // Only a click on the barrier or Escape dismisses, and each does so exactly once; a click
        // on the content or another key emits nothing.
        QCOMPARE(spy.size(), dismissed ? 1 : 0);
        if (dismissed) {
            QVERIFY(!ModalOverlay::current(m_window.get()));
            // The overlay is expected to be deleted later rather than at once, so the test polls.
            QTRY_VERIFY(overlay.isNull());
        }
    }

    void placementFollowsTheWindow_data()
    {
        QTest::addColumn<int>("placement");
        QTest::addColumn<QMargins>("margins");
        QTest::addColumn<QSize>("contentSize");
        QTest::addColumn<QRect>("shown");
        const QSize card(300, 200);
        QTest::newRow("nominal: top centre")
            << int(ModalOverlay::Placement::TopCenter) << QMargins(0, 80, 0, 0) << card << QRect(QPoint(200, 80), card);
        QTest::newRow("nominal: bottom right") << int(ModalOverlay::Placement::BottomRight) << QMargins(0, 0, 24, 86)
                                               << card << QRect(QPoint(700 - 24 - 300, 500 - 86 - 200), card);
        // An anchor at (690, 490) would push the card past the corner, so it is expected to stay 8
        // px from the right and bottom edges: (700 - 8 - 300, 500 - 8 - 200) = (392, 292).
        QTest::newRow("robustness: anchored past the corner")
            << int(ModalOverlay::Placement::Anchored) << QMargins(690, 490, 0, 0) << card
            << QRect(QPoint(700 - 8 - 300, 500 - 8 - 200), card);
        // Content larger than the window is expected to shrink to the window less 8 px on each
        // side: 684 by 484 at (8, 8).
        QTest::newRow("robustness: centred, larger than the window")
            << int(ModalOverlay::Placement::Center) << QMargins() << QSize(900, 700) << QRect(8, 8, 700 - 16, 500 - 16);
        // The height is expected to be capped to the room below the 80 px margin, less 8 px at the
        // bottom: 500 - 80 - 8 = 412.
        QTest::newRow("robustness: below the pill, taller than the room")
            << int(ModalOverlay::Placement::TopCenter) << QMargins(0, 80, 0, 0) << QSize(300, 700)
            << QRect(200, 80, 300, 500 - 80 - 8);
    }
    void placementFollowsTheWindow()
    {
        QFETCH(int, placement);
        QFETCH(QMargins, margins);
        QFETCH(QSize, contentSize);
        QFETCH(QRect, shown);
        auto* content = new QWidget;
        content->resize(contentSize);
        ModalOverlay* overlay =
            ModalOverlay::open(m_window.get(), content, ModalOverlay::Placement(placement), margins);
        // The resize happens after opening, so every expected rect is for 700 by 500, not for the
        // 800 by 600 the overlay opened in.
        m_window->resize(700, 500);
        QCOMPARE(overlay->geometry(), QRect(0, 0, 700, 500));
        QCOMPARE(content->geometry(), shown);
    }

private:
    std::unique_ptr<QWidget> m_window;
};

QTEST_MAIN(TestModalOverlay)
#include "tst_modal_overlay.moc"
