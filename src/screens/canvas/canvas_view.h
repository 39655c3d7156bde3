#pragma once

#include "services/canvas/viewport_transform.h"

#include <QGraphicsView>

namespace benchloft {

// The pan-and-zoom view of the canvas scene, bound to a Viewport (a canvas point p is drawn at
// scale·p + (x, y), origin at the view's top-left). Only the 10,000-unit square takes pointer
// input: presses outside it never reach a node and open no menu, though they still pan. A drag on
// empty canvas pans; the mouse wheel zooms about the pointer (one notch counts as 50 pixels, a
// step of Δ pixels multiplies the zoom by e^(−Δ/200)); a trackpad's two-finger scroll pans.
class CanvasView : public QGraphicsView {
    Q_OBJECT
public:
    explicit CanvasView(QGraphicsScene* scene, QWidget* parent = nullptr);

    Viewport canvasViewport() const { return m_viewport; }
    // Strips at the view's edges kept out of its viewport: floating chrome over them then covers
    // no part of the viewport, so a pan scrolls by copying pixels and repaints only what came
    // into view.
    void setChromeMargins(const QMargins& margins) { setViewportMargins(margins); }
    // Shows the scene through viewport (no signal).
    void setCanvasViewport(const Viewport& viewport);

signals:
    // The user panned or zoomed.
    void viewportChanged(const benchloft::Viewport& viewport);
    // A secondary-button press inside the square: on the node item at that point, or on none.
    void contextMenuRequested(QGraphicsItem* item, const QPoint& globalPos);
    // Delete or Backspace while no text is being edited.
    void deleteRequested();
    // Local files dropped at position (in the view's viewport).
    void filesDropped(const QStringList& paths, const QPointF& position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Draws each item only where no opaque card above it covers it.
    void drawItems(QPainter* painter, int numItems, QGraphicsItem* items[],
                   const QStyleOptionGraphicsItem options[]) override;

private:
    void applyViewport();
    void userChanged(const Viewport& viewport);
    void scrolledElsewhere();

    Viewport m_viewport;
    bool m_applying = false; // scroll bars moved by applyViewport, not by anyone else
    bool m_panning = false;
    QPointF m_lastPanPos;
};

} // namespace benchloft
