#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace benchloft {

struct CanvasItem;

// The folder of pictures the canvas shows: every dropped image is copied here, and pictures that
// arrived only as packed bytes (imported canvases) are written here, so a canvas never depends on
// files elsewhere on the machine. Files are never renamed or deleted.
namespace copied_images {

// The documents directory joined with "benchLoft" and "canvas_images" (not created here).
QString directory();

// "<now ms>_<hash of name>.<ext>": name is the original file's last path segment; the extension
// keeps its dot and letter case, and is empty when the name has none.
QString fileName(const QString& originalName, qint64 nowMs);

// Writes bytes into the directory (created with its parents when missing) under a new name made
// from originalName: fileName()'s, or with "-<n>" before the extension when that is taken; never
// replaces a file. Returns the full path once the bytes are written. Throws Error. Any thread.
QString writeIn(const QString& originalName, const QByteArray& bytes);

// For every image item whose file is missing and that carries packed bytes: writes the bytes into
// the directory once and points the item's sourcePath at the new file. Items whose bytes cannot
// be written keep their path. Any thread (disk work: keep it off the UI thread).
void restorePackedImages(QList<CanvasItem>& items);

} // namespace copied_images
} // namespace benchloft
