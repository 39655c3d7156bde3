#pragma once

#include "viewport_transform.h"

namespace benchloft {

class CanvasNodeModel;

// The bounds the canvas keeps its values in: the 10,000-unit square, the zoom range, and how far
// outside the square a view or a node may be. Stored values come from a file anyone can edit;
// whatever they hold, what is loaded is finite and inside these bounds, so drawing, recentering
// and saving never meet NaN or infinity.
namespace canvas_limits {

inline constexpr double sceneSize = 10000.0;
inline constexpr double minZoom = 0.1;
inline constexpr double maxZoom = 10.0;
// A node keeps at least this much of itself inside the square (less when it is smaller), so it
// can still be grabbed.
inline constexpr double minInside = 50.0;
inline constexpr double minNodeSide = 1.0;

// The zoom within [minZoom, maxZoom] (1 for a value that is not a positive finite number), and a
// translation that keeps the view's top-left corner within one square of the square's edges
// (the default view's for a value that is not finite).
Viewport sanitized(const Viewport& viewport);

// Sizes within [minNodeSide, sceneSize] (a side that is not finite takes the largest), and a
// position that keeps part of the node inside the square (0 for a value that is not finite).
void sanitize(CanvasNodeModel& node);

} // namespace canvas_limits
} // namespace benchloft
