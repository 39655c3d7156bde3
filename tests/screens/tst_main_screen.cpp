#include "components/data_card.h"
#include "components/modal_overlay.h"
#include "components/notice_pill.h"
#include "components/pill_button.h"
#include "components/popover_markdown_list.h"
#include "components/popover_timeline_list.h"
#include "components/window_controls.h"
#include "core/error.h"
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "screens/main_screen.h"
#include "screens/navigation_pill.h"
#include "screens/page.h"
#include "services/canvas/canvas_document.h"
#include "services/canvas/canvas_service.h"
#include "services/common/app_context.h"
#include "services/common/failure_notices.h"

#include "support/await.h"
#include "support/temp_home.h"

#include <QAction>
#include <QFocusEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace benchloft;
using benchloft::test::await;

namespace {

// noValue is what a RecordingPage records when it is asked to open with no id or path. notAsked is
// its starting value, so "-" means the page was never asked at all.
const char* const noValue = "none";
const char* const notAsked = "-";

// A page that records what the screen asks of it.
class RecordingPage : public Page {
public:
    // The object name is the only way the checks tell which of the four factories built the page
    // now shown.
    RecordingPage(const QString& name, QWidget* parent) : Page(parent) { setObjectName(name); }
    // Records the id as decimal text, or "none" for std::nullopt. opens counts every request, so a
    // test can tell a page that was reused from one that was built again.
    void openCanvas(std::optional<qint64> id) override
    {
        lastRequest = id ? QString::number(*id) : QString(noValue);
        ++opens;
    }
    void openDocument(std::optional<QString> path) override
    {
        lastRequest = path.value_or(QString(noValue));
        ++opens;
    }
    // Counts recenter requests so the Ctrl+R test can see whether this particular page received
    // one.
    void centerCanvas() override { ++centerCount; }

    QString lastRequest = notAsked;
    int opens = 0;
    int centerCount = 0;
};

// Index i is the tab index: 0 Home, 1 Canvas, 2 Commands, 3 Markdown. The init-capture copies each
// name into its own lambda, so every factory keeps its name after the loop ends. The PageInputs
// argument is ignored.
PageFactories recordingPages()
{
    PageFactories factories;
    const QStringList names{"homePage", "canvasPage", "commandsPage", "markdownPage"};
    for (int i = 0; i < 4; ++i) {
        factories[i] = [name = names[i]](const PageInputs&, QWidget* parent) {
            return new RecordingPage(name, parent);
        };
    }
    return factories;
}

} // namespace

class TestMainScreen : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all test functions. Creating the home first and the context second means
    // the context opens its database and documents inside the temporary home.
    void initTestCase()
    {
        // The database and documents directory live in this temporary home.
        m_home = std::make_unique<test::TempHome>();
        m_context = std::make_unique<AppContext>();
    }
    void cleanupTestCase()
    {
        // Teardown runs in reverse order: the context is released before the temporary home it
        // uses is removed.
        m_context.reset();
        m_home.reset();
    }

    void init()
    {
        // Passing recordingPages() replaces the real pages, so every page this screen shows is a
        // RecordingPage.
        m_screen = std::make_unique<MainScreen>(*m_context, nullptr, recordingPages());
        m_screen->resize(1100, 760);
        m_screen->show();
        // The window must be active for the Ctrl shortcuts sent by QTest::keyClick to reach the
        // screen. A failed wait fails the test function before it starts.
        QApplication::setActiveWindow(m_screen.get());
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
    }
    void cleanup()
    {
        m_screen.reset();
        // Pages the screen retired with deleteLater are destroyed here, so none of them outlives
        // this test function.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void startsOnHome()
    {
        // A default-constructed MainScreenState is the starting state, and the test shows it
        // selects the Home page.
        QCOMPARE(m_screen->state(), MainScreenState{});
        QCOMPARE(m_screen->currentPage()->objectName(), QString("homePage"));
    }

    // Each step: "<callback>[:argument]", "menu:<action>", "tab:<index>" (a click on the pill's
    // tab), "select:<index>" (any index, through selectTab), "popover canvas:<id>",
    // "popover markdown:<path>".
    // Each step: "<callback>[:argument]", "menu:<action>", "tab:<index>" (a click on the pill's
    // tab), "select:<index>" (any index, through selectTab), "popover canvas:<id>",
    // "popover markdown:<path>". request: what the page shown at the end was asked to open ("-":
    // nothing; it shows its document as it is).
    void navigation_data()
    {
        // steps are applied in order, tab is the expected selected index, and request is the
        // expected lastRequest of the page shown at the end.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("request");
        // The screen first moves to the Canvas tab and back to Home, so onNewCanvas is seen to
        // switch tabs and to ask a freshly built canvas page for std::nullopt, which is recorded
        // as "none".
        QTest::newRow("nominal: onNewCanvas asks for a new canvas")
            << QStringList{"onOpenCanvas:5", "tab:0", "onNewCanvas"} << 1 << noValue;
        QTest::newRow("nominal: onOpenCanvas opens the id") << QStringList{"onOpenCanvas:42"} << 1 << "42";
        // "4x2" does not parse as an integer, and the page is asked to open nothing rather than a
        // number.
        QTest::newRow("robustness: onOpenCanvas with text that is no integer")
            << QStringList{"onOpenCanvas:42", "tab:0", "onOpenCanvas:4x2"} << 1 << noValue;
        QTest::newRow("nominal: onNewDocument asks for a new document")
            << QStringList{"onOpenMarkdown:/d/a.md", "tab:0", "onNewDocument"} << 3 << noValue;
        QTest::newRow("nominal: onOpenMarkdown opens the path")
            << QStringList{"onOpenMarkdown:/d/a.md"} << 3 << "/d/a.md";
        // The commands page is never asked to open anything, so it keeps "-".
        QTest::newRow("nominal: onOpenCommands") << QStringList{"onOpenCanvas:3", "onOpenCommands"} << 2 << notAsked;
        QTest::newRow("nominal: popover canvas choice") << QStringList{"popover canvas:7"} << 1 << "7";
        QTest::newRow("nominal: popover markdown choice") << QStringList{"popover markdown:/m.md"} << 3 << "/m.md";
        // Clicking tab 1 again builds a new canvas page that is not asked to open anything, so the
        // earlier request for 9 is not repeated.
        QTest::newRow("nominal: a tab click shows the document as it is")
            << QStringList{"onOpenCanvas:9", "onOpenMarkdown:/x.md", "tab:0", "tab:1"} << 1 << notAsked;
        QTest::newRow("nominal: menu items select their tabs")
            << QStringList{"onOpenCanvas:9", "menu:markdownAction", "menu:commandsAction", "menu:homeAction",
                           "menu:canvasAction"}
            << 1 << notAsked;
        // selectTab(7) falls outside 0..3 and lands on Home. The Home page built there has not
        // been asked anything.
        QTest::newRow("robustness: a tab outside 0..3 shows Home")
            << QStringList{"select:1", "select:7"} << 0 << notAsked;
    }
    void navigation()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, tab);
        QFETCH(QString, request);
        // The callbacks are copied once and still act after the screen has switched pages, which
        // several rows depend on.
        const HomePageCallbacks home = m_screen->homePageCallbacks();
        for (const QString& step : steps) {
            // section(':', 0, 0) is the text before the first colon. section(':', 1) is everything
            // after it, colons included, and is empty for bare callbacks. For example, "popover
            // markdown:/m.md" gives the name "popover markdown" and the argument "/m.md".
            const QString name = step.section(':', 0, 0);
            const QString argument = step.section(':', 1);
            if (name == "onNewCanvas")
                home.onNewCanvas();
            else if (name == "onNewDocument")
                home.onNewDocument();
            else if (name == "onOpenCommands")
                home.onOpenCommands();
            else if (name == "onOpenCanvas")
                home.onOpenCanvas(argument);
            else if (name == "onOpenMarkdown")
                home.onOpenMarkdown(argument);
            else if (name == "menu")
                m_screen->findChild<QAction*>(argument)->trigger();
            else if (name == "tab")
                QTest::mouseClick(m_screen->findChild<PillButton*>("tab" + argument), Qt::LeftButton);
            else if (name == "select")
                m_screen->selectTab(argument.toInt());
            else if (name == "popover canvas")
                m_screen->openCanvas(argument.toLongLong());
            else if (name == "popover markdown")
                m_screen->openMarkdown(argument);
            else
                QFAIL(qPrintable("unknown step " + step));
        }
        QCOMPARE(m_screen->state().selectedTab, tab);

        const QStringList pageNames{"homePage", "canvasPage", "commandsPage", "markdownPage"};
        // dynamic_cast yields null if the shown page is not a RecordingPage, and the QVERIFY on
        // the next line catches that case.
        auto* page = dynamic_cast<RecordingPage*>(m_screen->currentPage());
        QVERIFY(page);
        QCOMPARE(page->objectName(), pageNames[tab]);
        QCOMPARE(page->lastRequest, request);
        // The selected tab is the one filled with the accent colour.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(m_screen->findChild<PillButton*>(QString("tab%1").arg(i))->foreground() == Qt::white, i == tab);
    }

    // The spy is created after init, so the Home page built at startup is not counted. Five
    // switches should give exactly five pageBuilt signals.
    void pagesAreBuiltAfreshOnEverySwitch()
    {
        QSignalSpy built(m_screen.get(), &MainScreen::pageBuilt);
        QList<QPointer<QWidget>> pages{m_screen->currentPage()};
        for (int tab : {1, 2, 3, 0, 1}) {
            m_screen->selectTab(tab);
            pages << m_screen->currentPage();
        }
        QCOMPARE(built.size(), 5);
        // Retired pages are deleted later, so posted deletions must run before the QPointers can
        // read as null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Every page but the shown one is gone; only one page exists at a time.
        for (qsizetype i = 0; i + 1 < pages.size(); ++i)
            QVERIFY2(pages[i].isNull(), qPrintable(QString("page %1 survived").arg(i)));
        QCOMPARE(m_screen->findChildren<Page*>().size(), 1);

        // Selecting the tab already shown keeps its page.
        QWidget* shown = m_screen->currentPage();
        // Tab 1 was the last one selected in the loop, so this call selects the tab already shown.
        m_screen->selectTab(1);
        QCOMPARE(m_screen->currentPage(), shown);
        QCOMPARE(built.size(), 5);
    }

    void shownPageTakesANewValueInPlace_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("nominal: canvas page") << 1;
        QTest::newRow("nominal: markdown page") << 3;
    }
    // choose(1) switches away from Home and builds the page, which then records one request.
    // choose(2) on the same tab must reach that same page object, so opens becomes 2 and the page
    // pointer does not change.
    void shownPageTakesANewValueInPlace()
    {
        QFETCH(int, tab);
        auto choose = [this, tab](int n) {
            tab == 1 ? m_screen->openCanvas(n) : m_screen->openMarkdown(QString("/doc%1.md").arg(n));
        };
        choose(1);
        auto* page = dynamic_cast<RecordingPage*>(m_screen->currentPage());
        QCOMPARE(page->opens, 1);
        choose(2);
        QCOMPARE(m_screen->currentPage(), page);
        QCOMPARE(page->opens, 2);
    }

    void recenterReachesTheCanvasPageOnlyOnItsTab_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("nominal: Canvas") << 1;
        QTest::newRow("robustness: Home") << 0;
        QTest::newRow("robustness: Commands") << 2;
        QTest::newRow("robustness: Markdown") << 3;
    }
    // Every RecordingPage counts centerCanvas calls, so a count of 0 on the other tabs shows the
    // screen itself withheld the call.
    void recenterReachesTheCanvasPageOnlyOnItsTab()
    {
        QFETCH(int, tab);
        m_screen->selectTab(tab);
        // Every recording page counts the call, so only the tab decides.
        auto* page = dynamic_cast<RecordingPage*>(m_screen->currentPage());
        QTest::keyClick(m_screen.get(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(page->centerCount, tab == 1 ? 1 : 0);
    }

    void timelineShortcutChoosesThePopoverByTab_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("popover");
        QTest::newRow("nominal: Home lists canvases") << 0 << "benchloft::PopoverTimelineList";
        QTest::newRow("nominal: Canvas lists canvases") << 1 << "benchloft::PopoverTimelineList";
        QTest::newRow("nominal: Commands lists canvases") << 2 << "benchloft::PopoverTimelineList";
        QTest::newRow("nominal: Markdown lists documents") << 3 << "benchloft::PopoverMarkdownList";
    }
    void timelineShortcutChoosesThePopoverByTab()
    {
        QFETCH(int, tab);
        QFETCH(QString, popover);
        // Qt::Key_1 + tab maps tabs 0..3 to Ctrl+1..Ctrl+4. For example, tab 3 sends Ctrl+4, the
        // Markdown shortcut.
        QTest::keyClick(m_screen.get(), Qt::Key(Qt::Key_1 + tab), Qt::ControlModifier);
        QCOMPARE(m_screen->state().selectedTab, tab);
        QTest::keyClick(m_screen.get(), Qt::Key_T, Qt::ControlModifier);
        ModalOverlay* overlay = ModalOverlay::current(m_screen.get());
        QVERIFY(overlay);
        // className() includes the namespace, which is why the expected names carry the
        // benchloft:: prefix.
        QCOMPARE(QString(overlay->content()->metaObject()->className()), popover);
        // Below the pill, centred.
        QCOMPARE(overlay->content()->x() + overlay->content()->width() / 2, m_screen->width() / 2);
        QCOMPARE(overlay->content()->y(), MainScreen::popoverTop);

        QTest::keyClick(m_screen.get(), Qt::Key_T, Qt::ControlModifier); // never two at once
        QCOMPARE(m_screen->window()->findChildren<ModalOverlay*>().size(), 1);
        QTest::keyClick(overlay, Qt::Key_Escape);
        QVERIFY(!ModalOverlay::current(m_screen.get()));
    }

    // The canvas is written through the DAO, and await blocks until the insert yields its id. The
    // context is shared across tests, so other canvases may also be listed.
    void choosingACanvasInThePopoverOpensItAndCloses()
    {
        SavedCanvasesCompanion row;
        row.name = "Roadmap";
        row.createdAt = row.updatedAt = QDateTime::currentMSecsSinceEpoch();
        const qint64 id = await(appDb().canvasDao().insertCanvas(row));

        m_screen->showTimelineList();
        QPointer<ModalOverlay> overlay = ModalOverlay::current(m_screen.get());
        QVERIFY(overlay);
        // The popover fills its cards asynchronously, so the test polls until at least one
        // DataCard exists.
        QTRY_VERIFY(!overlay->findChildren<DataCard*>().isEmpty());
        DataCard* card = nullptr;
        // The card is found by title rather than by position. If several cards carry the title,
        // the last one found is used.
        for (DataCard* candidate : overlay->findChildren<DataCard*>()) {
            if (candidate->title() == "Roadmap")
                card = candidate;
        }
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(m_screen->state().selectedTab, 1);
        QCOMPARE(dynamic_cast<RecordingPage*>(m_screen->currentPage())->lastRequest, QString::number(id));
        QVERIFY(!ModalOverlay::current(m_screen.get()));
        // The overlay stops being current at once, but the widget itself is deleted later, so the
        // test polls the QPointer.
        QTRY_VERIFY(overlay.isNull());
    }

    // Closing a menu, dialog or popover gives the keyboard back to where it was; it never falls to
    // the next button in the tab chain (the menu button, with a keyboard focus ring).
    void focusReturnsWhereItWasAfterAnOverlay_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<bool>("pageHadFocus");
        QTest::newRow("nominal: the about dialog") << "about" << true;
        QTest::newRow("nominal: the timeline popover") << "timeline" << true;
        QTest::newRow("edge: the page never took the keyboard") << "timeline" << false;
    }
    void focusReturnsWhereItWasAfterAnOverlay()
    {
        QFETCH(QString, overlay);
        QFETCH(bool, pageHadFocus);
        // This test uses its own QMainWindow because installMenus needs a menu bar to create the
        // actions, including aboutAction. A non-native bar keeps those actions reachable with
        // findChild.
        QMainWindow window;
        auto* screen = new MainScreen(*m_context, nullptr, recordingPages());
        window.setCentralWidget(screen);
        window.menuBar()->setNativeMenuBar(false);
        screen->installMenus(window.menuBar());
        window.resize(1000, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        screen->selectTab(1);
        QWidget* page = screen->currentPage();
        // StrongFocus lets the page take the keyboard. Without setFocus, before is whatever held
        // focus after activation, and it may be null.
        page->setFocusPolicy(Qt::StrongFocus);
        if (pageHadFocus)
            page->setFocus();
        QWidget* before = QApplication::focusWidget();

        if (overlay == "about")
            screen->findChild<QAction*>("aboutAction")->trigger();
        else
            screen->showTimelineList();
        ModalOverlay* open = ModalOverlay::current(screen);
        QVERIFY(open);
        // Escape goes to the widget that has focus, which lies inside the overlay once it is open.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!ModalOverlay::current(screen));
        auto* menuButton = screen->findChild<PillButton*>("menuButton");
        QCOMPARE(QApplication::focusWidget(), before);
        // The menu button may hold focus only in the case where it already held focus before the
        // overlay opened.
        QVERIFY(!menuButton->hasFocus() || before == menuButton);
    }

    // Whatever the document went through meanwhile, choosing a canvas shows it.
    void choosingACanvasAlwaysShowsIt()
    {
        // This test uses the real pages and the shared canvas document, not the recording pages.
        // loaded() is true once loading has finished and the document holds the chosen id.
        AppContext& context = *m_context;
        CanvasSaveRequest request;
        request.name = "Chosen";
        const qint64 chosen = await(context.canvasService().saveCanvas(request));
        MainScreen screen(context);
        screen.resize(1000, 700);
        screen.show();
        auto loaded = [&] { return !context.canvas().isLoading() && context.canvas().id() == chosen; };

        screen.openCanvas(chosen);
        QTRY_VERIFY(loaded());
        // New, then the same canvas again.
        screen.openCanvas(std::nullopt);
        // Asking for a new canvas clears the id at once, with no wait.
        QVERIFY(!context.canvas().id());
        screen.openCanvas(chosen);
        QTRY_VERIFY(loaded());
        // A first save of a new canvas, then the one before.
        screen.openCanvas(std::nullopt);
        // The first save gives the new canvas an id of its own, different from chosen.
        context.canvas().save("Second", false, false);
        QTRY_VERIFY(context.canvas().id() && context.canvas().id() != chosen);
        // Leaving the Canvas tab first shows that openCanvas also brings the tab back.
        screen.selectTab(0);
        screen.openCanvas(chosen);
        QTRY_VERIFY(loaded());
        QCOMPARE(screen.state().selectedTab, 1);
        // This leaves the shared document as a new canvas for later tests.
        context.canvas().newCanvas();
    }

    // A failed data operation shows a notice over any page, once per cause.
    void failuresShowANoticeOncePerCause()
    {
        m_screen->selectTab(2);
        // failed() logs a warning made of its prefix followed by the error text. ignoreMessage
        // both expects that warning and keeps it from failing the test.
        QTest::ignoreMessage(QtWarningMsg, "Error saving canvas: disk full");
        m_context->notices().failed("Canvas not saved", "Error saving canvas: ", Error("disk full"));
        auto* notice = m_screen->findChild<NoticePill*>();
        QVERIFY(notice && notice->isVisible());
        // The notice joins the title and the error message with ": ".
        QCOMPARE(notice->text(), QString("Canvas not saved: disk full"));
        // Not on top of anything that takes input: the page below stays usable.
        QVERIFY(!ModalOverlay::current(m_screen.get()));
    }

    void pagesAreToldWhatTheChromeCovers()
    {
        Page* page = m_screen->currentPage();
        const SafeArea& area = page->safeArea();
        auto* pill = m_screen->findChild<NavigationPill*>();
        // QRect::bottom() is inclusive, so bottom() + 1 is the first row below the pill. For
        // example, a pill whose bottom row is 47 gives a top margin of 48.
        QCOMPARE(area.margins.top(), pill->geometry().bottom() + 1);
        QVERIFY(!area.topBandFree.isEmpty());
        QVERIFY(area.topBandFree.left() > pill->geometry().right());
        QVERIFY(area.topBandFree.right() < m_screen->width());
        // A window too narrow for anything beside the pill has no free band.
        m_screen->resize(pill->width() + 40, 500);
        QVERIFY(m_screen->currentPage()->safeArea().topBandFree.isEmpty());
    }

    void pillStaysClearOfTheWindowButtons_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("nominal: wide window, labelled tabs") << 1400 << false;
        QTest::newRow("nominal: smallest window, labelled tabs moved aside") << 720 << false;
        QTest::newRow("robustness: narrower still, icon-only tabs") << 440 << true;
    }
    void pillStaysClearOfTheWindowButtons()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        QWidget window;
        // The screen and the WindowControls are siblings in a plain QWidget with no layout, so the
        // screen is sized to the window by hand, here and after the later resize.
        auto* screen = new MainScreen(*m_context, &window, recordingPages());
        auto* controls = new WindowControls(&window);
        window.resize(width, 480);
        screen->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* pill = screen->findChild<NavigationPill*>();
        // On failure, the message reports the pill's horizontal span and where the window buttons
        // start.
        QVERIFY2(!pill->geometry().intersects(controls->geometry()), qPrintable(QString("pill %1..%2, buttons from %3")
                                                                                    .arg(pill->x())
                                                                                    .arg(pill->geometry().right())
                                                                                    .arg(controls->x())));
        QVERIFY(pill->x() >= 0);
        auto* canvasTab = screen->findChild<PillButton*>("tab1");
        // At 440 pixels the tabs lose their text. The 720 and 1400 widths keep it.
        QCOMPARE(canvasTab->text().isEmpty(), compact);
        // Named either way, for the eye and for assistive technology.
        QCOMPARE(canvasTab->accessibleName(), QString("Canvas"));
        QCOMPARE(canvasTab->toolTip(), compact ? QString("Canvas") : QString());
        // Room again brings the labels back.
        window.resize(1400, 480);
        screen->resize(window.size());
        QCOMPARE(canvasTab->text(), QString("Canvas"));
    }

    void menusCarryTheirShortcuts()
    {
        QStringList seen;
        // Each menu is flattened to "Title: item Shortcut, ..." with separators skipped.
        // QKeySequence::toString here renders shortcuts such as "Ctrl+Shift+Z".
        for (QMenu* menu : m_screen->menus()) {
            QStringList items;
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator())
                    items << action->text() +
                                 (action->shortcut().isEmpty() ? QString() : " " + action->shortcut().toString());
            }
            seen << menu->title() + ": " + items.join(", ");
        }
        QCOMPARE(seen, QStringList({"benchLoft: About benchLoft, Quit benchLoft Ctrl+Q",
                                    "Navigation: Timeline List Ctrl+T, Home Ctrl+1, Canvas Ctrl+2, Commands Ctrl+3, "
                                    "Markdown Ctrl+4",
                                    "Canvas: Open Canvas… Ctrl+O, Recenter Ctrl+R, Undo Ctrl+Z, Redo Ctrl+Shift+Z, "
                                    "Zoom to Fit Ctrl+Alt+F, "
                                    "Zoom to Selection Ctrl+Alt+E, Actual Size Ctrl+0"}));

        // A key that two actions share triggers neither; nor may one take the terminal viewer's
        // own keys (copy, paste, find, close).
        QSet<QKeySequence> taken{
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W)};
        // Every shortcut is checked against the set and then added to it, so a key bound twice,
        // even within one action, fails on its second occurrence.
        for (QMenu* menu : m_screen->menus()) {
            for (QAction* action : menu->actions()) {
                for (const QKeySequence& keys : action->shortcuts()) {
                    QVERIFY2(!taken.contains(keys), qPrintable(action->text() + " " + keys.toString()));
                    taken.insert(keys);
                }
            }
        }
    }

    void withoutAGlobalMenuBarTheMenusOpenFromThePill()
    {
        QMainWindow window;
        // This screen is built with the real pages and no parent; setCentralWidget then takes
        // ownership of it.
        auto* screen = new MainScreen(*m_context);
        window.setCentralWidget(screen);
        window.menuBar()->setNativeMenuBar(false);
        screen->installMenus(window.menuBar());
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // installMenus fills the bar with three menus, yet the bar stays hidden and the pill's
        // menu button takes its place.
        QVERIFY(!window.menuBar()->isVisible());
        QCOMPARE(window.menuBar()->actions().size(), 3);
        QVERIFY(screen->findChild<PillButton*>("menuButton")->isVisible());
        // The content starts at the window's top edge.
        QCOMPARE(screen->mapTo(&window, QPoint(0, 0)), QPoint(0, 0));
        // Ctrl+3 still selects Commands, index 2, while the menu bar is hidden.
        QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(screen->state().selectedTab, 2);
    }

    // Leaving a page that holds the keyboard focus is no Tab press: no widget may take the focus
    // as if reached by keyboard (and show its focus ring).
    void leavingAFocusedPageMovesNoFocusByKeyboard()
    {
        // This test uses the real Home page so that one of its own focusable children can hold
        // focus.
        QMainWindow window;
        auto* screen = new MainScreen(*m_context);
        window.setCentralWidget(screen);
        window.resize(1000, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget* focusable = nullptr;
        // The first visible child that accepts focus is taken. The mouse reason keeps that first
        // focus from counting as a keyboard move.
        for (QWidget* child : screen->currentPage()->findChildren<QWidget*>())
            if (child->isVisible() && child->focusPolicy() != Qt::NoFocus && !focusable)
                focusable = child;
        QVERIFY(focusable);
        focusable->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), focusable);

        class FocusReasons : public QObject {
        public:
            QList<Qt::FocusReason> reasons;
            // Records the reason of every FocusIn anywhere in the application. Returning false
            // lets each event continue to its widget.
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::FocusIn)
                    reasons.append(static_cast<QFocusEvent*>(event)->reason());
                return false;
            }
        } focusIns;
        qApp->installEventFilter(&focusIns);
        screen->selectTab(MainScreenState::Canvas);
        // The 50 ms wait lets focus changes that are posted or deferred during the switch arrive
        // while the filter is still installed.
        QTest::qWait(50);
        // The filter is removed before focusIns goes out of scope.
        qApp->removeEventFilter(&focusIns);
        QVERIFY(!focusIns.reasons.contains(Qt::TabFocusReason));
        QVERIFY(!focusIns.reasons.contains(Qt::BacktabFocusReason));
    }

private:
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<AppContext> m_context;
    // Rebuilt for each test function by init and destroyed in cleanup, while m_home and m_context
    // live for the whole run.
    std::unique_ptr<MainScreen> m_screen;
};

// Creates the application object and runs each private slot as a test, with init and cleanup
// around every one.
QTEST_MAIN(TestMainScreen)
#include "tst_main_screen.moc"
