#pragma once

#include <QPointer>
#include <QWidget>

class QMenu;
class QPlainTextEdit;
class QStackedWidget;

namespace benchloft {

class CommandSession;
class ModalOverlay;
class TerminalFindBar;
class TerminalView;

// The live terminal of one task's session: a dark rounded dialog with the command icon, the name
// the task had when its session was created and a close button, above the session's terminal.
// It neither owns nor changes the session: closing it leaves the terminal and the process alone,
// and it stays open, showing the last screen, when the process ends.
class TerminalModal : public QWidget {
    Q_OBJECT
public:
    // The session must have completed initialize().
    explicit TerminalModal(CommandSession& session, QWidget* parent = nullptr);

    // Shows the viewer over anchor's window, on a barrier of 87 % black.
    static ModalOverlay* open(QWidget* anchor, CommandSession& session);

    static constexpr QSize preferredSize{800, 600};
    // 800 × 600, or less where the window cannot hold that: 16 pixels from the sides and 72 from
    // the top and bottom (clear of the window's controls).
    static QSize sizeFor(const QSize& window);

    TerminalView* view() const { return m_view; }
    TerminalFindBar* findBar() const { return m_findBar; }
    // The read-only view of a stretch of the log, shown for a match found there.
    QPlainTextEdit* logStretch() const { return m_logStretch; }
    // The viewer's menu: copy, paste, close, and the window's shortcuts that reach it from the
    // terminal (their Control+Shift form). Made afresh each time, so it lists what is there now.
    QMenu* shortcutMenu();
    void dismiss();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Follows the overlay (and so the window) as it resizes, so the close button stays in reach.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TerminalView* m_view;
    TerminalFindBar* m_findBar;
    QPlainTextEdit* m_logStretch;
    QStackedWidget* m_stack;
};

} // namespace benchloft
