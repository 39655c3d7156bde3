#pragma once

#include "core/error.h"
#include "db/canvas_item.h"
#include "db/saved_canvas.h"

#include <QByteArray>
#include <QList>

#include <memory>

namespace benchloft {

class ZipArchive;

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

    // A bundle read from a file leaves its pictures in the archive until they are written: each
    // is the entry for items[item], of the size the archive declares (checked against the limits).
    struct Picture {
        qsizetype item = 0;
        qsizetype entry = 0;
        qint64 size = 0;
    };
    QList<Picture> pictures;
    std::shared_ptr<ZipArchive> archive; // while pictures wait in it

    // Decodes a whole bundle from memory; throws BundleError or Error, having written nothing.
    // Items without an id get a fresh version-4 UUID; image items take the bytes of the first
    // entry (in central-directory order) named "assets/" + id + "." + anything. An entry or the
    // whole bundle inflating past its limit fails with a BundleError naming the entry and limit.
    // A viewport scale of zero or below reads as 1, like a missing one.
    static CanvasBundle fromBytes(const QByteArray& bytes, const BundleLimits& limits = {});
    // The same from a file, without reading the pictures: they are listed in pictures, to be
    // streamed from the archive one at a time (a picture whose entry inflates to other than its
    // declared size fails then).
    static CanvasBundle fromFile(const QString& path, const BundleLimits& limits = {});
};

} // namespace benchloft
