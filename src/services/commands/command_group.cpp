/*
 * Holds a group's tasks, turns them to and from JSON, and starts and stops their sessions.
 * Starting a task creates its CommandSession on first use and wires the session's exit and run
 * callbacks back through a QPointer. The start then either happens at once when the session
 * already has a terminal, or waits for initialize(), collecting every caller who asks in the
 * meantime in m_pendingStarts. Changes go through notify(), which emits changed() and then tells
 * watchers; notifyRunning() and notifyRunReported() do the same for running state and run reports.
 * After dispose() all three return at once, so late session callbacks announce nothing.
 */
#include "command_group.h"

#include "command_error.h"
#include "command_session.h"
#include "command_task.h"

#include <QPointer>

#include <nlohmann/json.hpp>

namespace benchloft {

namespace {

using Json = nlohmann::ordered_json;

// Reads key as a string; where names the object in the message, so a task without "name" gives: a
// task has no "name".
QString requiredString(const Json& object, const char* key, const char* where)
{
    const auto it = object.find(key);
    if (it == object.end())
        throw CommandFormatError(QStringLiteral("%1 has no \"%2\"").arg(QLatin1String(where), QLatin1String(key)));
    if (!it->is_string())
        throw CommandFormatError(
            QStringLiteral("\"%1\" of %2 is not a string").arg(QLatin1String(key), QLatin1String(where)));
    return QString::fromStdString(it->get<std::string>());
}

std::string utf8(const QString& text)
{
    // QString::toStdString converts to UTF-8, the encoding the JSON library works in.
    return text.toStdString();
}

} // namespace

CommandGroup::CommandGroup(QString groupId, QString groupName, QObject* parent)
    : QObject(parent), m_groupId(std::move(groupId)), m_groupName(std::move(groupName))
{
}

CommandGroup::~CommandGroup() = default;

void CommandGroup::notify()
{
    if (m_disposed)
        return;
    emit changed();
    tellWatchers(&CommandGroupWatcher::groupChanged);
}

void CommandGroup::notifyRunReported()
{
    if (m_disposed)
        return;
    emit runReported();
    tellWatchers(&CommandGroupWatcher::runReported);
}

void CommandGroup::watch(CommandGroupWatcher* watcher)
{
    m_watchers.append(watcher);
}

void CommandGroup::unwatch(CommandGroupWatcher* watcher)
{
    m_watchers.removeAll(watcher);
}

void CommandGroup::tellWatchers(void (CommandGroupWatcher::*what)())
{
    // A watcher may unwatch (and go), or another may, while it is told.
    const auto watchers = m_watchers;
    for (CommandGroupWatcher* watcher : watchers) {
        // A watcher removed by one told earlier in this pass is skipped, so a watcher that has
        // gone is never called.
        if (m_watchers.contains(watcher))
            (watcher->*what)();
    }
}

void CommandGroup::notifyRunning()
{
    if (!m_disposed)
        emit runningChanged();
}

void CommandGroup::addTask(std::shared_ptr<CommandTask> task)
{
    // A task that arrives already carrying a session counts as started, so anyTaskStarted turns
    // true for views.
    m_anyTaskStarted = m_anyTaskStarted || task->session;
    m_tasks.append(std::move(task));
    notify();
}

void CommandGroup::removeTask(const std::shared_ptr<CommandTask>& task)
{
    // Read before stopping, so runningChanged is emitted only when the task really was running.
    const bool wasRunning = isTaskRunning(task);
    if (task->session)
        task->session->stop();
    // Failures are keyed by raw pointer; dropping the entry keeps a later task at the same address
    // from inheriting it.
    m_startFailures.remove(task.get());
    // Every entry holding this pointer is removed, so a task added twice goes entirely.
    m_tasks.removeIf([&](const std::shared_ptr<CommandTask>& t) { return t == task; });
    if (wasRunning)
        notifyRunning();
    notify();
}

void CommandGroup::renameTask(const std::shared_ptr<CommandTask>& task, const QString& name)
{
    task->name = name;
    notify();
}

void CommandGroup::renameGroup(const QString& name)
{
    m_groupName = name;
    notify();
}

bool CommandGroup::isRunning() const
{
    return std::any_of(m_tasks.begin(), m_tasks.end(),
                       [this](const std::shared_ptr<CommandTask>& t) { return isTaskRunning(t); });
}

bool CommandGroup::isTaskRunning(const std::shared_ptr<CommandTask>& task) const
{
    return task->session && task->session->running();
}

std::shared_ptr<CommandSession> CommandGroup::sessionOf(const std::shared_ptr<CommandTask>& task) const
{
    return task->session;
}

QByteArray CommandGroup::toJson() const
{
    Json tasks = Json::array();
    for (const auto& task : m_tasks) {
        Json object = Json::object();
        object["id"] = utf8(task->id);
        object["name"] = utf8(task->name);
        object["command"] = utf8(task->command);
        object["workingDirectory"] = utf8(task->workingDirectory);
        tasks.push_back(std::move(object));
    }
    Json group = Json::object();
    group["groupId"] = utf8(m_groupId);
    group["groupName"] = utf8(m_groupName);
    group["tasks"] = std::move(tasks);
    // Replace invalid UTF-16 (lone surrogates) rather than throwing halfway through a save.
    return QByteArray::fromStdString(group.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::shared_ptr<CommandGroup> CommandGroup::fromJson(QByteArrayView json)
{
    Json root;
    try {
        root = Json::parse(json.begin(), json.end());
    } catch (const Json::exception& e) {
        throw CommandFormatError(QStringLiteral("command group is not JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!root.is_object())
        throw CommandFormatError(QStringLiteral("command group is not a JSON object"));
    auto group = std::make_shared<CommandGroup>(requiredString(root, "groupId", "the group"),
                                                requiredString(root, "groupName", "the group"));
    const auto tasks = root.find("tasks");
    if (tasks == root.end() || !tasks->is_array())
        throw CommandFormatError(QStringLiteral("\"tasks\" of the group is missing or not an array"));
    for (const Json& task : *tasks) {
        if (!task.is_object())
            throw CommandFormatError(QStringLiteral("a task of the group is not an object"));
        // Tasks are appended directly rather than through addTask, so parsing emits no changed()
        // and leaves anyTaskStarted false.
        group->m_tasks.append(std::make_shared<CommandTask>(
            requiredString(task, "id", "a task"), requiredString(task, "name", "a task"),
            requiredString(task, "command", "a task"), requiredString(task, "workingDirectory", "a task")));
    }
    return group;
}

QFuture<void> CommandGroup::startTask(const std::shared_ptr<CommandTask>& task)
{
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    // A start still waiting for its session's initialize: the caller waits for that one too,
    // nothing new begins.
    if (const auto pending = m_pendingStarts.value(task.get())) {
        pending->push_back(waiter);
        return waiter->future();
    }
    // A running task gets a finished future, and nothing is notified.
    if (isTaskRunning(task))
        return QtFuture::makeReadyFuture();

    if (!task->session) {
        // The session is created once per task and kept for later starts; the QPointer lets its
        // callbacks outlive the group without touching a deleted one.
        task->session = std::make_shared<CommandSession>(task->id, task->name, task->workingDirectory);
        m_anyTaskStarted = true;
        QPointer<CommandGroup> self(this);
        task->session->setOnExit([self] {
            if (self) {
                self->notifyRunning();
                self->notify();
            }
        });
        task->session->setOnRunChanged([self] {
            if (self)
                self->notifyRunReported();
        });
    }
    const std::shared_ptr<CommandSession> session = task->session;

    // A terminal means this session's initialize already succeeded, so the shell is started right
    // here, synchronously.
    if (session->terminal()) {
        try {
            session->start(task->command);
        } catch (...) {
            // The failure is recorded and announced without runningChanged, since nothing started;
            // the caller's future carries the same error.
            recordStart(task, std::current_exception());
            notify();
            return QtFuture::makeExceptionalFuture(std::current_exception());
        }
        recordStart(task, {});
        notifyRunning();
        notify();
        return QtFuture::makeReadyFuture();
    }

    // New session, or one whose earlier initialize failed: initialise (again), then start.
    auto waiters = std::make_shared<Waiters>(Waiters{waiter});
    // Registered before then() is attached, so a second startTask during initialise joins these
    // waiters instead of initialising again.
    m_pendingStarts.insert(task.get(), waiters);
    session->initialize().then(this, [this, task, session, waiters](QFuture<void> initialized) {
        // Removed first, so any start asked for from here on is handled as a new one.
        m_pendingStarts.remove(task.get());
        std::exception_ptr error;
        try {
            initialized.waitForFinished(); // rethrows the error of initialize
            // The group was disposed or the task removed while waiting: a process started now
            // could never be stopped by anyone.
            if (!m_disposed && m_tasks.contains(task) && !session->running()) {
                session->start(task->command);
                recordStart(task, {});
                notifyRunning();
                notify();
            }
        } catch (...) {
            error = std::current_exception();
            // For a disposed group or a removed task the error reaches only the waiters, not the
            // task's row.
            if (!m_disposed && m_tasks.contains(task)) {
                recordStart(task, error);
                notify();
            }
        }
        // Every waiter, the first caller included, finishes with the same outcome.
        for (const auto& w : *waiters) {
            if (error)
                w->setException(error);
            w->finish();
        }
    });
    return waiter->future();
}

CommandRun CommandGroup::lastRunOf(const std::shared_ptr<CommandTask>& task) const
{
    return task->session ? task->session->lastRun() : CommandRun{};
}

QFuture<void> CommandGroup::restartTask(const std::shared_ptr<CommandTask>& task)
{
    // The stop does not notify: the start that follows does, once.
    if (task->session)
        task->session->stop();
    // With the session stopped, startTask launches it again; if an earlier start is still waiting
    // for initialize, the caller joins that one instead.
    return startTask(task);
}

QString CommandGroup::startFailureOf(const std::shared_ptr<CommandTask>& task) const
{
    return m_startFailures.value(task.get());
}

void CommandGroup::recordStart(const std::shared_ptr<CommandTask>& task, const std::exception_ptr& error)
{
    // A null pointer means success and clears the task's earlier failure message.
    if (!error) {
        m_startFailures.remove(task.get());
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        m_startFailures.insert(task.get(), QString::fromUtf8(e.what()));
    } catch (...) {
        // Anything not derived from std::exception leaves a fixed message.
        m_startFailures.insert(task.get(), QStringLiteral("unknown error"));
    }
}

void CommandGroup::stopTask(const std::shared_ptr<CommandTask>& task)
{
    const bool wasRunning = isTaskRunning(task);
    if (task->session)
        task->session->stop();
    if (wasRunning)
        notifyRunning();
    notify();
}

QFuture<void> CommandGroup::startAll()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // The length at the start is the one every step checks: with three tasks, adding a fourth
    // midway fails the run before the next start.
    startFrom(0, m_tasks.size(), promise);
    return future;
}

void CommandGroup::startFrom(qsizetype index, qsizetype expectedCount, const std::shared_ptr<QPromise<void>>& promise)
{
    // Checked before the end test too, so a change after the last task's start still fails the
    // run.
    if (m_tasks.size() != expectedCount) {
        promise->setException(std::make_exception_ptr(
            SessionError(QStringLiteral("the task list of group %1 changed while starting all tasks").arg(m_groupId))));
        promise->finish();
        return;
    }
    if (index >= expectedCount) {
        promise->finish();
        return;
    }
    // A failed start ends the whole run with that error; the tasks after it are not started.
    startTask(m_tasks.at(index)).then(this, [this, index, expectedCount, promise](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        startFrom(index + 1, expectedCount, promise);
    });
}

void CommandGroup::stopAll()
{
    // Copy: an observer may change the list while being notified.
    const auto tasks = m_tasks;
    for (const auto& task : tasks)
        stopTask(task);
}

void CommandGroup::dispose()
{
    for (const auto& task : std::as_const(m_tasks)) {
        if (task->session)
            task->session->stop();
    }
    m_disposed = true;
    // Disconnecting every receiver of the three signals and clearing the watchers leaves the group
    // with no observers at all.
    disconnect(this, &CommandGroup::changed, nullptr, nullptr);
    disconnect(this, &CommandGroup::runningChanged, nullptr, nullptr);
    disconnect(this, &CommandGroup::runReported, nullptr, nullptr);
    m_watchers.clear();
}

} // namespace benchloft
