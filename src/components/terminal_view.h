#pragma once

#include "services/terminal/terminal_screen.h"
#include "services/terminal/terminal_viewport.h"

#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QScrollBar;

namespace benchloft {

// Paints a terminal screen in the fixed terminal colours and text style and forwards input to it:
// keys with their modifiers, typed text and pastes (Control+Shift+V, Shift+Insert); Control+Shift+C
// copies the selection. No background of its own, a block cursor, a text-beam pointer, a thin
// scroll bar. The mouse selects (a double click a word, a triple click a line; the selection
// becomes the primary selection, which a middle click pastes) unless the program asked for mouse
// reports; the wheel and Shift+PgUp/PgDn/Home/End scroll the history (Shift+Up/Down jump between
// the shell's prompts, where it marks them), except on the alternate
// screen, where the wheel sends cursor keys. A click while text is selected clears the selection.
// It asks the screen for the size of its area in cells (the smallest of its views' sizes wins).
// Scroll position and selection live in the view's own viewport, so several views of one screen
// are independent. After output only the rows that changed (and the cursor's old and new rows)
// are repainted; update() merges the requests of a fast stream into one paint a frame.
class TerminalView : public QWidget {
    Q_OBJECT
public:
    explicit TerminalView(TerminalScreen* screen, QWidget* parent = nullptr);
    // The screen no longer takes this view's size into account.
    ~TerminalView() override;

    // The text style: "Courier" with its fallbacks, 14 pixels, lines 1.2 times that.
    static QFont terminalFont();
    static constexpr qreal lineHeight = 14.0 * 1.2;
    // The thin scroll bar along the right edge, beside the cells.
    static constexpr int scrollBarWidth = 8;
    qreal cellWidth() const { return m_cellWidth; }
    // Whether a key pressed while the view has focus is the terminal's (Control+letters and
    // digits included). Control+Shift combinations other than copy and paste stay with the
    // window, whose shortcuts are reachable that way; the platform's Quit keys never leave the view.
    static bool wantsKey(int key, Qt::KeyboardModifiers modifiers);
    void copySelection();
    void pasteClipboard();
    // Find: matches are painted highlighted, the current one (an index, or -1) stronger.
    void setHighlights(std::vector<TerminalScreen::Match> matches, int current);
    // Scrolls so the line is in view (near the middle when it is in the history).
    void showLine(uint64_t line);
    // Scrolls the previous (direction < 0) or next prompt the shell marked above or below the
    // view's top row to the top; past the last one, to the bottom. Returns whether it moved.
    bool jumpToPrompt(int direction);
    const TerminalViewport& viewport() const { return m_viewport; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Shortcut overrides: every key a terminal gets stays with the view (see wantsKey).
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QPoint cellAt(const QPointF& position) const;
    // Mouse events go to the program when it asked for them, unless Shift is held (then the
    // mouse selects, as in xterm).
    bool reportsMouse(Qt::KeyboardModifiers modifiers) const;
    void selectWordAt(const QPoint& cell);
    void selectLineAt(int row);
    void publishSelection(); // the X primary selection, where the platform has one
    void pastePrimarySelection();
    void syncScrollBar();
    void scrollBarMoved(int value);
    // Asks the viewport what changed since the last paint and schedules those rows.
    void scheduleRepaint();
    void paintRow(QPainter& painter, int row);
    const QFont& styledFont(uint16_t flags);

    QPointer<TerminalScreen> m_screen;
    TerminalViewport m_viewport;
    TerminalScreen::RowBuffer m_row;
    TerminalScreen::Snapshot m_snapshot;
    QFont m_font;
    std::array<std::optional<QFont>, 16> m_styledFonts; // by bold, italic, underline, strike-out
    qreal m_baseline = 0;
    int m_cursorRow = -1; // where the cursor was last scheduled for painting
    qreal m_cellWidth = 8;
    bool m_selecting = false;
    qreal m_wheelRemainder = 0;
    int m_wheelReportRemainder = 0;
    QScrollBar* m_scrollBar = nullptr;
    // A press soon after a double click on the same cell selects the line.
    QElapsedTimer m_doubleClicked;
    QPoint m_doubleClickCell;
    Qt::MouseButton m_reportedButton = Qt::NoButton;
    QPoint m_reportedCell{-1, -1};
    std::vector<TerminalScreen::Match> m_highlights; // by line, oldest first
    int m_currentHighlight = -1;
    uint64_t m_paintLine = 0; // line of row 0 during a paint
};

} // namespace benchloft
