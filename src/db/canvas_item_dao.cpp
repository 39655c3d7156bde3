/*
 * Holds the statements for canvas_items: reads ordered by z_index, deletes by canvas that may
 * spare ids, and single-row upserts built by RowWriter. It also has a batch upsert through one
 * prepared statement and packs file bytes into packed_data with a zeroblob, then a streamed blob
 * write. Member methods queue the static ones as jobs on the AppDatabase worker.
 */
#include "canvas_item_dao.h"

#include "app_database.h"
#include "row_writer.h"
#include "sqlite_connection.h"

#include <QFile>
#include <QSet>

namespace benchloft {

QList<CanvasItem> CanvasItemDao::getItemsForCanvas(SqliteConnection& connection, qint64 canvasId)
{
    SqliteStatement query = connection.prepare(QByteArray("SELECT ") + CanvasItem::columns +
                                               " FROM canvas_items WHERE canvas_id = ? ORDER BY z_index ASC");
    query.bindInt64(1, canvasId);
    QList<CanvasItem> items;
    while (query.step())
        items.append(CanvasItem::fromRow(query));
    return items;
}

int CanvasItemDao::deleteItemsForCanvas(SqliteConnection& connection, qint64 canvasId)
{
    SqliteStatement remove = connection.prepare("DELETE FROM canvas_items WHERE canvas_id = ?");
    remove.bindInt64(1, canvasId);
    return remove.execute();
}

int CanvasItemDao::deleteItemsForCanvas(SqliteConnection& connection, qint64 canvasId, const QStringList& keep)
{
    // An empty keep list spares nothing, so one plain DELETE by canvas does the work.
    if (keep.isEmpty())
        return deleteItemsForCanvas(connection, canvasId);
    const QSet<QString> spared(keep.cbegin(), keep.cend()); // a save keeps every row it writes again
    SqliteStatement ids = connection.prepare("SELECT id FROM canvas_items WHERE canvas_id = ?");
    ids.bindInt64(1, canvasId);
    // Ids are gathered first and deleted only after the SELECT has run out, so no row is removed
    // while the table is still being stepped.
    QStringList doomed;
    while (ids.step()) {
        const QString id = ids.text(0);
        if (!spared.contains(id))
            doomed.append(id);
    }
    // One prepared DELETE is reused for every id and the counts are summed. For example, rows a, b
    // and c with keep [b] delete a and c and return 2.
    SqliteStatement remove = connection.prepare("DELETE FROM canvas_items WHERE id = ?");
    int removed = 0;
    for (const QString& id : std::as_const(doomed)) {
        remove.bindText(1, id);
        removed += remove.execute();
        // reset readies the statement for the next id's bind and execute; SQLite will not run a
        // finished statement again without it.
        remove.reset();
    }
    return removed;
}

void CanvasItemDao::upsertItem(SqliteConnection& connection, const CanvasItemsCompanion& row)
{
    using Need = RowWriter::Need;
    RowWriter writer(schema::canvasItems.name);
    // id, canvas_id, position and size must be present; the other fields may be absent and are
    // then not written.
    writer.add("id", row.id, Need::Required);
    writer.add("canvas_id", row.canvasId, Need::Required);
    writer.add("item_type", row.itemType, Need::Optional);
    writer.add("source_path", row.sourcePath, Need::Optional);
    writer.add("packed_data", row.packedData, Need::Optional);
    writer.add("position_x", row.positionX, Need::Required);
    writer.add("position_y", row.positionY, Need::Required);
    writer.add("width", row.width, Need::Required);
    writer.add("height", row.height, Need::Required);
    writer.add("z_index", row.zIndex, Need::Optional);
    writer.add("rowid", row.rowid, Need::Optional);
    SqliteStatement upsert = connection.prepare(writer.upsertSql("id"));
    writer.bindAll(upsert);
    upsert.execute();
}

void CanvasItemDao::upsertItems(SqliteConnection& connection, const QList<CanvasItem>& rows,
                                const QSet<QString>& keepPackedIds)
{
    // Built once, as a function static. ?11 is the keep flag: when it is set and packed_data
    // arrives NULL, the stored bytes stay. The WHERE repeats each SET value with IS NOT, which
    // compares NULLs as values, so an unchanged row is skipped. For example, stored bytes, NULL
    // incoming and flag 1 compare equal, so if nothing else differs the row is not touched.
    static const QByteArray sql =
        QByteArray("INSERT INTO canvas_items (") + CanvasItem::columns +
        ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET canvas_id = excluded.canvas_id, "
        "item_type = excluded.item_type, source_path = excluded.source_path, "
        "packed_data = CASE WHEN excluded.packed_data IS NULL AND ?11 THEN canvas_items.packed_data "
        "ELSE excluded.packed_data END, "
        "position_x = excluded.position_x, position_y = excluded.position_y, width = excluded.width, "
        "height = excluded.height, z_index = excluded.z_index "
        // A row that would not change is left alone: nothing of it is written.
        "WHERE canvas_items.canvas_id IS NOT excluded.canvas_id OR canvas_items.item_type IS NOT excluded.item_type "
        "OR canvas_items.source_path IS NOT excluded.source_path "
        "OR canvas_items.packed_data IS NOT (CASE WHEN excluded.packed_data IS NULL AND ?11 THEN "
        "canvas_items.packed_data ELSE excluded.packed_data END) "
        "OR canvas_items.position_x IS NOT excluded.position_x OR canvas_items.position_y IS NOT excluded.position_y "
        "OR canvas_items.width IS NOT excluded.width OR canvas_items.height IS NOT excluded.height "
        "OR canvas_items.z_index IS NOT excluded.z_index";
    SqliteStatement upsert = connection.prepare(sql);
    // The first ten binds follow CanvasItem::columns, the order of the INSERT's column list.
    for (const CanvasItem& row : rows) {
        // NaN would bind as NULL; SQLite's NOT NULL constraint then names the column.
        upsert.bindText(1, row.id)
            .bindInt64(2, row.canvasId)
            .bindText(3, row.itemType)
            .bindText(4, row.sourcePath)
            .bindBlob(5, row.packedData)
            .bindDouble(6, row.positionX)
            .bindDouble(7, row.positionY)
            .bindDouble(8, row.width)
            .bindDouble(9, row.height)
            .bindInt64(10, row.zIndex)
            .bindInt64(11, keepPackedIds.contains(row.id) ? 1 : 0);
        // Items outside keepPackedIds bind 0 at ?11, so an incoming NULL replaces whatever bytes
        // were stored.
        upsert.execute();
        upsert.reset();
    }
}

void CanvasItemDao::packFile(SqliteConnection& connection, const QString& itemId, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // The file's size at open time is what gets reserved and streamed.
    packStream(connection, itemId, file, file.size(), path);
}

void CanvasItemDao::packStream(SqliteConnection& connection, const QString& itemId, QIODevice& source, qint64 size,
                               const QString& sourceName)
{
    // Checked before anything is written, so an oversized source throws with the row unchanged.
    if (size > connection.maxValueBytes())
        throw Error(QStringLiteral("cannot pack %1: its %2 bytes are more than a canvas item can hold (%3 bytes)")
                        .arg(sourceName)
                        .arg(size)
                        .arg(connection.maxValueBytes()));
    SqliteStatement findRow = connection.prepare("SELECT rowid FROM canvas_items WHERE id = ?");
    findRow.bindText(1, itemId);
    // Packing only fills an existing item; it never creates a row.
    if (!findRow.step())
        throw Error(QStringLiteral("cannot pack %1: no item %2").arg(sourceName, itemId));
    const qint64 rowid = findRow.int64(0);
    findRow.reset();
    // SQLite builds the row with the zeros in memory once (the column is not the row's last), then
    // the source streams into it.
    SqliteStatement reserve = connection.prepare("UPDATE canvas_items SET packed_data = zeroblob(?) WHERE rowid = ?");
    reserve.bindInt64(1, size).bindInt64(2, rowid);
    reserve.execute();
    reserve.reset();
    // An empty source needs no streaming, because zeroblob(0) already leaves an empty blob.
    if (size > 0)
        connection.writeBlob(schema::canvasItems.name, "packed_data", rowid, source, size, sourceName);
}

QFuture<QList<CanvasItem>> CanvasItemDao::getItemsForCanvas(qint64 canvasId)
{
    return m_database.run([canvasId](SqliteConnection& c) { return getItemsForCanvas(c, canvasId); });
}

QFuture<int> CanvasItemDao::deleteItemsForCanvas(qint64 canvasId)
{
    return m_database.run([canvasId](SqliteConnection& c) { return deleteItemsForCanvas(c, canvasId); });
}

QFuture<void> CanvasItemDao::upsertItem(const CanvasItemsCompanion& row)
{
    // The job returns nothing, so the future carries only its completion or the error it threw.
    return m_database.run([row](SqliteConnection& c) { upsertItem(c, row); });
}

} // namespace benchloft
