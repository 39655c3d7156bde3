/*
 * Builds the card for one command group and rebuilds everything inside it whenever the group emits
 * changed or runReported. Each rebuild makes a header (name, a "Start All" or "Stop All" pill when
 * there are tasks, an add button) and one TaskRow per task. Each row gets lambdas that send its
 * run, stop, restart, terminal and menu clicks to the group or to command_group_actions. The card
 * holds the group by shared_ptr, and the lambdas reach the group through it. The task and group
 * menus are built when opened, from the group's state at that moment.
 */
#include "command_group_card.h"

#include "components/context_action_menu.h"
#include "components/elided_label.h"
#include "components/pill_button.h"
#include "components/theme.h"
#include "core/error.h"
#include "screens/command_group_actions.h"
#include "services/commands/command_group.h"
#include "services/commands/command_service.h"
#include "services/commands/command_task.h"
#include "task_row.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace benchloft {

namespace {

// The card's header: a secondary click anywhere on it opens the group menu.
class CardHeader : public QWidget {
public:
    // onMenu receives the global screen position of the secondary click; the card passes a lambda
    // that opens its group menu there.
    CardHeader(std::function<void(const QPoint&)> onMenu, QWidget* parent)
        : QWidget(parent), m_onMenu(std::move(onMenu))
    {
        setObjectName(QStringLiteral("groupHeader"));
    }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // Accepting stops the event here, so the card under the header does not handle the same
        // click again.
        event->accept();
        // The position is copied out before the call because the lambda below captures by
        // reference and only needs this value.
        const QPoint position = event->globalPos();
        runLoggingErrors("Error opening the group menu: ", [&] { m_onMenu(position); });
    }

private:
    std::function<void(const QPoint&)> m_onMenu;
};

// Outlined pill: "Start All" in green or "Stop All" in red.
class OutlinedPill : public PillButton {
public:
    // The one colour drives the label, a faint hover fill and the 1.5-pixel outline drawn in
    // paintEvent.
    OutlinedPill(char16_t glyph, const QString& label, const QColor& color, QWidget* parent)
        : PillButton(glyph, label, parent), m_color(color)
    {
        setForeground(color);
        // Alpha 0x18 is 24 of 255, roughly a 9% wash of the pill's own colour on hover.
        setHoverFill(QColor(color.red(), color.green(), color.blue(), 0x18));
        setLabelFont(theme::font(14, QFont::DemiBold));
        setPadding(14, 34);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base pill paints first, so the outline is drawn on top of its fill and label.
        PillButton::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_color, 1.5));
        painter.setBrush(Qt::NoBrush);
        // Insetting by 0.75, half the pen width, keeps the whole 1.5-pixel stroke inside the
        // widget; otherwise half of it would be clipped at the edges.
        const QRectF outline = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        // A radius of half the height gives fully round ends, e.g. a 40-pixel-high pill gets
        // 20-pixel corners.
        painter.drawRoundedRect(outline, outline.height() / 2, outline.height() / 2);
    }

private:
    QColor m_color;
};

QString nowId()
{
    // The current time in milliseconds, as decimal text, becomes the new task's id when addTask
    // calls it.
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

} // namespace

// Both signals lead to the same full rebuild, and the constructor calls it once so the card has
// content before any change.
CommandGroupCard::CommandGroupCard(std::shared_ptr<CommandGroup> group, TerminalOpener openTerminal, QWidget* parent)
    : QWidget(parent), m_group(std::move(group)), m_openTerminal(std::move(openTerminal))
{
    setObjectName(QStringLiteral("groupCard"));
    theme::addShadow(this, 24, 6, 30, theme::panelRadius);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 8, 0, 12);
    // The card is the connection context, so these links end when the card is destroyed.
    connect(m_group.get(), &CommandGroup::changed, this, &CommandGroupCard::onGroupChanged);
    connect(m_group.get(), &CommandGroup::runReported, this, &CommandGroupCard::onGroupChanged);
    // On this first call m_content is still null, so nothing is removed.
    onGroupChanged();
}

void CommandGroupCard::onGroupChanged()
{
    // Everything inside the card is drawn anew from the group's present state. The old content goes
    // later: the change may come from one of its own buttons, still inside its click.
    if (m_content) {
        // The old content is taken out of the layout and hidden at once so it neither takes space
        // nor paints while it waits for deleteLater.
        m_column->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header is a child of m_content, so it and its menu lambda are destroyed with each
    // rebuild.
    auto* header = new CardHeader([this](const QPoint& position) { showGroupMenu(position); }, m_content);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 12, 16, 12);
    headerRow->setSpacing(8);
    auto* name = new ElidedLabel(m_group->groupName(), header);
    name->setObjectName(QStringLiteral("groupName"));
    name->setFont(theme::font(22, QFont::ExtraBold));
    theme::setTextColor(name, theme::onSurface);
    headerRow->addWidget(name, 1);
    if (!m_group->tasks().isEmpty()) {
        // The running state is captured at build time and passed to toggleAll as shownRunning, so
        // the click acts on what the pill shows.
        const bool running = m_group->isRunning();
        auto* all = running ? new OutlinedPill(theme::glyph::stop, tr("Stop All"), theme::taskStop, header)
                            : new OutlinedPill(theme::glyph::play, tr("Start All"), theme::taskRunning, header);
        all->setObjectName(QStringLiteral("allButton"));
        connect(all, &QAbstractButton::clicked, this,
                [this, running] { command_group_actions::toggleAll(m_group, running); });
        headerRow->addWidget(all);
    }
    auto* add = new PillButton(theme::glyph::add, QString(), header);
    add->setObjectName(QStringLiteral("addTaskButton"));
    add->setToolTip(tr("Add Task"));
    add->setIconSize(22);
    add->setPadding(8, 38);
    add->setForeground(theme::textGrey);
    add->setHoverFill(theme::hoverOverlay);
    connect(add, &QAbstractButton::clicked, this,
            [this] { runLoggingErrors("Error adding a task: ", [&] { addNewTask(); }); });
    headerRow->addWidget(add);
    column->addWidget(header);

    // With no tasks the card shows a hint line; the loop below then adds no rows.
    if (m_group->tasks().isEmpty()) {
        auto* empty = new QLabel(tr("No tasks in this group yet. Add one!"), m_content);
        empty->setObjectName(QStringLiteral("emptyText"));
        empty->setFont(theme::font(14));
        empty->setContentsMargins(24, 8, 24, 12);
        theme::setTextColor(empty, theme::textMuted);
        column->addWidget(empty);
    }
    for (const std::shared_ptr<CommandTask>& task : m_group->tasks()) {
        // Every row, the first included, gets a 1-pixel divider above it, separating it from the
        // header or from the previous row.
        QWidget* line = theme::dividerLine(m_content);
        line->setFixedHeight(1);
        column->addWidget(line);
        TaskRow::Actions actions;
        // Each lambda captures the task's shared_ptr, so the task stays reachable for as long as
        // the row holds its actions.
        actions.onRun = [this, task] { command_group_actions::startTask(m_group, task); };
        actions.onStop = [this, task] { m_group->stopTask(task); };
        actions.onRestart = [this, task] { command_group_actions::restartTask(m_group, task); };
        // With no opener, onOpenTerminal stays empty and TaskRow shows no "Terminal" button.
        if (m_openTerminal)
            actions.onOpenTerminal = [this, task] { m_openTerminal(*m_group, task); };
        actions.onMenu = [this, task](const QPoint& position) { showTaskMenu(task, position); };
        // Running state, start failure and last run are read now; the row shows them unchanged
        // until the group's next change rebuilds it.
        column->addWidget(new TaskRow(task, m_group->isTaskRunning(task), std::move(actions),
                                      m_group->startFailureOf(task), m_group->lastRunOf(task), m_content));
    }
    m_column->addWidget(m_content);
}

void CommandGroupCard::addNewTask()
{
    // AsTyped means a name made only of spaces is still accepted, while an empty one adds nothing.
    command_group_actions::addTask(this, m_group, command_group_actions::NewTaskTexts::AsTyped, nowId);
}

void CommandGroupCard::showTaskMenu(const std::shared_ptr<CommandTask>& task, const QPoint& globalPosition)
{
    // The first item follows the state at the moment the menu opens: Stop for a running task, Run
    // otherwise.
    const bool running = m_group->isTaskRunning(task);
    QList<ContextMenuItem> items{
        running ? ContextMenuItem{tr("Stop"), theme::glyph::stop, [this, task] { m_group->stopTask(task); }}
                : ContextMenuItem{tr("Run"), theme::glyph::play,
                                  [this, task] { command_group_actions::startTask(m_group, task); }},
        {tr("Rename Task"), theme::glyph::edit, [this, task] { renameTask(task); }},
        {tr("Delete Task"), theme::glyph::deleteItem, [this, task] { m_group->removeTask(task); }, true},
    };
    // Once the task has a last run, Restart goes in at index 1, giving e.g. Stop, Restart, Rename
    // Task, Delete Task.
    if (m_group->lastRunOf(task).state != CommandRun::State::None)
        items.insert(1, {tr("Restart"), theme::glyph::restart,
                         [this, task] { command_group_actions::restartTask(m_group, task); }});
    showContextActionMenu(this, items, globalPosition);
}

void CommandGroupCard::showGroupMenu(const QPoint& globalPosition)
{
    const bool running = m_group->isRunning();
    QList<ContextMenuItem> items{
        running ? ContextMenuItem{tr("Stop Group"), theme::glyph::stop, [this] { m_group->stopAll(); }}
                : ContextMenuItem{tr("Run Group"), theme::glyph::play,
                                  [this] { command_group_actions::startAll(m_group); }},
        {tr("Rename Group"), theme::glyph::edit, [this] { renameGroup(); }},
        {tr("Delete Group"), theme::glyph::deleteItem,
         [group = m_group] { CommandService::instance().removeGroup(group); }, true},
    };
    showContextActionMenu(this, items, globalPosition);
}

void CommandGroupCard::renameTask(const std::shared_ptr<CommandTask>& task)
{
    command_group_actions::renameTask(this, m_group, task, tr("New task name"));
}

void CommandGroupCard::renameGroup()
{
    command_group_actions::renameGroup(this, m_group, tr("New group name"));
}

void CommandGroupCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Only the white rounded panel is painted here; the shadow comes from the effect added in the
    // constructor.
    theme::fillRoundedRect(painter, rect(), theme::panelRadius, theme::white);
}

} // namespace benchloft
