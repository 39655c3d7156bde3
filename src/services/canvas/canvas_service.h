#pragma once

#include "canvas_bundle_writer.h"
#include "canvas_item_input.h"
#include "core/error.h"
#include "db/canvas_item.h"
#include "db/saved_canvas.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace benchloft {

class AppDatabase;

// Everything one save writes: the canvas row and its nodes, bottom to top.
struct CanvasSaveRequest {
    std::optional<qint64> canvasId; // absent: a canvas never saved before
    QList<CanvasItemInput> items;
    QString name;
    bool repack = false; // store the bytes of every item whose sourcePath names a file
    // Stored items of this canvas that the program could not read (damaged, or written by a newer
    // version): an update keeps them exactly as they are.
    QStringList keptItemIds = {};
    double viewportX = -4500.0;
    double viewportY = -4500.0;
    double viewportScale = 1.0;
};

// An update found no row for its canvas (deleted meanwhile, or never there); nothing was written.
class CanvasGoneError : public Error {
public:
    CanvasGoneError();
};

// A saved canvas as one read found it: the row and its items in ascending z_index.
struct LoadedCanvas {
    SavedCanvas canvas;
    QList<CanvasItem> items;
};

// Writes whole canvases to the canvas database. One serves the application (its context owns it),
// so the ordering of saves holds however often pages are rebuilt. Every save and every import is one job in one
// transaction on the database worker, so a failure leaves the previous state intact.
class CanvasService {
public:
    explicit CanvasService(AppDatabase& database);
    ~CanvasService();

    // Saves a canvas and returns its id (the given one, or the new row's). The request is taken
    // as it is now. An update of a canvas whose row is gone fails with CanvasGoneError and writes
    // nothing. Saves of one canvas never interleave, and bursts coalesce: while one save of a
    // canvas is queued or running, at most one more waits; a newer request replaces the waiting
    // one, and the replaced request's caller gets the result of the save that replaced it.
    QFuture<qint64> saveCanvas(const CanvasSaveRequest& request);

    // Reads a canvas row and its items in one database job, so no save lands between the two
    // reads; nullopt when there is no such row. Image items whose file is missing but that carry
    // packed bytes are then written into the copied-images folder off the database thread, and
    // the new path is stored, so the picture is written once and survives later saves.
    QFuture<std::optional<LoadedCanvas>> loadCanvas(qint64 canvasId);

    // Imports a .blcanvas bundle as a new saved canvas and returns its id. The bundle is decoded
    // on the thread pool (bounded by BundleLimits), then written in one short transaction; a
    // bundle that fails anywhere leaves the database as it was.
    QFuture<qint64> importFromBlcanvasBytes(const QByteArray& bytes);
    // The same for a bundle decoded (or being decoded) elsewhere.
    QFuture<qint64> importDecoded(QFuture<CanvasBundle> decoded);

    // Opens a .blcanvas file the user chose as a new saved canvas, as importFromBlcanvasBytes
    // does, with two differences: the file is never read whole (the manifest is decoded on the
    // thread pool, then each picture streams from the file into its row inside the transaction,
    // so memory stays bounded by about one picture), and items whose id another canvas already
    // holds get fresh ids, so
    // opening a bundle twice, or a bundle of a canvas still here, takes nothing from another
    // canvas. Errors name the file and what was wrong with it.
    QFuture<qint64> openBlcanvasFile(const QString& path);

    // Writes a canvas as a .blcanvas bundle at path off the UI thread (writeCanvasBundle).
    QFuture<CanvasExportResult> exportToBlcanvas(const CanvasExportRequest& request, const QString& path);

private:
    enum class TakenIds { TakeOver, Renew };
    QFuture<qint64> importBundle(QFuture<CanvasBundle> decoded, TakenIds takenIds);

    struct PendingSave;
    AppDatabase& m_database;
    std::map<qint64, std::shared_ptr<PendingSave>> m_pending; // per canvas id; UI thread only
};

} // namespace benchloft
