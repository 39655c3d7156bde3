#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// What the command group cards (the painted one on the canvas and the board's widget card) do
// to a group: the add and rename dialogs, the terminal viewer, and starting and stopping tasks.
// Starts report a failure as one logged line ("Error starting a task: ", "Error starting a
// group: "); the toggles also catch what the call itself throws. Dialogs hold the group weakly:
// one confirmed after the group is gone changes nothing.
namespace benchloft {

class CommandGroup;
class CommandService;
struct CommandTask;

namespace command_group_actions {

// How the add-task dialog takes its two texts: trimmed, or exactly as typed (a name of spaces
// is a name). Either way an empty text adds nothing.
enum class NewTaskTexts { Trimmed, AsTyped };

// The "Add Task" dialog over anchor: a task name and a command. The new task gets newId() and
// runs in "/". Without an anchor nothing opens.
void addTask(QWidget* anchor, const std::shared_ptr<CommandGroup>& group, NewTaskTexts texts,
             const std::function<QString()>& newId);
// The rename dialogs, with the present name filled in and hint above the field; a name blank
// after trimming changes nothing.
void renameTask(QWidget* anchor, const std::shared_ptr<CommandGroup>& group, const std::shared_ptr<CommandTask>& task,
                const QString& hint = QString());
void renameGroup(QWidget* anchor, const std::shared_ptr<CommandGroup>& group, const QString& hint = QString());

// The task's terminal viewer over anchor, when the task has a terminal (it started at least
// once); otherwise nothing.
void openTerminal(QWidget* anchor, const CommandGroup& group, const std::shared_ptr<CommandTask>& task);

void startTask(const std::shared_ptr<CommandGroup>& group, const std::shared_ptr<CommandTask>& task);
// Stops the task if it runs and starts it again; a failure is logged ("Error restarting a task: ").
void restartTask(const std::shared_ptr<CommandGroup>& group, const std::shared_ptr<CommandTask>& task);
void startAll(const std::shared_ptr<CommandGroup>& group);

// Where code run from notes and documents goes: the board's "Snippets" group, made when first
// needed.
inline constexpr char snippetsGroupId[] = "snippets";
// Runs a shell snippet clicked in a preview: in a task of the "Snippets" group named after its
// first line (the task that already holds this code, restarted, when there is one), in the home
// folder, then opens its terminal over anchor (when it is still there). Failures are logged
// ("Error running a snippet: ").
void runSnippet(QWidget* anchor, CommandService& registry, const QString& code);
// Stops a task (or the group's tasks) shown running and starts one shown idle: a button acts on
// the state it shows, not on a newer one.
void toggleTask(const std::shared_ptr<CommandGroup>& group, const std::shared_ptr<CommandTask>& task,
                bool shownRunning);
void toggleAll(const std::shared_ptr<CommandGroup>& group, bool shownRunning);

} // namespace command_group_actions
} // namespace benchloft
