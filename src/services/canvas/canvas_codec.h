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

// The node a stored item describes: "command" items become command nodes, "note" items notes in
// preview, "image" items image nodes. An item it cannot read (command JSON it cannot parse, logged
// as "Error decoding command node: …"; an unknown type, from a newer version) gives nullptr, and
// the caller keeps the stored row as it is. Packed bytes are never read.
std::shared_ptr<CanvasNodeModel> decodeItem(const CanvasItem& item);

} // namespace canvas_codec
} // namespace benchloft
