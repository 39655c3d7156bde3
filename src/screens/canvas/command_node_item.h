#pragma once

#include "canvas_node_item.h"

namespace benchloft {

// The view of a command group on the canvas, painted plainly for now: a card with the group's
// name, its tasks (name and command) and a delete button. Moves and resizes like a note.
class CommandNodeItem : public CanvasNodeItem {
public:
    enum { Type = UserType + 3 };
    static constexpr double headerHeight = 44;

    CommandNodeItem(std::shared_ptr<CanvasCommandModel> model, std::shared_ptr<const NodeCallbacks> callbacks);
    int type() const override { return Type; }

    CanvasCommandModel& command() const { return static_cast<CanvasCommandModel&>(*m_model); }
    QRectF deleteButtonRect() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    bool pressControl(QPointF local) override;
    bool resizeStep(canvas_geometry::Corner corner, double dx, double dy) override;
};

} // namespace benchloft
