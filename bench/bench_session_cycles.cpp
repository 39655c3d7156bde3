// Starting and stopping many tasks, cycle after cycle: resident memory and open descriptors after
// each cycle, with the allocator's free pages handed back first (malloc_trim), so that what is
// left is what the program still holds. Growth that stays after trimming, cycle after cycle, is a
// leak; run under a leak checker with few cycles to find it:
//   bench_session_cycles [--cycles N] [--tasks N]
#include "services/commands/command_session.h"
#include "services/commands/pty_process.h"

#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <malloc.h>
#include <unistd.h>

using namespace benchloft;

namespace {

bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

long residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

bool runCycle(int tasks, QObject& owner)
{
    std::vector<std::unique_ptr<CommandSession>> sessions;
    for (int i = 0; i < tasks; ++i) {
        sessions.push_back(std::make_unique<CommandSession>(
            QStringLiteral("task-%1").arg(i), QStringLiteral("Task %1").arg(i), QDir::homePath(), &owner));
        QFuture<void> initialized = sessions.back()->initialize();
        if (!waitFor([&initialized] { return initialized.isFinished(); }))
            return false;
        sessions.back()->start(QStringLiteral("echo ready-$((6*7))"));
    }
    // Every shell has answered (its log holds the echo), then all stop.
    for (const auto& session : sessions) {
        const QString log = session->logFilePath();
        if (!waitFor([&log] {
                QFile file(log);
                return file.open(QIODevice::ReadOnly) && file.readAll().contains("ready-42");
            }))
            return false;
    }
    for (const auto& session : sessions)
        session->stop();
    const bool ended = waitFor([&owner] { return owner.findChildren<PtyProcess*>().isEmpty(); });
    sessions.clear();
    return ended;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    int cycles = 20;
    int tasks = 50;
    const QStringList arguments = application.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--cycles"))
            cycles = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--tasks"))
            tasks = arguments[i + 1].toInt();
    }
    test::TempHome home;
    QObject owner;
    std::printf("cycle rss_kb fds\n");
    long first = 0;
    long last = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        if (!runCycle(tasks, owner)) {
            std::fprintf(stderr, "cycle %d: the tasks did not start or stop in time\n", cycle);
            return 1;
        }
        QCoreApplication::processEvents();
        malloc_trim(0);
        last = residentKb();
        if (cycle == 2)
            first = last;
        std::printf("%d %ld %d\n", cycle, last, openDescriptors());
        std::fflush(stdout);
    }
    if (cycles > 2)
        std::printf("growth_kb_per_cycle_after_2 %.1f\n", double(last - first) / (cycles - 2));
    return 0;
}
