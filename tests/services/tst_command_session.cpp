/*
 * Runs real zsh shells through CommandGroup and CommandSession and checks them from outside,
 * reading /proc to find every process the test started. initTestCase makes the test process a
 * child subreaper, so orphans of a shell's session are re-parented here and show up in
 * descendants(). Each test gets a fresh temporary home; cleanup stops every group made through
 * group(), waits for all descendants to end, then kills, reports and fails on any left. Tests wait
 * on screen text, log bytes, run records and signal counts with timed retries, since shells answer
 * asynchronously. Commands use shell arithmetic such as $((6*7)), so the echoed command line
 * cannot match the expected "ready-42"; only the shell's evaluation produces it.
 */
#include "services/commands/command_error.h"
#include "services/commands/command_group.h"
#include "services/commands/command_service.h"
#include "services/commands/command_session.h"
#include "services/commands/command_task.h"
#include "services/commands/pty_process.h"
#include "services/terminal/terminal_screen.h"

#include "support/await.h"
#include "support/processes.h"
#include "support/temp_home.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <locale.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace benchloft;
using benchloft::test::await;
using benchloft::test::processExists;

namespace {

// One /proc/<pid>/stat entry: process, parent and session ids, the one-letter state ('Z' for a
// zombie) and the command name.
struct ProcessInfo {
    pid_t pid = 0;
    pid_t ppid = 0;
    pid_t sid = 0;
    char state = 0;
    QString name;
};

// Reads every numeric /proc directory; a process that ends between listing and opening is skipped
// rather than failing the scan.
QList<ProcessInfo> allProcesses()
{
    QList<ProcessInfo> result;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The name sits in parentheses and may itself hold spaces or parentheses, so it runs from
        // the first '(' to the last ')', and the remaining fields are split after ") ".
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < 0)
            continue;
        // After the name, field 0 is the state, 1 the parent pid, 2 the process group and 3 the
        // session; e.g. "55 (a b) S 1 55 55 ..." gives state S, ppid 1, sid 55.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 4)
            continue;
        result.append({pid, fields[1].toInt(), fields[3].toInt(), fields[0].at(0),
                       QString::fromUtf8(line.mid(open + 1, close - open - 1))});
    }
    return result;
}

// Everything below this test process, zombies included.
QList<ProcessInfo> descendants()
{
    // One snapshot is used throughout, so the walk works on a consistent set of processes.
    const QList<ProcessInfo> processes = allProcesses();
    QSet<pid_t> family{getpid()};
    QList<ProcessInfo> result;
    // Repeats passes until one adds nothing, because /proc order can list a child before its
    // parent; such a child joins the family only on a later pass.
    for (bool grew = true; grew;) {
        grew = false;
        for (const ProcessInfo& p : processes) {
            if (!family.contains(p.pid) && family.contains(p.ppid)) {
                family.insert(p.pid);
                result.append(p);
                grew = true;
            }
        }
    }
    return result;
}

// With the shell as session leader its pid is the session id, so this lists the shell and
// everything still alive that it started, wherever it has been re-parented; zombies are left out
// as they have already ended.
QList<ProcessInfo> liveSessionMembers(pid_t sid)
{
    QList<ProcessInfo> result;
    for (const ProcessInfo& p : allProcesses()) {
        if (p.sid == sid && p.state != 'Z')
            result.append(p);
    }
    return result;
}

// This process is a subreaper (so leftovers of a shell's session show up below it); their zombies
// are collected here. The shells themselves (session leaders) are left to the code under test,
// which must reap them.
void reapOrphans()
{
    for (const ProcessInfo& p : descendants()) {
        // WNOHANG keeps this from blocking; only direct zombie children that lead no session are
        // collected.
        if (p.ppid == getpid() && p.state == 'Z' && p.sid != p.pid)
            waitpid(p.pid, nullptr, WNOHANG);
    }
}

QString screenText(const CommandSession& session)
{
    // A session has no terminal until it has initialised, so this gives empty text instead of
    // dereferencing null.
    return session.terminal() ? session.terminal()->text() : QString();
}

QByteArray logBytes(const CommandSession& session)
{
    QFile file(session.logFilePath());
    // An absent or unreadable log reads as empty, letting timed retries keep polling until the
    // file appears.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::shared_ptr<CommandTask> task(const QString& id, const QString& command)
{
    return std::make_shared<CommandTask>(id, QStringLiteral("Task ") + id, command);
}

// Upper bound for waits that depend on a shell starting and running its command, which can be slow
// on a busy machine.
constexpr int shellTimeoutMs = 15000;

// This process's resident memory.
qint64 residentKiB()
{
    // A line reads like "VmRSS:   12345 kB": dropping the six-character key and trimming leaves
    // "12345 kB", whose first word gives 12345. Returns 0 if the file or line is missing.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace

class TestCommandSession : public QObject {
    Q_OBJECT

private:
    // Replaced in init and released in cleanup, so each test runs with its own home directory.
    std::unique_ptr<test::TempHome> m_home;
    // Every group built through group() is kept here, so cleanup can stop its tasks even when a
    // test fails midway.
    QList<std::shared_ptr<CommandGroup>> m_groups;

    std::shared_ptr<CommandGroup> group(std::initializer_list<std::shared_ptr<CommandTask>> tasks)
    {
        auto g = std::make_shared<CommandGroup>(QStringLiteral("g"), QStringLiteral("G"));
        for (const auto& t : tasks)
            g->addTask(t);
        m_groups.append(g);
        return g;
    }

private slots:
    // Becoming a child subreaper is what makes processes orphaned inside a shell's session appear
    // in descendants(); the variable set here is not on the list of names the environment test
    // allows the shell to have.
    void initTestCase()
    {
        QVERIFY(prctl(PR_SET_CHILD_SUBREAPER, 1) == 0);
        qputenv("BENCHLOFT_NOT_FOR_THE_SHELL", "secret");
    }

    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        // Each home starts with an empty .zshrc; the configuration test removes it to cover the
        // case with no start-up file.
        QVERIFY(m_home->writeFile(QStringLiteral(".zshrc"), QByteArray()));
    }

    // Every test stops what it started; nothing it launched may outlive that.
    void cleanup()
    {
        for (const auto& g : std::as_const(m_groups))
            g->stopAll();
        m_groups.clear();
        // The result is not checked here: whatever is still below the process is reported by the
        // loop that follows.
        [[maybe_unused]] const bool gone =
            QTest::qWaitFor([] { return (reapOrphans(), descendants().isEmpty()); }, 5000);
        QString left;
        for (const ProcessInfo& p : descendants()) {
            left += QStringLiteral("%1 %2 (%3, session %4); ").arg(p.name).arg(p.pid).arg(p.state).arg(p.sid);
            // Killing and waiting for each leftover keeps a failure in one test from leaking
            // processes into the next.
            kill(p.pid, SIGKILL);
            waitpid(p.pid, nullptr, 0);
        }
        // The home is released before the verdict, because QVERIFY2 returns from the function on
        // failure and would skip the release.
        m_home.reset();
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left running: ") + left));
    }

    void aTaskRunsItsCommandAndStaysRunning_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("outputs");
        // The blank command must still leave an idle shell with nothing to expect, and a two-line
        // command runs both lines in order.
        QTest::newRow("nominal: echo") << "echo ready-$((6*7))" << QStringList{"ready-42"};
        QTest::newRow("nominal: command with a line break")
            << "echo one-$((1+1))\necho two-$((2+1))" << QStringList{"one-2", "two-3"};
        QTest::newRow("robustness: blank command opens an idle shell") << " \t " << QStringList{};
        QTest::newRow("robustness: unicode in the command") << "echo 'grüße'-$((2*5))" << QStringList{"grüße-10"};
    }
    void aTaskRunsItsCommandAndStaysRunning()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, outputs);
        const auto t = task(QStringLiteral("t"), command);
        const auto g = group({t});
        QSignalSpy spy(g.get(), &CommandGroup::changed);
        await(g->startTask(t));
        // Exactly one change notification for the start.
        QCOMPARE(spy.count(), 1);
        QVERIFY(g->sessionOf(t)->running());
        QVERIFY(g->isRunning());
        for (const QString& output : outputs) {
            QTRY_VERIFY2_WITH_TIMEOUT(screenText(*g->sessionOf(t)).contains(output),
                                      qPrintable(screenText(*g->sessionOf(t))), shellTimeoutMs);
        }
        // The shell is still there and interactive.
        g->sessionOf(t)->executeCommand(QStringLiteral("echo after-$((5*5))"));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*g->sessionOf(t)).contains(QLatin1String("after-25")), shellTimeoutMs);
        QVERIFY(g->sessionOf(t)->running());
        // The log is written once the output pauses, a moment after the screen shows it.
        QTRY_VERIFY_WITH_TIMEOUT(logBytes(*g->sessionOf(t)).contains("after-25"), shellTimeoutMs);
        // Each expected output must be in the log too, not only on the screen.
        const QByteArray log = logBytes(*g->sessionOf(t));
        for (const QString& output : outputs)
            QVERIFY2(log.contains(output.toUtf8()), log.constData());
    }

    void logFileLiesInTheDocumentsDirectory_data()
    {
        QTest::addColumn<QString>("taskId");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("nominal: task_1") << "task_1"
                                         << "logs_task_1.log";
        QTest::newRow("robustness: id with slashes") << "../a/b"
                                                     << "logs_.._a_b.log";
    }
    void logFileLiesInTheDocumentsDirectory()
    {
        QFETCH(QString, taskId);
        QFETCH(QString, fileName);
        CommandSession session(taskId, QStringLiteral("n"), QStringLiteral("/"));
        // initialize alone creates the log file and the terminal but starts no shell.
        await(session.initialize());
        QCOMPARE(session.logFilePath(), QDir(m_home->documents()).filePath(fileName));
        QVERIFY(QFile::exists(session.logFilePath()));
        QVERIFY(session.terminal());
        QVERIFY(!session.running());
    }

    void restartKeepsOneSessionAndBothRuns()
    {
        const auto t = task(QStringLiteral("restart"), QStringLiteral("echo ready-$((6*7))"));
        const auto g = group({t});
        await(g->startTask(t));
        CommandSession* session = g->sessionOf(t).get();
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*session).contains(QLatin1String("ready-42")), shellTimeoutMs);
        // The pid is kept to check that the restart launches a new shell while reusing the same
        // session object.
        const qint64 first = session->processId();
        g->stopTask(t);
        QVERIFY(!session->running());
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(first), 5000);
        await(g->startTask(t));
        QCOMPARE(g->sessionOf(t).get(), session);
        QVERIFY(session->processId() != first);
        // Screen and log keep the first run's output, so the text occurs twice.
        QTRY_COMPARE_WITH_TIMEOUT(screenText(*session).count(QLatin1String("ready-42")), 2, shellTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(logBytes(*session).count("ready-42"), 2, shellTimeoutMs);
    }

    // The program is always told the size the screen is drawn at: the smaller of two viewers,
    // the last size once none is open; a full-screen program then leaves the screen scrolling.
    void theShellIsToldTheSizeItIsDrawnAt()
    {
        const auto t = task(QStringLiteral("size"), QStringLiteral("echo ready-$((6*7))"));
        const auto g = group({t});
        await(g->startTask(t));
        CommandSession* session = g->sessionOf(t).get();
        TerminalScreen* screen = session->terminal();
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*session).contains(QLatin1String("ready-42")), shellTimeoutMs);
        // Only the addresses of these two ints are used: they serve as distinct view keys for
        // setViewSize and removeView.
        const int first = 0, second = 0;
        // stty size prints rows then columns, and tr joins them, e.g. "30 91" becomes "30x91".
        auto sizeIs = [&](const QString& expected) {
            session->executeCommand(QStringLiteral("echo size-$(stty size | tr ' ' x)"));
            return QTest::qWaitFor([&] { return screenText(*session).contains(expected); }, shellTimeoutMs);
        };
        screen->setViewSize(&first, 91, 30);
        // One view of 91 columns by 30 rows: the shell sees 30x91.
        QVERIFY2(sizeIs(QStringLiteral("size-30x91")), qPrintable(screenText(*session)));
        screen->setViewSize(&second, 60, 40);
        // Each dimension is the smaller of the two views: 60 columns from the second, 30 rows from
        // the first.
        QVERIFY2(sizeIs(QStringLiteral("size-30x60")), qPrintable(screenText(*session)));
        screen->removeView(&second);
        // Removing the narrower view returns the shell to 91 columns.
        QVERIFY2(sizeIs(QStringLiteral("size-30x91\n")), qPrintable(screenText(*session)));
        screen->removeView(&first);
        // With no view left, the screen keeps the last size it was given.
        QCOMPARE(screen->columns(), 91);

        // seq fills the screen before vim starts, so the later echoes must scroll it; a "~" at the
        // start of a line marks vim's empty buffer, and its disappearance shows vim has left.
        session->executeCommand(QStringLiteral("clear; seq 1 40; vim -u NONE -N"));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*session).contains(QLatin1String("\n~")), shellTimeoutMs);
        session->executeCommand(QStringLiteral(":q"));
        // Typed only once vim is gone, or vim would read it.
        QTRY_VERIFY_WITH_TIMEOUT(!screenText(*session).contains(QLatin1String("\n~")), shellTimeoutMs);
        session->executeCommand(QStringLiteral("echo AAA-$((1+1)); echo BBB-$((2+1))"));
        QTRY_VERIFY2_WITH_TIMEOUT(screenText(*session).contains(QLatin1String("AAA-2\nBBB-3")),
                                  qPrintable(screenText(*session)), shellTimeoutMs);
        // Both lines on the screen, above the cursor: the screen scrolls as it should.
        const int cursor = screen->cursorPosition().y();
        QTRY_COMPARE_WITH_TIMEOUT(screen->lineText(screen->cursorPosition().y() - 1), QStringLiteral("BBB-3"), 5000);
        // The captured cursor is reused, so the two echoes must sit on consecutive lines directly
        // above it.
        QCOMPARE(screen->lineText(cursor - 2), QStringLiteral("AAA-2"));
    }

    // A program that floods cursor-position queries and never reads its input: the answers stay
    // bounded, and Control+C still reaches it at once.
    void aQueryFloodStaysBoundedAndControlCStopsIt()
    {
        const auto t = task(QStringLiteral("flood"), QStringLiteral("echo ready-$((6*7))"));
        const auto g = group({t});
        await(g->startTask(t));
        CommandSession* session = g->sessionOf(t).get();
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*session).contains(QLatin1String("ready-42")), shellTimeoutMs);
        // The session's PtyProcess child is reached directly to read how much input waits to be
        // written to the shell.
        auto* process = session->findChild<PtyProcess*>();
        QVERIFY(process);
        const qint64 before = residentKiB();
        // Each pass prints 200 cursor-position queries (ESC [6n), and nothing reads the replies
        // the terminal sends back.
        session->executeCommand(QStringLiteral("while :; do printf '\\e[6n%.0s' {1..200}; done"));
        QElapsedTimer flood;
        flood.start();
        qsizetype mostPending = 0;
        while (flood.elapsed() < 2000) {
            QTest::qWait(20);
            // Sampled every 20 ms for two seconds; the largest backlog seen must stay within
            // PtyProcess::maxPendingReplies.
            mostPending = std::max(mostPending, process->pendingInputBytes());
        }
        QVERIFY2(mostPending <= PtyProcess::maxPendingReplies, qPrintable(QString::number(mostPending)));
        // Resident memory may grow by less than 40 MiB (40 × 1024 KiB) during the flood.
        QVERIFY2(residentKiB() - before < 40 * 1024, qPrintable(QString::number(residentKiB() - before)));

        // Control+C must reach the loop despite the backlog of unanswered queries.
        session->terminal()->sendCharacter(U'c', TerminalScreen::Control);
        QTest::qWait(300); // answers still on their way when the loop ended are dropped meanwhile
        session->executeCommand(QStringLiteral("echo after-$((4*4))"));
        // The output has to start a line of its own, which it does once no stray replies are left
        // in front of it.
        QTRY_VERIFY2_WITH_TIMEOUT(screenText(*session).contains(QLatin1String("\nafter-16")),
                                  qPrintable(screenText(*session).right(400)), 5000);
    }

    // Stopped tasks hold no descriptor: 300 tasks started and stopped leave the count where it was.
    void startAndStopKeepDescriptorsFlat()
    {
        // Counts this process's open file descriptors through /proc/self/fd.
        auto openDescriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size(); };
        const auto g = group({});
        // One round first, so lazily opened descriptors of the machinery itself are counted.
        auto cycle = [&](int i) {
            const auto t = task(QStringLiteral("fd-%1").arg(i), QStringLiteral("echo ready-$((6*7))"));
            g->addTask(t);
            await(g->startTask(t));
            QTRY_VERIFY_WITH_TIMEOUT(logBytes(*g->sessionOf(t)).contains("ready-42"), shellTimeoutMs);
            g->stopTask(t);
        };
        cycle(0);
        // The warm-up run must end completely before the baseline is taken.
        QTRY_VERIFY_WITH_TIMEOUT(!g->isRunning() && descendants().isEmpty(), 5000);
        // A short pause lets any late closes settle before counting.
        QTest::qWait(100);
        const qsizetype before = openDescriptors();
        for (int i = 1; i <= 300; ++i)
            cycle(i);
        // 300 start-stop cycles; the longer wait covers the many shells ending.
        QTRY_VERIFY_WITH_TIMEOUT((reapOrphans(), descendants().isEmpty()), 20000);
        // Once all shells are gone, the count must come back to the baseline exactly.
        QTRY_COMPARE_WITH_TIMEOUT(openDescriptors(), before, 5000);
    }

    // A task's log is written once its output pauses, even while another task floods the
    // terminal reader without a pause.
    void aQuietTasksLogIsWrittenWhileAnotherFloods()
    {
        // yes writes without pause, keeping the shared reader busy for the whole test.
        const auto flood = task(QStringLiteral("flood"), QStringLiteral("yes flood-line"));
        const auto quiet = task(QStringLiteral("quiet"), QStringLiteral("echo quiet-$((6*7))"));
        const auto g = group({flood, quiet});
        await(g->startTask(flood));
        QTRY_VERIFY_WITH_TIMEOUT(logBytes(*g->sessionOf(flood)).contains("flood-line"), shellTimeoutMs);
        await(g->startTask(quiet));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*g->sessionOf(quiet)).contains(QLatin1String("quiet-42")), shellTimeoutMs);
        // A moment later, not at the next write or the age limit of what the log holds back.
        QTRY_VERIFY_WITH_TIMEOUT(logBytes(*g->sessionOf(quiet)).contains("quiet-42"), 200);
        // The flood task is still running, so the quiet task's log did not wait for it to stop.
        QVERIFY(g->sessionOf(flood)->running());
    }

    void aCharacterSplitBetweenChunksIsJoinedOnScreenAndLoggedExactly()
    {
        // The shell waits in `read` between the two halves of "é", so they arrive in two chunks;
        // without echo nothing comes between them.
        const auto t = task(QStringLiteral("utf8"),
                            QStringLiteral("stty -echo; printf 'split-\\xc3'; read; printf '\\xa9-end\\n'"));
        const auto g = group({t});
        await(g->startTask(t));
        // The log holds the lone lead byte as soon as it arrives, so it records bytes, not decoded
        // characters.
        QTRY_VERIFY_WITH_TIMEOUT(logBytes(*g->sessionOf(t)).contains("split-\xc3"), shellTimeoutMs);
        // The screen shows the prefix while holding back the incomplete character.
        QVERIFY(screenText(*g->sessionOf(t)).contains(QStringLiteral("split-")));
        // An empty command is just Enter, which ends the read and lets the second half be printed.
        g->sessionOf(t)->executeCommand(QString());
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*g->sessionOf(t)).contains(QStringLiteral("split-\u00e9-end")),
                                 shellTimeoutMs);
        // No replacement character: the lead byte was kept across chunks instead of being
        // rejected.
        QVERIFY(!screenText(*g->sessionOf(t)).contains(QChar(0xFFFD)));
        QTRY_VERIFY_WITH_TIMEOUT(logBytes(*g->sessionOf(t)).contains("\xa9-end"), shellTimeoutMs);
        const QByteArray log = logBytes(*g->sessionOf(t));
        QVERIFY(log.contains("split-\xc3"));
        // Both halves are in the log in order, together the exact bytes the shell wrote.
        QVERIFY(log.indexOf("split-\xc3") < log.indexOf("\xa9-end"));
    }

    // The registry's one running signal follows its groups' tasks: started from the group itself
    // (as another page does), ending by themselves, stopped by removing the group; edits and stops
    // of idle tasks say nothing.
    void theRegistryAnnouncesEveryStartAndStop()
    {
        const auto stays = task(QStringLiteral("stays"), QStringLiteral("echo up"));
        const auto ends = task(QStringLiteral("ends"), QStringLiteral("exit"));
        const auto g = group({stays, ends});
        // A registry of its own, not the application's instance, so its signal counts only this
        // test's groups.
        CommandService registry;
        registry.addGroup(g);
        QSignalSpy running(&registry, &CommandService::runningChanged);
        g->renameGroup(QStringLiteral("Renamed"));
        g->stopTask(stays);
        // Renaming and stopping an idle task leave runningChanged silent.
        QCOMPARE(running.count(), 0);

        await(g->startTask(stays));
        // Starting from the group, not the registry, still reaches the registry's signal.
        QCOMPARE(running.count(), 1);
        await(g->startTask(ends));
        QTRY_VERIFY_WITH_TIMEOUT(!g->sessionOf(ends)->running(), shellTimeoutMs);
        // Trace: stays starting gave 1, ends starting 2, and ends exiting by itself 3.
        QCOMPARE(running.count(), 3);
        QVERIFY(g->isRunning());

        registry.removeGroup(g);
        // Removing the group stops stays, the fourth change.
        QCOMPARE(running.count(), 4);
        QVERIFY(!g->sessionOf(stays)->running());
    }

    void aShellThatExitsByItselfNotifies()
    {
        const auto t = task(QStringLiteral("exit"), QStringLiteral("exit"));
        const auto g = group({t});
        QSignalSpy spy(g.get(), &CommandGroup::changed);
        await(g->startTask(t));
        const qint64 pid = g->sessionOf(t)->processId();
        QTRY_VERIFY_WITH_TIMEOUT(!g->sessionOf(t)->running(), shellTimeoutMs);
        // Two notifications: one for the start, one for the shell exiting.
        QCOMPARE(spy.count(), 2);
        QVERIFY(!g->isRunning());
        // The pid is gone entirely, so the session reaped its shell.
        QVERIFY(!processExists(pid)); // reaped, not a zombie
        // Input to the ended shell goes nowhere, harmlessly.
        g->sessionOf(t)->terminal()->sendText(QStringLiteral("ignored\r"));
        g->sessionOf(t)->executeCommand(QStringLiteral("ignored"));
    }

    // The status comes from the shell's own report: the command's, also when it ends the shell
    // or a signal kills it; a stopped command has none.
    void theLastRunHoldsTheExitStatusTheShellReported_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("stop"); // stopped while still running
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("status"); // -1: none
        QTest::addColumn<bool>("shellStays");
        const int finished = int(CommandRun::State::Finished);
        QTest::newRow("nominal: true") << "true" << false << finished << 0 << true;
        QTest::newRow("nominal: false") << "false" << false << finished << 1 << true;
        QTest::newRow("nominal: exit 3 ends the shell") << "exit 3" << false << finished << 3 << false;
        // A command killed by a signal is reported the shell's way, 128 plus the signal number:
        // 128 + 9 = 137 for SIGKILL.
        QTest::newRow("robustness: a killed command")
            << "sh -c 'kill -9 $$'" << false << finished << 128 + SIGKILL << true;
        // A stopped run ends in State::Stopped with no exit status, and stopping also ends the
        // shell.
        QTest::newRow("robustness: stopped while running")
            << "sleep 30" << true << int(CommandRun::State::Stopped) << -1 << false;
    }
    void theLastRunHoldsTheExitStatusTheShellReported()
    {
        QFETCH(QString, command);
        QFETCH(bool, stop);
        QFETCH(int, state);
        QFETCH(int, status);
        QFETCH(bool, shellStays);
        const auto t = task(QStringLiteral("status"), command);
        const auto g = group({t});
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        await(g->startTask(t));
        // The run is marked Running as soon as startTask completes.
        QCOMPARE(g->lastRunOf(t).state, CommandRun::State::Running);
        if (stop) {
            // The wait lets sleep actually start before it is stopped.
            QTest::qWait(300);
            g->stopTask(t);
        }
        QTRY_VERIFY_WITH_TIMEOUT(g->lastRunOf(t).state != CommandRun::State::Running, shellTimeoutMs);
        const CommandRun run = g->lastRunOf(t);
        QCOMPARE(int(run.state), state);
        // -1 stands for no status, matching the row's column.
        QCOMPARE(run.exitStatus.value_or(-1), status);
        // Times are milliseconds since the epoch; the clock readings before and after bound
        // startedAt and endedAt.
        QVERIFY(run.startedAt >= before && run.endedAt >= run.startedAt);
        QVERIFY(run.endedAt <= QDateTime::currentMSecsSinceEpoch());
        if (shellStays) {
            // A short wait, so a shell that was going to exit would have done so.
            QTest::qWait(100);
            QVERIFY(g->isTaskRunning(t));
            // A command typed later is a run of its own.
            g->sessionOf(t)->executeCommand(QStringLiteral("(exit 5)"));
            QTRY_COMPARE_WITH_TIMEOUT(g->lastRunOf(t).exitStatus.value_or(-1), 5, shellTimeoutMs);
            // The new run starts no earlier than the previous one ended.
            QVERIFY(g->lastRunOf(t).startedAt >= run.endedAt);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!g->isTaskRunning(t), shellTimeoutMs);
        }
    }

    void restartRunsTheCommandInAFreshShell()
    {
        const auto t = task(QStringLiteral("again"), QStringLiteral("echo run-$((6*7)); sleep 30"));
        const auto g = group({t});
        await(g->startTask(t));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*g->sessionOf(t)).contains(QLatin1String("run-42")), shellTimeoutMs);
        const qint64 first = g->sessionOf(t)->processId();
        const qint64 firstStart = g->lastRunOf(t).startedAt;
        QSignalSpy running(g.get(), &CommandGroup::runningChanged);
        // The 20 ms wait makes the restarted run's millisecond start time strictly later than the
        // first.
        QTest::qWait(20);
        await(g->restartTask(t));
        QVERIFY(g->isTaskRunning(t));
        QVERIFY(g->sessionOf(t)->processId() != first);
        QCOMPARE(g->lastRunOf(t).state, CommandRun::State::Running);
        QVERIFY(g->lastRunOf(t).startedAt > firstStart);
        // At least one runningChanged is required; the exact number is left open.
        QVERIFY(running.count() >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(first), 5000);
        // The screen keeps the old run's output, so run-42 occurs twice.
        QTRY_COMPARE_WITH_TIMEOUT(screenText(*g->sessionOf(t)).count(QLatin1String("run-42")), 2, shellTimeoutMs);

        // A task that ended restarts too.
        const auto once = task(QStringLiteral("once"), QStringLiteral("exit 2"));
        const auto other = group({once});
        await(other->startTask(once));
        QTRY_VERIFY_WITH_TIMEOUT(!other->isTaskRunning(once), shellTimeoutMs);
        // A task whose shell already exited restarts without being stopped first, and the new run
        // reports the same exit status 2.
        await(other->restartTask(once));
        QCOMPARE(other->lastRunOf(once).state, CommandRun::State::Running);
        QTRY_COMPARE_WITH_TIMEOUT(other->lastRunOf(once).exitStatus.value_or(-1), 2, shellTimeoutMs);
    }

    void startWhileInitializingStartsOneShell()
    {
        const auto t = task(QStringLiteral("twice"), QStringLiteral("echo ready-$((6*7))"));
        const auto g = group({t});
        QSignalSpy spy(g.get(), &CommandGroup::changed);
        // The future is kept without awaiting, so the second start comes while the session is
        // still initialising.
        const QFuture<void> first = g->startTask(t);
        const auto session = g->sessionOf(t);
        QVERIFY(session && !session->terminal()); // still initialising
        // The second call joins the pending start instead of creating another session.
        QFuture<void> second = g->startTask(t);
        QCOMPARE(g->sessionOf(t), session);
        // Each caller may attach its own continuation.
        int continued = 0;
        QObject observer;
        // first is const, so a copy is used to attach its continuation; observer is the context
        // object for both.
        QFuture<void>(first).then(&observer, [&] { ++continued; });
        second.then(&observer, [&] { ++continued; });
        QTRY_COMPARE(continued, 2);
        // One change notification for both calls.
        QCOMPARE(spy.count(), 1);
        int shells = 0;
        for (const ProcessInfo& p : descendants())
            shells += p.ppid == getpid() && p.sid == p.pid;
        QCOMPARE(shells, 1);

        // And a running task is left alone, without a notification.
        const qint64 pid = session->processId();
        // Starting a task that is already running keeps its pid and emits nothing.
        await(g->startTask(t));
        QCOMPARE(session->processId(), pid);
        QCOMPARE(spy.count(), 1);
    }

    void aFailedInitializeIsRetriedOnTheNextStart()
    {
        // A file where the documents directory should be: no log file can be created.
        QVERIFY(m_home->writeFile(QStringLiteral("Documents"), "in the way"));
        const auto t = task(QStringLiteral("retry"), QStringLiteral("echo ready-$((6*7))"));
        const auto g = group({t});
        QSignalSpy spy(g.get(), &CommandGroup::changed);
        // Any std::exception is accepted; the session exists afterwards but has no terminal and no
        // shell.
        QVERIFY_THROWS_EXCEPTION(std::exception, await(g->startTask(t)));
        QVERIFY(g->sessionOf(t));
        QVERIFY(!g->sessionOf(t)->terminal());
        QVERIFY(!g->sessionOf(t)->running());
        QCOMPARE(spy.count(), 1); // the row shows why
        QVERIFY(!g->startFailureOf(t).isEmpty());
        // Nothing was launched.
        QVERIFY(descendants().isEmpty());

        // With the obstacle removed, the same task starts and its failure text is cleared.
        QVERIFY(QFile::remove(QDir(m_home->path()).filePath(QStringLiteral("Documents"))));
        await(g->startTask(t));
        QVERIFY(g->sessionOf(t)->running());
        QVERIFY(g->startFailureOf(t).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*g->sessionOf(t)).contains(QLatin1String("ready-42")), shellTimeoutMs);
    }

    void aLaunchFailureLeavesTheTaskStopped()
    {
        const auto t =
            std::make_shared<CommandTask>(QStringLiteral("nodir"), QStringLiteral("n"),
                                          QStringLiteral("echo ready-$((6*7))"), QStringLiteral("/no/such/directory"));
        const auto g = group({t});
        QSignalSpy spy(g.get(), &CommandGroup::changed);
        // The working directory does not exist, so launching throws ProcessError; initialisation
        // had already succeeded, so a terminal exists.
        QVERIFY_THROWS_EXCEPTION(ProcessError, await(g->startTask(t)));
        QVERIFY(g->sessionOf(t) && g->sessionOf(t)->terminal());
        QVERIFY(!g->sessionOf(t)->running());
        // One notification, so the task's row and card show why.
        QCOMPARE(spy.count(), 1);
        // The failure text names the missing directory.
        QVERIFY2(g->startFailureOf(t).contains(QLatin1String("/no/such/directory")), qPrintable(g->startFailureOf(t)));
        // No process survives the failed launch.
        QVERIFY(descendants().isEmpty());
    }

    void removingAGroupFromTheRegistryStopsItsShells()
    {
        const auto t = task(QStringLiteral("registry"), QStringLiteral("echo ready-$((6*7)); sleep 1000"));
        const auto g = group({t});
        CommandService registry;
        registry.addGroup(g);
        await(g->startTask(t));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*g->sessionOf(t)).contains(QLatin1String("ready-42")), shellTimeoutMs);
        const auto shell = static_cast<pid_t>(g->sessionOf(t)->processId());
        // Attached only now, so the spy counts the removal alone.
        QSignalSpy spy(&registry, &CommandService::changed);
        registry.removeGroup(g);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!registry.groups().contains(g));
        QVERIFY(!g->sessionOf(t)->running());
        // Every process in the shell's session must end; reapOrphans collects the re-parented
        // ones.
        QTRY_VERIFY_WITH_TIMEOUT((reapOrphans(), liveSessionMembers(shell).isEmpty()), 2500);
    }

    void theEndOfAStoppedShellLeavesTheNewRunAlone()
    {
        const auto t = task(QStringLiteral("old"), QStringLiteral("echo ready-$((6*7)); sleep 1000"));
        const auto g = group({t});
        await(g->startTask(t));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*g->sessionOf(t)).contains(QLatin1String("ready-42")), shellTimeoutMs);
        const qint64 old = g->sessionOf(t)->processId();
        g->stopTask(t);
        // Started again right after the stop, while the old shell may still be ending.
        await(g->startTask(t)); // before the old shell is gone
        const qint64 current = g->sessionOf(t)->processId();
        QVERIFY(current != old);
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(old), 5000);
        // The old PtyProcess leaves the session once its shell has finished, leaving one; its end
        // must not mark the new run stopped.
        QTRY_COMPARE_WITH_TIMEOUT(g->sessionOf(t)->findChildren<PtyProcess*>().size(), 1, 5000); // old one finished
        QVERIFY(g->sessionOf(t)->running());
        QCOMPARE(g->sessionOf(t)->processId(), current);
        QVERIFY(g->isRunning());
    }

    void startAllPassesOverTheRunningTaskAndKeepsOrder()
    {
        const auto a = task(QStringLiteral("a"), QStringLiteral("echo a-$((1+1))"));
        const auto b = task(QStringLiteral("b"), QStringLiteral("echo b-$((2+1))"));
        const auto c = task(QStringLiteral("c"), QStringLiteral("echo c-$((3+1))"));
        const auto g = group({a, b, c});
        await(g->startTask(b));
        const qint64 pid = g->sessionOf(b)->processId();
        QStringList states;
        QObject observer;
        // At each change, records which tasks run: the id if running, "-" otherwise.
        connect(g.get(), &CommandGroup::changed, &observer, [&] {
            QString state;
            for (const auto& t : g->tasks())
                state += g->isTaskRunning(t) ? t->id : QStringLiteral("-");
            states << state;
        });
        await(g->startAll());
        // b already ran, so startAll starts only a and then c, in list order, with one
        // notification each: "ab-" then "abc".
        QCOMPARE(states, (QStringList{"ab-", "abc"}));
        // b's shell is untouched.
        QCOMPARE(g->sessionOf(b)->processId(), pid);
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*g->sessionOf(a)).contains(QLatin1String("a-2")), shellTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*g->sessionOf(c)).contains(QLatin1String("c-4")), shellTimeoutMs);
    }

    void stopEndsEverythingInTheShellsSession_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("members");
        // members is the fewest live processes expected in the shell's session before stopping:
        // the shell plus each child, job or subshell the command leaves running.
        QTest::newRow("nominal: idle shell") << "echo ready-$((6*7))" << 1;
        QTest::newRow("nominal: foreground child") << "echo ready-$((6*7)); sleep 1000" << 2;
        QTest::newRow("nominal: background job") << "sleep 1000 & echo ready-$((6*7))" << 2;
        QTest::newRow("robustness: job ignoring TERM and HUP")
            << "(trap '' TERM HUP; sleep 1000; :) & echo ready-$((6*7))" << 3;
        QTest::newRow("robustness: stopped job") << "sleep 1000 & kill -STOP $!; echo ready-$((6*7))" << 2;
        QTest::newRow("robustness: foreground child ignoring TERM")
            << "echo ready-$((6*7)); zsh -c \"trap '' TERM; sleep 1000; :\"" << 3;
    }
    void stopEndsEverythingInTheShellsSession()
    {
        QFETCH(QString, command);
        QFETCH(int, members);
        const auto t = task(QStringLiteral("stop"), command);
        const auto g = group({t});
        await(g->startTask(t));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*g->sessionOf(t)).contains(QLatin1String("ready-42")), shellTimeoutMs);
        const auto shell = static_cast<pid_t>(g->sessionOf(t)->processId());
        QTRY_VERIFY_WITH_TIMEOUT(liveSessionMembers(shell).size() >= members, shellTimeoutMs);

        QElapsedTimer timer;
        timer.start();
        g->stopTask(t);
        // stopTask returns within 100 ms; the ending is checked afterwards with retries.
        QVERIFY2(timer.elapsed() < 100, "stop must not wait for the processes");
        QVERIFY(!g->sessionOf(t)->running());
        QVERIFY(!g->isRunning());
        // Every member must end, including jobs that ignore TERM or HUP and stopped jobs.
        QTRY_VERIFY_WITH_TIMEOUT((reapOrphans(), liveSessionMembers(shell).isEmpty()), 2500);
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(shell), 2500); // reaped by the session's process
    }

    void shutdownLeavesNoProcessBehind()
    {
        const auto a = task(QStringLiteral("a"), QStringLiteral("echo ready-$((6*7)); sleep 1000"));
        const auto b =
            task(QStringLiteral("b"), QStringLiteral("(trap '' TERM HUP; sleep 1000; :) & echo ready-$((6*7))"));
        const auto c = task(QStringLiteral("c"), QStringLiteral("sleep 1000 & echo ready-$((6*7))"));
        const auto g = group({a, b, c});
        await(g->startAll());
        for (const auto& t : {a, b, c})
            QTRY_VERIFY_WITH_TIMEOUT(screenText(*g->sessionOf(t)).contains(QLatin1String("ready-42")), shellTimeoutMs);
        // b's subshell and its sleep must both be live before shutdown, so the check covers
        // processes that ignore TERM and HUP.
        QTRY_VERIFY_WITH_TIMEOUT(liveSessionMembers(static_cast<pid_t>(g->sessionOf(b)->processId())).size() >= 3,
                                 shellTimeoutMs);
        const QSet<qint64> shells{g->sessionOf(a)->processId(), g->sessionOf(b)->processId(),
                                  g->sessionOf(c)->processId()};
        // c is mid-stop when shutdown runs, covering a shell that is still ending.
        g->stopTask(c); // its ending is still under way

        // The checks follow at once without retries, so shutdown must finish before returning:
        // only zombies may remain below this process, and none of them a shell.
        CommandService::shutdown();
        for (const ProcessInfo& p : descendants())
            QVERIFY2(p.state == 'Z' && !shells.contains(p.pid), qPrintable(p.name + QString::number(p.pid)));
        QVERIFY(!g->sessionOf(a)->running());
        QVERIFY(!g->sessionOf(b)->running());
    }

    void quittingTheApplicationEndsEveryShell()
    {
        const auto t = task(QStringLiteral("quit"), QStringLiteral("sleep 1000 & echo ready-$((6*7)); sleep 1000"));
        const auto g = group({t});
        await(g->startTask(t));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*g->sessionOf(t)).contains(QLatin1String("ready-42")), shellTimeoutMs);
        const auto shell = static_cast<pid_t>(g->sessionOf(t)->processId());
        QTRY_VERIFY_WITH_TIMEOUT(liveSessionMembers(shell).size() >= 3, shellTimeoutMs);
        // What QCoreApplication emits on its way out.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        // Checked at once, without retries: the handler must end the whole session and reap the
        // shell before returning.
        QVERIFY(liveSessionMembers(shell).isEmpty());
        QVERIFY(!processExists(shell));
        QVERIFY(!g->sessionOf(t)->running());
    }

    void theUsersZshConfigurationStaysInEffect_data()
    {
        QTest::addColumn<QString>("startupFile");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("expected");
        // The shell starts with a ZDOTDIR in its environment, yet start-up files in the home still
        // take effect, and the last row expects the variable gone by the time the command runs.
        QTest::newRow("nominal: own .zshrc") << ".zshrc" << QByteArray("alias hi='echo from-zshrc-$((2*3))'\n") << "hi"
                                             << "from-zshrc-6";
        QTest::newRow("nominal: own .zshenv")
            << ".zshenv" << QByteArray("export FROM_ENV=env-$((3+4))\n") << "echo $FROM_ENV"
            << "env-7";
        // zsh shows its new-user menu only to unprivileged users, so run as one to see this row fail
        // without the private ZDOTDIR.
        QTest::newRow("robustness: no start-up file at all")
            << "" << QByteArray() << "echo ready-$((6*7)) zdotdir-${ZDOTDIR:-unset}"
            << "ready-42 zdotdir-unset";
    }
    void theUsersZshConfigurationStaysInEffect()
    {
        QFETCH(QString, startupFile);
        QFETCH(QByteArray, content);
        QFETCH(QString, command);
        QFETCH(QString, expected);
        // The default empty .zshrc from init is removed first, so each row controls the only
        // start-up file.
        QVERIFY(QFile::remove(QDir(m_home->path()).filePath(QStringLiteral(".zshrc"))));
        if (!startupFile.isEmpty())
            QVERIFY(m_home->writeFile(startupFile, content));
        const auto t = task(QStringLiteral("config"), command);
        const auto g = group({t});
        await(g->startTask(t));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*g->sessionOf(t)).contains(expected), shellTimeoutMs);
    }

    void theShellGetsExactlyTheListedEnvironment()
    {
        // Set here, so DISPLAY is expected to be passed on.
        qputenv("DISPLAY", ":7");
        const auto t = task(QStringLiteral("env"), QStringLiteral("echo ready-$((6*7))"));
        const auto g = group({t});
        await(g->startTask(t));
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*g->sessionOf(t)).contains(QLatin1String("ready-42")), shellTimeoutMs);
        // The shell's environment as the kernel recorded it at launch: NUL-separated name=value
        // entries.
        QFile environment(QStringLiteral("/proc/%1/environ").arg(g->sessionOf(t)->processId()));
        QVERIFY(environment.open(QIODevice::ReadOnly));
        QStringList names;
        // The trailing NUL leaves an empty entry, which is skipped.
        for (const QByteArray& entry : environment.readAll().split('\0')) {
            if (!entry.isEmpty())
                names << QString::fromUtf8(entry.left(entry.indexOf('=')));
        }
        // Names always expected; the loop adds those passed on only when this process has them.
        QStringList expected{"TERM", "LANG", "DISPLAY", "HOME", "ZDOTDIR"};
        for (const char* name : {"LOGNAME", "USER", "LC_TYPE", "PATH"}) {
            if (qEnvironmentVariableIsSet(name))
                expected << QLatin1String(name);
        }
        // Added only where the en_US.UTF-8 locale is not installed.
        if (const locale_t locale = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr)))
            freelocale(locale);
        else
            expected << QStringLiteral("LC_CTYPE");
        // Sorted so order does not matter; an extra name, such as the variable set in
        // initTestCase, still fails the comparison.
        names.sort();
        expected.sort();
        QCOMPARE(names, expected);
        // Unset so later tests see the environment as before.
        qunsetenv("DISPLAY");
    }
};

QTEST_GUILESS_MAIN(TestCommandSession)
#include "tst_command_session.moc"
