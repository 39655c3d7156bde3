#pragma once

#include <QFuture>
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace benchloft {

// A soft shadow under a widget, in the manner of Material elevation. It is a sibling stacked right
// below the widget that follows its geometry, visibility, stacking and parent, and paints a blurred
// rounded rect made once per size (the first one on a thread, ahead of the first paint).
// QGraphicsDropShadowEffect instead renders the widget offscreen and blurs it again on every paint.
class DropShadow : public QWidget {
    Q_OBJECT
public:
    struct Style {
        qreal blurRadius = 24;
        qreal offsetY = 6;
        int alpha = 40;
        qreal cornerRadius = -1; // negative: fully rounded ends (a pill)
    };

    DropShadow(QWidget* target, const Style& style);

    // The blurred shape for a target of size, with blurRadius of room on every side.
    static QImage blurredShape(const QSize& size, const Style& style);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void prepare();
    QString styleKey(const QSize& targetSize, qreal ratio) const;
    QString pictureKey() const; // the whole picture's, for this size

    QPointer<QWidget> m_target;
    Style m_style;
    bool m_painted = false;
    QFuture<QImage> m_prepared; // the picture for m_preparedKey, being made
    QString m_preparedKey;
};

} // namespace benchloft
