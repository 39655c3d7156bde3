#pragma once

#include <QPixmap>
#include <QWidget>

namespace benchloft {

// A picture at its own size, centred in the widget. A picture QLabel measures text it does not
// have each time a layout asks for its size; this one only reads the picture's size.
class PictureLabel : public QWidget {
    Q_OBJECT
public:
    explicit PictureLabel(const QPixmap& picture, QWidget* parent = nullptr);

    const QPixmap& picture() const { return m_picture; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};

} // namespace benchloft
