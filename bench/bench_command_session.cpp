// End-to-end cost of a task's output: `cat FILE` in zsh through the whole session path
// (pseudo-terminal, per-chunk decode, screen with a 10,000-line history, log append), against the
// raw pseudo-terminal drain of the same file and, with --peers, tmux and GNU screen measured by
// shared/peers/term_peers.py. Also the lateness of a 5 ms UI timer during the flood and the memory
// a task's screen takes after a 10 MB flood (against a tmux server's growth when tmux is present).
//   bench_command_session [--mb N] [--rounds N] [--peers PATH_TO_term_peers.py]
#include "services/commands/command_session.h"
#include "services/commands/terminal_screen.h"

#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include <malloc.h>
#include <pty.h>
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
    static const char* levels[] = {"\x1b[32mINFO\x1b[0m ", "\x1b[33mWARN\x1b[0m ", "\x1b[1;31mERROR\x1b[0m", "\x1b[2mDEBUG\x1b[0m"};
    return QStringLiteral("\x1b[90m2026-12-15 12:%1:%2.%3\x1b[0m %4 \x1b[36mworker-%5\x1b[0m ✓ handled «request %6» in "
                          "\x1b[1m%7 ms\x1b[0m — résumé ok\n")
        .arg(i / 60 % 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')).arg(i % 1000, 3, 10, QLatin1Char('0'))
        .arg(QLatin1String(levels[i % 4])).arg(i % 8).arg(i).arg(i % 97)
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

struct SessionRun {
    double seconds = 0;
    std::vector<double> latenessMs;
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
    QElapsedTimer timer;
    timer.start();
    session->start(QStringLiteral("cat '%1'; exit").arg(path));
    sinceTick.start();
    tick.start();
    loop.exec();
    run.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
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

// Growth of a tmux server holding one 80x25 window with a 10,000-line history after `cat FILE`.
qint64 tmuxGrowthKb(const QString& path, const QString& work)
{
    const QString conf = QDir(work).filePath(QStringLiteral("tmux.conf"));
    QFile f(conf);
    f.open(QIODevice::WriteOnly);
    f.write("set -g history-limit 10000\n");
    f.close();
    const QStringList tmux{QStringLiteral("tmux"), QStringLiteral("-L"), QStringLiteral("blmem%1").arg(getpid()),
                           QStringLiteral("-f"), conf};
    run(tmux + QStringList{"new-session", "-d", "-s", "idle", "-x", "80", "-y", "25"});
    const qint64 server = run(tmux + QStringList{"display", "-p", "#{pid}"}).trimmed().toLongLong();
    const qint64 before = residentKb(server);
    run(tmux + QStringList{"new-window", "-d", QStringLiteral("cat '%1'; tmux -L blmem%2 wait-for -S done; sleep 1000").arg(path).arg(getpid())});
    run(tmux + QStringList{"wait-for", "done"});
    const qint64 after = residentKb(server);
    run(tmux + QStringList{"kill-server"});
    return after - before;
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
    const QString peersScript = option("--peers", QString());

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
    for (const auto& [kind, path] : files) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        TerminalScreen screen;
        QElapsedTimer timer, chunkTimer;
        double worstMs = 0;
        timer.start();
        for (qsizetype at = 0; at < bytes.size(); at += 16384) {
            chunkTimer.start();
            screen.writeUtf8(bytes.mid(at, 16384));
            worstMs = std::max(worstMs, static_cast<double>(chunkTimer.nsecsElapsed()) / 1e6);
        }
        std::printf("screen only, %-12s %7.1f MB/s, worst 16 KiB chunk %.2f ms\n", qPrintable(kind),
                    static_cast<double>(bytes.size()) / 1e6 / (static_cast<double>(timer.nsecsElapsed()) / 1e9), worstMs);
    }
    if (args.contains(QLatin1String("--screen-only")))
        return 0;

    std::map<QString, std::vector<double>> rawTimes, ourTimes;
    std::vector<double> lateness;
    for (int r = 0; r < rounds; ++r) {
        rawTimes[empty].push_back(rawDrain(empty));
        ourTimes[empty].push_back(sessionRun(empty).seconds);
        for (const auto& [kind, path] : files) {
            rawTimes[path].push_back(rawDrain(path));
            SessionRun s = sessionRun(path);
            ourTimes[path].push_back(s.seconds);
            lateness.insert(lateness.end(), s.latenessMs.begin(), s.latenessMs.end());
        }
    }

    QJsonObject peers;
    if (!peersScript.isEmpty()) {
        QStringList command{QStringLiteral("python3"), peersScript, QStringLiteral("--rounds"), QString::number(rounds)};
        for (const auto& file : files)
            command << file.second;
        peers = QJsonDocument::fromJson(run(command)).object();
    }

    std::printf("%-14s %10s %10s %10s %10s %12s %12s\n", "output", "ours MB/s", "raw MB/s", "tmux MB/s",
                "screen MB/s", "ours/raw", "ours/best");
    for (const auto& [kind, path] : files) {
        const double size = static_cast<double>(QFileInfo(path).size()) / 1e6;
        const double ours = size / std::max(1e-6, median(ourTimes[path]) - median(ourTimes[empty]));
        const double raw = size / std::max(1e-6, median(rawTimes[path]) - median(rawTimes[empty]));
        const QJsonObject p = peers.value(path).toObject();
        const double tmux = p.value(QStringLiteral("tmux")).toDouble();
        const double screen = p.value(QStringLiteral("screen")).toDouble();
        const double best = std::max(tmux, screen);
        std::printf("%-14s %10.1f %10.1f %10.1f %10.1f %11.2fx %11s\n", qPrintable(kind), ours, raw, tmux, screen,
                    ours / raw, best > 0 ? qPrintable(QStringLiteral("%1x").arg(ours / best, 0, 'f', 2)) : "n/a");
    }
    std::printf("UI timer lateness during floods (5 ms timer, %zu ticks): p99 %.2f ms, worst %.2f ms\n",
                lateness.size(), percentile(lateness, 0.99), lateness.empty() ? 0.0 : *std::max_element(lateness.begin(), lateness.end()));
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
    const qint64 tmux = QStandardPaths::findExecutable(QStringLiteral("tmux")).isEmpty() ? 0 : tmuxGrowthKb(tenMb, work.path());
    std::printf("Memory after a 10 MB flood: ours +%lld KiB heap (history %d lines), tmux server +%lld KiB resident, ratio %s\n",
                static_cast<long long>(ours), kept->terminal()->historyLines(), static_cast<long long>(tmux),
                tmux > 0 ? qPrintable(QStringLiteral("%1x").arg(double(ours) / double(tmux), 0, 'f', 2)) : "n/a");
    return 0;
}
