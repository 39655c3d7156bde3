#include "schema.h"

#include "core/error.h"
#include "sqlite_connection.h"

namespace benchloft::schema {

const TableDescription savedCanvases{
    "saved_canvases",
    "CREATE TABLE IF NOT EXISTS \"saved_canvases\" ("
    "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "\"name\" TEXT NOT NULL, "
    "\"created_at\" INTEGER NOT NULL, "
    "\"updated_at\" INTEGER NOT NULL, "
    "\"canvas_width\" REAL NOT NULL DEFAULT 10000.0, "
    "\"canvas_height\" REAL NOT NULL DEFAULT 10000.0, "
    "\"viewport_x\" REAL NOT NULL DEFAULT -4500.0, "
    "\"viewport_y\" REAL NOT NULL DEFAULT -4500.0, "
    "\"viewport_scale\" REAL NOT NULL DEFAULT 1.0)",
};

const TableDescription canvasItems{
    "canvas_items",
    "CREATE TABLE IF NOT EXISTS \"canvas_items\" ("
    "\"id\" TEXT NOT NULL, "
    "\"canvas_id\" INTEGER NOT NULL, "
    "\"item_type\" TEXT NOT NULL DEFAULT 'image', "
    "\"source_path\" TEXT NULL, "
    "\"packed_data\" BLOB NULL, "
    "\"position_x\" REAL NOT NULL, "
    "\"position_y\" REAL NOT NULL, "
    "\"width\" REAL NOT NULL, "
    "\"height\" REAL NOT NULL, "
    "\"z_index\" INTEGER NOT NULL DEFAULT 0, "
    "PRIMARY KEY (\"id\"))",
};

void ensure(SqliteConnection& connection)
{
    const int found = connection.userVersion();
    if (found == version)
        return;
    if (found > version)
        throw DatabaseError(QStringLiteral("the canvas database has schema version %1; this build "
                                           "reads version %2 only")
                                .arg(found)
                                .arg(version));
    SqliteTransaction transaction(connection);
    connection.execute(savedCanvases.createSql);
    connection.execute(canvasItems.createSql);
    connection.execute("PRAGMA user_version = 1");
    transaction.commit();
}

} // namespace benchloft::schema
