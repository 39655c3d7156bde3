#pragma once

#include <QFont>
#include <QWidget>

namespace benchloft {

// One line of heading text at a display size, drawn by scaling the body text font of the same
// weight (see theme::paintScaledText): a heading needs no font of its own loaded from the system.
class HeadingLabel : public QWidget {
    Q_OBJECT
public:
    HeadingLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    int m_pixelSize;
    QFont::Weight m_weight;
};

} // namespace benchloft
