#pragma once

#include "services/canvas/canvas_node_model.h"
#include "services/canvas/viewport_transform.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace benchloft {

// What the canvas page shows: the open canvas's nodes (paint order, bottom first; also the order a
// save gives them), the view, and which saved canvas this is.
struct CanvasPageState {
    QList<std::shared_ptr<CanvasNodeModel>> nodes;
    Matrix4 viewTransform = transformFromViewport(Viewport{});
    std::optional<qint64> currentCanvasId; // absent until the first save
    QString currentCanvasName = QStringLiteral("Untitled");
    bool isLoading = false;
};

} // namespace benchloft
