#pragma once

#include <QWidget>

namespace benchloft {

class PillButton;

// Minimise, maximise/restore and close, drawn by the program in a small translucent pill over
// the top-right corner of its frameless window. It watches the window, so it stays in the corner,
// above the content, with the maximise glyph in step with the window's state.
class WindowControls : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 14;

    explicit WindowControls(QWidget* window);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    PillButton* m_maximize;
};

} // namespace benchloft
