#pragma once

#include "core/error.h"
#include "db/canvas_item.h"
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

// How far a bundle may inflate. Checked while inflating, whatever sizes the archive declares.
struct BundleLimits {
    qint64 pictureBytes = qint64(256) << 20;
    qint64 manifestBytes = qint64(64) << 20;
    qint64 totalBytes = qint64(1) << 30; // everything read from one bundle together
};

// The content of a .blcanvas bundle, decoded and checked, ready to be written: the canvas row
// (without id and timestamps) and its complete item rows (canvas id 0), in manifest order.
struct CanvasBundle {
    SavedCanvasesCompanion canvas;
    QList<CanvasItem> items;

    // Decodes a whole bundle from memory; throws BundleError or Error, having written nothing.
    // Items without an id get a fresh version-4 UUID; image items take the bytes of the first
    // entry (in central-directory order) named "assets/" + id + "." + anything. An entry or the
    // whole bundle inflating past its limit fails with a BundleError naming the entry and limit.
    // A viewport scale of zero or below reads as 1, like a missing one.
    static CanvasBundle fromBytes(const QByteArray& bytes, const BundleLimits& limits = {});
};

} // namespace benchloft
