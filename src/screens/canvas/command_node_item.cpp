/*
 * Lays out, paints and handles presses on a command group's card. The layout methods derive every
 * rectangle from cardRect() and the list's scroll offset, and painting, hit testing and tool tips
 * all use them, so what is drawn and what a press hits stay the same. readGroup() copies the
 * group's tasks and per-task states into the m_shown lists, and rows paint and act on that copy.
 * The card watches its group from each scene change that leaves it in a scene until the next scene
 * change or its destruction, and each notification re-reads the group and repaints.
 */
#include "command_node_item.h"

#include "components/theme.h"
#include "core/error.h"
#include "screens/command_group_actions.h"
#include "services/commands/command_group.h"
#include "services/commands/command_task.h"

#include <QDateTime>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QTimer>
#include <QUuid>

#include <algorithm>

namespace benchloft {

namespace {

// Diameter of a row's terminal, restart and run or stop buttons; crossSize is the remove cross,
// rowInset the gap between a row and the list's sides.
constexpr double buttonSize = 30;
constexpr double crossSize = 22;
constexpr double rowInset = 8;

// The Monospace style hint lets Qt pick a fixed-pitch font even where no family is named
// "monospace"; used for the command line of each row.
QFont monospace()
{
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(12);
    return font;
}

// A round button: a tinted circle (when fill is valid) with the glyph.
void paintRoundButton(QPainter* painter, const QRectF& rect, char16_t glyph, int pixelSize, const QColor& colour,
                      const QColor& fill = QColor())
{
    // The default fill is invalid, so callers that pass none get the glyph alone.
    if (fill.isValid()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawEllipse(rect);
    }
    theme::paintIcon(*painter, rect, glyph, pixelSize, colour);
}

} // namespace

CommandNodeItem::CommandNodeItem(std::shared_ptr<CanvasCommandModel> model, const NodeCallbacks& callbacks)
    : CanvasNodeItem(std::move(model), callbacks)
{
    // Reads the group at once so rows exist before any notification; watching starts only in
    // itemChange, once the card is in a scene.
    readGroup();
}

CommandNodeItem::~CommandNodeItem()
{
    // The scene's own removal at destruction no longer reaches itemChange of this class.
    stopWatching();
}

void CommandNodeItem::stopWatching()
{
    // The lock fails once the group is gone, and then there is nothing to unwatch; the reset makes
    // a second call do nothing.
    if (const std::shared_ptr<CommandGroup> group = m_watched.lock())
        group->unwatch(this);
    m_watched.reset();
}

// ---- Layout ------------------------------------------------------------------------------------

QRectF CommandNodeItem::deleteButtonRect() const
{
    const QRectF card = cardRect();
    // A 28 by 28 button 8 below the top and 12 in from the right: on a card whose right edge is at
    // 400 it spans 360 to 388.
    return QRectF(card.right() - 40, card.top() + 8, 28, 28);
}

QRectF CommandNodeItem::runAllButtonRect() const
{
    if (m_shownTasks.isEmpty())
        return {};
    // Empty while there are no tasks, so neither nameRect() nor pressControl() leaves room for or
    // hits it.
    return deleteButtonRect().translated(-32, 0);
}

QRectF CommandNodeItem::nameRect() const
{
    const QRectF card = cardRect();
    // The name runs from past the header icon (which ends 36 in) to 4 before the leftmost header
    // button: with tasks, a card from 0 to 400 gives delete at 360, run-all at 328 and a name from
    // 44 to 324, 280 wide.
    const double right = (m_shownTasks.isEmpty() ? deleteButtonRect() : runAllButtonRect()).left() - 4;
    return QRectF(card.left() + 44, card.top() + 8, std::max(0.0, right - card.left() - 44), 28);
}

QRectF CommandNodeItem::listRect() const
{
    const QRectF card = cardRect();
    // Height floored at zero so a card shorter than header and footer yields an empty list rather
    // than a negative one.
    return QRectF(card.left(), card.top() + headerHeight, card.width(),
                  std::max(0.0, card.height() - headerHeight - footerHeight));
}

QRectF CommandNodeItem::addCommandRect() const
{
    const QRectF card = cardRect();
    return QRectF(card.left(), card.bottom() - footerHeight, card.width(), footerHeight);
}

QRectF CommandNodeItem::rowRect(int row) const
{
    // An out-of-range row gives an empty rectangle, and every button rectangle below is built from
    // this one, so all of them are empty too.
    if (row < 0 || row >= rowCount())
        return {};
    const QRectF list = listRect();
    // Rows are rowHeight apart plus one rowGap each and move up by the scroll offset: row 2 at
    // scroll 0 starts 6 + 2 × 58 = 122 below the list's top.
    return QRectF(list.left() + rowInset, list.top() + rowGap + row * (rowHeight + rowGap) - m_scroll,
                  list.width() - 2 * rowInset, rowHeight);
}

QRectF CommandNodeItem::removeButtonRect(int row) const
{
    const QRectF rect = rowRect(row);
    if (rect.isEmpty())
        return {};
    return QRectF(rect.right() - 8 - crossSize, rect.center().y() - crossSize / 2, crossSize, crossSize);
}

QRectF CommandNodeItem::runStopButtonRect(int row) const
{
    const QRectF cross = removeButtonRect(row);
    if (cross.isEmpty())
        return {};
    // Buttons run right to left from the cross: remove, run or stop, restart, terminal, each 4
    // apart.
    return QRectF(cross.left() - 4 - buttonSize, cross.center().y() - buttonSize / 2, buttonSize, buttonSize);
}

QRectF CommandNodeItem::restartButtonRect(int row) const
{
    if (rowShownRun(row).state == CommandRun::State::None)
        return {};
    // The restart button sits left of run or stop and only once the row shows a recorded run.
    return runStopButtonRect(row).translated(-buttonSize - 4, 0);
}

QRectF CommandNodeItem::terminalButtonRect(int row) const
{
    if (!rowShownRunning(row))
        return {};
    const QRectF restart = restartButtonRect(row);
    // Skips over the restart slot when it is empty, so the terminal button never leaves a gap.
    return (restart.isEmpty() ? runStopButtonRect(row) : restart).translated(-buttonSize - 4, 0);
}

bool CommandNodeItem::scrollAt(QPointF local, double dy)
{
    if (!listRect().contains(local))
        return false;
    const double before = m_scroll;
    m_scroll += dy;
    clampScroll();
    // Returns false when the pointer is outside the list or the offset was already at its limit,
    // so the caller learns the wheel moved nothing here.
    if (m_scroll == before)
        return false;
    update();
    return true;
}

void CommandNodeItem::clampScroll()
{
    // Content height is one leading gap plus each row and its gap; the offset may reach content
    // minus list height, never below zero. Five rows give 6 + 5 × 58 = 296, so a 200-high list
    // scrolls at most 96, and a list taller than its rows scrolls not at all.
    const double content = rowGap + rowCount() * (rowHeight + rowGap);
    m_scroll = std::clamp(m_scroll, 0.0, std::max(0.0, content - listRect().height()));
}

// ---- The group ---------------------------------------------------------------------------------

void CommandNodeItem::readGroup()
{
    // Cleared first so a task removed from the group leaves no stale row or state behind.
    m_shownTasks.clear();
    m_shownRunning.clear();
    m_shownFailures.clear();
    m_shownRuns.clear();
    bool ticking = false;
    if (const CommandGroup* group = command().group.get()) {
        m_shownTasks = group->tasks();
        // Every task idle and never run, as on most cards of a large canvas: no task to ask.
        const qsizetype count = group->anyTaskStarted() ? m_shownTasks.size() : 0;
        for (qsizetype row = 0; row < count; ++row) {
            const std::shared_ptr<CommandTask>& task = m_shownTasks.at(row);
            const bool running = group->isTaskRunning(task);
            QString failure = group->startFailureOf(task);
            CommandRun run = group->lastRunOf(task);
            // The lists stay empty while every task is idle and never ran (value() reads a missing
            // row as that): the usual card of a large canvas then allocates nothing here.
            if (!running && failure.isEmpty() && run == CommandRun{})
                continue;
            // Sized only once some row has something to show; a resize to the same count keeps the
            // rows already filled, and rows skipped stay false, empty and CommandRun{}, the same
            // as value() returns for a missing row.
            m_shownRunning.resize(count);
            m_shownFailures.resize(count);
            m_shownRuns.resize(count);
            // Ticking follows the last run's state, not isTaskRunning(), because it is the run's
            // elapsed time that counts up.
            ticking = ticking || run.state == CommandRun::State::Running;
            m_shownRunning[row] = running;
            m_shownFailures[row] = std::move(failure);
            m_shownRuns[row] = run;
        }
    }
    // The timer is made only when ticking starts and destroyed when it stops, so an idle card
    // holds none; owned by the item, it cannot fire after the item is gone. Each tick repaints
    // only the list.
    if (ticking && !m_tick) {
        m_tick = std::make_unique<QTimer>();
        QObject::connect(m_tick.get(), &QTimer::timeout, [this] { update(listRect()); });
        m_tick->start(1000);
    } else if (!ticking) {
        m_tick.reset();
    }
    // The number of tasks may have shrunk, lowering the largest allowed offset.
    clampScroll();
}

QVariant CommandNodeItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Observes the group only while shown, so a removed card neither draws nor reports.
    if (change == ItemSceneHasChanged) {
        // Unwatched first, so moving to another scene or leaving one never leaves the card
        // registered twice or with a group it no longer shows; m_watched is weak so the card does
        // not keep the group alive.
        stopWatching();
        if (scene() && command().group) {
            command().group->watch(this);
            m_watched = command().group;
        }
    }
    return CanvasNodeItem::itemChange(change, value);
}

void CommandNodeItem::groupChanged()
{
    readGroup();
    // A card outside any scene re-reads the group but skips the repaint.
    if (scene())
        update();
    runLoggingErrors("Error updating command group: ", [this] { reportUpdate(); });
}

void CommandNodeItem::runReported()
{
    // Only how a command went: nothing of the node to save.
    readGroup();
    if (scene())
        update();
}

// ---- Input -------------------------------------------------------------------------------------

bool CommandNodeItem::pressControl(QPointF local)
{
    // Held as its own shared_ptr so the group outlives any action below even if the model's
    // pointer changes meanwhile.
    const std::shared_ptr<CommandGroup> group = command().group;
    // Checked before the group, so a card without a group can still be deleted.
    if (deleteButtonRect().contains(local)) {
        runLoggingErrors("Error deleting command group: ", [this] { reportDelete(); });
        return true;
    }
    if (!group)
        return false;
    if (runAllButtonRect().contains(local)) {
        // Passes the group's live running state, while the button's glyph comes from the shown
        // rows.
        command_group_actions::toggleAll(group, group->isRunning());
        return true;
    }
    if (!listRect().contains(local))
        return false;
    for (int row = 0; row < rowCount(); ++row) {
        // Copied rather than referenced so the task stays valid if an action re-reads the group
        // and clears m_shownTasks.
        const std::shared_ptr<CommandTask> task = m_shownTasks[row];
        if (terminalButtonRect(row).contains(local)) {
            runLoggingErrors("Error opening the terminal: ", [&] { openTerminal(task); });
            return true;
        }
        if (runStopButtonRect(row).contains(local)) {
            // Acts on the state the row shows, so a press always does what its glyph shows: stop
            // on a row shown running, start on one shown idle.
            command_group_actions::toggleTask(group, task, rowShownRunning(row));
            return true;
        }
        if (restartButtonRect(row).contains(local)) {
            command_group_actions::restartTask(group, task);
            return true;
        }
        if (removeButtonRect(row).contains(local)) {
            runLoggingErrors("Error removing a task: ", [&] { group->removeTask(task); });
            return true;
        }
    }
    return false;
}

void CommandNodeItem::tapCard(QPointF local)
{
    if (nameRect().contains(local)) {
        renameGroup();
        return;
    }
    if (addCommandRect().contains(local)) {
        addTask();
        return;
    }
    if (!listRect().contains(local))
        return;
    for (int row = 0; row < rowCount(); ++row) {
        if (rowRect(row).contains(local)) {
            renameTask(m_shownTasks[row]);
            return;
        }
    }
}

bool CommandNodeItem::resizeStep(canvas_geometry::Corner corner, double dx, double dy)
{
    // When applyFrame() returns false nothing else is touched; otherwise the list's height may
    // have changed: growing a card whose offset was 96 by 100 lowers the limit to 0 and the offset
    // with it.
    if (!applyFrame(canvas_geometry::resizeCommand({m_model->position, m_model->size}, corner, dx, dy)))
        return false;
    clampScroll();
    return true;
}

void CommandNodeItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    CanvasNodeItem::hoverMoveEvent(event);
    // Only the delete button is repainted, and only when its hover state flips.
    const bool hovered = deleteButtonRect().contains(event->pos());
    if (hovered != m_deleteHovered) {
        m_deleteHovered = hovered;
        update(deleteButtonRect());
    }
    // Set on every move, so the tip empties as soon as the pointer leaves a name or row.
    setToolTip(fullTextAt(event->pos()));
}

QString CommandNodeItem::fullTextAt(const QPointF& local) const
{
    // Names and commands are cut to the card's width; the tool tip gives them whole.
    if (nameRect().contains(local))
        return command().group ? command().group->groupName() : QString();
    if (!listRect().contains(local))
        return QString();
    for (int row = 0; row < rowCount(); ++row) {
        if (rowRect(row).contains(local))
            return m_shownTasks[row]->name + QLatin1Char('\n') + m_shownTasks[row]->command;
    }
    return QString();
}

void CommandNodeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    CanvasNodeItem::hoverLeaveEvent(event);
    if (m_deleteHovered) {
        m_deleteHovered = false;
        update(deleteButtonRect());
    }
}

// ---- Dialogs and the terminal ------------------------------------------------------------------

QWidget* CommandNodeItem::dialogAnchor() const
{
    // The first view of the scene anchors every dialog and the terminal; null without a scene or a
    // view.
    if (!scene() || scene()->views().isEmpty())
        return nullptr;
    return scene()->views().first();
}

void CommandNodeItem::openTerminal(const std::shared_ptr<CommandTask>& task) const
{
    if (const CommandGroup* group = command().group.get())
        command_group_actions::openTerminal(dialogAnchor(), *group, task);
}

void CommandNodeItem::addTask()
{
    // Each new task gets a fresh UUID without braces from the generator passed here.
    command_group_actions::addTask(dialogAnchor(), command().group, command_group_actions::NewTaskTexts::Trimmed,
                                   [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); });
}

void CommandNodeItem::renameTask(const std::shared_ptr<CommandTask>& task)
{
    command_group_actions::renameTask(dialogAnchor(), command().group, task);
}

void CommandNodeItem::renameGroup()
{
    command_group_actions::renameGroup(dialogAnchor(), command().group);
}

// ---- Painting ----------------------------------------------------------------------------------

void CommandNodeItem::paintNode(QPainter* painter)
{
    // When paintCard() returns false, the header, rows, footer and handles are all skipped.
    if (!paintCard(painter, headerHeight, theme::command))
        return;
    paintHeader(painter);
    painter->save();
    // Clipped to the list so a row scrolled half out is cut at the header and footer lines; save
    // and restore keep the clip to the rows alone.
    painter->setClipRect(listRect(), Qt::IntersectClip);
    const QRectF list = listRect();
    for (int row = 0; row < rowCount(); ++row) {
        const QRectF rect = rowRect(row);
        // Rows wholly above or below the list are not painted at all.
        if (rect.bottom() >= list.top() && rect.top() <= list.bottom())
            paintRow(painter, row);
    }
    painter->restore();
    paintFooter(painter);
    // Painted last so the handles lie over the footer and rows.
    paintHandles(painter, theme::white, theme::command);
}

void CommandNodeItem::paintHeader(QPainter* painter) const
{
    const QRectF card = cardRect();
    theme::paintIcon(*painter, QRectF(card.left() + 12, card.top() + 10, 24, 24), theme::glyph::command, 20,
                     theme::command);
    const QFont title = theme::font(14, QFont::DemiBold);
    painter->setFont(title);
    painter->setPen(theme::textDark);
    const QRectF name = nameRect();
    const QString groupName = command().group ? command().group->groupName() : QString();
    painter->drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetricsF(title).elidedText(groupName, Qt::ElideRight, name.width()));
    if (!m_shownTasks.isEmpty()) {
        // Shows stop while any shown row is running; with the lists empty it shows play.
        const bool running = std::find(m_shownRunning.begin(), m_shownRunning.end(), true) != m_shownRunning.end();
        paintRoundButton(painter, runAllButtonRect(), running ? theme::glyph::stop : theme::glyph::play, 22,
                         running ? theme::taskStop : theme::taskRunning);
    }
    paintRoundButton(painter, deleteButtonRect(), theme::glyph::deleteItem, 20, theme::taskIdleIcon,
                     m_deleteHovered ? theme::deleteHover : QColor());
    // The half-unit offset centres the one-wide pen on a single pixel row at zoom 1.
    painter->setPen(QPen(theme::cardHeaderLine, 1));
    painter->drawLine(QPointF(card.left(), card.top() + headerHeight - 0.5),
                      QPointF(card.right(), card.top() + headerHeight - 0.5));
}

void CommandNodeItem::paintRow(QPainter* painter, int row) const
{
    const CommandTask& task = *m_shownTasks[row];
    const bool running = rowShownRunning(row);
    const QRectF rect = rowRect(row);
    painter->setPen(Qt::NoPen);
    painter->setBrush(running ? theme::taskRunningTint : theme::taskRowFill);
    painter->drawRoundedRect(rect, 8, 8);

    const CommandRun run = rowShownRun(row);
    // The text ends 6 before the leftmost button shown: terminal while running, else restart once
    // it has run, else run or stop.
    const QRectF firstButton = running                                ? terminalButtonRect(row)
                               : run.state != CommandRun::State::None ? restartButtonRect(row)
                                                                      : runStopButtonRect(row);
    const double textRight = firstButton.left() - 6;
    const QRectF text(rect.left() + 12, rect.top() + 6, std::max(0.0, textRight - rect.left() - 12),
                      rect.height() - 12);
    // How the last run went, right-aligned on the name's line; the name takes what is left.
    double nameWidth = text.width();
    if (const QString summary = runSummary(run, QDateTime::currentMSecsSinceEpoch()); !summary.isEmpty()) {
        const QFont summaryFont = theme::font(11, QFont::DemiBold);
        // The summary gets its width plus 2 but at most half the text: with 200 of text, a
        // 130-wide summary is cut to 100 and elided.
        const double width = std::min(QFontMetricsF(summaryFont).horizontalAdvance(summary) + 2, text.width() / 2);
        painter->setFont(summaryFont);
        painter->setPen(run.succeeded() ? theme::taskRunning : run.failed() ? theme::taskStop : theme::textMuted);
        painter->drawText(QRectF(text.right() - width, text.top(), width, text.height() / 2),
                          Qt::AlignVCenter | Qt::AlignRight,
                          QFontMetricsF(summaryFont).elidedText(summary, Qt::ElideRight, width));
        nameWidth = std::max(0.0, text.width() - width - 6);
    }
    const QFont nameFont = theme::font(13, QFont::Bold);
    painter->setFont(nameFont);
    painter->setPen(running ? theme::taskRunning : theme::textDark);
    // Name on the upper half of the text box, command or failure on the lower half.
    painter->drawText(QRectF(text.left(), text.top(), nameWidth, text.height() / 2), Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetricsF(nameFont).elidedText(task.name, Qt::ElideRight, nameWidth));
    const QFont codeFont = monospace();
    painter->setFont(codeFont);
    painter->setPen(theme::textMuted);
    QString commandLine = task.command;
    // Line breaks become spaces so a multi-line command still fits its single line.
    commandLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A task that could not start says why in place of its command.
    if (const QString failure = m_shownFailures.value(row); !running && !failure.isEmpty()) {
        painter->setPen(theme::taskStop);
        commandLine = QObject::tr("Cannot start: %1").arg(failure);
    }
    painter->drawText(QRectF(text.left(), text.center().y(), text.width(), text.height() / 2),
                      Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetricsF(codeFont).elidedText(commandLine, Qt::ElideRight, text.width()));

    // Each button is painted under the same condition that gives its rectangle, so no hidden
    // button is ever drawn.
    if (running)
        paintRoundButton(painter, terminalButtonRect(row), theme::glyph::command, 18, theme::taskRunning, theme::white);
    if (run.state != CommandRun::State::None)
        paintRoundButton(painter, restartButtonRect(row), theme::glyph::restart, 20, theme::textGrey);
    paintRoundButton(painter, runStopButtonRect(row), running ? theme::glyph::stop : theme::glyph::play, 22,
                     running ? theme::taskStop : theme::taskRunning);
    paintRoundButton(painter, removeButtonRect(row), theme::glyph::close, 16, theme::taskIdleIcon);
}

void CommandNodeItem::paintFooter(QPainter* painter) const
{
    const QRectF footer = addCommandRect();
    painter->setPen(QPen(theme::cardHeaderLine, 1));
    painter->drawLine(QPointF(footer.left(), footer.top() + 0.5), QPointF(footer.right(), footer.top() + 0.5));
    const QFont label = theme::font(13, QFont::DemiBold);
    const QString text = QObject::tr("Add Command");
    // Icon, 6 gap and label are centred together: the label starts 28 right of the icon's left
    // edge, and the 22-high icon is centred by its half-height of 11.
    const double width = 22 + 6 + QFontMetricsF(label).horizontalAdvance(text);
    const double left = footer.center().x() - width / 2;
    theme::paintIcon(*painter, QRectF(left, footer.center().y() - 11, 22, 22), theme::glyph::add, 20, theme::command);
    painter->setFont(label);
    painter->setPen(theme::command);
    painter->drawText(QRectF(left + 28, footer.top(), width - 28, footer.height()), Qt::AlignVCenter | Qt::AlignLeft,
                      text);
}

} // namespace benchloft
