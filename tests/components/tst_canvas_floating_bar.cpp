/*
 * Tests that CanvasFloatingBar shows the buttons its options ask for, in the right order and
 * colours. It also checks that the bar keeps to the page's bottom-right corner and runs each
 * action on every click. Each data row says whether the page has content and whether add actions
 * are set, and gives the expected labels and button colours.
 */
#include "components/canvas_floating_bar.h"
#include "components/pill_button.h"
#include "components/theme.h"

#include <QFrame>
#include <QTest>

#include <algorithm>

using namespace benchloft;

class TestCanvasFloatingBar : public QObject {
    Q_OBJECT

private slots:
    void showsTheButtonsItsPageAsksFor_data()
    {
        QTest::addColumn<bool>("hasContent");
        QTest::addColumn<bool>("withAddActions"); // the canvas page gives them, the Markdown page not
        QTest::addColumn<QString>("newLabel");
        QTest::addColumn<QString>("row"); // left to right; "|" is a separator
        QTest::addColumn<QList<QColor>>("colors");
        // Without content only the New button shows, and it carries newLabel.
        QTest::newRow("nominal: new empty canvas") << false << true << "New Canvas"
                                                   << "New Canvas" << QList<QColor>{theme::seed};
        // With content the New button reads just "New", and Command and Note appear only when
        // their actions are set.
        QTest::newRow("nominal: canvas with nodes")
            << true << true << "New Canvas"
            << "Command|Note|Save|Share|New"
            << QList<QColor>{theme::command, theme::note, theme::seed, theme::textGrey, theme::textGrey};
        QTest::newRow("nominal: Markdown page with text")
            << true << false << "New Markdown"
            << "Save|Share|New" << QList<QColor>{theme::seed, theme::textGrey, theme::textGrey};
        QTest::newRow("nominal: empty Markdown page") << false << false << "New Markdown"
                                                      << "New Markdown" << QList<QColor>{theme::seed};
    }
    void showsTheButtonsItsPageAsksFor()
    {
        QFETCH(bool, hasContent);
        QFETCH(bool, withAddActions);
        QFETCH(QString, newLabel);
        QFETCH(QString, row);
        QFETCH(QList<QColor>, colors);

        QWidget page;
        page.resize(900, 600);
        QStringList pressed;
        CanvasFloatingBar::Options options;
        options.hasContent = hasContent;
        options.onSave = [&] { pressed << "save"; };
        options.onShare = [&] { pressed << "share"; };
        options.onNew = [&] { pressed << "new"; };
        // Leaving the add actions unset is how the Markdown rows ask for no Command or Note
        // buttons.
        if (withAddActions) {
            options.onAddCommand = [&] { pressed << "command"; };
            options.onAddNote = [&] { pressed << "note"; };
        }
        options.newLabel = newLabel;
        auto* bar = new CanvasFloatingBar(options, &page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        // Read the bar left to right as the user sees it.
        QList<QWidget*> parts;
        // Only direct children are read, so widgets nested inside a button are not counted.
        for (QWidget* child : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            parts << child;
        // The parts are sorted by x so the check follows screen order rather than child order.
        std::sort(parts.begin(), parts.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        QStringList seen;
        QList<QColor> seenColors;
        // Only PillButtons and children named "separator" enter the row; other children are
        // skipped.
        for (QWidget* part : parts) {
            if (auto* button = qobject_cast<PillButton*>(part)) {
                seen << button->text();
                seenColors << button->foreground();
            } else if (part->objectName() == "separator") {
                seen << "|";
            }
        }
        QCOMPARE(seen.join(QString()), row);
        QCOMPARE(seenColors, colors);

        // 24 from the right and bottom, 50 high, and it follows the page's size.
        QCOMPARE(bar->height(), 50);
        // QRect::right() and bottom() are inclusive, hence the + 1 to reach the bar's outer edge.
        QCOMPARE(bar->geometry().right() + 1, page.width() - 24);
        QCOMPARE(bar->geometry().bottom() + 1, page.height() - 24);
        page.resize(700, 500);
        QCOMPARE(bar->geometry().right() + 1, 700 - 24);
        QCOMPARE(bar->geometry().bottom() + 1, 500 - 24);

        // Every press runs its action, again and again.
        for (PillButton* button : bar->findChildren<PillButton*>()) {
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // colors has one entry per button, so two clicks on each button give twice its size.
        QCOMPARE(pressed.size(), 2 * colors.size());
        QVERIFY(pressed.contains("new"));
    }
};

QTEST_MAIN(TestCanvasFloatingBar)
#include "tst_canvas_floating_bar.moc"
