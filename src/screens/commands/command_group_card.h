#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace benchloft {

class CommandGroup;
struct CommandTask;

// One group of the commands board: a white rounded card with the group's name, "Start All" or
// "Stop All" (when it has tasks), an "Add Task" button, and a row per task. Redraws itself on
// every change its group announces, so the running indicators follow the processes; the header's
// and the rows' secondary clicks open the group and task menus.
class CommandGroupCard : public QWidget {
    Q_OBJECT
public:
    // Opens the terminal viewer of one of the group's tasks; empty: the board shows no "Terminal"
    // buttons.
    using TerminalOpener = std::function<void(const CommandGroup&, const std::shared_ptr<CommandTask>&)>;

    CommandGroupCard(std::shared_ptr<CommandGroup> group, TerminalOpener openTerminal, QWidget* parent = nullptr);

    const std::shared_ptr<CommandGroup>& group() const { return m_group; }

    void addNewTask();
    void showTaskMenu(const std::shared_ptr<CommandTask>& task, const QPoint& globalPosition);
    void showGroupMenu(const QPoint& globalPosition);
    void renameTask(const std::shared_ptr<CommandTask>& task);
    void renameGroup();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onGroupChanged();

    std::shared_ptr<CommandGroup> m_group;
    TerminalOpener m_openTerminal;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr; // rebuilt on every change
};

} // namespace benchloft
