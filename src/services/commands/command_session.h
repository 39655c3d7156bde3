#pragma once

#include "command_run.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace benchloft {

class PtyProcess;
class TerminalScreen;

// Runs one task: an interactive zsh in a pseudo-terminal (told the size its screen is drawn at) in
// the task's working directory, with the task's command typed into it. Output goes to the terminal screen, which keeps
// earlier runs, and is appended raw to "logs_<task id>.log" in the documents directory, both on the terminal I/O thread
// as it is read. Lives as long as its task; UI thread only.
class CommandSession : public QObject {
    Q_OBJECT

public:
    CommandSession(QString taskId, QString taskName, QString workingDirectory, QObject* parent = nullptr);
    // Processes still running are handed over to the application, which ends them on quit.
    ~CommandSession() override;

    const QString& taskId() const { return m_taskId; }
    const QString& taskName() const { return m_taskName; }
    const QString& workingDirectory() const { return m_workingDirectory; }
    // Null until initialize() has completed.
    TerminalScreen* terminal() const { return m_terminal; }
    bool running() const { return m_running; }
    // Empty until initialize() has completed.
    const QString& logFilePath() const { return m_logFilePath; }
    // Process id of the current shell, or -1 (for diagnostics and tests).
    qint64 processId() const;

    // Called each time the current shell's output ends (not for a shell that was stopped).
    void setOnExit(std::function<void()> onExit) { m_onExit = std::move(onExit); }

    // The last run: from start() (or from the moment the shell reports a command starting) until
    // the shell reports its end with the exit status, the shell ends, or stop(). A command typed
    // into the terminal afterwards is a new run.
    const CommandRun& lastRun() const { return m_run; }
    // Called when the shell reports a command starting or ending (not for start() and stop(),
    // whose callers notify).
    void setOnRunChanged(std::function<void()> onRunChanged) { m_onRunChanged = std::move(onRunChanged); }

    // Creates the log file if missing (off the UI thread), then the terminal. May be called again
    // after a failure; a call while one is under way waits for that one. Fails with Error.
    QFuture<void> initialize();
    // Launches the shell if not running and types the command (unless blank). Throws ProcessError
    // (state unchanged) or SessionError when not initialised.
    void start(const QString& command);
    // Writes command + "\n" to the shell while running.
    void executeCommand(const QString& command);
    // Ends the shell and everything in its terminal session (see PtyProcess::terminate); running
    // turns false at once, the rest completes in the background. Does not notify.
    void stop();

    // The environment the shell gets: TERM, LANG and the copied variables; plus ZDOTDIR pointing
    // at zshStartupDirectory (our hooks, which hand over to the user's files; see the .cpp), and
    // LC_CTYPE=C.UTF-8 when the en_US.UTF-8 locale is not installed.
    static QStringList shellEnvironment(const QString& zshStartupDirectory);

private:
    struct OutputLog;
    void handleFinished(PtyProcess* process);
    void handleShellMark(char kind, int status, qint64 atMs);
    void runChanged();

    QString m_taskId;
    QString m_taskName;
    QString m_workingDirectory;
    QString m_logFilePath;
    // Appended to on the I/O thread by every shell this session started.
    std::shared_ptr<OutputLog> m_log;
    QString m_zshStartupDirectory;
    TerminalScreen* m_terminal = nullptr;
    PtyProcess* m_process = nullptr;
    bool m_running = false;
    std::function<void()> m_onExit;
    std::function<void()> m_onRunChanged;
    CommandRun m_run;
    bool m_commandOpen = false; // the shell reported a command starting and not yet its end
    // Callers of a pending initialize, each with a future of its own (a QFuture takes one
    // continuation only).
    std::vector<std::shared_ptr<QPromise<void>>> m_initializeWaiters;
};

} // namespace benchloft
