/*
 * Drives the home page and its parts through Qt Test: section lists, the time-ago text, the
 * recent, starred and active-process sections, and the side banner. Each page-level test builds a
 * HomePage on the shared AppContext's database and command service, plus a FavoritesService that
 * reads the favorites file in the documents folder. The page's callbacks only record, into
 * m_calls, what the page asked of the main screen, so a test compares that list with what it
 * expects. One temporary home and context serve the whole run. init empties the saved canvases,
 * the markdown folder and the favorites file before each test, and cleanup removes any command
 * group the test registered with the process-wide CommandService.
 */
#include "components/busy_indicator.h"
#include "components/heading_label.h"
#include "components/theme.h"
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "screens/home/home_page.h"
#include "screens/home/quick_action.h"
#include "screens/home/recent_item.h"
#include "screens/home/side_banner.h"
#include "screens/home/tile_list.h"
#include "services/commands/command_group.h"
#include "services/commands/command_service.h"
#include "services/commands/command_session.h"
#include "services/commands/command_task.h"
#include "services/common/app_context.h"
#include "services/favorites/favorites_service.h"
#include "services/markdown/markdown_service.h"

#include "support/await.h"
#include "support/temp_home.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace benchloft;
using benchloft::test::await;

namespace {

// Bound for waits on real shell processes starting and ending; the QTRY macros otherwise give up
// after five seconds.
constexpr int shellTimeoutMs = 15000;

// A section of the page, null when the page shows none of that name.
TileList* sectionOf(const QWidget* page, const char* section)
{
    // findChild searches all descendants by object name, so a section nested anywhere in the page
    // is found.
    return page->findChild<TileList*>(QLatin1String(section));
}

// Copies a section's entries in display order; an absent section gives an empty list, so callers
// can compare sizes without a null check.
QList<TileEntry> entriesOf(const QWidget* page, const char* section)
{
    QList<TileEntry> entries;
    if (const TileList* list = sectionOf(page, section)) {
        for (int i = 0; i < list->count(); ++i)
            entries << list->entry(i);
    }
    return entries;
}

// Only the titles, in display order, for comparing whole sections at once.
QStringList titlesOf(const QWidget* page, const char* section)
{
    QStringList titles;
    for (const TileEntry& entry : entriesOf(page, section))
        titles << entry.title;
    return titles;
}

// A click in the middle of an entry, once the list has its place on the page.
bool clickEntry(TileList* list, int index)
{
    // entryRect is only meaningful once the layout has given the list its width and full height;
    // waiting up to qWaitFor's default five seconds avoids clicking a point the list has not yet
    // placed. False lets the caller's QVERIFY fail instead of clicking blind.
    if (!QTest::qWaitFor([&] { return list->width() > 0 && list->height() >= list->sizeHint().height(); }))
        return false;
    // The rectangle is in the list's own coordinates, which is what mouseClick on the list
    // expects.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->entryRect(index).center());
    return true;
}

} // namespace

// QTest runs the private slots in declaration order, calling init before and cleanup after each
// test function.
class TestHomePage : public QObject {
    Q_OBJECT

private:
    // Destroyed after m_context in cleanupTestCase, so the context never outlives the folder it
    // uses.
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<AppContext> m_context;
    QStringList m_calls; // what the page asked of the main screen
    // Groups a test added to the CommandService singleton; they would otherwise leak into later
    // tests, and the empty-home test checks that no group exists.
    QList<std::shared_ptr<CommandGroup>> m_groups;

    // Each callback appends a tag, with the canvas id or markdown path after a colon, so a test
    // sees both which requests came and their order.
    HomePageCallbacks recordingCallbacks()
    {
        HomePageCallbacks callbacks;
        callbacks.onNewCanvas = [this] { m_calls << "newCanvas"; };
        callbacks.onNewDocument = [this] { m_calls << "newDocument"; };
        callbacks.onOpenCommands = [this] { m_calls << "commands"; };
        callbacks.onOpenCanvas = [this](const QString& id) { m_calls << "canvas:" + id; };
        callbacks.onOpenMarkdown = [this](const QString& path) { m_calls << "markdown:" + path; };
        return callbacks;
    }

    // A shown page whose recent items have arrived.
    std::unique_ptr<HomePage> loadedPage(FavoritesService& favorites)
    {
        auto page =
            std::make_unique<HomePage>(recordingCallbacks(), m_context->database(), favorites, m_context->commands());
        // A fixed size keeps the layout, and so the click points, the same from run to run.
        page->resize(1100, 900);
        page->show();
        // Loading is asynchronous; after ten seconds this only warns and returns the page anyway,
        // leaving the test's own checks to report what is missing.
        if (!QTest::qWaitFor([&] { return page->isLoaded(); }, 10000))
            qWarning("recent items did not arrive");
        return page;
    }

    // The name is relative to the documents folder. QFile does not create folders, so a name with
    // a subfolder needs that folder to exist already.
    void writeDocumentsFile(const QString& name, const QByteArray& content, const QDateTime& modified = {})
    {
        QFile file(QDir(m_home->documents()).filePath(name));
        // A failing QVERIFY returns from this helper only, although the test is still marked
        // failed.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.flush(); // closing must not write after the time is set
        // A default QDateTime leaves the modification time the write produced.
        if (modified.isValid())
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    // createdAt is fixed at 1; only updatedAt, in milliseconds since the epoch, orders recent
    // items. The returned row id is what the canvas callback later receives.
    qint64 insertCanvas(const QString& name, const QDateTime& updated)
    {
        SavedCanvasesCompanion canvas;
        canvas.name = name;
        canvas.createdAt = 1;
        canvas.updatedAt = updated.toMSecsSinceEpoch();
        return await(appDb().canvasDao().insertCanvas(canvas));
    }

private slots:
    void initTestCase()
    {
        // One home for the whole run: the process-wide database lives in it.
        m_home = std::make_unique<test::TempHome>();
        m_context = std::make_unique<AppContext>();
        writeDocumentsFile(QStringLiteral("../.zshrc"), QByteArray());
    }

    void cleanupTestCase()
    {
        // The context is released before the home, the reverse of their creation.
        m_context.reset();
        m_home.reset();
    }

    void init()
    {
        m_calls.clear();
        // Runs the delete through the database and blocks until it finishes, so no canvases from
        // an earlier test reach the page.
        await(appDb().run([](SqliteConnection& c) { c.execute("DELETE FROM saved_canvases"); }));
        // Removes the markdown folder with everything in it; tests that write documents recreate
        // it through dirSync.
        QDir(MarkdownService::dirSync()).removeRecursively();
        // Without the file, a new FavoritesService starts with no starred items.
        QFile::remove(QDir(m_home->documents()).filePath(QString::fromLatin1(FavoritesService::fileName)));
    }

    void cleanup()
    {
        // as_const keeps the range-for from detaching the shared QList.
        for (const auto& group : std::as_const(m_groups))
            CommandService::instance().removeGroup(group);
        m_groups.clear();
    }

    // One widget draws a section; its entries still act as buttons of their own: Tab moves
    // through them, Return presses one, and assistive technology sees each with its press action.
    void aSectionsEntriesAreButtonsToTheKeyboardAndAssistiveTechnology()
    {
        // Declared before the window, so it outlives every entry lambda that captures it by
        // reference; it records titles in the order their onTap ran.
        QStringList taps;
        QWidget window;
        // Buttons on both sides let the test watch focus enter and leave the list through the tab
        // chain.
        auto* before = new QPushButton("before", &window);
        auto* list = new TileList("Section", &window);
        auto* after = new QPushButton("after", &window);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(list);
        column->addWidget(after);
        for (const char* name : {"A", "B", "C"}) {
            const QString title = QString::fromLatin1(name);
            TileEntry entry;
            entry.glyph = theme::glyph::canvas;
            entry.title = title;
            // Only C has a subtitle, so its accessible description shows how subtitle and trailing
            // text are joined.
            entry.subtitle = title == "C" ? "sub" : "";
            entry.trailingText = "3 min ago";
            entry.onTap = [&taps, title] { taps << title; };
            list->addEntry(entry);
        }
        window.resize(500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        before->setFocus(Qt::OtherFocusReason);
        // Tab from the button before enters the list at its first entry.
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(list->focusedEntry(), 0);
        // Inside the list, Tab moves to the next entry instead of leaving the widget.
        QTest::keyClick(list, Qt::Key_Tab);
        QCOMPARE(list->focusedEntry(), 1);
        // Return presses the focused entry, B.
        QTest::keyClick(list, Qt::Key_Return);
        // From B, one Tab reaches C and a second leaves the list for the button after it.
        QTest::keyClick(list, Qt::Key_Tab);
        QTest::keyClick(list, Qt::Key_Tab);
        QVERIFY(after->hasFocus());
        // Backtab from the button after re-enters the list at its last entry, C, which Space then
        // presses.
        QTest::keyClick(after, Qt::Key_Backtab);
        QCOMPARE(list->focusedEntry(), 2);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(taps, (QStringList{"B", "C"}));

        // The section is exposed as a named list whose children are the entries, each a button.
        QAccessibleInterface* section = QAccessible::queryAccessibleInterface(list);
        QVERIFY(section);
        QCOMPARE(section->role(), QAccessible::List);
        QCOMPARE(section->text(QAccessible::Name), QString("Section"));
        QCOMPARE(section->childCount(), 3);
        QAccessibleInterface* last = section->child(2);
        QCOMPARE(last->role(), QAccessible::Button);
        QCOMPARE(last->text(QAccessible::Name), QString("C"));
        // Subtitle and trailing text are joined with a comma and a space: "sub" and "3 min ago"
        // give "sub, 3 min ago".
        QCOMPARE(last->text(QAccessible::Description), QString("sub, 3 min ago"));
        // The entry focused through the keyboard above is the one reported as focused.
        QVERIFY(last->state().focused);
        QCOMPARE(section->indexOfChild(last), 2);
        // Accessible rectangles are in global screen coordinates, hence mapToGlobal on the entry's
        // top-left corner.
        QCOMPARE(last->rect(), QRect(list->mapToGlobal(list->entryRect(2).topLeft()), list->entryRect(2).size()));
        QCOMPARE(section->childAt(last->rect().center().x(), last->rect().center().y()), last);
        // The accessible press action runs the same onTap a click or key would.
        last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(taps.last(), QString("C"));
    }

    void timeAgoCountsWholeUnits_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nominal: under a minute") << 59LL << "Just now";
        QTest::newRow("nominal: one minute") << 60LL << "1 min ago";
        QTest::newRow("nominal: 59 minutes") << 59 * 60LL + 59 << "59 min ago";
        QTest::newRow("nominal: one hour") << 3600LL << "1 hr ago";
        QTest::newRow("nominal: 23 hours 59 minutes") << 24 * 3600LL - 1 << "23 hr ago";
        QTest::newRow("nominal: 24 hours is yesterday") << 24 * 3600LL << "Yesterday";
        QTest::newRow("nominal: 47 hours is still yesterday") << 47 * 3600LL + 3599 << "Yesterday";
        QTest::newRow("nominal: 48 hours") << 48 * 3600LL << "2 days ago";
        QTest::newRow("nominal: a year") << 365 * 24 * 3600LL << "365 days ago";
        QTest::newRow("robustness: a second in the future") << -1LL << "Just now";
        QTest::newRow("robustness: three days in the future") << -3 * 24 * 3600LL << "Just now";
    }
    void timeAgoCountsWholeUnits()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        // A fixed now keeps the expected text independent of the clock.
        const QDateTime now(QDate(2026, 3, 3), QTime(12, 0));
        // Subtracting secondsAgo gives a moment that far in the past; for instance 47 × 3600 +
        // 3599 = 172799 s, under 48 hours, so "Yesterday".
        QCOMPARE(timeAgo(now.addSecs(-secondsAgo), now), expected);
    }

    void anEmptyHomeShowsOnlyHeadingDateAndGetStarted()
    {
        FavoritesService favorites;
        const auto page = loadedPage(favorites);
        QVERIFY(page->recentItems().isEmpty());
        QCOMPARE(page->findChild<HeadingLabel*>("overviewTitle")->text(), QString("Overview"));
        const QString date = page->findChild<HeadingLabel*>("dateLabel")->text();
        // A weekday, a comma, a month name and a day number without a leading zero.
        static const QRegularExpression dayHeading("^(Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), "
                                                   "(January|February|March|April|May|June|July|August|September|"
                                                   "October|November|December) ([1-9]|[12][0-9]|3[01])$");
        QVERIFY2(dayHeading.match(date).hasMatch(), qPrintable(date));
        QVERIFY(date.endsWith(" " + QString::number(QDate::currentDate().day())));
        // With nothing to show, these sections are absent from the page, not merely empty.
        for (const char* section : {"activeProcessesSection", "jumpBackInSection", "starredSection"})
            QVERIFY2(!page->findChild<QWidget*>(section), section);

        // The quick actions, each on its callback; "New Command" creates nothing.
        QStringList labels;
        // Clicks each quick action in the order findChildren returns them, collecting labels and
        // callbacks in step.
        for (QuickAction* action : page->findChild<QWidget*>("getStartedSection")->findChildren<QuickAction*>()) {
            labels << action->text();
            QTest::mouseClick(action, Qt::LeftButton);
        }
        QCOMPARE(labels, (QStringList{"New Canvas", "New Document", "New Command"}));
        QCOMPARE(m_calls, (QStringList{"newCanvas", "newDocument", "commands"}));
        // "New Command" only calls onOpenCommands; it registers no group.
        QVERIFY(CommandService::instance().groups().isEmpty());
    }

    void jumpBackInShowsTheFiveNewestAndOpensThem()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QString dir = MarkdownService::dirSync();
        // Ages interleave canvases and documents: 2 min, 1 hr, 3 hr, 30 hr, 4 days, 5 days and 9
        // days. Newest first and cut at five, the 5-day document and 9-day canvas drop out.
        const qint64 newest = insertCanvas("Canvas 2 min", now.addSecs(-120));
        insertCanvas("Canvas 3 hr", now.addSecs(-3 * 3600 - 5));
        insertCanvas("Canvas 4 days", now.addDays(-4));
        insertCanvas("Canvas 9 days", now.addDays(-9));
        writeDocumentsFile("benchLoft_markdowns/Doc 1 hr.md", "# a", now.addSecs(-3600 - 5));
        writeDocumentsFile("benchLoft_markdowns/Doc yesterday.md", "# b", now.addSecs(-30 * 3600));
        writeDocumentsFile("benchLoft_markdowns/Doc 5 days.md", "# c", now.addDays(-5));

        FavoritesService favorites;
        const auto page = loadedPage(favorites);
        QCOMPARE(titlesOf(page.get(), "jumpBackInSection"),
                 (QStringList{"Canvas 2 min", "Doc 1 hr", "Canvas 3 hr", "Doc yesterday", "Canvas 4 days"}));
        const QList<TileEntry> tiles = entriesOf(page.get(), "jumpBackInSection");
        QCOMPARE(tiles[0].trailingText, QString("2 min ago"));
        // The document written 30 hours back falls in the 24–47 hour range and so reads
        // "Yesterday".
        QCOMPARE(tiles[3].trailingText, QString("Yesterday"));
        QCOMPARE(tiles[4].trailingText, QString("4 days ago"));
        QCOMPARE(tiles[0].glyph, theme::glyph::canvas);
        QCOMPARE(tiles[1].glyph, theme::glyph::document);
        // A document tile carries no subtitle.
        QVERIFY(tiles[1].subtitle.isEmpty());

        TileList* list = sectionOf(page.get(), "jumpBackInSection");
        QVERIFY(clickEntry(list, 0));
        QVERIFY(clickEntry(list, 1));
        // A canvas opens by its row id; a document by its full path inside the markdown folder.
        QCOMPARE(m_calls, (QStringList{"canvas:" + QString::number(newest), "markdown:" + dir + "/Doc 1 hr.md"}));
    }

    // In a narrow window the quick actions wrap to a second row; the sections below keep their
    // whole height (they were squeezed by the height the row had unwrapped).
    void aNarrowPageGivesEverySectionItsWholeHeight()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // Called for the folder it makes available before the documents are written into it.
        MarkdownService::dirSync();
        for (int i = 0; i < 5; ++i)
            writeDocumentsFile(QString("benchLoft_markdowns/Doc %1.md").arg(i), "# a", now.addSecs(-60 * i));
        writeDocumentsFile(QString::fromLatin1(FavoritesService::fileName),
                           R"([{"id":"7","type":"canvas","title":"Starred one","subtitle":"Why"}])");
        FavoritesService favorites;
        auto page =
            std::make_unique<HomePage>(recordingCallbacks(), m_context->database(), favorites, m_context->commands());
        // 720 pixels is narrow enough that the quick actions wrap to a second row.
        page->resize(720, 480);
        page->show();
        QTRY_VERIFY(page->isLoaded());
        TileList* recent = sectionOf(page.get(), "jumpBackInSection");
        TileList* starred = sectionOf(page.get(), "starredSection");
        QVERIFY(recent && starred);
        QCOMPARE(recent->count(), 5);
        // QTRY because the layout may settle only after the items have arrived.
        QTRY_COMPARE(recent->height(), recent->sizeHint().height());
        QCOMPARE(starred->height(), starred->sizeHint().height());
        // The recent section ends above where the starred section begins, so the two do not
        // overlap.
        QVERIFY(recent->geometry().bottom() < starred->geometry().top());
    }

    void starredEntriesOpenByType_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("id");
        // The glyph is carried as an int; the unknown type expects the command glyph but no call.
        QTest::addColumn<int>("glyph");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("nominal: canvas") << QByteArray("canvas") << "7" << int(theme::glyph::canvas)
                                         << QStringList{"canvas:7"};
        QTest::newRow("nominal: md") << QByteArray("md") << "/docs/a b.md" << int(theme::glyph::document)
                                     << QStringList{"markdown:/docs/a b.md"};
        QTest::newRow("nominal: command opens Commands")
            << QByteArray("command") << "x" << int(theme::glyph::command) << QStringList{"commands"};
        QTest::newRow("robustness: an unknown type does nothing")
            << QByteArray("note") << "3" << int(theme::glyph::command) << QStringList{};
    }
    void starredEntriesOpenByType()
    {
        QFETCH(QByteArray, type);
        QFETCH(QString, id);
        QFETCH(int, glyph);
        QFETCH(QStringList, calls);
        // Builds a one-item favorites array from the row's id and type before the service reads
        // it.
        writeDocumentsFile(QString::fromLatin1(FavoritesService::fileName),
                           R"([{"id":")" + id.toUtf8() + R"(","type":")" + type +
                               R"(","title":"Starred one","subtitle":"Why"}])");
        FavoritesService favorites;
        const auto page = loadedPage(favorites);
        const QList<TileEntry> tiles = entriesOf(page.get(), "starredSection");
        QCOMPARE(tiles.size(), 1);
        QCOMPARE(tiles[0].title, QString("Starred one"));
        QCOMPARE(tiles[0].subtitle, QString("Why"));
        QCOMPARE(int(tiles[0].glyph), glyph);
        // Every starred tile, whatever its type, uses the starred color and a trailing star.
        QCOMPARE(tiles[0].color, theme::starred);
        QCOMPARE(tiles[0].trailingGlyph, theme::glyph::star);
        QVERIFY(clickEntry(sectionOf(page.get(), "starredSection"), 0));
        QCOMPARE(m_calls, calls);
    }

    // A task started before the page exists is listed once the page has loaded; one started while
    // it is shown joins the count; shells that end by themselves leave without a page switch.
    void activeProcessesFollowTheRegistry()
    {
        // Registered with the singleton and kept in m_groups so cleanup removes it even when a
        // check fails.
        auto group = std::make_shared<CommandGroup>("g", "Build and serve");
        // Each shell waits for one line, then exits by itself.
        const auto first = std::make_shared<CommandTask>("a", "A", "read -r; exit");
        const auto second = std::make_shared<CommandTask>("b", "B", "read -r; exit");
        // Its echo ends at once while its shell stays open, which the last part of the test relies
        // on.
        const auto idle = std::make_shared<CommandTask>("c", "C", "echo never");
        for (const auto& task : {first, second, idle})
            group->addTask(task);
        CommandService::instance().addGroup(group);
        m_groups << group;
        // Started before the page exists, so the page must find it when it loads.
        await(group->startTask(first));

        FavoritesService favorites;
        const auto page = loadedPage(favorites);
        const QList<TileEntry> tiles = entriesOf(page.get(), "activeProcessesSection");
        QCOMPARE(tiles.size(), 1);
        QCOMPARE(tiles[0].title, QString("Build and serve"));
        // Only the leading part is fixed; the text after the last separator is not checked.
        QVERIFY2(tiles[0].subtitle.startsWith("Running 1 task(s) — A: Running · "), qPrintable(tiles[0].subtitle));
        QCOMPARE(tiles[0].color, theme::note);
        // A running group's entry has a busy indicator as its trailing widget.
        QVERIFY(qobject_cast<BusyIndicator*>(sectionOf(page.get(), "activeProcessesSection")->trailing(0)));

        // Started while the page is shown; the count must update without a reload.
        await(group->startTask(second));
        const auto subtitle = [&] { return entriesOf(page.get(), "activeProcessesSection").value(0).subtitle; };
        // Tasks in the subtitle are separated by a comma, as the ", B: Running · " part shows.
        QTRY_VERIFY(subtitle().startsWith("Running 2 task(s) — A: Running · ") &&
                    subtitle().contains(", B: Running · "));

        // An empty line satisfies read -r, so the shell runs exit and ends by itself.
        group->sessionOf(first)->executeCommand(QString());
        QTRY_VERIFY_WITH_TIMEOUT(subtitle().startsWith("Running 1 task(s) — B: Running · "), shellTimeoutMs);
        group->sessionOf(second)->executeCommand(QString());
        // With no task running, the section leaves the page.
        QTRY_VERIFY_WITH_TIMEOUT(!page->findChild<QWidget*>("activeProcessesSection"), shellTimeoutMs);

        // A command that ended in a shell still open says how it went.
        await(group->startTask(idle));
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QWidget*>("activeProcessesSection") &&
                                     subtitle().startsWith("Running 1 task(s) — C: ✓ 0 · "),
                                 shellTimeoutMs);

        // findChild returns the first quick action, New Canvas; its callback still reaching
        // m_calls shows the rebuilds kept the page's callbacks.
        QTest::mouseClick(page->findChild<QuickAction*>(), Qt::LeftButton);
        QCOMPARE(m_calls, QStringList{"newCanvas"}); // the page still answers after rebuilding
    }

    void theBannerQuoteFollowsTheNearestPage_data()
    {
        QTest::addColumn<qreal>("position");
        QTest::addColumn<int>("page");
        QTest::newRow("nominal: on a page") << qreal(1) << 1;
        QTest::newRow("nominal: short of half-way") << qreal(1.49) << 1;
        QTest::newRow("nominal: half-way changes the quote") << qreal(1.5) << 2;
        QTest::newRow("robustness: beyond the last page") << qreal(7) << 3;
        QTest::newRow("robustness: before the first page") << qreal(-2) << 0;
    }
    void theBannerQuoteFollowsTheNearestPage()
    {
        QFETCH(qreal, position);
        QFETCH(int, page);
        // The first argument is the starting page; the list holds one quote per page.
        SideBanner banner(0, {"q0", "q1", "q2", "q3"});
        banner.setPosition(position);
        QCOMPARE(banner.shownQuote(), QString("q%1").arg(page));
        QCOMPARE(banner.currentPicture(), page);
    }

    // The timer's tick runs the 800 ms animation one page on; from the fourth picture it runs
    // back to the first.
    void theBannerTimerMovesOnAPage()
    {
        // Starts on the last of the four pages, so a tick must wrap.
        SideBanner banner(3, {"q0", "q1", "q2", "q3"});
        QCOMPARE(banner.shownQuote(), QString("q3"));
        QVERIFY(banner.timer()->isActive());
        // The tick comes every 300 s; waiting that long is avoided by emitting timeout directly.
        QCOMPARE(banner.timer()->interval(), 300 * 1000);
        // Signals are invokable, so this emits the timer's timeout as if it had fired.
        QVERIFY(QMetaObject::invokeMethod(banner.timer(), "timeout"));
        QCOMPARE(banner.animation()->duration(), 800);
        // The animation ends at page 0, the wrap from page 3.
        QTRY_COMPARE(banner.position(), qreal(0));
        QCOMPARE(banner.shownQuote(), QString("q0"));
        QCOMPARE(banner.currentPicture(), 0);
    }

    // Pictures remembered from the last visit at this size are in the first frame, which is the
    // only one: nothing is drawn twice.
    void rememberedBannerPicturesAreInTheOnlyFirstFrame()
    {
        const QSize size(200, 300);
        // HomeMemory carries decoded pictures and their size from one visit to the next.
        HomeMemory memory;
        std::array<QImage, SideBanner::pageCount> pictures;
        for (QImage& picture : pictures) {
            picture = QImage(size, QImage::Format_RGB32);
            // Green fill makes the sampled pixel easy to tell from the banner's own background and
            // scrim.
            picture.fill(QColor(0, 200, 0));
        }
        memory.bannerPictures = QtFuture::makeReadyFuture(pictures);
        // The remembered size equals the banner's geometry below, so the pictures can be used as
        // they are.
        memory.bannerPicturesSize = size;
        QWidget page;
        page.resize(240, 340);
        auto* banner = new SideBanner(0, {"", "", "", ""}, &memory, &page);
        banner->setGeometry(QRect(QPoint(20, 20), size));
        // Counts paint events reaching the banner; returning false lets each through to be drawn.
        struct PaintCount : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } count;
        banner->installEventFilter(&count);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // A short pause lets any second paint arrive before counting.
        QTest::qWait(50);
        QCOMPARE(count.paints, 1);
        const QImage frame = banner->grab().toImage();
        // The banner's centre; a strong green channel there means the remembered picture was
        // drawn.
        QCOMPARE(QColor(frame.pixel(100, 150)).green() > 100, true); // the picture (under the scrim)
    }

    // A visit left while its banner's pictures are still being decoded leaves them to the next
    // visit (which the test above shows taking them), instead of dropping them.
    void bannerPicturesDecodedAfterTheVisitAreKeptForTheNext()
    {
        HomeMemory memory;
        const QSize size(200, 300);
        // No parent, so the test owns it and deletes it below.
        auto* first = new SideBanner(0, {"", "", "", ""}, &memory);
        first->resize(size);
        (void)first->grab();                                         // its first paint asks for the pictures
        QCoreApplication::sendPostedEvents(first, QEvent::MetaCall); // which starts their decoding
        // A valid future shows the decoding has begun.
        QVERIFY(memory.bannerPictures.isValid());
        delete first; // before the decoding could have reported to it
        // The result still lands in the memory although the banner that asked for it is gone.
        QTRY_COMPARE(memory.bannerPictures.resultCount(), 1);
        QCOMPARE(memory.bannerPicturesSize, size);
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot.
QTEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
