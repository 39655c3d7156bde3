#pragma once

#include "services/commands/command_run.h"

#include <QWidget>

class QLabel;

#include <functional>
#include <memory>

namespace benchloft {

struct CommandTask;

// One task of a group card: a status circle with the command icon, the task's name and its
// command in monospace, how its last run went ("Running · 12s" counting up, "✓ 0 · 1.2s",
// "✗ 3 · 4s", "Stopped · 4s"), and on the right a "Terminal" button (while running, when terminals
// can be opened), a restart button (once it has run) and a run or stop button. Tinted light green
// while running. Drawn for the state read when it is built; the card rebuilds it on every change
// of its group.
class TaskRow : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onRun;
        std::function<void()> onStop;
        std::function<void()> onRestart;
        std::function<void()> onOpenTerminal; // empty: no "Terminal" button
        std::function<void(const QPoint& globalPosition)> onMenu;
    };

    // failure: why the task's last start failed (shown under its command), or empty.
    TaskRow(const std::shared_ptr<CommandTask>& task, bool running, Actions actions, const QString& failure = {},
            const CommandRun& lastRun = {}, QWidget* parent = nullptr);

    bool isRunning() const { return m_running; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showRun();

    bool m_running;
    Actions m_actions;
    CommandRun m_run;
    QLabel* m_runLabel = nullptr;
};

} // namespace benchloft
