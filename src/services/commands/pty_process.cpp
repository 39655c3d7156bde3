#include "pty_process.h"

#include "command_error.h"
#include "services/terminal/pty_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace benchloft {

namespace {

// Output read after the program exited, while something else in its session still holds the
// terminal open, is bounded so a chatty leftover cannot keep the process from finishing.
constexpr int leftoverOutputMs = 200;
constexpr int hangupAfterMs = 250;
constexpr int killAfterMs = 250;
constexpr int killRetryMs = 50;
constexpr int killAttempts = 40;
constexpr int interruptQuietMs = 250;
constexpr int reservedDescriptors = 64;

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// Processes (not zombies) whose session id is sid, read from /proc.
std::vector<pid_t> sessionMembers(pid_t sid)
{
    std::vector<pid_t> members;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc)
        return members;
    while (const dirent* entry = ::readdir(proc.get())) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer - 1);
        if (n <= 0)
            continue;
        buffer[n] = '\0';
        // "pid (comm) state ppid pgrp session ...": comm may hold spaces and parentheses.
        const char* close = std::strrchr(buffer, ')');
        if (!close)
            continue;
        char state = 0;
        long ppid = 0, pgrp = 0, session = 0;
        if (std::sscanf(close + 1, " %c %ld %ld %ld", &state, &ppid, &pgrp, &session) != 4)
            continue;
        if (session == sid && state != 'Z' && state != 'X')
            members.push_back(static_cast<pid_t>(pid));
    }
    return members;
}

// Signals every live member of the session; returns how many were signalled.
int signalSession(pid_t sid, int signal)
{
    int signalled = 0;
    for (const pid_t pid : sessionMembers(sid)) {
        if (::kill(pid, signal) == 0) {
            ++signalled;
            // A stopped job acts on SIGHUP only once it runs again.
            if (signal == SIGHUP)
                ::kill(pid, SIGCONT);
        }
    }
    return signalled;
}

// Descriptors this process may still open before reaching its limit.
int freeDescriptors()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<int>::max();
    int open = 0;
    std::unique_ptr<DIR, int (*)(DIR*)> fds(::opendir("/proc/self/fd"), ::closedir);
    if (!fds)
        return std::numeric_limits<int>::max();
    while (const dirent* entry = ::readdir(fds.get()))
        open += entry->d_name[0] != '.';
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<int>::max())) - open;
}

// Sessions whose ending is under way, and every process object not yet finished.
std::set<pid_t>& sweepingSessions()
{
    static std::set<pid_t> sessions;
    return sessions;
}

std::set<PtyProcess*>& liveProcesses()
{
    static std::set<PtyProcess*> processes;
    return processes;
}

void sweepSession(pid_t sid, int signal, int attempt)
{
    if (!sweepingSessions().contains(sid))
        return;
    const int signalled = signalSession(sid, signal);
    if (signalled == 0 || attempt >= killAttempts) {
        sweepingSessions().erase(sid);
        return;
    }
    QObject* context = QCoreApplication::instance();
    if (!context) {
        sweepingSessions().erase(sid);
        return;
    }
    QTimer::singleShot(signal == SIGHUP ? killAfterMs : killRetryMs, context,
                       [sid, attempt] { sweepSession(sid, SIGKILL, attempt + 1); });
}

void hookApplicationExit()
{
    static bool hooked = false;
    if (hooked || !QCoreApplication::instance())
        return;
    hooked = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { PtyProcess::terminateAll(); });
}

QString findProgram(const QString& program, const QStringList& environment)
{
    if (program.contains(QLatin1Char('/')))
        return QFileInfo(program).isExecutable() ? program : QString();
    QStringList paths;
    for (const QString& entry : environment) {
        if (entry.startsWith(QLatin1String("PATH=")))
            paths = entry.mid(5).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    }
    return QStandardPaths::findExecutable(program, paths);
}

std::vector<char*> pointers(std::vector<QByteArray>& strings)
{
    std::vector<char*> result;
    for (QByteArray& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

struct PtyProcess::Private {
    UniqueFd master;
    UniqueFd pidfd;
    pid_t pid = -1;
    bool reaped = false;
    std::optional<int> exitStatus;
    bool outputClosed = false;
    bool finished = false;
    std::optional<PtyReader::Id> reading;
    PtyProcess::OutputHandler outputHandler;
    std::unique_ptr<QSocketNotifier> writeNotifier;
    std::unique_ptr<QSocketNotifier> exitNotifier;
    std::unique_ptr<QTimer> exitPoll;
    QByteArray pendingInput;
    // Answers in the batches they came in; a batch partly written is finished before user input,
    // so a key never lands inside a reply.
    std::deque<QByteArray> pendingReplies;
    qsizetype pendingReplyBytes = 0;
    bool replyStarted = false;
    // Answers to queries made before an interrupt are dropped for a moment: the program that
    // asked is being interrupted, and the shell would read them as typed text.
    QElapsedTimer interrupted;
    bool inputDropWarned = false;
};

PtyProcess::PtyProcess(QObject* parent) : QObject(parent), d(std::make_unique<Private>()) {}

PtyProcess::~PtyProcess()
{
    liveProcesses().erase(this);
    if (d->reading)
        PtyReader::instance().remove(*d->reading);
    if (d->pid > 0 && !d->reaped) {
        ::kill(d->pid, SIGKILL);
        signalSession(d->pid, SIGKILL);
        int status = 0;
        while (::waitpid(d->pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Notifiers go before the descriptors they watch.
    d->writeNotifier.reset();
    d->exitNotifier.reset();
}

std::optional<int> PtyProcess::exitStatus() const
{
    return d->exitStatus;
}

qint64 PtyProcess::pid() const
{
    return d->pid;
}

bool PtyProcess::isAlive() const
{
    return d->pid > 0 && !d->reaped;
}

bool PtyProcess::isFinished() const
{
    return d->finished;
}

void PtyProcess::start(const Options& options)
{
    if (d->pid > 0)
        throw ProcessError(QStringLiteral("the process was already started"));
    const QString program = findProgram(options.program, options.environment);
    if (program.isEmpty())
        throw ProcessError(QStringLiteral("cannot find the program %1").arg(options.program));
    if (!QFileInfo(options.workingDirectory).isDir())
        throw ProcessError(QStringLiteral("the working directory %1 does not exist").arg(options.workingDirectory));
    // A program takes three descriptors here (terminal, exit watch, log); the last ones are kept
    // for the rest of the application, which must always be able to open its files.
    if (const int free = freeDescriptors(); free < reservedDescriptors)
        throw ProcessError(
            QStringLiteral("too many open files (%1 left of the limit); stop some tasks first").arg(free));

    // Everything the child needs is built here: between fork and exec only async-signal-safe
    // calls are allowed.
    QByteArray programPath = QFile::encodeName(program);
    QByteArray directory = QFile::encodeName(options.workingDirectory);
    std::vector<QByteArray> argStrings, envStrings;
    for (const QString& a : options.arguments)
        argStrings.push_back(a.toLocal8Bit());
    if (argStrings.empty())
        argStrings.push_back(QFile::encodeName(options.program));
    for (const QString& e : options.environment)
        envStrings.push_back(e.toLocal8Bit());
    std::vector<char*> argv = pointers(argStrings);
    std::vector<char*> envp = pointers(envStrings);

    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);

    // No signal handler of this process may run in the child before exec.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        for (int s = 1; s < NSIG; ++s)
            ::sigaction(s, &defaults, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // Other sessions' terminals and our own files stay out of the program.
        ::close_range(3, ~0U, 0);
        if (::chdir(directory.constData()) != 0) {
            static const char message[] = "cannot enter the working directory\r\n";
            [[maybe_unused]] auto n = ::write(2, message, sizeof message - 1);
            ::_exit(127);
        }
        ::execve(programPath.constData(), argv.data(), envp.data());
        static const char message[] = "cannot execute the program\r\n";
        [[maybe_unused]] auto n = ::write(2, message, sizeof message - 1);
        ::_exit(127);
    }
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0)
        throw ProcessError(QStringLiteral("cannot create a pseudo-terminal: %1")
                               .arg(QString::fromLocal8Bit(std::strerror(forkError))));

    d->pid = pid;
    d->master.reset(master);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    liveProcesses().insert(this);
    hookApplicationExit();

    // The end of output reaches this thread after the last chunk has been handled; a queued call
    // to an object that is gone by then is dropped.
    d->reading = PtyReader::instance().add(master, d->outputHandler, [this] {
        QMetaObject::invokeMethod(
            this, [this] { outputEnded(); }, Qt::QueuedConnection);
    });
    d->writeNotifier = std::make_unique<QSocketNotifier>(master, QSocketNotifier::Write);
    d->writeNotifier->setEnabled(false);
    connect(d->writeNotifier.get(), &QSocketNotifier::activated, this, [this] { flushInput(); });

    // A pidfd turns readable when the program exits: no SIGCHLD handler, no blocking wait.
    // The syscall directly: glibc 2.36 declares pidfd_open without C linkage for C++.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
        d->pidfd.reset(pidfd);
        d->exitNotifier = std::make_unique<QSocketNotifier>(pidfd, QSocketNotifier::Read);
        connect(d->exitNotifier.get(), &QSocketNotifier::activated, this, [this] { checkExited(); });
    } else {
        d->exitPoll = std::make_unique<QTimer>();
        d->exitPoll->setInterval(100);
        connect(d->exitPoll.get(), &QTimer::timeout, this, [this] { checkExited(); });
        d->exitPoll->start();
    }
}

void PtyProcess::setOutputHandler(OutputHandler handler)
{
    d->outputHandler = handler;
    if (d->reading)
        PtyReader::instance().setDataHandler(*d->reading, std::move(handler));
}

void PtyProcess::outputEnded()
{
    d->reading.reset();
    d->outputClosed = true;
    if (d->reaped)
        finish();
    else
        checkExited();
}

void PtyProcess::checkExited()
{
    if (d->reaped || d->pid <= 0)
        return;
    int status = 0;
    const pid_t r = ::waitpid(d->pid, &status, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR))
        return;
    // r == pid, or ECHILD when something else reaped it: either way it is gone.
    d->reaped = true;
    if (r == d->pid)
        d->exitStatus = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    if (d->exitNotifier)
        d->exitNotifier->setEnabled(false);
    if (d->exitPoll)
        d->exitPoll->stop();
    if (d->outputClosed) {
        finish();
        return;
    }
    // What the program wrote just before exiting may still be on its way through the terminal;
    // wait until the other side closes, or briefly when another process keeps it open.
    QTimer::singleShot(leftoverOutputMs, this, [this] { finish(); });
}

void PtyProcess::finish()
{
    if (d->finished)
        return;
    d->finished = true;
    liveProcesses().erase(this);
    if (d->reading) {
        PtyReader::instance().remove(*d->reading);
        d->reading.reset();
    }
    // Called from inside a notifier's activation: disable now, delete later.
    for (auto* notifier : {&d->writeNotifier, &d->exitNotifier}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            notifier->release()->deleteLater();
        }
    }
    d->master.reset();
    d->pidfd.reset();
    d->pendingInput.clear();
    d->pendingReplies.clear();
    d->pendingReplyBytes = 0;
    emit finished();
}

void PtyProcess::resize(int columns, int rows)
{
    if (d->master.get() < 0)
        return;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(std::clamp(rows, 1, 0xFFFF));
    size.ws_col = static_cast<unsigned short>(std::clamp(columns, 1, 0xFFFF));
    // The kernel sends SIGWINCH to the terminal's foreground process group.
    ::ioctl(d->master.get(), TIOCSWINSZ, &size);
}

qsizetype PtyProcess::pendingInputBytes() const
{
    return d->pendingInput.size() + d->pendingReplyBytes;
}

void PtyProcess::write(QByteArrayView bytes)
{
    if (d->finished || d->outputClosed || d->master.get() < 0 || bytes.isEmpty())
        return;
    termios modes{};
    // On Linux the master reports the terminal's (the program's side) modes.
    if (::tcgetattr(d->master.get(), &modes) == 0 && (modes.c_lflag & ISIG) && modes.c_cc[VINTR] != _POSIX_VDISABLE) {
        const qsizetype at = bytes.indexOf(static_cast<char>(modes.c_cc[VINTR]));
        if (at >= 0) {
            // What was typed before the interrupt goes first when it can; what waits is dropped.
            write(bytes.first(at));
            if (interrupt())
                return write(bytes.sliced(at + 1));
        }
    }
    if (d->pendingInput.size() + bytes.size() > maxPendingInput) {
        if (!std::exchange(d->inputDropWarned, true))
            qWarning("Terminal input dropped: the program has not read %lld bytes", qlonglong(d->pendingInput.size()));
        return;
    }
    d->pendingInput.append(bytes.data(), bytes.size());
    flushInput();
}

bool PtyProcess::interrupt()
{
    d->pendingInput.clear();
    d->pendingReplies.clear();
    d->pendingReplyBytes = 0;
    d->replyStarted = false;
    d->interrupted.start();
    // Unread input the program has not taken would keep the interrupt out (and be read by the
    // shell afterwards): flush it from the terminal's side, then send the character itself so
    // the terminal interrupts, echoes and flushes as it always does.
    if (const char* name = ::ptsname(d->master.get())) {
        const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (slave >= 0) {
            ::tcflush(slave, TCIFLUSH);
            ::close(slave);
        }
    }
    termios modes{};
    if (::tcgetattr(d->master.get(), &modes) != 0)
        return false;
    const char intr = static_cast<char>(modes.c_cc[VINTR]);
    ssize_t n;
    do
        n = ::write(d->master.get(), &intr, 1);
    while (n < 0 && errno == EINTR);
    // Still no room: signal the foreground process group directly.
    if (n != 1 && ::ioctl(d->master.get(), TIOCSIG, SIGINT) != 0)
        return false;
    if (d->writeNotifier)
        d->writeNotifier->setEnabled(false);
    return true;
}

void PtyProcess::writeReply(QByteArrayView bytes)
{
    if (d->finished || d->outputClosed || d->master.get() < 0 || bytes.isEmpty())
        return;
    if (d->interrupted.isValid() && d->interrupted.elapsed() < interruptQuietMs)
        return;
    if (d->pendingReplyBytes + bytes.size() > maxPendingReplies)
        return; // the program is not reading its answers
    d->pendingReplies.emplace_back(bytes.data(), bytes.size());
    d->pendingReplyBytes += bytes.size();
    flushInput();
}

void PtyProcess::flushInput()
{
    // Writes the front of queue; false when the terminal has no room (or is gone).
    auto writeFront = [this](QByteArray& queue) -> bool {
        const ssize_t n = ::write(d->master.get(), queue.constData(), static_cast<size_t>(queue.size()));
        if (n > 0) {
            queue.remove(0, n);
            return true;
        }
        if (n < 0 && errno == EINTR)
            return true;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        d->pendingInput.clear(); // the terminal is gone
        d->pendingReplies.clear();
        d->pendingReplyBytes = 0;
        d->replyStarted = false;
        return false;
    };
    // A reply batch already started goes first, then the user's input, then further replies.
    bool room = true;
    while (room && (!d->pendingInput.isEmpty() || !d->pendingReplies.empty())) {
        if (d->pendingInput.isEmpty() || d->replyStarted) {
            QByteArray& batch = d->pendingReplies.front();
            const qsizetype before = batch.size();
            room = writeFront(batch);
            if (d->pendingReplies.empty())
                break; // cleared: the terminal is gone
            d->pendingReplyBytes -= before - batch.size();
            d->replyStarted = !batch.isEmpty() && (d->replyStarted || batch.size() < before);
            if (batch.isEmpty())
                d->pendingReplies.pop_front();
        } else {
            room = writeFront(d->pendingInput);
        }
    }
    if (d->writeNotifier)
        d->writeNotifier->setEnabled(!d->pendingInput.isEmpty() || !d->pendingReplies.empty());
}

void PtyProcess::terminate()
{
    if (!isAlive())
        return;
    ::kill(d->pid, SIGTERM);
    if (d->master.get() >= 0) {
        const pid_t foreground = ::tcgetpgrp(d->master.get());
        if (foreground > 0 && foreground != d->pid)
            ::kill(-foreground, SIGTERM);
    }
    // An interactive shell ignores SIGTERM, and its jobs may too: escalate to the whole session.
    const pid_t sid = d->pid;
    sweepingSessions().insert(sid);
    if (QObject* context = QCoreApplication::instance())
        QTimer::singleShot(hangupAfterMs, context, [sid] { sweepSession(sid, SIGHUP, 0); });
    else
        sweepSession(sid, SIGKILL, 0);
}

void PtyProcess::terminateAll()
{
    std::set<pid_t> sessions = sweepingSessions();
    for (PtyProcess* process : liveProcesses()) {
        if (process->isAlive())
            sessions.insert(process->d->pid);
    }
    for (const pid_t sid : sessions)
        signalSession(sid, SIGHUP);
    // A short grace for programs that clean up on SIGHUP, then nothing survives.
    for (int i = 0; i < 30; ++i) {
        bool any = false;
        for (const pid_t sid : sessions)
            any = any || !sessionMembers(sid).empty();
        if (!any)
            break;
        ::usleep(10 * 1000);
    }
    for (int attempt = 0; attempt < killAttempts; ++attempt) {
        int signalled = 0;
        for (const pid_t sid : sessions)
            signalled += signalSession(sid, SIGKILL);
        if (signalled == 0)
            break;
        ::usleep(5 * 1000);
    }
    for (const pid_t sid : sessions)
        sweepingSessions().erase(sid);
    // Reap our own children now so none is left a zombie, and tell their owners.
    const std::set<PtyProcess*> processes = liveProcesses();
    for (PtyProcess* process : processes) {
        if (!liveProcesses().contains(process) || process->d->reaped)
            continue;
        int status = 0;
        while (::waitpid(process->d->pid, &status, 0) < 0 && errno == EINTR) {
        }
        process->d->reaped = true;
        process->finish();
    }
}

} // namespace benchloft
