#include "canvas_service.h"

#include "canvas_bundle.h"
#include "copied_images.h"
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "db/canvas_item_dao.h"
#include "services/common/run_in_pool.h"
#include "services/common/zip_archive.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <mutex>

namespace benchloft {

namespace {

// Whether a repacking save stores the bytes of this item's file. Only regular files: a note that
// reads "/" names a directory, which is nothing to pack.
bool packs(const CanvasItemInput& item, bool repack)
{
    return repack && item.sourcePath && QFileInfo(*item.sourcePath).isFile();
}

// Runs on the database worker inside a transaction.
qint64 writeCanvas(SqliteConnection& connection, const CanvasSaveRequest& request)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    SavedCanvasesCompanion canvas;
    canvas.name = request.name;
    canvas.updatedAt = now;
    canvas.canvasWidth = 10000.0;
    canvas.canvasHeight = 10000.0;
    canvas.viewportX = request.viewportX;
    canvas.viewportY = request.viewportY;
    canvas.viewportScale = request.viewportScale;

    QList<CanvasItem> rows;
    QSet<QString> keepPacked;
    rows.reserve(request.items.size());
    for (qsizetype i = 0; i < request.items.size(); ++i) {
        const CanvasItemInput& input = request.items[i];
        rows.append(CanvasItem{input.id ? *input.id : QUuid::createUuid().toString(QUuid::WithoutBraces), 0,
                               input.itemType, input.sourcePath, std::nullopt, input.positionX, input.positionY,
                               input.width, input.height, i});
        // A picture whose file is not there (its restore failed, or has not run yet) keeps its
        // packed bytes: they are its only copy until the file is written.
        if (input.id && input.itemType == QLatin1String("image") &&
            !(input.sourcePath && QFileInfo(*input.sourcePath).isFile()))
            keepPacked.insert(*input.id);
    }
    qint64 canvasId = 0;
    if (request.canvasId) {
        canvasId = *request.canvasId;
        canvas.id = canvasId;
        // Items written under a row that is gone would be orphans no list ever shows.
        if (CanvasDao::updateCanvas(connection, canvas) == 0)
            throw CanvasGoneError();
        // Rows the request writes again are updated in place rather than deleted and written anew:
        // a row that did not change is then not written at all (a drag step changes one). Rows
        // kept as stored and rows that keep their packed bytes stay too.
        QStringList spared = request.keptItemIds;
        spared.append(QStringList(keepPacked.cbegin(), keepPacked.cend()));
        for (const CanvasItemInput& input : request.items)
            if (input.id)
                spared.append(*input.id);
        CanvasItemDao::deleteItemsForCanvas(connection, canvasId, spared);
    } else {
        canvas.createdAt = now;
        canvasId = CanvasDao::insertCanvas(connection, canvas);
    }

    for (CanvasItem& row : rows)
        row.canvasId = canvasId;
    CanvasItemDao::upsertItems(connection, rows, keepPacked);
    // Pictures are streamed into their rows one after another: however many and however large,
    // only a chunk of one is in memory at a time.
    for (qsizetype i = 0; i < request.items.size(); ++i)
        if (packs(request.items[i], request.repack))
            CanvasItemDao::packFile(connection, rows[i].id, *request.items[i].sourcePath);
    return canvasId;
}

// Only a regular file is opened as a bundle: a pipe or a device would block the read for good.
void checkBundleFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw Error(QStringLiteral("file not found"));
    if (!info.isFile())
        throw Error(QStringLiteral("not a regular file"));
}

// Items whose id a stored item already has get fresh ids (the stored one belongs to another
// canvas, and writing over it would move it here).
void renewTakenIds(SqliteConnection& connection, QList<CanvasItem>& items)
{
    SqliteStatement taken = connection.prepare("SELECT 1 FROM canvas_items WHERE id = ?1");
    for (CanvasItem& item : items) {
        taken.bindText(1, item.id);
        const bool exists = taken.step();
        taken.reset();
        if (exists)
            item.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
}

} // namespace

// The newest save request of one canvas that no job has taken yet, and everyone waiting for it.
// Shared between the UI thread (which fills it) and the worker (which takes it).
struct CanvasService::PendingSave {
    std::mutex mutex;
    std::optional<CanvasSaveRequest> request;
    QList<std::shared_ptr<QPromise<qint64>>> waiters;
    bool jobQueued = false;
};

CanvasGoneError::CanvasGoneError() : Error(QObject::tr("This canvas no longer exists")) {}

CanvasService::CanvasService(AppDatabase& database) : m_database(database) {}

// Queued jobs hold their PendingSave themselves, so saves requested before this service goes
// away still run.
CanvasService::~CanvasService() = default;

QFuture<qint64> CanvasService::saveCanvas(const CanvasSaveRequest& request)
{
    if (!request.canvasId) // a first save inserts a new row: nothing to coalesce with
        return m_database.runInTransaction([request](SqliteConnection& c) { return writeCanvas(c, request); });

    std::shared_ptr<PendingSave>& slot = m_pending[*request.canvasId];
    if (!slot)
        slot = std::make_shared<PendingSave>();
    auto promise = std::make_shared<QPromise<qint64>>();
    promise->start();
    bool queueJob = false;
    {
        std::lock_guard lock(slot->mutex);
        slot->request = request;
        slot->waiters.append(promise);
        queueJob = !std::exchange(slot->jobQueued, true);
    }
    if (queueJob) {
        auto save = [pending = slot](SqliteConnection& connection) {
            CanvasSaveRequest latest;
            QList<std::shared_ptr<QPromise<qint64>>> waiters;
            {
                // From here on, a new request queues the next job.
                std::lock_guard lock(pending->mutex);
                latest = std::move(*pending->request);
                pending->request.reset();
                waiters = std::exchange(pending->waiters, {});
                pending->jobQueued = false;
            }
            try {
                SqliteTransaction transaction(connection);
                const qint64 id = writeCanvas(connection, latest);
                transaction.commit();
                for (const auto& waiter : waiters) {
                    waiter->addResult(id);
                    waiter->finish();
                }
            } catch (...) {
                for (const auto& waiter : waiters) {
                    waiter->setException(std::current_exception());
                    waiter->finish();
                }
            }
        };
        // Saves follow edits, a drag or typing queues one at every step: the worker, awake from
        // the last, takes the next within milliseconds without being woken.
        m_database.run(std::move(save), AppDatabase::Wake::Soon);
    }
    return promise->future();
}

QFuture<std::optional<LoadedCanvas>> CanvasService::loadCanvas(qint64 canvasId)
{
    AppDatabase* database = &m_database;
    return m_database
        .run([canvasId](SqliteConnection& connection) -> std::optional<LoadedCanvas> {
            std::optional<SavedCanvas> canvas = CanvasDao::getCanvas(connection, canvasId);
            if (!canvas)
                return std::nullopt;
            return LoadedCanvas{*canvas, CanvasItemDao::getItemsForCanvas(connection, canvasId)};
        })
        .then(QtFuture::Launch::Async, [database](std::optional<LoadedCanvas> loaded) {
            if (!loaded)
                return loaded;
            const QList<CanvasItem> before = loaded->items;
            copied_images::restorePackedImages(loaded->items);
            // Store the new paths right away: a canvas that is only looked at is never saved, and
            // its pictures must not be written again on every load. Only the path changes, and only
            // while the row still names the missing file, so a save that ran meanwhile wins.
            QList<std::pair<QString, std::pair<QString, std::optional<QString>>>> moved;
            for (qsizetype i = 0; i < before.size(); ++i) {
                if (before[i].sourcePath != loaded->items[i].sourcePath)
                    moved.append({before[i].id, {*loaded->items[i].sourcePath, before[i].sourcePath}});
            }
            if (!moved.isEmpty()) {
                database->run([moved](SqliteConnection& connection) {
                    runLoggingErrors("Error storing restored image path: ", [&] {
                        SqliteStatement update = connection.prepare(
                            "UPDATE canvas_items SET source_path = ?1 WHERE id = ?2 AND source_path IS ?3");
                        for (const auto& [id, paths] : moved) {
                            update.bindText(1, paths.first).bindText(2, id).bindText(3, paths.second);
                            update.execute();
                            update.reset();
                        }
                    });
                });
            }
            return loaded;
        });
}

QFuture<qint64> CanvasService::importFromBlcanvasBytes(const QByteArray& bytes)
{
    // Inflating and decoding run on the thread pool, so the database worker spends only the
    // short write transaction on a bundle and every other query keeps flowing meanwhile.
    return importBundle(runInPool([bytes] { return CanvasBundle::fromBytes(bytes); }), TakenIds::TakeOver);
}

QFuture<qint64> CanvasService::importDecoded(QFuture<CanvasBundle> decoded)
{
    return importBundle(std::move(decoded), TakenIds::TakeOver);
}

QFuture<qint64> CanvasService::openBlcanvasFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return importBundle(runInPool([path] {
                            checkBundleFile(path);
                            return CanvasBundle::fromFile(path);
                        }),
                        TakenIds::Renew)
        .onFailed([name]() -> qint64 {
            // Every failure, while decoding or while the pictures stream in, names the file.
            try {
                std::rethrow_exception(std::current_exception());
            } catch (const std::exception& error) {
                throw Error(QStringLiteral("%1: %2").arg(name, QString::fromUtf8(error.what())));
            }
        });
}

QFuture<qint64> CanvasService::importBundle(QFuture<CanvasBundle> decoded, TakenIds takenIds)
{
    AppDatabase* database = &m_database;
    return decoded
        .then(QtFuture::Launch::Sync,
              [database, takenIds](CanvasBundle bundle) {
                  return database->runInTransaction(
                      [bundle = std::move(bundle), takenIds](SqliteConnection& connection) mutable {
                          const qint64 now = QDateTime::currentMSecsSinceEpoch();
                          bundle.canvas.createdAt = now;
                          bundle.canvas.updatedAt = now;
                          if (takenIds == TakenIds::Renew)
                              renewTakenIds(connection, bundle.items);
                          const qint64 canvasId = CanvasDao::insertCanvas(connection, bundle.canvas);
                          for (CanvasItem& item : bundle.items)
                              item.canvasId = canvasId;
                          CanvasItemDao::upsertItems(connection, bundle.items);
                          // Pictures left in the archive stream into their rows one at a time.
                          for (const CanvasBundle::Picture& picture : std::as_const(bundle.pictures)) {
                              const std::unique_ptr<QIODevice> entry = bundle.archive->openEntry(picture.entry);
                              const QString name = bundle.archive->entryNames()[picture.entry];
                              CanvasItemDao::packStream(connection, bundle.items[picture.item].id, *entry, picture.size,
                                                        name);
                              // Reading on to the end has the archive check the entry's checksum.
                              char past = 0;
                              if (entry->read(&past, 1) != 0)
                                  throw BundleError(QStringLiteral("Invalid .blcanvas: %1 does not inflate to the "
                                                                   "size it declares")
                                                        .arg(name));
                          }
                          return canvasId;
                      });
              })
        .unwrap();
}

QFuture<CanvasExportResult> CanvasService::exportToBlcanvas(const CanvasExportRequest& request, const QString& path)
{
    return runInPool([request, path] { return writeCanvasBundle(request, path); });
}

} // namespace benchloft
