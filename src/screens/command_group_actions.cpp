/*
 * Free functions the command-group cards call to change and run tasks. The add and rename actions
 * open a FormDialog and apply the typed text in its callback through a weak pointer to the group,
 * so nothing happens if the group is gone by then. The start and restart helpers log a failed
 * future with the group as context. runSnippet finds or makes a snippets group and one task per
 * distinct code text, restarts it, and opens its terminal if the anchor widget still exists.
 */
#include "command_group_actions.h"

#include "components/form_dialog.h"
#include "components/terminal_modal.h"
#include "core/error.h"
#include "services/commands/command_group.h"
#include "services/commands/command_service.h"
#include "services/commands/command_session.h"
#include "services/commands/command_task.h"

#include <QDir>
#include <QObject>
#include <QPointer>
#include <QUuid>

namespace benchloft::command_group_actions {

void addTask(QWidget* anchor, const std::shared_ptr<CommandGroup>& group, NewTaskTexts texts,
             const std::function<QString()>& newId)
{
    // Without an anchor widget no dialog is opened.
    if (!anchor)
        return;
    FormDialog::Options options;
    options.title = QObject::tr("Add Task");
    options.fields = {{QObject::tr("Task Name (e.g. Server)"), QString()},
                      {QObject::tr("Command (e.g. npm start)"), QString()}};
    options.confirmLabel = QObject::tr("Add");
    options.focusFirstField = false;
    options.enterConfirms = false;
    // The dialog may outlive the card that opened it: hold the group only.
    const std::weak_ptr<CommandGroup> weak = group;
    // typed.value gives an empty string for a missing field, so a short list adds nothing.
    FormDialog::open(anchor, options, [weak, texts, newId](const QStringList& typed) {
        // In Trimmed mode both texts lose outer whitespace before the empty check; otherwise a
        // name of only spaces is not empty and is kept as typed.
        const bool trim = texts == NewTaskTexts::Trimmed;
        const QString name = trim ? typed.value(0).trimmed() : typed.value(0);
        const QString commandLine = trim ? typed.value(1).trimmed() : typed.value(1);
        const std::shared_ptr<CommandGroup> target = weak.lock();
        if (!target || name.isEmpty() || commandLine.isEmpty())
            return;
        // newId is called only when a task is really added; the new task's working directory is
        // "/".
        target->addTask(std::make_shared<CommandTask>(newId(), name, commandLine, QStringLiteral("/")));
    });
}

void renameTask(QWidget* anchor, const std::shared_ptr<CommandGroup>& group, const std::shared_ptr<CommandTask>& task,
                const QString& hint)
{
    if (!anchor)
        return;
    FormDialog::Options options;
    options.title = QObject::tr("Rename Task");
    // The single field is pre-filled with the task's current name and labelled with hint.
    options.fields = {{hint, task->name}};
    options.confirmLabel = QObject::tr("Rename");
    const std::weak_ptr<CommandGroup> weak = group;
    // The task is held strongly and the group weakly; a blank name after trimming renames nothing.
    FormDialog::open(anchor, options, [weak, task](const QStringList& typed) {
        const QString name = typed.value(0).trimmed();
        if (const std::shared_ptr<CommandGroup> target = weak.lock(); target && !name.isEmpty())
            target->renameTask(task, name);
    });
}

void renameGroup(QWidget* anchor, const std::shared_ptr<CommandGroup>& group, const QString& hint)
{
    if (!anchor || !group)
        return;
    FormDialog::Options options;
    options.title = QObject::tr("Rename Group");
    options.fields = {{hint, group->groupName()}};
    options.confirmLabel = QObject::tr("Rename");
    const std::weak_ptr<CommandGroup> weak = group;
    FormDialog::open(anchor, options, [weak](const QStringList& typed) {
        const QString name = typed.value(0).trimmed();
        if (const std::shared_ptr<CommandGroup> target = weak.lock(); target && !name.isEmpty())
            target->renameGroup(name);
    });
}

void openTerminal(QWidget* anchor, const CommandGroup& group, const std::shared_ptr<CommandTask>& task)
{
    // The terminal opens only when the task has a session and that session has a terminal.
    const std::shared_ptr<CommandSession> session = group.sessionOf(task);
    if (anchor && session && session->terminal())
        TerminalModal::open(anchor, *session);
}

void startTask(const std::shared_ptr<CommandGroup>& group, const std::shared_ptr<CommandTask>& task)
{
    // The group is the context: the failure is still logged when the card is gone by then.
    group->startTask(task).onFailed(group.get(),
                                    [](const std::exception& error) { logError("Error starting a task: ", error); });
}

void restartTask(const std::shared_ptr<CommandGroup>& group, const std::shared_ptr<CommandTask>& task)
{
    group->restartTask(task).onFailed(
        group.get(), [](const std::exception& error) { logError("Error restarting a task: ", error); });
}

void runSnippet(QWidget* anchor, CommandService& registry, const QString& code)
{
    // Blank or whitespace-only code runs nothing.
    if (code.trimmed().isEmpty())
        return;
    std::shared_ptr<CommandGroup> group;
    // The loop does not stop at a match, so if several groups carry the snippets id the last one
    // is used.
    for (const auto& candidate : registry.groups())
        if (candidate->groupId() == snippetsGroupId)
            group = candidate;
    if (!group) {
        // Made once and registered, so later snippets find it by id.
        group = std::make_shared<CommandGroup>(QString::fromLatin1(snippetsGroupId), QObject::tr("Snippets"));
        registry.addGroup(group);
    }
    // The same block clicked again runs again in its own task, not in a new one each time.
    std::shared_ptr<CommandTask> task;
    // Tasks match on the exact command text, so code differing only in whitespace gets a task of
    // its own.
    for (const auto& candidate : group->tasks())
        if (candidate->command == code)
            task = candidate;
    if (!task) {
        // The name is the first line of the trimmed code, e.g. "\n  npm test\nnpm run" gives "npm
        // test"; past 40 characters it becomes the first 39 plus an ellipsis, 40 in all.
        QString name = code.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
        if (name.size() > 40)
            name = name.left(39) + QStringLiteral("…");
        task = std::make_shared<CommandTask>(QUuid::createUuid().toString(QUuid::WithoutBraces), name, code,
                                             QDir::homePath());
        group->addTask(task);
    }
    // The restart may finish later; the guarded pointer keeps the terminal from opening on a
    // widget already deleted.
    const QPointer<QWidget> viewer(anchor);
    group->restartTask(task)
        .then(group.get(),
              [viewer, group, task] {
                  if (viewer)
                      openTerminal(viewer, *group, task);
              })
        .onFailed(group.get(), [](const std::exception& error) { logError("Error running a snippet: ", error); });
}

void startAll(const std::shared_ptr<CommandGroup>& group)
{
    group->startAll().onFailed(group.get(),
                               [](const std::exception& error) { logError("Error starting a group: ", error); });
}

// shownRunning is what the card shows, not asked of the group: shown running stops, otherwise
// starts; synchronous throws are logged here, a failed start by startTask's handler.
void toggleTask(const std::shared_ptr<CommandGroup>& group, const std::shared_ptr<CommandTask>& task, bool shownRunning)
{
    runLoggingErrors("Error starting or stopping a task: ", [&] {
        if (shownRunning)
            group->stopTask(task);
        else
            startTask(group, task);
    });
}

// The same choice for the whole group: stopAll when shown running, startAll otherwise.
void toggleAll(const std::shared_ptr<CommandGroup>& group, bool shownRunning)
{
    runLoggingErrors("Error starting or stopping a group: ", [&] {
        if (shownRunning)
            group->stopAll();
        else
            startAll(group);
    });
}

} // namespace benchloft::command_group_actions
