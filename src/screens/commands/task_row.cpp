/*
 * Builds the view of one task from the values passed in: a status circle, the name, the command,
 * an optional start-failure line, an optional last-run line, and up to three buttons on the right.
 * After construction, only the last-run text changes, refreshed every second while that run is
 * Running. Every button and the context menu call the Actions callbacks inside runLoggingErrors;
 * the row never changes a task itself. The card discards and rebuilds rows when its group changes,
 * which is how they follow new states.
 */
#include "task_row.h"

#include "components/elided_label.h"
#include "components/pill_button.h"
#include "components/theme.h"
#include "core/error.h"
#include "services/commands/command_task.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace benchloft {

namespace {

// The leading circle with the command icon, green while the task runs.
class StatusIcon : public QWidget {
public:
    // The circle is a fixed 40 by 40 pixels, whatever the row's height.
    StatusIcon(bool running, QWidget* parent) : QWidget(parent), m_running(running) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Fill and icon colour both follow the running flag fixed at construction.
        painter.setBrush(m_running ? theme::taskRunningTint : theme::taskIdleCircle);
        painter.drawEllipse(QRectF(rect()));
        theme::paintIcon(painter, QRectF(rect()), theme::glyph::command, 20,
                         m_running ? theme::taskRunning : theme::taskIdleIcon);
    }

private:
    bool m_running;
};

QFont monospace()
{
    // The style hint makes Qt fall back to a fixed-pitch font when no family called "monospace" is
    // installed.
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    return font;
}

} // namespace

TaskRow::TaskRow(const std::shared_ptr<CommandTask>& task, bool running, Actions actions, const QString& failure,
                 const CommandRun& lastRun, QWidget* parent)
    : QWidget(parent), m_running(running), m_actions(std::move(actions)), m_run(lastRun)
{
    setObjectName(QStringLiteral("taskRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 16, 12);
    row->setSpacing(14);
    // Top alignment keeps the circle level with the name when the text column grows, e.g. when a
    // failure message wraps.
    row->addWidget(new StatusIcon(running, this), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* name = new ElidedLabel(task->name, this);
    name->setObjectName(QStringLiteral("taskName"));
    name->setFont(theme::font(15, QFont::Bold));
    theme::setTextColor(name, running ? theme::taskRunning : theme::textDark);
    auto* command = new ElidedLabel(task->command, this);
    command->setObjectName(QStringLiteral("taskCommand"));
    command->setFont(monospace());
    theme::setTextColor(command, theme::textMuted);
    texts->addWidget(name);
    texts->addWidget(command);
    // A start failure is shown only while the task is not running.
    if (!running && !failure.isEmpty()) {
        auto* reason = new QLabel(tr("Cannot start: %1").arg(failure), this);
        reason->setObjectName(QStringLiteral("taskFailure"));
        reason->setFont(theme::font(13));
        reason->setWordWrap(true);
        // Plain text keeps any markup-like characters in the failure message from being read as
        // rich text.
        reason->setTextFormat(Qt::PlainText);
        theme::setTextColor(reason, theme::taskStop);
        texts->addWidget(reason);
    }
    if (m_run.state != CommandRun::State::None) {
        m_runLabel = new QLabel(this);
        m_runLabel->setObjectName(QStringLiteral("taskRunStatus"));
        m_runLabel->setFont(theme::font(13, QFont::DemiBold));
        m_runLabel->setTextFormat(Qt::PlainText);
        // The colour is chosen once: green for a succeeded run, red for a failed one, muted for
        // any other state.
        theme::setTextColor(m_runLabel, m_run.succeeded() ? theme::taskRunning
                                        : m_run.failed()  ? theme::taskStop
                                                          : theme::textMuted);
        texts->addWidget(m_runLabel);
        showRun();
        // Only a Running run gets the timer: every 1000 ms the text is rebuilt with the new
        // elapsed time, e.g. "Running · 12s" then "Running · 13s". The row owns the timer, so it
        // stops with the row.
        if (m_run.state == CommandRun::State::Running) {
            auto* tick = new QTimer(this);
            connect(tick, &QTimer::timeout, this, &TaskRow::showRun);
            tick->start(1000);
        }
    }
    row->addLayout(texts, 1);

    // The "Terminal" button needs both a running task and an opener from the card.
    if (running && m_actions.onOpenTerminal) {
        auto* terminal = new PillButton(theme::glyph::command, tr("Terminal"), this);
        terminal->setObjectName(QStringLiteral("terminalButton"));
        terminal->setForeground(theme::taskRunning);
        terminal->setHoverFill(theme::hoverOverlay);
        terminal->setLabelFont(theme::font(14, QFont::DemiBold));
        connect(terminal, &QAbstractButton::clicked, this,
                [this] { runLoggingErrors("Error opening the terminal: ", m_actions.onOpenTerminal); });
        row->addWidget(terminal, 0, Qt::AlignVCenter);
    }
    // Restart appears only after a first run and when a restart action was given.
    if (m_run.state != CommandRun::State::None && m_actions.onRestart) {
        auto* restart = new PillButton(theme::glyph::restart, QString(), this);
        restart->setObjectName(QStringLiteral("restartButton"));
        restart->setIconSize(22);
        restart->setPadding(8, 40);
        restart->setForeground(theme::textGrey);
        restart->setHoverFill(theme::hoverOverlay);
        restart->setToolTip(tr("Restart"));
        connect(restart, &QAbstractButton::clicked, this,
                [this] { runLoggingErrors("Error restarting a task: ", m_actions.onRestart); });
        row->addWidget(restart, 0, Qt::AlignVCenter);
    }
    auto* runStop = new PillButton(running ? theme::glyph::stop : theme::glyph::play, QString(), this);
    runStop->setObjectName(QStringLiteral("runStopButton"));
    runStop->setIconSize(24);
    runStop->setPadding(8, 40);
    runStop->setForeground(running ? theme::taskStop : theme::taskRunning);
    runStop->setHoverFill(theme::hoverOverlay);
    runStop->setToolTip(running ? tr("Stop") : tr("Run"));
    // m_running never changes after construction, so the button runs the action matching the icon
    // it shows.
    connect(runStop, &QAbstractButton::clicked, this, [this] {
        runLoggingErrors("Error starting or stopping a task: ", m_running ? m_actions.onStop : m_actions.onRun);
    });
    row->addWidget(runStop, 0, Qt::AlignVCenter);
}

void TaskRow::showRun()
{
    // Passing the current time lets the summary compute how long a running task has been going.
    m_runLabel->setText(runSummary(m_run, QDateTime::currentMSecsSinceEpoch()));
}

void TaskRow::paintEvent(QPaintEvent*)
{
    // Idle rows paint nothing and leave the card's white showing; only running rows get the tint.
    if (!m_running)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), theme::taskRunningTint);
}

void TaskRow::contextMenuEvent(QContextMenuEvent* event)
{
    // The event is accepted even when no menu callback is set, so the card does not also handle
    // the click.
    event->accept();
    const QPoint position = event->globalPos();
    runLoggingErrors("Error opening the task menu: ", [&] {
        if (m_actions.onMenu)
            m_actions.onMenu(position);
    });
}

} // namespace benchloft
