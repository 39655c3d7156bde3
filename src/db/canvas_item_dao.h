#pragma once

#include "canvas_item.h"

#include <QFuture>
#include <QIODevice>
#include <QList>
#include <QSet>
#include <QStringList>

namespace benchloft {

class AppDatabase;
class SqliteConnection;

// Reads and writes canvas_items; the same split as CanvasDao between futures and statements on a
// connection a job already holds.
class CanvasItemDao {
public:
    explicit CanvasItemDao(AppDatabase& database) : m_database(database) {}

    // The canvas's items in ascending z_index.
    QFuture<QList<CanvasItem>> getItemsForCanvas(qint64 canvasId);
    QFuture<int> deleteItemsForCanvas(qint64 canvasId);
    // Inserts the item, or overwrites the present columns of the row with its id (in any canvas).
    QFuture<void> upsertItem(const CanvasItemsCompanion& row);

    static QList<CanvasItem> getItemsForCanvas(SqliteConnection& connection, qint64 canvasId);
    static int deleteItemsForCanvas(SqliteConnection& connection, qint64 canvasId);
    // The same, sparing the items whose ids are in keep.
    static int deleteItemsForCanvas(SqliteConnection& connection, qint64 canvasId, const QStringList& keep);
    static void upsertItem(SqliteConnection& connection, const CanvasItemsCompanion& row);
    // upsertItem for complete rows, all through one prepared statement: the fast path of saves.
    // A row whose id is in keepPackedIds and that brings no packed data keeps the packed data
    // it has (a picture whose file is not there yet must not lose its only copy).
    static void upsertItems(SqliteConnection& connection, const QList<CanvasItem>& rows,
                            const QSet<QString>& keepPackedIds = {});
    // Stores the bytes of the file at path as the packed data of the item with this id, streamed
    // a chunk at a time, so a large picture never sits in memory whole. Throws Error naming the
    // file when it cannot be read or is larger than a row can hold.
    static void packFile(SqliteConnection& connection, const QString& itemId, const QString& path);
    // The same for size bytes read from source (sourceName names it in errors).
    static void packStream(SqliteConnection& connection, const QString& itemId, QIODevice& source, qint64 size,
                           const QString& sourceName);

private:
    AppDatabase& m_database;
};

} // namespace benchloft
