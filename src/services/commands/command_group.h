#pragma once

#include "command_run.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QVarLengthArray>

#include <memory>
#include <vector>

namespace benchloft {

class CommandSession;
struct CommandTask;

// Told of what changed() and runReported() announce, without a signal connection: canvas cards
// watch their groups by the thousand, and a connection each costs more than building the card.
class CommandGroupWatcher {
public:
    virtual void groupChanged() = 0;
    virtual void runReported() = 0;

protected:
    ~CommandGroupWatcher() = default;
};

// A named, ordered list of command tasks, and the place where its tasks are started and stopped.
// A change notifier: changed() is emitted after every announced change, on the UI thread.
// runningChanged() is emitted (before changed()) whenever one of its tasks starts or stops, also
// when a shell ends by itself, so watchers of running work need not follow every edit.
class CommandGroup : public QObject {
    Q_OBJECT

public:
    CommandGroup(QString groupId, QString groupName, QObject* parent = nullptr);
    ~CommandGroup() override;

    const QString& groupId() const { return m_groupId; }
    const QString& groupName() const { return m_groupName; }
    const QList<std::shared_ptr<CommandTask>>& tasks() const { return m_tasks; }

    void addTask(std::shared_ptr<CommandTask> task);
    // Stops the task's session if it has one, removes the task (by identity) and notifies. A task
    // that is not in the list is only stopped.
    void removeTask(const std::shared_ptr<CommandTask>& task);
    void renameTask(const std::shared_ptr<CommandTask>& task, const QString& name);
    void renameGroup(const QString& name);

    // True when at least one task's session is running.
    bool isRunning() const;
    // False while no task of the group was ever started: every task is then idle and never ran,
    // and a view need not ask after each one.
    bool anyTaskStarted() const { return m_anyTaskStarted; }
    // True when this task's session is running; the task need not be in the list.
    bool isTaskRunning(const std::shared_ptr<CommandTask>& task) const;
    // Why the task's last start failed (the program, a descriptor or the directory missing), for
    // its row and card; empty once a start succeeds.
    QString startFailureOf(const std::shared_ptr<CommandTask>& task) const;
    // The task's last run with its exit status and times; State::None before its first start.
    CommandRun lastRunOf(const std::shared_ptr<CommandTask>& task) const;
    // The task's session, for viewing its terminal; null before the task's first start.
    std::shared_ptr<CommandSession> sessionOf(const std::shared_ptr<CommandTask>& task) const;

    // Compact JSON text: {"groupId","groupName","tasks":[{"id","name","command","workingDirectory"}]}
    // in that key order. Sessions and running state are not part of it.
    QByteArray toJson() const;
    // Builds a group from that text; every key is required and must be a string (tasks an array of
    // objects); extra keys are ignored. Throws CommandFormatError.
    static std::shared_ptr<CommandGroup> fromJson(QByteArrayView json);

    // Starts one task: creates and initialises its session on first use, launches the shell and
    // types the command, then notifies. A running task, or one whose start is already under way,
    // is not started again (and the call does not notify). The future fails with the error of
    // initialize or of the launch.
    QFuture<void> startTask(const std::shared_ptr<CommandTask>& task);
    // Stops the task's shell if it runs and starts it afresh with the task's command (the start
    // notifies; see startTask). A start still under way is waited for, not repeated.
    QFuture<void> restartTask(const std::shared_ptr<CommandTask>& task);
    // Stops the task's session if it has one, then notifies in every case.
    void stopTask(const std::shared_ptr<CommandTask>& task);
    // Starts every task in list order, each after the previous one's start completed. Fails with
    // SessionError when the task list changes length under it; tasks started so far keep running.
    QFuture<void> startAll();
    // stopTask for every task in list order (one notification per task).
    void stopAll();
    // Stops every session without notifying and drops all observers; the group is not used again.
    void dispose();

    // A watcher is told after the signals; it must stop watching before it goes. A watcher that
    // stops watching while others are told is not told afterwards.
    void watch(CommandGroupWatcher* watcher);
    void unwatch(CommandGroupWatcher* watcher);

signals:
    void changed();
    void runningChanged();
    // A task's shell reported a command ending (or a new one typed into its terminal starting):
    // lastRunOf changed while the shell runs on. Starts, stops and a shell's own end come through
    // changed() and runningChanged() instead.
    void runReported();

private:
    void notify();
    void notifyRunning();
    void notifyRunReported();
    void tellWatchers(void (CommandGroupWatcher::*what)());
    void startFrom(qsizetype index, qsizetype expectedCount, const std::shared_ptr<QPromise<void>>& promise);

    QString m_groupId;
    QString m_groupName;
    QList<std::shared_ptr<CommandTask>> m_tasks;
    // Callers waiting for a start that waits for its session's initialize. A QFuture takes one
    // continuation only, so every caller gets a future of its own.
    using Waiters = std::vector<std::shared_ptr<QPromise<void>>>;
    QHash<const CommandTask*, std::shared_ptr<Waiters>> m_pendingStarts;
    QHash<const CommandTask*, QString> m_startFailures;
    void recordStart(const std::shared_ptr<CommandTask>& task, const std::exception_ptr& error);
    QVarLengthArray<CommandGroupWatcher*, 2> m_watchers; // usually one card
    bool m_anyTaskStarted = false;
    bool m_disposed = false;
};

} // namespace benchloft
