#pragma once

#include <QWidget>

#include <functional>

namespace benchloft {

// The header bar of the saved-item popovers: a white pill with a sort button ("Sort Options",
// no action) at the left, the title in bold in the middle and a round close button at the right
// that calls onClose.
class PopoverHeader : public QWidget {
    Q_OBJECT
public:
    PopoverHeader(const QString& title, std::function<void()> onClose, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace benchloft
