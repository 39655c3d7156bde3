#pragma once

#include <QWidget>

class QVariantAnimation;

namespace benchloft {

// A small circular progress indicator, by default in the accent colour: an arc that turns while
// shown, over a faint track; it fills whatever size it is given.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 32}; }
    void setColors(const QColor& arc, const QColor& track);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* m_spin;
    qreal m_angle = 0;
    QColor m_arc;
    QColor m_track;
};

} // namespace benchloft
