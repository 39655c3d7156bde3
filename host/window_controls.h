#pragma once

#include <QWidget>

namespace benchloft {

class PillButton;

// Minimise, maximise/restore and close, drawn by the program in a small translucent pill over
// the top-right corner of its frameless window.
class WindowControls : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 14;

    explicit WindowControls(QWidget* window);

    // Keeps the pill in the corner and the maximise glyph in step with the window's state.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PillButton* m_maximize;
};

} // namespace benchloft
