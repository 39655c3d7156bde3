#pragma once

#include "canvas_node_model.h"

#include <QList>
#include <QString>

#include <memory>

namespace benchloft {

// One node of the open canvas that holds the text searched for, and where it was found first
// ("note", "group name", "task name", "command", "output of <task>", "image file name").
struct CanvasHit {
    std::shared_ptr<CanvasNodeModel> node;
    QString field;
};

// Every node holding text (case-insensitive): a note's text; a command group's name, its tasks'
// names and commands, and the recent output (screen and scroll-back) of tasks that ran; an image's
// file name. One hit per node, in reading order (top to bottom, then left to right), so moving
// through them walks the canvas the way it is read. Empty text finds nothing.
QList<CanvasHit> findOnCanvas(const QList<std::shared_ptr<CanvasNodeModel>>& nodes, const QString& text);

} // namespace benchloft
