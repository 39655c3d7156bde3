#pragma once

#include "services/terminal/terminal_screen.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;

namespace benchloft {

class PillButton;
class TerminalView;

// Find in a terminal: the screen, its history and, beyond them, the task's log file (searched
// off the UI thread, streamed). Matches are cycled oldest to newest with Enter and back with
// Shift+Enter (or the arrows), starting at the newest; one in the screen or history is
// highlighted and scrolled to, one in the log only asks for the stretch around it to be shown
// (logStretchWanted). Escape closes the bar.
class TerminalFindBar : public QWidget {
    Q_OBJECT
public:
    TerminalFindBar(TerminalScreen* screen, TerminalView* view, QString logPath, QWidget* parent = nullptr);
    ~TerminalFindBar() override;

    // Shows the bar with the field focused and its text selected.
    void open();
    void close();
    QLineEdit* field() const { return m_field; }
    // Matches found so far, log ones first; the current one, or -1.
    int matchCount() const { return int(m_logMatches.size() + m_screenMatches.size()); }
    int current() const { return m_current; }
    void next();
    void previous();

signals:
    // The current match lies in the log beyond the history: show lines [first, first + text's
    // lines) of the log, the match being line `line`.
    void logStretchWanted(const QString& text, qint64 first, qint64 line);
    // The current match is on the screen or in the history (or there is none): show the terminal.
    void terminalWanted();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search();
    void showCurrent();
    void updateStatus();

    QPointer<TerminalScreen> m_screen;
    TerminalView* m_view;
    QString m_logPath;
    QLineEdit* m_field;
    QLabel* m_status;
    std::vector<TerminalScreen::Match> m_screenMatches;
    std::vector<std::pair<qint64, QString>> m_logMatches; // line, text
    int m_current = -1;
    bool m_logSearching = false;
    // The log search under way; set to stop it when a newer one starts.
    std::shared_ptr<std::atomic<bool>> m_cancel;
    int m_generation = 0;
};

} // namespace benchloft
