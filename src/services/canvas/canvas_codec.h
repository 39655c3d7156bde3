#pragma once

#include "canvas_item_input.h"
#include "canvas_node_model.h"

#include <memory>

namespace benchloft {

struct CanvasItem;

// Converts between the nodes of the open canvas and their stored form.
namespace canvas_codec {

// The record a save writes for one node. Notes store their Markdown text, command nodes their
// group's compact JSON, images their path. Throws Error("Unknown node type") for any other kind.
CanvasItemInput encodeNode(const CanvasNodeModel& node);

// The node a stored item describes: "command" items become command nodes (an item whose JSON
// cannot be read is logged as "Error decoding command node: …" and gives nullptr), "note" items
// notes in preview, anything else an image node. Packed bytes are never read.
std::shared_ptr<CanvasNodeModel> decodeItem(const CanvasItem& item);

} // namespace canvas_codec
} // namespace benchloft
