#pragma once

#include <QWidget>

class QHBoxLayout;

namespace benchloft {

// The translucent white bar with fully rounded ends that floats over the top of every page and
// holds the logo, the timeline button and the tabs in one row.
class NavigationPill : public QWidget {
    Q_OBJECT
public:
    static constexpr int pillHeight = 52;

    explicit NavigationPill(QWidget* parent = nullptr);
    QHBoxLayout* row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row;
};

} // namespace benchloft
