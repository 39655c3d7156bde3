/*
 * Drives the real MainWindow inside a widget application. The cases check that dropped local files
 * reach DroppedFiles with their drop point, and that a shutdown signal closes the window and ends
 * a shell together with the background job it started. They also check that the frameless window's
 * own close button ends the event loop, and that startBenchLoft shows the main screen with its
 * Ctrl+4 shortcut. Cases that close the window run QCoreApplication::exec under a 5-second timer
 * that quits and flags a timeout. One temporary home serves the whole case.
 */
#include "app/benchloft_app.h"
#include "app/startup.h"
#include "components/pill_button.h"
#include "main_window.h"
#include "screens/main_screen.h"
#include "services/common/app_context.h"
#include "services/common/dropped_files.h"

#include "app/shutdown_signals.h"
#include "services/commands/pty_process.h"
#include "support/processes.h"
#include "support/temp_home.h"

#include <csignal>
#include <mutex>

#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace benchloft;

namespace {

// A process's state letter from /proc, 0 when it is gone.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may itself hold spaces or ")", so the state is found after
    // the last ")". For example, "123 (sh) S 1 ..." gives 'S' at close + 2.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() ? 0 : line.at(close + 2);
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // One home for all the cases, created once before the first.
    void initTestCase() { m_home = std::make_unique<test::TempHome>(); }

    void droppedFilesReachTheAppLibrary_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QStringList>("delivered"); // empty: the drop is refused
        QTest::newRow("nominal: two local files")
            << QList<QUrl>{QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b c.jpg")}
            << QStringList{"/tmp/a.png", "/tmp/b c.jpg"};
        // A remote link is dropped from the list and the local file still gets through.
        QTest::newRow("robustness: remote links are skipped")
            << QList<QUrl>{QUrl("https://example.org/x.png"), QUrl::fromLocalFile("/tmp/a.png")}
            << QStringList{"/tmp/a.png"};
        QTest::newRow("robustness: nothing local") << QList<QUrl>{QUrl("https://example.org/x.png")} << QStringList{};
    }
    void droppedFilesReachTheAppLibrary()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QStringList, delivered);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The app starts on a window that is already shown, and its context becomes a child of the
        // window.
        startBenchLoft(window);
        auto* context = window.findChild<AppContext*>();
        QVERIFY(context);
        QSignalSpy spy(&context->droppedFiles(), &DroppedFiles::filesDropped);
        QMimeData data;
        data.setUrls(urls);
        const QPoint at(321, 234);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        // The drag is accepted only when at least one local file is in it.
        QCOMPARE(enter.isAccepted(), !delivered.isEmpty());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        if (delivered.isEmpty()) {
            QCOMPARE(spy.size(), 0);
            return;
        }
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy[0][0].toStringList(), delivered);
        // The drop point travels with the paths as the signal's second argument.
        QCOMPARE(spy[0][1].toPointF(), QPointF(at));
    }

    // A signal to the application ends it the way closing the window does: shells (and jobs that
    // ignore SIGHUP and SIGTERM) end with it.
    void aShutdownSignalClosesTheWindowAndEndsEveryShell_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("nominal: SIGTERM") << int(SIGTERM);
        QTest::newRow("nominal: SIGINT") << int(SIGINT);
        QTest::newRow("nominal: SIGHUP") << int(SIGHUP);
    }
    void aShutdownSignalClosesTheWindowAndEndsEveryShell()
    {
        QFETCH(int, signal);
        MainWindow window;
        const ShutdownSignals shutdown([&window] { window.close(); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PtyProcess shell;
        PtyProcess::Options options;
        options.program = QStringLiteral("/bin/sh");
        // The shell ignores HUP, TERM and INT, starts sleep in the background, prints its pid
        // after "job-" and waits, so neither process ends on the signal alone.
        options.arguments = {"sh", "-c", "trap '' HUP TERM INT; sleep 1000 & echo job-$!; wait"};
        options.workingDirectory = m_home->path();
        options.environment = {QStringLiteral("PATH=/usr/bin:/bin")};
        QByteArray output;
        std::mutex lock;
        // The buffer is locked here and in the poll below, which reads it on this thread.
        shell.setOutputHandler([&](const char* data, size_t length) {
            const std::lock_guard guard(lock);
            output.append(data, qsizetype(length));
        });
        shell.start(options);
        qint64 job = 0;
        // Polls until the job's pid has been printed and parsed.
        QTRY_VERIFY_WITH_TIMEOUT((job =
                                      [&] {
                                          const std::lock_guard guard(lock);
                                          const qsizetype at = output.indexOf("job-");
                                          return at < 0 ? 0 : output.mid(at + 4).trimmed().toLongLong();
                                      }()) > 0,
                                 5000);

        bool timedOut = false;
        // Raised from inside exec, so the event loop is already running when the signal arrives.
        QTimer::singleShot(0, qApp, [signal] { ::raise(signal); });
        QTimer::singleShot(5000, qApp, [&timedOut] {
            timedOut = true;
            QCoreApplication::quit();
        });
        QCoreApplication::exec(); // ends as the window closes
        QVERIFY(!timedOut);
        QVERIFY(!window.isVisible());
        QVERIFY(!shell.isAlive());
        // The job may linger as a zombie until it is reaped, so 'Z' counts as ended.
        QTRY_VERIFY_WITH_TIMEOUT(!test::processExists(job) || processState(job) == 'Z', 5000);
    }

    void windowHasNoTitleBarAndItsOwnControls()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        auto* close = window.findChild<PillButton*>("closeButton");
        QVERIFY(close && close->isVisible());
        // Over the top-right corner.
        const QPoint corner = close->mapTo(&window, QPoint(close->width(), 0));
        // The button's top-right point lies within 40 px of the window's right and top edges.
        QVERIFY(corner.x() > window.width() - 40 && corner.y() < 40);

        // Closing the only window ends the event loop, as it ends the program.
        bool timedOut = false;
        // The click is queued so it happens inside exec, where closing the window can end the
        // loop.
        QTimer::singleShot(0, close, [close] { QTest::mouseClick(close, Qt::LeftButton); });
        QTimer::singleShot(5000, qApp, [&timedOut] {
            timedOut = true;
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
        QVERIFY(!timedOut);
        QVERIFY(!window.isVisible());
    }

    void startShowsTheMainScreenWithItsShortcuts()
    {
        MainWindow window;
        window.show();
        startBenchLoft(window);
        // The central widget becomes the app only after start completes, so this waits for it.
        QTRY_VERIFY(qobject_cast<BenchLoftApp*>(window.centralWidget()));
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* screen = window.findChild<MainScreen*>();
        QVERIFY(screen && screen->isVisible());
        // The content reaches the top edge; the window controls stay above it.
        QCOMPARE(screen->mapTo(&window, QPoint(0, 0)), QPoint(0, 0));
        // The menu bar is visible only when it is the native one.
        QCOMPARE(window.menuBar()->isVisible(), window.menuBar()->isNativeMenuBar());
        QVERIFY(window.findChild<PillButton*>("closeButton")->isVisible());
        QTest::keyClick(&window, Qt::Key_4, Qt::ControlModifier);
        // Ctrl+4 selects the fourth tab, index 3.
        QCOMPARE(screen->state().selectedTab, 3);
        QCOMPARE(QGuiApplication::applicationDisplayName(), QString("benchLoft"));
    }

private:
    std::unique_ptr<test::TempHome> m_home;
};

// Needs a full widget application, since windows are shown and clicked.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
