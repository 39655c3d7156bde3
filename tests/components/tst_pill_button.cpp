/*
 * Checks that the size hint of PillButton follows its text and font. Longer text adds exactly the
 * difference in text advance, a larger font makes the hint wider, and empty text gives a square
 * hint.
 */
#include "components/pill_button.h"

#include <QTest>

using namespace benchloft;

class TestPillButton : public QObject {
    Q_OBJECT

private slots:
    // The size hint is measured once per text and font, and follows either when it changes.
    void sizeHintFollowsTextAndFont()
    {
        QWidget parent;
        PillButton button(u'\0', QStringLiteral("Home"), &parent);
        const int home = button.sizeHint().width();
        QCOMPARE(button.sizeHint().width(), home);

        button.setText(QStringLiteral("Home and away"));
        const int longer = button.sizeHint().width();
        QVERIFY(longer > home);
        // Only the text changed, so the width is expected to differ by exactly the difference in
        // horizontal advance.
        QCOMPARE(longer - home, button.fontMetrics().horizontalAdvance(QStringLiteral("Home and away")) -
                                    button.fontMetrics().horizontalAdvance(QStringLiteral("Home")));

        QFont larger = button.font();
        // Uses the resolved pixel size from QFontInfo, so doubling works even when the font was
        // set in points.
        larger.setPixelSize(2 * QFontInfo(larger).pixelSize());
        button.setFont(larger);
        QVERIFY(button.sizeHint().width() > longer);

        button.setText(QString());
        QCOMPARE(button.sizeHint().width(), button.sizeHint().height());
    }
};

QTEST_MAIN(TestPillButton)
#include "tst_pill_button.moc"
