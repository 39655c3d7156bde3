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
};

QTEST_MAIN(TestDropShadow)
#include "tst_drop_shadow.moc"
