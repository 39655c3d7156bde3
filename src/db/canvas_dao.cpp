/*
 * Runs the SQL for saved_canvases: reads select SavedCanvas::columns and convert rows with
 * SavedCanvas::fromRow, while writes go through a RowWriter that renders INSERT or UPDATE from a
 * companion's present fields. Each member method wraps its static twin in a job on the AppDatabase
 * worker and returns the job's future.
 */
#include "canvas_dao.h"

#include "app_database.h"
#include "row_writer.h"
#include "saved_canvases_watch.h"
#include "sqlite_connection.h"

namespace benchloft {

namespace {

// timestamps sets how strictly name, created_at and updated_at are demanded: Required from
// insertCanvas, Optional from updateCanvas, which leaves absent fields unwritten. id, the size and
// the viewport columns are always optional.
RowWriter writerFor(const SavedCanvasesCompanion& row, RowWriter::Need timestamps)
{
    using Need = RowWriter::Need;
    RowWriter writer(schema::savedCanvases.name);
    writer.add("id", row.id, Need::Optional);
    writer.add("name", row.name, timestamps);
    writer.add("created_at", row.createdAt, timestamps);
    writer.add("updated_at", row.updatedAt, timestamps);
    writer.add("canvas_width", row.canvasWidth, Need::Optional);
    writer.add("canvas_height", row.canvasHeight, Need::Optional);
    writer.add("viewport_x", row.viewportX, Need::Optional);
    writer.add("viewport_y", row.viewportY, Need::Optional);
    writer.add("viewport_scale", row.viewportScale, Need::Optional);
    return writer;
}

// Steps the query to its end, one SavedCanvas per row; no rows gives an empty list.
QList<SavedCanvas> readCanvases(SqliteStatement& query)
{
    QList<SavedCanvas> canvases;
    while (query.step())
        canvases.append(SavedCanvas::fromRow(query));
    return canvases;
}

} // namespace

QList<SavedCanvas> CanvasDao::getAllCanvases(SqliteConnection& connection)
{
    SqliteStatement query = connection.prepare(QByteArray("SELECT ") + SavedCanvas::columns +
                                               " FROM saved_canvases ORDER BY updated_at DESC");
    return readCanvases(query);
}

bool CanvasDao::hasAnyCanvas(SqliteConnection& connection)
{
    SqliteStatement query = connection.prepare("SELECT 1 FROM saved_canvases LIMIT 1");
    // One stepped row is enough to answer true; an empty table answers false.
    return query.step();
}

QList<SavedCanvas> CanvasDao::getNewestCanvases(SqliteConnection& connection, int limit)
{
    SqliteStatement query = connection.prepare(QByteArray("SELECT ") + SavedCanvas::columns +
                                               " FROM saved_canvases ORDER BY updated_at DESC LIMIT ?");
    // In SQLite a negative LIMIT means no limit, so a negative value returns every canvas.
    query.bindInt64(1, limit);
    return readCanvases(query);
}

std::optional<SavedCanvas> CanvasDao::getCanvas(SqliteConnection& connection, qint64 id)
{
    SqliteStatement query =
        connection.prepare(QByteArray("SELECT ") + SavedCanvas::columns + " FROM saved_canvases WHERE id = ?");
    query.bindInt64(1, id);
    // An unknown id gives nullopt rather than an error.
    if (!query.step())
        return std::nullopt;
    return SavedCanvas::fromRow(query);
}

qint64 CanvasDao::insertCanvas(SqliteConnection& connection, const SavedCanvasesCompanion& row)
{
    const RowWriter writer = writerFor(row, RowWriter::Need::Required);
    SqliteStatement insert = connection.prepare(writer.insertSql());
    writer.bindAll(insert);
    insert.execute();
    // Read straight after execute on the same connection, so no other insert on it comes between.
    return connection.lastInsertRowId();
}

int CanvasDao::updateCanvas(SqliteConnection& connection, const SavedCanvasesCompanion& row)
{
    // Without an id there is no row to aim at, so the update is refused before any SQL is built.
    if (!row.id)
        throw ValidationError(QStringLiteral("saved_canvases.id is required to update a canvas"));
    const RowWriter writer = writerFor(row, RowWriter::Need::Optional);
    const QByteArray sql = writer.updateSql("id");
    // An empty statement from updateSql means there is nothing to set beyond id: nothing runs and
    // zero rows are reported.
    if (sql.isEmpty())
        return 0;
    SqliteStatement update = connection.prepare(sql);
    writer.bindForUpdate(update, "id");
    return update.execute();
}

QFuture<QList<SavedCanvas>> CanvasDao::getAllCanvases()
{
    return m_database.run([](SqliteConnection& c) { return getAllCanvases(c); });
}

QFuture<bool> CanvasDao::hasAnyCanvas()
{
    return m_database.run([](SqliteConnection& c) { return hasAnyCanvas(c); });
}

QFuture<QList<SavedCanvas>> CanvasDao::getNewestCanvases(int limit)
{
    return m_database.run([limit](SqliteConnection& c) { return getNewestCanvases(c, limit); });
}

SavedCanvasesWatch* CanvasDao::watchAllCanvases(QObject* parent)
{
    return new SavedCanvasesWatch(m_database, parent);
}

QFuture<std::optional<SavedCanvas>> CanvasDao::getCanvas(qint64 id)
{
    return m_database.run([id](SqliteConnection& c) { return getCanvas(c, id); });
}

QFuture<qint64> CanvasDao::insertCanvas(const SavedCanvasesCompanion& row)
{
    // The companion is captured by copy, since the job runs later on the worker, after this call
    // has returned.
    return m_database.run([row](SqliteConnection& c) { return insertCanvas(c, row); });
}

QFuture<int> CanvasDao::updateCanvas(const SavedCanvasesCompanion& row)
{
    return m_database.run([row](SqliteConnection& c) { return updateCanvas(c, row); });
}

} // namespace benchloft
