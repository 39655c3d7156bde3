#pragma once

#include <QWidget>

namespace benchloft {

// The narrow column left of a timeline card: a thin vertical line with a dot beside the card's
// top. The first entry's line starts a little below its top, the last entry's stops a little
// below its top, and the others run the full height, so consecutive gutters join into one line.
class TimelineGutter : public QWidget {
    Q_OBJECT
public:
    static constexpr int topInset = 18; // where the first entry's line starts
    static constexpr int lastStop = 42; // where the last entry's line stops
    static constexpr int dotY = 30;

    TimelineGutter(bool isFirst, bool isLast, QWidget* parent = nullptr);

    // The line's vertical extent [start, end] at the current height.
    std::pair<int, int> lineSpan() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isFirst;
    bool m_isLast;
};

} // namespace benchloft
