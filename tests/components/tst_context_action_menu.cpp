/*
 * Drives the context action menu from a host widget's secondary click, then checks what the menu
 * shows, how it closes and where it is placed. MenuHost holds the items a test wants to offer and
 * keeps the QFuture that showContextActionMenu returns, so a test can tell when the menu has
 * closed. openMenu finds the open menu by searching every top-level widget. init gives each test a
 * new 800 by 600 host that is shown and exposed, and empties the record of actions that ran.
 * rightClick sends a mouse context-menu event straight to the host, so no real pointer is needed.
 */
#include "components/context_action_menu.h"
#include "components/context_menu_entry.h"
#include "components/modal_overlay.h"
#include "components/theme.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QTest>

using namespace benchloft;

namespace {

// A widget that opens the menu on a secondary click, as the commands page does.
class MenuHost : public QWidget {
public:
    // Filled by a test before rightClick and read each time the context event fires.
    QList<ContextMenuItem> items;
    // Future of the last menu opened; the tests expect it to stay unfinished while the menu is up
    // and to finish once the menu closes by any route.
    QFuture<void> menu;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // Uses the event's global position, so rightClick must map its local point to global for
        // the placement checks to hold.
        menu = showContextActionMenu(this, items, event->globalPos());
    }
};

// Returns the first ContextActionMenu among the descendants of any top-level widget, or null when
// none is open.
ContextActionMenu* openMenu()
{
    const auto menus = QApplication::topLevelWidgets();
    for (QWidget* top : menus) {
        if (auto* menu = top->findChild<ContextActionMenu*>())
            return menu;
    }
    return nullptr;
}

} // namespace

class TestContextActionMenu : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A new host per test keeps one test's items and future out of the next.
        m_host = std::make_unique<MenuHost>();
        m_host->resize(800, 600);
        m_host->show();
        // Exposure must be complete before mapToGlobal and the geometry comparisons give
        // meaningful values.
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        m_ran.clear();
    }
    void cleanup() { m_host.reset(); }

    void entriesAndDividers_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("destructiveIndex"); // -1: none
        QTest::newRow("nominal: one item, no divider") << QStringList{"Rename"} << -1;
        QTest::newRow("nominal: three items, two dividers, delete in red")
            << QStringList{"Rename", "Duplicate", "Delete"} << 2;
    }
    void entriesAndDividers()
    {
        QFETCH(QStringList, labels);
        QFETCH(int, destructiveIndex);
        for (int i = 0; i < labels.size(); ++i)
            m_host->items << ContextMenuItem{labels[i], theme::glyph::edit, {}, i == destructiveIndex};
        rightClick(QPoint(100, 100));
        ContextActionMenu* menu = openMenu();
        QVERIFY(menu);

        QStringList seen;
        for (ContextMenuEntry* entry : menu->entries()) {
            QCOMPARE(entry->height(), 40);
            seen << entry->label();
            // seen.size() - 1 is the index of the entry just read, so the colour check follows
            // entry order.
            const bool red = seen.size() - 1 == destructiveIndex;
            QCOMPARE(entry->iconColor(), red ? QColor(0xF4, 0x43, 0x36) : QColor(0x55, 0x55, 0x55));
            QCOMPARE(entry->labelColor(), red ? QColor(0xF4, 0x43, 0x36) : QColor(0x33, 0x33, 0x33));
        }
        QCOMPARE(seen, labels);
        const auto dividers = menu->findChildren<QFrame*>("divider");
        // n entries give n - 1 dividers: three labels give two, and one label gives none, so the
        // loop below does nothing for the single-item row.
        QCOMPARE(dividers.size(), labels.size() - 1);
        for (QFrame* divider : dividers) {
            QCOMPARE(divider->height(), 1);
            // Each divider lies between two entries.
            QVERIFY(divider->y() > menu->entries().first()->y());
            QVERIFY(divider->y() < menu->entries().last()->y());
        }
    }

    void closingRunsOnlyTheChosenAction_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("ran");
        QTest::newRow("nominal: choosing an entry") << "choose second" << QStringList{"second"};
        QTest::newRow("robustness: Escape") << "escape" << QStringList{};
        QTest::newRow("robustness: click outside") << "click outside" << QStringList{};
    }
    void closingRunsOnlyTheChosenAction()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, ran);
        // Starts true, so the check at the end can only pass if an action ran and found no overlay
        // on the host.
        bool menuOpenWhileRunning = true;
        for (const char* name : {"first", "second"}) {
            // Each action records whether a modal overlay is still on the host when it runs, then
            // appends its name to m_ran.
            m_host->items << ContextMenuItem{name, theme::glyph::play, [this, name, &menuOpenWhileRunning] {
                                                 menuOpenWhileRunning = ModalOverlay::current(m_host.get());
                                                 m_ran << name;
                                             }};
        }
        rightClick(QPoint(200, 150));
        ContextActionMenu* menu = openMenu();
        QVERIFY(menu);
        // The menu does not block: the future is still pending while the menu is up.
        QVERIFY(!m_host->menu.isFinished());
        // Captured while the menu is open, because "click outside" means clicking this overlay at
        // (700, 550), far from a menu opened at (200, 150).
        ModalOverlay* overlay = ModalOverlay::current(m_host.get());
        if (how == "choose second")
            QTest::mouseClick(menu->entries()[1], Qt::LeftButton);
        else if (how == "escape")
            QTest::keyClick(menu, Qt::Key_Escape);
        else
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(700, 550));
        // Closing can complete on a later turn of the event loop, so the test polls for it.
        QTRY_VERIFY(m_host->menu.isFinished());
        QCOMPARE(m_ran, ran);
        QVERIFY(!ModalOverlay::current(m_host.get()));
        // When no action ran, menuOpenWhileRunning keeps its starting value of true, so the check
        // applies only when an action ran. It shows that the action runs after the overlay is
        // gone.
        if (!ran.isEmpty())
            QVERIFY(!menuOpenWhileRunning);
    }

    void menuStaysInsideTheWindow_data()
    {
        QTest::addColumn<QPoint>("click");
        QTest::newRow("nominal: opens at the pointer") << QPoint(100, 120);
        QTest::newRow("robustness: bottom-right corner") << QPoint(795, 595);
    }
    void menuStaysInsideTheWindow()
    {
        QFETCH(QPoint, click);
        m_host->items = {
            {"One", theme::glyph::edit, {}}, {"Two", theme::glyph::edit, {}}, {"Three", theme::glyph::edit, {}}};
        rightClick(click);
        ContextActionMenu* menu = openMenu();
        QVERIFY(menu);
        const QRect placed = menu->geometry();
        // The menu must stay 8 px inside each edge of the 800 by 600 host, so the allowed box runs
        // from (8, 8) to (792, 592). A click at (795, 595) forces the menu to move left and up.
        QVERIFY2(QRect(8, 8, 800 - 16, 600 - 16).contains(placed), qPrintable(QDebug::toString(placed)));
        // Only clicks in the top-left quarter are expected to open exactly at the pointer; the
        // corner click is expected to be moved.
        if (click.x() < 400 && click.y() < 300)
            QCOMPARE(placed.topLeft(), click);
    }

private:
    void rightClick(const QPoint& position)
    {
        // Carries both the local and the global position, because the host reads globalPos.
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, m_host->mapToGlobal(position));
        QApplication::sendEvent(m_host.get(), &event);
    }

    // Owned here so that cleanup can destroy the host between tests.
    std::unique_ptr<MenuHost> m_host;
    // Names of the actions that ran, in order; cleared by init.
    QStringList m_ran;
};

QTEST_MAIN(TestContextActionMenu)
#include "tst_context_action_menu.moc"
