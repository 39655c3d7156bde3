#pragma once

#include "db/canvas_item.h"
#include "core/error.h"
#include "db/saved_canvas.h"

#include <QByteArray>
#include <QList>

namespace benchloft {

// A .blcanvas bundle that failed a rule of the format (missing manifest, a value of the wrong
// type). Archive and JSON decoding errors carry their decoder's text.
class BundleError : public Error {
public:
    using Error::Error;
};

// The content of a .blcanvas bundle, decoded and checked, ready to be written: the canvas row
// (without id and timestamps) and its complete item rows (canvas id 0), in manifest order.
struct CanvasBundle {
    SavedCanvasesCompanion canvas;
    QList<CanvasItem> items;

    // Decodes a whole bundle from memory; throws BundleError or Error, having written nothing.
    // Items without an id get a fresh version-4 UUID; image items take the bytes of the first
    // entry (in central-directory order) named "assets/" + id + "." + anything.
    static CanvasBundle fromBytes(const QByteArray& bytes);
};

} // namespace benchloft
