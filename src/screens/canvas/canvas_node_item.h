#pragma once

#include "canvas_geometry.h"
#include "services/canvas/canvas_document.h"
#include "services/canvas/canvas_node_model.h"

#include <QGraphicsItem>

#include <cstddef>
#include <functional>
#include <memory>

namespace benchloft {

// What the page hands every node view: report a change of the model (the page redraws and saves),
// raise the node as a drag starts (returning where it was in paint order), remove it (absent for
// images), report a finished drag or resize and a note's text edit (steps to undo), and ask the
// current zoom. Each takes the node it is about, so one set serves every view of a page.
struct NodeCallbacks {
    std::function<void(CanvasNodeModel&)> onUpdate;
    std::function<qsizetype(CanvasNodeModel&)> onBringToFront;
    std::function<void(CanvasNodeModel&)> onDelete;
    std::function<void(const QList<CanvasDocument::FrameChange>&)> onGestureEnd;
    std::function<void(CanvasNoteModel&, const QString& before)> onTextEdited;
    std::function<double()> getScale;
    // A note preview's "▶ Run" link under a shell code block was clicked: code is the block.
    std::function<void(const QString& code)> onRunSnippet;
};

// The painted view of one node: a box of (w + 16) × (h + 16) canvas units at the model's
// position, the card inset by 8, a round handle on each corner. A drag on the card moves the node,
// a drag on a handle resizes it (each step by the pointer's movement in view pixels divided by the
// zoom); both raise the node first. A click selects the node alone, Shift+click adds it to the
// selection or takes it out, and a drag on a selected node moves the whole selection. Subclasses
// paint the card and say how a resize step works. A card is cached as a device pixmap from its
// first paint on, so a card never shown (most of a large canvas) costs no cache.
class CanvasNodeItem : public QGraphicsItem {
public:
    // callbacks outlive the item (the page that holds them deletes its items first).
    CanvasNodeItem(std::shared_ptr<CanvasNodeModel> model, const NodeCallbacks& callbacks);

    // Cards come from a pool of their own, not the general heap: a canvas adds thousands at once,
    // and from the heap they land scattered among everything else, which made building a large
    // canvas markedly slower. Cards live on the UI thread only.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size);

    CanvasNodeModel& model() const { return *m_model; }
    const std::shared_ptr<CanvasNodeModel>& sharedModel() const { return m_model; }

    // Takes position and size from the model again (after the model changed), and draws again.
    virtual void syncFromModel();
    // Takes only position and size from the model: a moved card keeps its cached pixmap, and only
    // a resized one is drawn again.
    void syncFrame();

    // Selects the node (making it selectable first) or deselects it.
    void select(bool on);
    // Lets Qt's own selection (a rubber band) take the nodes among items.
    static void makeSelectable(const QList<QGraphicsItem*>& items);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    // Keeps the card as a device pixmap from its next paint on (see paint).
    void cacheFromNowOn()
    {
        if (cacheMode() == NoCache)
            setCacheMode(DeviceCoordinateCache);
    }
    // Turns on the card's pixmap cache and paints the card (paintNode).
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) final;

    QRectF cardRect() const;
    QRectF handleRect(canvas_geometry::Corner corner) const;

    // The part of the box the card paints fully opaque, in item coordinates: what lies beneath it
    // there need not be drawn. The card inside its rounded corners; none when the card may be
    // translucent.
    virtual QRectF opaqueRect() const;

    // True when the card shows, or waits for, the picture of the file at path.
    virtual bool waitsForPicture(const QString&) const { return false; }

    // Scrolls the content under local point by dy units, as a scrollable area under the wheel
    // would; false when there is nothing there to scroll in that direction.
    virtual bool scrollAt(QPointF, double) { return false; }

protected:
    // A press on one of the card's own controls (buttons, switches); true when it took the press.
    virtual bool pressControl(QPointF) { return false; }
    // A press and release on the card, outside its controls, with no move between them.
    virtual void tapCard(QPointF) {}
    // Paints the card, in item coordinates.
    virtual void paintNode(QPainter* painter) = 0;
    // One resize step from corner by (dx, dy) canvas units; true when the model changed.
    virtual bool resizeStep(canvas_geometry::Corner corner, double dx, double dy) = 0;

    // The callbacks, for this node; an absent one does nothing.
    void reportUpdate();
    void reportDelete();

    // Takes a resize step's result into the model; false (nothing changed) for a dropped step.
    bool applyFrame(const std::optional<canvas_geometry::Frame>& frame);
    // The white card with a header of headerHeight: plainly (header tinted with accent) when far
    // out, where it returns false and the caller draws nothing more; else rounded and outlined.
    bool paintCard(QPainter* painter, double headerHeight, const QColor& accent) const;
    // The corner handles, and the selection outline when selected.
    void paintHandles(QPainter* painter, const QColor& fill, const QColor& ring) const;
    // Scale at which details are worth drawing (text, icons); below it cards are drawn plainly.
    static bool detailed(const QPainter* painter);

    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

    std::shared_ptr<CanvasNodeModel> m_model;
    const NodeCallbacks* m_callbacks;

private:
    enum class Drag { None, Move, Resize };
    QList<CanvasNodeItem*> movingItems();
    void endGesture();

    Drag m_drag = Drag::None;
    // The nodes a gesture moves (this one, or the selection it belongs to) and their frames when
    // it started; where this node was in paint order before the gesture raised it.
    QList<std::pair<CanvasNodeItem*, CanvasEdit::Frame>> m_gesture;
    qsizetype m_raisedFrom = -1;
    bool m_moved = false;
    canvas_geometry::Corner m_corner = canvas_geometry::Corner::BottomRight;
    QPoint m_lastScreenPos;
    QSizeF m_size;
};

} // namespace benchloft
