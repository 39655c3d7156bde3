#pragma once

#include "canvas_node_item.h"

#include "services/commands/command_group.h"
#include "services/commands/command_run.h"

#include <QList>

#include <memory>

class QTimer;
class QWidget;

namespace benchloft {

struct CommandTask;

// The view of a command group on the canvas, painted like the other node views: a header with the
// command icon, the group's name (a tap renames the group), a run-all button (while the group has
// tasks) and a delete button; one row per task with its name, its command in monospace and, on
// the right, a terminal button (while running), a restart button (once it has run), a run or stop
// button and a remove cross (a tap elsewhere on the row renames the task); beside the name how its
// last run went ("Running · 12s" counting up, "✓ 0 · 1.2s", "✗ 3 · 4s"); a scrolling list; and
// an "Add Command" footer.
//
// The card observes its group while it is in a scene: every notification of the group redraws
// it and reports the node as changed, so the page saves. The rows show the tasks and running
// states read at the last notification (or construction), and their buttons act on those: a
// press stops a task shown running and starts one shown idle. The card never stops the group's
// tasks itself, also not when it is removed. Dialogs and the terminal open over the first view
// of the scene; without a view they do nothing.
class CommandNodeItem : public CanvasNodeItem, private CommandGroupWatcher {
public:
    enum { Type = UserType + 3 };
    static constexpr double headerHeight = 44;
    static constexpr double footerHeight = 44;
    static constexpr double rowHeight = 52;
    static constexpr double rowGap = 6;

    CommandNodeItem(std::shared_ptr<CanvasCommandModel> model, const NodeCallbacks& callbacks);
    ~CommandNodeItem() override;
    int type() const override { return Type; }

    CanvasCommandModel& command() const { return static_cast<CanvasCommandModel&>(*m_model); }

    // The controls in item coordinates. A row's rectangles follow the list's scrolling; a button
    // that is not shown has an empty rectangle.
    QRectF nameRect() const;
    QRectF runAllButtonRect() const;
    QRectF deleteButtonRect() const;
    QRectF listRect() const;
    QRectF addCommandRect() const;
    int rowCount() const { return static_cast<int>(m_shownTasks.size()); }
    QRectF rowRect(int row) const;
    QRectF terminalButtonRect(int row) const;
    QRectF runStopButtonRect(int row) const;
    QRectF restartButtonRect(int row) const;
    QRectF removeButtonRect(int row) const;
    bool rowShownRunning(int row) const { return m_shownRunning.value(row); }
    CommandRun rowShownRun(int row) const { return m_shownRuns.value(row); }

    // The dialogs (modal, over the view); a cancelled one changes nothing.
    void addTask();
    void renameTask(const std::shared_ptr<CommandTask>& task);
    void renameGroup();

    bool scrollAt(QPointF local, double dy) override;

protected:
    void paintNode(QPainter* painter) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    bool pressControl(QPointF local) override;
    void tapCard(QPointF local) override;
    bool resizeStep(canvas_geometry::Corner corner, double dx, double dy) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    QString fullTextAt(const QPointF& local) const;
    void groupChanged() override;
    void runReported() override;
    void stopWatching();
    void readGroup();
    void clampScroll();
    void openTerminal(const std::shared_ptr<CommandTask>& task) const;
    QWidget* dialogAnchor() const;
    void paintHeader(QPainter* painter) const;
    void paintRow(QPainter* painter, int row) const;
    void paintFooter(QPainter* painter) const;

    std::weak_ptr<CommandGroup> m_watched;
    // Redraws the running time once a second while a row shows a running command.
    std::unique_ptr<QTimer> m_tick;
    QList<std::shared_ptr<CommandTask>> m_shownTasks;
    // Each row's state, read with value(): empty while every task is idle and never ran.
    QList<bool> m_shownRunning;
    QStringList m_shownFailures; // why a task's last start failed, empty when it did not
    QList<CommandRun> m_shownRuns;
    double m_scroll = 0;
    bool m_deleteHovered = false;
};

} // namespace benchloft
