/*
 * Implements find for a terminal. Matches come from the on-screen text and history, searched
 * synchronously, and from the task's log, searched in the thread pool for older lines the screen
 * no longer holds. m_current indexes the combined list, with log matches first and then screen
 * matches, and starts on the newest match. Each search bumps m_generation so that late results are
 * dropped. A shared cancel flag lets a new search, closing the bar or destroying it stop a running
 * log search. showCurrent either highlights a screen match or asks for a stretch of the log
 * through logStretchWanted.
 */
#include "terminal_find_bar.h"

#include "core/error.h"
#include "pill_button.h"
#include "services/common/run_in_pool.h"
#include "services/terminal/log_search.h"
#include "terminal_view.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace benchloft {

namespace {

// Lines of the log shown around a match found there.
constexpr qint64 stretchContext = 40;
// The cap on the number of log matches passed to LogSearch::find.
constexpr size_t maxLogMatches = 1000;

} // namespace

TerminalFindBar::TerminalFindBar(TerminalScreen* screen, TerminalView* view, QString logPath, QWidget* parent)
    : QWidget(parent), m_screen(screen), m_view(view), m_logPath(std::move(logPath))
{
    setObjectName(QStringLiteral("terminalFindBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(6);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("findField"));
    m_field->setAccessibleName(tr("Find in terminal"));
    m_field->setPlaceholderText(tr("Find in the screen, its history and the log"));
    m_field->setClearButtonEnabled(true);
    m_field->installEventFilter(this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("findStatus"));
    theme::setTextColor(m_status, theme::terminalIcon);
    // Builds one icon-only button; tip serves as both the tooltip and the accessible name.
    auto button = [this](char16_t glyph, const QString& tip, const char* name) {
        auto* b = new PillButton(glyph, QString(), this);
        b->setObjectName(QLatin1String(name));
        b->setForeground(theme::white);
        b->setHoverFill(theme::hoverOnFill);
        b->setPadding(4, 30);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        return b;
    };
    // Up, down and close glyphs of the icon font.
    PillButton* up = button(0xe316, tr("Previous match (Shift+Enter)"), "findPrevious");
    PillButton* down = button(0xe313, tr("Next match (Enter)"), "findNext");
    PillButton* done = button(theme::glyph::close, tr("Close find (Escape)"), "findClose");
    row->addWidget(m_field, 1);
    row->addWidget(m_status);
    row->addWidget(up);
    row->addWidget(down);
    row->addWidget(done);
    connect(up, &QAbstractButton::clicked, this, &TerminalFindBar::previous);
    connect(down, &QAbstractButton::clicked, this, &TerminalFindBar::next);
    connect(done, &QAbstractButton::clicked, this, &TerminalFindBar::close);
    // A short pause after typing, so a fast typist does not start a search a key.
    auto* debounce = new QTimer(this);
    debounce->setSingleShot(true);
    debounce->setInterval(150);
    connect(debounce, &QTimer::timeout, this,
            [this] { runLoggingErrors("Error finding text: ", [this] { search(); }); });
    // Every change restarts the timer, so the search runs 150 ms after the last keystroke.
    connect(m_field, &QLineEdit::textChanged, debounce, qOverload<>(&QTimer::start));
    // The bar starts hidden until open is called.
    hide();
}

TerminalFindBar::~TerminalFindBar()
{
    // Tells a still-running log search to stop; the shared pointer keeps the flag alive for the
    // task.
    if (m_cancel)
        *m_cancel = true;
}

void TerminalFindBar::open()
{
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    // Selecting the old query lets new typing replace it.
    m_field->selectAll();
}

void TerminalFindBar::close()
{
    if (m_cancel)
        *m_cancel = true;
    hide();
    // Empty highlights and index −1 clear the view's marks.
    m_view->setHighlights({}, -1);
    m_view->setFocus(Qt::OtherFocusReason);
    emit terminalWanted();
    emit closed();
}

bool TerminalFindBar::eventFilter(QObject* watched, QEvent* event)
{
    // Navigation keys are consumed by returning true, so the line edit never sees them.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            shift ? previous() : next();
            return true;
        case Qt::Key_Up:
            previous();
            return true;
        case Qt::Key_Down:
            next();
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TerminalFindBar::search()
{
    if (m_cancel)
        *m_cancel = true;
    // The previous search's flag is set and then released, so the new search gets its own.
    m_cancel.reset();
    // Continuations capture this number; any later search makes it stale.
    const int generation = ++m_generation;
    const QString text = m_field->text();
    m_logMatches.clear();
    m_screenMatches = m_screen && !text.isEmpty() ? m_screen->find(text) : std::vector<TerminalScreen::Match>{};
    // The log list was just cleared, so the count is the screen's matches alone, and the last of
    // them is the newest.
    m_current = m_screenMatches.empty() ? -1 : matchCount() - 1;
    m_logSearching = false;
    showCurrent();
    // Without text, a log path or a screen, no log search is made.
    if (text.isEmpty() || m_logPath.isEmpty() || !m_screen)
        return updateStatus();

    // The log holds everything; the screen and history hold its last lines. Only older lines
    // are looked at there (by count of lines: wrapped rows make that a safe guess).
    const qint64 held = m_screen->historyLines() + m_screen->rows();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    m_logSearching = true;
    updateStatus();
    const QString path = m_logPath;
    // The task captures only copies and the flag, never this.
    runInPool([path, text, cancel] { return LogSearch::find(path, text, -1, maxLogMatches, cancel.get()); })
        .then(this,
              [this, generation, held](const LogSearch::Result& result) {
                  // A result for an older query is ignored.
                  if (generation != m_generation)
                      return;
                  m_logSearching = false;
                  const qint64 beyond = result.lines - held;
                  for (const LogSearch::Match& match : result.matches) {
                      if (match.line < beyond)
                          m_logMatches.emplace_back(match.line, match.text);
                  }
                  // Log matches sit before the screen matches, so the same screen match moves:
                  // index 3 becomes 13 after 10 log matches.
                  if (m_current >= 0)
                      m_current += int(m_logMatches.size()); // the same match, now after the log's
                  else if (!m_logMatches.empty()) {
                      // With no screen matches, the newest log match is shown.
                      m_current = int(m_logMatches.size()) - 1;
                      showCurrent();
                  }
                  updateStatus();
              })
        .onFailed(this, [this, generation](const std::exception& error) {
            // The searching flag is cleared only for the current search, but every failure is
            // logged.
            if (generation == m_generation)
                m_logSearching = false;
            logError("Error searching the task's log: ", error);
            updateStatus();
        });
}

void TerminalFindBar::next()
{
    if (matchCount() == 0)
        return;
    // Wraps around: from the last match, next goes back to 0.
    m_current = (m_current + 1) % matchCount();
    showCurrent();
    updateStatus();
}

void TerminalFindBar::previous()
{
    if (matchCount() == 0)
        return;
    // Adding the count keeps the index non-negative: from 0 it goes to count − 1.
    m_current = (m_current - 1 + matchCount()) % matchCount();
    showCurrent();
    updateStatus();
}

void TerminalFindBar::showCurrent()
{
    // A negative value means the current match is in the log, or there is none.
    const int inScreen = m_current - int(m_logMatches.size());
    m_view->setHighlights(m_screenMatches, inScreen >= 0 ? inScreen : -1);
    if (m_current < 0 || inScreen >= 0) {
        if (inScreen >= 0)
            m_view->showLine(m_screenMatches[size_t(inScreen)].line);
        emit terminalWanted();
        return;
    }
    // In the log beyond the history: the stretch around it, read off the UI thread.
    const qint64 line = m_logMatches[size_t(m_current)].first;
    const qint64 first = std::max<qint64>(0, line - stretchContext);
    const int generation = m_generation;
    const QString path = m_logPath;
    runInPool([path, first] { return LogSearch::stretch(path, first, 2 * stretchContext + 1); })
        .then(this,
              [this, generation, first, line](const QString& text) {
                  // A stretch arriving after the query changed is dropped.
                  if (generation == m_generation)
                      emit logStretchWanted(text, first, line);
              })
        .onFailed(this, [](const std::exception& error) { logError("Error reading the task's log: ", error); });
}

void TerminalFindBar::updateStatus()
{
    QString status;
    if (!m_field->text().isEmpty()) {
        // One-based for display, for example "3 of 12".
        status = matchCount() == 0 ? tr("No matches") : tr("%1 of %2").arg(m_current + 1).arg(matchCount());
        if (!m_logMatches.empty())
            status += tr(" (%1 in the log)").arg(m_logMatches.size());
        if (m_logSearching)
            status += tr(", searching the log…");
    }
    m_status->setText(status);
}

} // namespace benchloft
