#pragma once

#include <QWidget>

namespace benchloft {

// The right column of the home page: a black rounded panel.
class SideBanner : public QWidget {
    Q_OBJECT
public:
    explicit SideBanner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace benchloft
