#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace benchloft {

// One program running in its own pseudo-terminal (and its own session). Its output is read on the
// terminal I/O thread (PtyReader) and handed, chunk by chunk, to the output handler there;
// finished() follows on the thread that started it once the program has exited and been reaped
// and every chunk has gone to the handler. Nothing here blocks that thread.
class PtyProcess : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString program;       // a name looked up in the environment's PATH, or a path
        QStringList arguments; // argv, including argv[0]
        QString workingDirectory;
        QStringList environment; // "NAME=value" entries, exactly what the program gets
        int rows = 25;
        int columns = 80;
    };

    explicit PtyProcess(QObject* parent = nullptr);
    // A program still alive here is killed with its whole session and reaped.
    ~PtyProcess() override;

    // Runs on the I/O thread for each chunk of output, and with no bytes once output pauses; may
    // be replaced at any time (empty: the output is dropped), and the old handler never runs once
    // this returns.
    using OutputHandler = std::function<void(const char* data, size_t length)>;
    void setOutputHandler(OutputHandler handler);

    // Throws ProcessError when the program, the directory or the pseudo-terminal is unavailable.
    void start(const Options& options);

    qint64 pid() const;
    // The program's exit status once reaped here (128 + the signal's number when a signal ended
    // it, as shells report it); none before, or when something else reaped it.
    std::optional<int> exitStatus() const;
    // True from start until the program has been reaped.
    bool isAlive() const;
    bool isFinished() const;
    // Tells the program the terminal's new size (it gets SIGWINCH).
    void resize(int columns, int rows);
    // Queues the user's input for the program; dropped once output has ended. The queue is
    // bounded (maxPendingInput; beyond it input is dropped) and goes before any queued replies.
    // The terminal's interrupt character (Control+C) reaches the program at once: queued input
    // and replies are dropped, as the terminal drops unread input on an interrupt.
    void write(QByteArrayView bytes);
    // Queues answers to the program's queries, behind the user's input; at most maxPendingReplies
    // bytes wait, the rest is dropped.
    void writeReply(QByteArrayView bytes);
    static constexpr qsizetype maxPendingInput = 1024 * 1024;
    static constexpr qsizetype maxPendingReplies = 64 * 1024;
    // Bytes waiting for the program to read (for diagnostics and tests).
    qsizetype pendingInputBytes() const;
    // Ends the program and everything in its session: SIGTERM to it and to the terminal's
    // foreground process group now, SIGHUP to the whole session after a short grace, SIGKILL after
    // another. Returns at once; the escalation runs on the event loop even if this object is gone.
    void terminate();

    // Ends every program any PtyProcess started (and whatever their sessions still hold), waiting
    // at most a fraction of a second; for the application's way out.
    static void terminateAll();

signals:
    void finished();

private:
    void outputEnded();
    void flushInput();
    bool interrupt();
    void checkExited();
    void finish();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace benchloft
