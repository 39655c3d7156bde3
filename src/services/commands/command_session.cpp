#include "command_session.h"

#include "command_error.h"
#include "core/platform_paths.h"
#include "pty_process.h"
#include "services/common/run_in_pool.h"
#include "services/terminal/terminal_screen.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <clocale>
#include <cstring>

#include <mutex>

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

namespace benchloft {

namespace {

// Every task's zsh starts with ZDOTDIR pointing at a directory of ours whose .zshenv hands zsh
// straight back to the user's own start-up files (ZDOTDIR unset again, so the user's .zshenv and
// then .zprofile, .zshrc and .zlogin in their home are read as always, and shells started from it
// see no trace of ours), after adding three hooks that report where each command starts and how it
// ends: OSC 133 marks (A at a prompt, C before a command runs, D;<status> after it and when the
// shell exits), which the terminal reads for the task's exit status. It also keeps zsh's new-user
// menu, shown when the start-up directory holds no file, from eating the command typed ahead.
const char zshenvText[] =
    R"zsh(# Written by benchLoft for the shells of its tasks: your own zsh start-up files still run as
# always. The hooks below tell benchLoft where each command starts and how it ends.
unset ZDOTDIR
[[ -r $HOME/.zshenv ]] && builtin source $HOME/.zshenv
if [[ -o interactive ]]; then
  autoload -Uz add-zsh-hook
  typeset -gi __benchloft_ran=0
  __benchloft_preexec() { __benchloft_ran=1; builtin print -n '\e]133;C\a' }
  __benchloft_precmd() {
    local s=$?
    (( __benchloft_ran )) && builtin print -n "\e]133;D;$s\a"
    __benchloft_ran=0
    builtin print -n '\e]133;A\a'
  }
  __benchloft_zshexit() { local s=$?; (( __benchloft_ran )) && builtin print -n "\e]133;D;$s\a" }
  add-zsh-hook preexec __benchloft_preexec
  add-zsh-hook precmd __benchloft_precmd
  add-zsh-hook zshexit __benchloft_zshexit
fi
)zsh";

QString prepareZshStartupDirectory()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {};
    const QString directory = QDir(cache).filePath(QStringLiteral("benchloft/zsh"));
    if (!QDir().mkpath(directory))
        return {};
    const QString path = QDir(directory).filePath(QStringLiteral(".zshenv"));
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == zshenvText)
        return directory;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(zshenvText) < 0 || !file.commit())
        return {};
    return directory;
}

bool localeAvailable(const char* name)
{
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return false;
    ::freelocale(locale);
    return true;
}

struct Prepared {
    QString logFilePath;
    QString zshStartupDirectory;
};

Prepared prepareFiles(const QString& taskId)
{
    QString fileName = QStringLiteral("logs_") + taskId + QStringLiteral(".log");
    fileName.replace(QLatin1Char('/'), QLatin1Char('_'));
    Prepared prepared;
    prepared.logFilePath = documentsFilePath(fileName);
    QFile log(prepared.logFilePath);
    if (!log.exists() && !log.open(QIODevice::WriteOnly | QIODevice::Append))
        throw SessionError(
            QStringLiteral("cannot create the log file %1: %2").arg(prepared.logFilePath, log.errorString()));
    prepared.zshStartupDirectory = prepareZshStartupDirectory();
    return prepared;
}

} // namespace

CommandSession::CommandSession(QString taskId, QString taskName, QString workingDirectory, QObject* parent)
    : QObject(parent), m_taskId(std::move(taskId)), m_taskName(std::move(taskName)),
      m_workingDirectory(std::move(workingDirectory))
{
}

// The log file, opened on the first chunk of a run and closed when the session's shell has ended
// (a stopped task holds no descriptor). Output is gathered and written in large pieces: when the
// output pauses, when 64 KiB have gathered, or when the oldest byte has waited a quarter of a
// second. Appended to on the I/O thread, closed on the UI thread.
struct CommandSession::OutputLog {
    explicit OutputLog(QString logPath) : path(std::move(logPath)) { pending.reserve(pendingLimit); }
    ~OutputLog() { close(); }

    void close()
    {
        const std::lock_guard lock(mutex);
        flush(); // what the reader had not written out yet (a shell ended without a pause)
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    // A chunk of output; no bytes: the output paused.
    void append(const char* data, size_t length)
    {
        const std::lock_guard lock(mutex);
        if (length == 0)
            return flush();
        if (pending.size() + length > pendingLimit) {
            flush();
            if (length >= pendingLimit)
                return write(data, length);
        }
        if (pending.empty())
            oldest.start();
        pending.insert(pending.end(), data, data + length);
        if (oldest.hasExpired(maxWaitMs))
            flush();
    }

private:
    static constexpr size_t pendingLimit = 64 * 1024;
    static constexpr qint64 maxWaitMs = 250;

    void flush()
    {
        if (pending.empty())
            return;
        write(pending.data(), pending.size());
        pending.clear();
    }

    void write(const char* data, size_t length)
    {
        try {
            if (fd < 0) {
                fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
                if (fd < 0)
                    throw SessionError(QStringLiteral("cannot open the log file %1: %2")
                                           .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
            }
            while (length > 0) {
                const ssize_t n = ::write(fd, data, length);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
                    ::close(fd);
                    fd = -1; // opened afresh for the next chunk
                    throw SessionError(QStringLiteral("cannot append to the log file %1: %2").arg(path, reason));
                }
                data += n;
                length -= static_cast<size_t>(n);
            }
        } catch (const std::exception& e) {
            logError("Error appending to task log: ", e);
        }
    }

    const QString path;
    std::mutex mutex;
    int fd = -1;
    std::vector<char> pending;
    QElapsedTimer oldest; // since the first pending byte
};

CommandSession::~CommandSession()
{
    // The screen goes with this session while the I/O thread may still hand output to it.
    for (PtyProcess* process : findChildren<PtyProcess*>(Qt::FindDirectChildrenOnly))
        process->setOutputHandler({});
    // A session can go while its shell runs (a canvas dropped with its groups); the shell keeps
    // running as before, and the application ends it on quit.
    for (PtyProcess* process : findChildren<PtyProcess*>(Qt::FindDirectChildrenOnly)) {
        if (process->isFinished() || !QCoreApplication::instance())
            continue;
        disconnect(process, nullptr, this, nullptr);
        process->setParent(QCoreApplication::instance());
        connect(process, &PtyProcess::finished, process, &QObject::deleteLater);
    }
}

qint64 CommandSession::processId() const
{
    return m_process ? m_process->pid() : -1;
}

QFuture<void> CommandSession::initialize()
{
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    m_initializeWaiters.push_back(waiter);
    if (m_initializeWaiters.size() > 1)
        return waiter->future(); // one is under way

    const QString taskId = m_taskId;
    runInPool([taskId] { return prepareFiles(taskId); }).then(this, [this](QFuture<Prepared> prepared) {
        std::exception_ptr error;
        try {
            const Prepared files = prepared.result(); // rethrows the error of the preparation
            m_logFilePath = files.logFilePath;
            m_zshStartupDirectory = files.zshStartupDirectory;
            if (!m_terminal) {
                m_terminal = new TerminalScreen(this);
                m_terminal->setInputHandler([this](const QByteArray& input) {
                    if (m_process)
                        m_process->write(input);
                });
                // Answers to the program's queries queue behind the user's keys, bounded.
                m_terminal->setReplyHandler([this](const QByteArray& replies) {
                    if (m_process)
                        m_process->writeReply(replies);
                });
                connect(m_terminal, &TerminalScreen::resized, this, [this](int columns, int rows) {
                    if (m_process)
                        m_process->resize(columns, rows);
                });
                connect(m_terminal, &TerminalScreen::shellMarked, this, &CommandSession::handleShellMark);
            }
        } catch (...) {
            error = std::current_exception();
        }
        const auto waiters = std::exchange(m_initializeWaiters, {});
        for (const auto& w : waiters) {
            if (error)
                w->setException(error);
            w->finish();
        }
    });
    return waiter->future();
}

QStringList CommandSession::shellEnvironment(const QString& zshStartupDirectory)
{
    QStringList environment{QStringLiteral("TERM=xterm-256color"), QStringLiteral("LANG=en_US.UTF-8")};
    for (const char* name : {"LOGNAME", "USER", "DISPLAY", "LC_TYPE", "HOME", "PATH"}) {
        if (qEnvironmentVariableIsSet(name))
            environment << QLatin1String(name) + QLatin1Char('=') + QString::fromLocal8Bit(qgetenv(name));
    }
    // Without the en_US.UTF-8 locale installed zsh falls back to ASCII and mangles every
    // non-ASCII character typed or echoed; the C.UTF-8 character type keeps UTF-8 working then.
    if (!localeAvailable("en_US.UTF-8") && localeAvailable("C.UTF-8"))
        environment << QStringLiteral("LC_CTYPE=C.UTF-8");
    if (!zshStartupDirectory.isEmpty())
        environment << QStringLiteral("ZDOTDIR=") + zshStartupDirectory;
    return environment;
}

void CommandSession::start(const QString& command)
{
    if (m_running)
        return;
    if (!m_terminal)
        throw SessionError(QStringLiteral("the session of task %1 is not initialised").arg(m_taskId));

    PtyProcess::Options options;
    options.program = QStringLiteral("zsh");
    options.arguments = {QStringLiteral("zsh")};
    options.workingDirectory = m_workingDirectory;
    options.environment = shellEnvironment(m_zshStartupDirectory);
    // The shell starts at the size the screen is drawn at; later changes follow (see initialize).
    options.rows = m_terminal->rows();
    options.columns = m_terminal->columns();

    auto* process = new PtyProcess(this);
    if (!m_log)
        m_log = std::make_shared<OutputLog>(m_logFilePath);
    // On the I/O thread: the screen parses under its own lock and tells the UI thread once per
    // frame; the log is written there too, so the UI thread never waits on the disk.
    process->setOutputHandler([screen = m_terminal, log = m_log](const char* data, size_t length) {
        screen->receiveOutput(data, length);
        log->append(data, length);
    });
    try {
        process->start(options);
    } catch (...) {
        delete process;
        throw;
    }
    if (m_process)
        m_process->deleteLater(); // the ended shell of the previous run
    m_process = process;
    m_running = true;
    m_commandOpen = false;
    // A blank command leaves an idle shell: nothing runs until the user types.
    m_run = command.trimmed().isEmpty()
                ? CommandRun{}
                : CommandRun{CommandRun::State::Running, QDateTime::currentMSecsSinceEpoch(), 0, std::nullopt};
    connect(process, &PtyProcess::finished, this, [this, process] { handleFinished(process); });

    if (!command.trimmed().isEmpty())
        executeCommand(command);
}

void CommandSession::executeCommand(const QString& command)
{
    if (m_process && m_running)
        m_process->write((command + QLatin1Char('\n')).toUtf8());
}

void CommandSession::stop()
{
    if (!m_process || !m_running)
        return;
    PtyProcess* process = m_process;
    m_process = nullptr;
    m_running = false;
    m_commandOpen = false;
    if (m_run.state == CommandRun::State::Running) {
        m_run.state = CommandRun::State::Stopped;
        m_run.endedAt = QDateTime::currentMSecsSinceEpoch();
    }
    // Its remaining output still reaches the screen and the log; its end changes nothing here.
    process->terminate();
}

void CommandSession::handleShellMark(char kind, int status, qint64 atMs)
{
    if (!m_running)
        return; // what a stopped shell still writes changes nothing
    if (kind == 'B' || kind == 'C') {
        if (m_commandOpen)
            return;
        m_commandOpen = true;
        // The typed command now runs: its time counts from here, not from the shell's start
        // (no one needs telling, the task shows running either way). Anything else is a command
        // the user typed after it: a new run.
        const bool newRun = m_run.state != CommandRun::State::Running;
        m_run = CommandRun{CommandRun::State::Running, atMs, 0, std::nullopt};
        if (newRun)
            runChanged();
    } else if (kind == 'D' && m_commandOpen) {
        m_commandOpen = false;
        m_run.state = CommandRun::State::Finished;
        m_run.endedAt = atMs;
        m_run.exitStatus = status >= 0 ? std::optional<int>(status) : std::nullopt;
        runChanged();
    }
}

void CommandSession::runChanged()
{
    if (!m_onRunChanged)
        return;
    try {
        m_onRunChanged();
    } catch (const std::exception& e) {
        logError("Error reporting a task's run: ", e);
    }
}

void CommandSession::handleFinished(PtyProcess* process)
{
    // Every chunk of this shell has been logged by now; with no other shell running, the log's
    // descriptor goes (the next run opens it again).
    if (!m_running || process == m_process)
        m_log->close();
    if (process != m_process) {
        process->deleteLater(); // a stopped shell: the current run is not its business
        return;
    }
    // The shell's last marks (its exit hook's report) may still wait for the screen's next frame.
    m_terminal->deliverPendingOutput();
    m_running = false;
    if (m_run.state == CommandRun::State::Running) {
        // Ended without reporting the command's end (killed, or no hooks): its own exit status.
        m_run.state = CommandRun::State::Finished;
        m_run.endedAt = QDateTime::currentMSecsSinceEpoch();
        m_run.exitStatus = process->exitStatus();
    }
    m_commandOpen = false;
    if (!m_onExit)
        return;
    try {
        m_onExit();
    } catch (const std::exception& e) {
        logError("Error handling the end of a task: ", e);
    }
}

} // namespace benchloft
