// End-to-end cost of a task's output: `cat FILE` in zsh through the whole session path
// (pseudo-terminal, I/O thread, parser and screen with a 10,000-line history, log append, and
// the UI taking a snapshot of the rows once per announced frame), against the raw
// pseudo-terminal drain of the same file and the peers tmux and GNU screen (each headless in an
// 80x25 terminal with a 10,000-line history; skipped when not installed). Every contender runs
// once per round, in turn, so machine noise hits all alike; start-up is measured with an empty
// file and subtracted; medians over rounds. Also: the lateness of a 5 ms UI timer during the
// floods, processor time per MB (ours: this process; tmux: its server; the raw drain's read loop;
// the writer not counted), the memory growth after a 10 MB flood for every contender, and the
// processor time of 50 idle sessions.
//   bench_command_session [--mb N] [--rounds N] [--screen-only | --ours-only] [--only KIND]
#include "services/commands/command_session.h"
#include "services/terminal/terminal_screen.h"
#include "services/terminal/terminal_viewport.h"

#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include <malloc.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace benchloft;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

void writeFile(const QString& path, qint64 bytes, const std::function<QByteArray(int)>& line)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    qint64 written = 0;
    for (int i = 0; written < bytes; ++i)
        written += file.write(line(i));
}

QByteArray base64Line(int)
{
    QByteArray raw(57, Qt::Uninitialized);
    for (char& c : raw)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return raw.toBase64() + '\n';
}

QByteArray colouredLogLine(int i)
{
    static const char* levels[] = {"\x1b[32mINFO\x1b[0m ", "\x1b[33mWARN\x1b[0m ", "\x1b[1;31mERROR\x1b[0m",
                                   "\x1b[2mDEBUG\x1b[0m"};
    return QStringLiteral("\x1b[90m2026-12-15 12:%1:%2.%3\x1b[0m %4 \x1b[36mworker-%5\x1b[0m ✓ handled «request %6» in "
                          "\x1b[1m%7 ms\x1b[0m — résumé ok\n")
        .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 1000, 3, 10, QLatin1Char('0'))
        .arg(QLatin1String(levels[i % 4]))
        .arg(i % 8)
        .arg(i)
        .arg(i % 97)
        .toUtf8();
}

QByteArray seqLine(int i)
{
    return QByteArray::number(i + 1) + '\n';
}

// The limit: a blocking read loop over the pseudo-terminal of `cat FILE`, nothing else.
double rawDrain(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const QByteArray file = QFile::encodeName(path);
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        execlp("cat", "cat", file.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    static char buffer[1 << 16];
    while (read(master, buffer, sizeof buffer) > 0) {
    }
    close(master);
    waitpid(pid, nullptr, 0);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Processor time (user and system) of this process, and of another one read from /proc.
double seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double ownSystemSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_stime);
}

// Read calls and context switches of this process so far: what a flood costs the kernel, in
// counts the machine's load does not blur.
struct KernelCounts {
    double reads = 0;
    double switches = 0;
};

KernelCounts ownKernelCounts()
{
    KernelCounts counts;
    QFile io(QStringLiteral("/proc/self/io"));
    if (io.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : io.readAll().split('\n'))
            if (line.startsWith("syscr:"))
                counts.reads = line.mid(6).trimmed().toDouble();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    counts.switches = static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw);
    return counts;
}

double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double cpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of the line (utime, stime), counted from the state, the third.
    if (fields.size() < 13)
        return 0;
    return static_cast<double>(fields[11].toLongLong() + fields[12].toLongLong()) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct SessionRun {
    double seconds = 0;
    double cpuSeconds = 0;    // this process (UI and I/O threads), not the shell or cat
    double systemSeconds = 0; // the part of it spent in the kernel
    std::vector<double> latenessMs;
    std::vector<double> snapshotMs; // the UI's copy of the rows, once per announcement
};

// The whole session path: zsh types `cat FILE; exit`, output flows until the shell ends.
SessionRun sessionRun(const QString& path, std::unique_ptr<CommandSession>* keep = nullptr)
{
    auto session = std::make_unique<CommandSession>(QStringLiteral("bench"), QStringLiteral("bench"), QDir::tempPath());
    QFuture<void> initialized = session->initialize();
    while (!initialized.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QFile::remove(session->logFilePath());

    SessionRun run;
    QEventLoop loop;
    session->setOnExit([&] { loop.quit(); });
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    QElapsedTimer sinceTick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        run.latenessMs.push_back(std::max(0.0, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6 - 5.0));
        sinceTick.restart();
    });
    // What a view does on each announcement: take the rows it paints, in one snapshot, into
    // buffers it keeps from paint to paint.
    TerminalScreen::Snapshot taken;
    const TerminalViewport viewport;
    QObject::connect(session->terminal(), &TerminalScreen::changed, [&] {
        QElapsedTimer snapshot;
        snapshot.start();
        session->terminal()->snapshot(viewport, 0, session->terminal()->rows() - 1, taken);
        run.snapshotMs.push_back(static_cast<double>(snapshot.nsecsElapsed()) / 1e6);
    });
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = ownCpuSeconds(), systemBefore = ownSystemSeconds();
    session->start(QStringLiteral("cat '%1'; exit").arg(path));
    sinceTick.start();
    tick.start();
    loop.exec();
    run.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    run.cpuSeconds = ownCpuSeconds() - cpuBefore;
    run.systemSeconds = ownSystemSeconds() - systemBefore;
    QFile::remove(session->logFilePath());
    if (keep)
        *keep = std::move(session);
    return run;
}

qint64 residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

QByteArray run(const QStringList& command)
{
    QProcess process;
    process.start(command.first(), command.mid(1));
    process.waitForFinished(600000);
    return process.readAllStandardOutput();
}

// The peers, headless in an 80x25 terminal with a 10,000-line history. tmux: one server kept
// alive (its start-up is not measured); a lock held here is released by the session's shell
// when cat is done. GNU screen: runs in the foreground until cat ends.
class Peers {
public:
    explicit Peers(const QString& work)
        : m_socket(QStringLiteral("blbench%1").arg(getpid())),
          m_config(QDir(work).filePath(QStringLiteral("tmux.conf")))
    {
        QFile config(m_config);
        config.open(QIODevice::WriteOnly);
        config.write("set -g history-limit 10000\nset -g status off\n");
        config.close();
        m_hasTmux = !QStandardPaths::findExecutable(QStringLiteral("tmux")).isEmpty();
        m_hasScreen = !QStandardPaths::findExecutable(QStringLiteral("screen")).isEmpty();
        if (m_hasTmux)
            tmux({"new-session", "-d", "-s", "idle", "-x", "80", "-y", "25"});
    }
    ~Peers()
    {
        if (m_hasTmux)
            tmux({"kill-server"});
    }
    bool hasTmux() const { return m_hasTmux; }
    bool hasScreen() const { return m_hasScreen; }

    // The tmux server's processor time for the last tmuxSeconds (not cat's).
    double lastTmuxCpu = 0;

    double tmuxSeconds(const QString& path)
    {
        if (m_server <= 0)
            m_server = runTmux({"display", "-p", "-t", "idle", "#{pid}"}).trimmed().toLongLong();
        const double cpuBefore = cpuSecondsOf(m_server);
        QElapsedTimer timer;
        timer.start();
        tmux({"wait-for", "-L", "done"});
        tmux({"new-window", "-d", QStringLiteral("cat '%1'; tmux -L %2 wait-for -U done").arg(path, m_socket)});
        tmux({"wait-for", "-L", "done"});
        tmux({"wait-for", "-U", "done"});
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        lastTmuxCpu = cpuSecondsOf(m_server) - cpuBefore;
        return seconds;
    }

    double screenSeconds(const QString& path)
    {
        QElapsedTimer timer;
        timer.start();
        QProcess screen;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
        screen.setProcessEnvironment(environment);
        screen.start(QStringLiteral("screen"), {"-D", "-m", "-h", "10000", "cat", path});
        screen.waitForFinished(600000);
        return static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }

    // Growth of a fresh tmux server's resident memory from holding one more window after
    // `cat FILE` (a server that ran the rounds would reuse memory freed by their windows).
    qint64 tmuxGrowthKb(const QString& path)
    {
        const QString socket = m_socket + QStringLiteral("-memory");
        const QStringList tmux{QStringLiteral("tmux"), QStringLiteral("-L"), socket, QStringLiteral("-f"), m_config};
        run(tmux + QStringList{"new-session", "-d", "-s", "idle", "-x", "80", "-y", "25"});
        const qint64 server = run(tmux + QStringList{"display", "-p", "#{pid}"}).trimmed().toLongLong();
        const qint64 before = residentKb(server);
        run(tmux + QStringList{"new-window", "-d",
                               QStringLiteral("cat '%1'; tmux -L %2 wait-for -S done; sleep 1000").arg(path, socket)});
        run(tmux + QStringList{"wait-for", "done"});
        const qint64 after = residentKb(server);
        run(tmux + QStringList{"kill-server"});
        return after - before;
    }

    // Resident memory of a screen process after `cat FILE`, less the same after an empty file.
    qint64 screenGrowthKb(const QString& path, const QString& empty, const QString& work)
    {
        auto residentAfter = [&](const QString& file) {
            const QString done = QDir(work).filePath(QStringLiteral("screen.done"));
            QFile::remove(done);
            QProcess screen;
            screen.start(QStringLiteral("screen"),
                         {"-D", "-m", "-h", "10000", "sh", "-c",
                          QStringLiteral("cat '%1'; touch '%2'; sleep 1000").arg(file, done)});
            screen.waitForStarted();
            while (!QFileInfo::exists(done))
                QThread::msleep(20);
            const qint64 kb = residentKb(screen.processId());
            screen.kill();
            screen.waitForFinished();
            return kb;
        };
        return residentAfter(path) - residentAfter(empty);
    }

private:
    void tmux(const QStringList& arguments) { runTmux(arguments); }
    QByteArray runTmux(const QStringList& arguments)
    {
        return run(QStringList{"tmux", "-L", m_socket, "-f", m_config} + arguments);
    }
    qint64 m_server = 0;

    QString m_socket;
    QString m_config;
    bool m_hasTmux = false;
    bool m_hasScreen = false;
};

// Processor time of this process (all threads) while n idle sessions sit at their prompts.
double idleSessionsCpuPercent(int n)
{
    std::vector<std::unique_ptr<CommandSession>> sessions;
    for (int i = 0; i < n; ++i) {
        auto session = std::make_unique<CommandSession>(QStringLiteral("idle-%1").arg(i), QStringLiteral("idle"),
                                                        QDir::tempPath());
        QFuture<void> initialized = session->initialize();
        while (!initialized.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        session->start(QStringLiteral("echo idle-ready-$((6*7))"));
        sessions.push_back(std::move(session));
    }
    QElapsedTimer wait;
    wait.start();
    for (const auto& session : sessions) {
        while (!session->terminal()->text().contains(QLatin1String("idle-ready-42")) && wait.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Let the prompts settle, then measure.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    auto cpuSeconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    const double percent = 100.0 * (cpuSeconds() - before) / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
    for (const auto& session : sessions)
        session->stop();
    for (const auto& session : sessions) {
        while (session->running())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return percent;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const char* name, const QString& fallback) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    const qint64 megabytes = option("--mb", QStringLiteral("16")).toLongLong();
    const int rounds = option("--rounds", QStringLiteral("3")).toInt();

    test::TempHome home; // an empty .zshrc: the user's own configuration stays out of the figures
    QFile(QDir(home.path()).filePath(QStringLiteral(".zshrc"))).open(QIODevice::WriteOnly);
    QTemporaryDir work;
    const QString empty = work.filePath(QStringLiteral("empty.txt"));
    QFile(empty).open(QIODevice::WriteOnly);
    const std::vector<std::pair<QString, QString>> files{
        {QStringLiteral("base64"), work.filePath(QStringLiteral("base64.txt"))},
        {QStringLiteral("coloured log"), work.filePath(QStringLiteral("coloured.log"))},
        {QStringLiteral("seq"), work.filePath(QStringLiteral("seq.txt"))},
    };
    writeFile(files[0].second, megabytes << 20, base64Line);
    writeFile(files[1].second, megabytes << 20, colouredLogLine);
    writeFile(files[2].second, megabytes << 20, seqLine);

    // The screen alone, fed 16 KiB chunks the way the session does: where the session's time goes.
    // The terminal turns each line feed into CR LF (onlcr), so the screen gets them that way too.
    const QString only = option("--only", QString()); // one kind of output, for profiling
    for (const auto& [kind, path] : files) {
        if (!only.isEmpty() && kind != only)
            continue;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll().replace("\n", "\r\n");
        TerminalScreen screen;
        QElapsedTimer timer, chunkTimer;
        double worstMs = 0;
        timer.start();
        for (qsizetype at = 0; at < bytes.size(); at += 16384) {
            chunkTimer.start();
            screen.feedOutputUtf8(bytes.mid(at, 16384));
            worstMs = std::max(worstMs, static_cast<double>(chunkTimer.nsecsElapsed()) / 1e6);
        }
        std::printf("screen only, %-12s %7.1f MB/s, worst 16 KiB chunk %.2f ms\n", qPrintable(kind),
                    static_cast<double>(bytes.size()) / 1e6 / (static_cast<double>(timer.nsecsElapsed()) / 1e9),
                    worstMs);
    }
    if (args.contains(QLatin1String("--screen-only")))
        return 0;
    if (args.contains(QLatin1String("--ours-only"))) {
        // Our session path alone, for profiling: throughput and processor time per MB, split.
        for (const auto& [kind, path] : files) {
            if (!only.isEmpty() && kind != only)
                continue;
            std::vector<double> wall, cpu, system, rawCpu, rawSystem, reads, switches, rawReads, rawSwitches;
            for (int r = 0; r < rounds; ++r) {
                const double cpuBefore = ownCpuSeconds(), systemBefore = ownSystemSeconds();
                const KernelCounts rawBefore = ownKernelCounts();
                rawDrain(path);
                const KernelCounts rawAfter = ownKernelCounts();
                rawCpu.push_back(ownCpuSeconds() - cpuBefore);
                rawSystem.push_back(ownSystemSeconds() - systemBefore);
                rawReads.push_back(rawAfter.reads - rawBefore.reads);
                rawSwitches.push_back(rawAfter.switches - rawBefore.switches);
                const KernelCounts before = ownKernelCounts();
                const SessionRun s = sessionRun(path);
                const KernelCounts after = ownKernelCounts();
                wall.push_back(s.seconds);
                cpu.push_back(s.cpuSeconds);
                system.push_back(s.systemSeconds);
                reads.push_back(after.reads - before.reads);
                switches.push_back(after.switches - before.switches);
            }
            const double size = static_cast<double>(QFileInfo(path).size()) / 1e6;
            std::printf("ours, %-12s %7.1f MB/s, CPU %5.1f ms/MB (kernel %5.1f), %6.0f reads/MB, %6.0f switches/MB; "
                        "raw drain CPU %5.1f ms/MB (kernel %5.1f), %6.0f reads/MB, %6.0f switches/MB\n",
                        qPrintable(kind), size / median(wall), 1000 * median(cpu) / size, 1000 * median(system) / size,
                        median(reads) / size, median(switches) / size, 1000 * median(rawCpu) / size,
                        1000 * median(rawSystem) / size, median(rawReads) / size, median(rawSwitches) / size);
        }
        return 0;
    }

    Peers peers(work.path());
    std::map<QString, std::vector<double>> rawTimes, ourTimes, tmuxTimes, screenTimes, ourCpu, tmuxCpu, rawCpu;
    std::vector<double> lateness, snapshots;
    std::vector<std::pair<QString, QString>> all{{QStringLiteral("empty"), empty}};
    all.insert(all.end(), files.begin(), files.end());
    for (int r = 0; r < rounds; ++r) {
        for (const auto& [kind, path] : all) {
            const double rawCpuBefore = ownCpuSeconds();
            rawTimes[path].push_back(rawDrain(path));
            rawCpu[path].push_back(ownCpuSeconds() - rawCpuBefore);
            SessionRun s = sessionRun(path);
            ourTimes[path].push_back(s.seconds);
            ourCpu[path].push_back(s.cpuSeconds);
            if (path != empty) {
                lateness.insert(lateness.end(), s.latenessMs.begin(), s.latenessMs.end());
                snapshots.insert(snapshots.end(), s.snapshotMs.begin(), s.snapshotMs.end());
            }
            if (peers.hasTmux()) {
                tmuxTimes[path].push_back(peers.tmuxSeconds(path));
                tmuxCpu[path].push_back(peers.lastTmuxCpu);
            }
            if (peers.hasScreen())
                screenTimes[path].push_back(peers.screenSeconds(path));
        }
    }

    auto rate = [&](std::map<QString, std::vector<double>>& times, const QString& path) {
        if (times[path].empty())
            return 0.0;
        const double size = static_cast<double>(QFileInfo(path).size()) / 1e6;
        return size / std::max(1e-6, median(times[path]) - median(times[empty]));
    };
    std::printf("%-14s %10s %10s %10s %11s %10s %10s\n", "output", "ours MB/s", "raw MB/s", "tmux MB/s", "screen MB/s",
                "ours/raw", "ours/best");
    for (const auto& [kind, path] : files) {
        const double ours = rate(ourTimes, path), raw = rate(rawTimes, path);
        const double tmux = rate(tmuxTimes, path), screen = rate(screenTimes, path);
        const double best = std::max(tmux, screen);
        std::printf("%-14s %10.1f %10.1f %10.1f %11.1f %9.2fx %9s\n", qPrintable(kind), ours, raw, tmux, screen,
                    ours / raw, best > 0 ? qPrintable(QStringLiteral("%1x").arg(ours / best, 0, 'f', 2)) : "n/a");
    }
    // Processor time per MB of output (start-up subtracted): ours is this process (UI and I/O
    // threads), tmux its server; neither counts the writer. The raw drain's, a bare read loop, is
    // what reading the pseudo-terminal costs before anything is done with the bytes.
    auto cpuPerMb = [&](std::map<QString, std::vector<double>>& cpu, const QString& path) {
        if (cpu[path].empty())
            return 0.0;
        const double size = static_cast<double>(QFileInfo(path).size()) / 1e6;
        return 1000 * std::max(0.0, median(cpu[path]) - median(cpu[empty])) / size;
    };
    std::printf("%-14s %14s %14s %14s %10s %10s\n", "output", "ours CPU ms/MB", "raw CPU ms/MB", "tmux CPU ms/MB",
                "ours/tmux", "raw/tmux");
    for (const auto& [kind, path] : files) {
        const double ours = cpuPerMb(ourCpu, path), raw = cpuPerMb(rawCpu, path), tmux = cpuPerMb(tmuxCpu, path);
        std::printf("%-14s %14.1f %14.1f %14.1f %9.2fx %9.2fx\n", qPrintable(kind), ours, raw, tmux,
                    tmux > 0 ? ours / tmux : 0.0, tmux > 0 ? raw / tmux : 0.0);
    }
    std::printf("UI timer lateness during floods (5 ms timer, %zu ticks): p99 %.2f ms, worst %.2f ms\n",
                lateness.size(), percentile(lateness, 0.99),
                lateness.empty() ? 0.0 : *std::max_element(lateness.begin(), lateness.end()));
    std::printf("UI snapshots of the rows during floods (%zu): median %.3f ms, p99 %.3f ms\n", snapshots.size(),
                median(snapshots), percentile(snapshots, 0.99));
    {
        // The same timer with nothing else to do: what the machine itself adds.
        std::vector<double> idle;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(5);
        QElapsedTimer sinceTick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            idle.push_back(std::max(0.0, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6 - 5.0));
            sinceTick.restart();
        });
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        sinceTick.start();
        tick.start();
        loop.exec();
        std::printf("UI timer lateness while idle (baseline, %zu ticks): p99 %.2f ms, worst %.2f ms\n", idle.size(),
                    percentile(idle, 0.99), idle.empty() ? 0.0 : *std::max_element(idle.begin(), idle.end()));
    }

    // Memory of one task after a 10 MB flood with a full history: heap bytes in use (memory freed
    // by the runs above would hide the growth of the resident size).
    const QString tenMb = work.filePath(QStringLiteral("ten.log"));
    writeFile(tenMb, 10 << 20, colouredLogLine);
    const size_t before = mallinfo2().uordblks;
    std::unique_ptr<CommandSession> kept;
    sessionRun(tenMb, &kept);
    const auto ours = static_cast<qint64>((mallinfo2().uordblks - before) / 1024);
    const qint64 tmux = peers.hasTmux() ? peers.tmuxGrowthKb(tenMb) : 0;
    const qint64 screen = peers.hasScreen() ? peers.screenGrowthKb(tenMb, empty, work.path()) : 0;
    auto ratio = [&](qint64 peer) {
        return peer > 0 ? QStringLiteral("%1x").arg(double(ours) / double(peer), 0, 'f', 2) : QStringLiteral("n/a");
    };
    std::printf("Memory growth after a 10 MB flood: ours +%lld KiB heap (history %d lines), tmux +%lld KiB resident "
                "(ours/tmux %s), screen +%lld KiB resident (ours/screen %s)\n",
                static_cast<long long>(ours), kept->terminal()->historyLines(), static_cast<long long>(tmux),
                qPrintable(ratio(tmux)), static_cast<long long>(screen), qPrintable(ratio(screen)));
    kept.reset();
    std::printf("50 idle sessions: %.2f %% of one core\n", idleSessionsCpuPercent(50));
    return 0;
}
