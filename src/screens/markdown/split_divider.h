#pragma once

#include <QWidget>

namespace benchloft {

// The handle between the editor and the preview: a strip with a small grey grip in its middle.
// A horizontal drag anywhere on it reports how far the pointer has moved since the press.
class SplitDivider : public QWidget {
    Q_OBJECT
public:
    static constexpr int thickness = 24;

    explicit SplitDivider(QWidget* parent = nullptr);

signals:
    void dragStarted();
    void dragged(int deltaX); // since dragStarted

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    qreal m_pressX = 0;
};

} // namespace benchloft
