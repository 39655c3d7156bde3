// Walks the real widgets of every page, and of the dialogs and pop-ups they open, and fails on an
// interactive widget that assistive technology could not name, or that the keyboard cannot reach.
#include "components/modal_overlay.h"
#include "components/pill_button.h"
#include "components/popover_panel.h"
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "screens/commands/task_row.h"
#include "screens/home/home_page.h"
#include "screens/main_screen.h"
#include "screens/main_screen_state.h"
#include "services/commands/command_board_store.h"
#include "services/common/app_context.h"

#include "support/await.h"

#include "support/temp_home.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <memory>

using namespace benchloft;

namespace {

// Anything a user can press, type into or move through. A scroll area's viewport is described
// by its scroll area.
bool isInteractive(const QWidget* widget)
{
    // A scroll area's viewport is left out here, so each scroll area is judged once, as a whole,
    // by the scroll-area check below and not a second time through its inner widget.
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
        area && area->viewport() == widget)
        return false;
    // Buttons and text fields count whatever their focus policy. A button set to Qt::NoFocus is
    // still checked, and is then reported as not reached by Tab.
    if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget))
        return true;
    // A scroll area counts when either it or its viewport takes focus, so a list that leaves focus
    // to its viewport alone is still checked.
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(widget))
        return area->viewport()->focusPolicy() != Qt::NoFocus || area->focusPolicy() != Qt::NoFocus;
    // Any other widget counts only if it accepts focus in some way: by Tab, by click or by wheel.
    return widget->focusPolicy() != Qt::NoFocus;
}

// Builds the chain from the top-level window down to widget. Class names are joined by " > ", and
// each is followed by "#objectName" when one is set, so a failure message points at the exact
// widget.
QString describe(const QWidget* widget)
{
    QStringList path;
    for (const QWidget* w = widget; w; w = w->parentWidget())
        path.prepend(QString::fromLatin1(w->metaObject()->className()) +
                     (w->objectName().isEmpty() ? QString() : "#" + w->objectName()));
    return path.join(" > ");
}

// The interactive widgets shown under root that have no accessible name, no proper role, or that
// Tab cannot reach (a terminal keeps Tab for the shell and takes the focus when it opens).
QStringList unnamed(QWidget* root)
{
    QStringList found;
    // findChildren searches recursively, so widgets nested at any depth under root are walked.
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // Visibility is judged against root's window. A widget hidden itself or under a hidden
        // parent, such as a page that is not selected, is skipped.
        if (!widget->isVisibleTo(root->window()) || !isInteractive(widget))
            continue;
        // Each widget is reported at most once, for the first check it fails: first a missing or
        // blank name, then a generic Client or NoRole role, then the Tab check.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
            found << describe(widget) + " (no name)";
        else if (iface->role() == QAccessible::Client || iface->role() == QAccessible::NoRole)
            found << describe(widget) + " (no role: " + iface->text(QAccessible::Name) + ")";
        else if (!(widget->focusPolicy() & Qt::TabFocus) && iface->role() != QAccessible::Terminal)
            found << describe(widget) + " (not reached by Tab)";
    }
    return found;
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    // Shared by every row: a temporary home holding a shell start file and one markdown document,
    // then a context whose command board is restored and which holds one saved canvas named
    // "Plans".
    void initTestCase()
    {
        m_home = std::make_unique<test::TempHome>();
        QVERIFY(m_home->writeFile(".zshrc"));
        QVERIFY(m_home->writeFile("Documents/benchLoft_markdowns/Notes.md", "# Notes\n\ntext\n"));
        m_context = std::make_unique<AppContext>();
        // Something in every list: the default command group, a saved canvas, a document.
        test::await(m_context->commandBoard().restore());
        SavedCanvasesCompanion canvas;
        canvas.name = QStringLiteral("Plans");
        // Created and updated get the same fixed millisecond value, so the stored canvas is
        // identical on every run.
        canvas.createdAt = canvas.updatedAt = 1'700'000'000'000;
        test::await(m_context->database().canvasDao().insertCanvas(canvas));
    }
    void cleanupTestCase()
    {
        // Teardown runs in the reverse order of creation, so the context goes while the temporary
        // home it was built in still exists.
        m_context.reset();
        m_home.reset();
    }

    // popup is empty for the bare page. "timeline" means the list opened through showTimelineList,
    // which both the Canvas and Markdown rows use. Any other value is the objectName of a
    // PillButton to click.
    void everyInteractiveWidgetIsNamedAndReachable_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("popup");
        QTest::newRow("Home") << int(MainScreenState::Home) << QString();
        QTest::newRow("Canvas") << int(MainScreenState::Canvas) << QString();
        QTest::newRow("Commands") << int(MainScreenState::Commands) << QString();
        QTest::newRow("Markdown") << int(MainScreenState::Markdown) << QString();
        QTest::newRow("Canvas: timeline list") << int(MainScreenState::Canvas) << QString("timeline");
        QTest::newRow("Markdown: document list") << int(MainScreenState::Markdown) << QString("timeline");
        QTest::newRow("Commands: new group dialog") << int(MainScreenState::Commands) << QString("newGroupButton");
    }
    void everyInteractiveWidgetIsNamedAndReachable()
    {
        QFETCH(int, tab);
        QFETCH(QString, popup);
        // A new screen is made for each row, so nothing opened by one row is still open in the
        // next.
        MainScreen screen(*m_context);
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.selectTab(tab);
        // Pages fill in from their stores.
        if (auto* home = qobject_cast<HomePage*>(screen.currentPage()))
            QTRY_VERIFY(home->isLoaded());
        if (tab == MainScreenState::Commands)
            QTRY_VERIFY(screen.findChild<TaskRow*>());
        if (popup == "timeline") {
            screen.showTimelineList();
        } else if (!popup.isEmpty()) {
            auto* button = screen.findChild<PillButton*>(popup);
            QVERIFY(button);
            button->click();
        }
        // Both ways of opening must end with a modal overlay current on the screen before the walk
        // starts.
        if (!popup.isEmpty())
            QTRY_VERIFY(ModalOverlay::current(&screen));
        if (popup == "timeline") {
            const auto* list = qobject_cast<PopoverPanel*>(ModalOverlay::current(&screen)->content());
            QVERIFY(list);
            // Waits until the list shows its entries, so the entry widgets are among those
            // checked.
            QTRY_COMPARE(list->state(), PopoverPanel::State::Entries);
        }
        const QStringList missing = unnamed(&screen);
        // The failure message lists one widget path per line.
        QVERIFY2(missing.isEmpty(), qPrintable("\n" + missing.join("\n")));
    }

private:
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<AppContext> m_context;
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
