#pragma once

#include "canvas_bundle.h"
#include "canvas_item_input.h"
#include "viewport_transform.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace benchloft {

// What a .blcanvas bundle is written from: the open canvas as it is now, nodes bottom to top.
struct CanvasExportRequest {
    QString name;
    Viewport viewport;
    QList<CanvasItemInput> items;
};

// A written bundle, and the pictures left out of it, each as "<file name>: <why>".
struct CanvasExportResult {
    QString path;
    QStringList skippedPictures;
};

// "<name>.blcanvas" with whatever a file name cannot or should not hold (separators, control
// characters, characters other desktops refuse, leading dots) replaced, so the name is safe in a
// save dialog on any system; an empty result becomes "Untitled".
QString bundleFileName(const QString& canvasName);

// Writes the canvas to path as a bundle our importer reads: "manifest.json" and each picture as
// "assets/<item id>.<extension>". The archive goes to a temporary file beside path that replaces
// path only once it is complete, so a failure leaves whatever was there. Pictures are streamed
// from their files one at a time; one that is missing, not a regular file or past the import
// limits is left out and named in the result. Items without an id get one. Image items carry
// only their file's name, never where it lay on this machine. Throws Error. Any thread.
CanvasExportResult writeCanvasBundle(const CanvasExportRequest& request, const QString& path,
                                     const BundleLimits& limits = {});

} // namespace benchloft
