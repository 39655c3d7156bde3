#pragma once

#include <QPointer>
#include <QWidget>

namespace benchloft {

class TerminalScreen;

// Paints a terminal screen in the fixed terminal colours and text style and forwards input to it:
// keys with their modifiers, typed text and pastes (Control+Shift+V, Shift+Insert); Control+Shift+C
// copies the selection. No background of its own, a block cursor, a text-beam pointer; the mouse
// selects, the wheel scrolls through the history. It takes the focus only when clicked; a click
// while text is selected clears the selection instead. Columns and rows are fitted to its size.
class TerminalView : public QWidget {
    Q_OBJECT
public:
    explicit TerminalView(TerminalScreen* screen, QWidget* parent = nullptr);

    // The text style: "Courier" with its fallbacks, 14 pixels, lines 1.2 times that.
    static QFont terminalFont();
    static constexpr qreal lineHeight = 14.0 * 1.2;
    qreal cellWidth() const { return m_cellWidth; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QPoint cellAt(const QPointF& position) const;
    void copySelection();
    void pasteClipboard();

    QPointer<TerminalScreen> m_screen;
    QFont m_font;
    qreal m_cellWidth = 8;
    bool m_selecting = false;
    qreal m_wheelRemainder = 0;
};

} // namespace benchloft
