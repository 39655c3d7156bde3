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
    {"id", "name", "created_at", "updated_at", "canvas_width", "canvas_height", "viewport_x", "viewport_y",
     "viewport_scale"},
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
    {"id", "canvas_id", "item_type", "source_path", "packed_data", "position_x", "position_y", "width", "height",
     "z_index"},
};

const TableDescription commandBoard{
    "command_board",
    "CREATE TABLE IF NOT EXISTS \"command_board\" ("
    "\"id\" INTEGER NOT NULL PRIMARY KEY CHECK (\"id\" = 1), "
    "\"groups_json\" TEXT NOT NULL, "
    "\"updated_at\" INTEGER NOT NULL)",
    {"id", "groups_json", "updated_at"},
};

namespace {

constexpr const char* savedCanvasesByUpdateSql =
    "CREATE INDEX IF NOT EXISTS \"saved_canvases_updated_at\" ON \"saved_canvases\" (\"updated_at\")";

// The columns of an existing table (none when the table does not exist).
QList<QByteArray> columnsOf(SqliteConnection& connection, const char* table)
{
    SqliteStatement query = connection.prepare("SELECT name FROM pragma_table_info(?)");
    query.bindText(1, QString::fromUtf8(table));
    QList<QByteArray> columns;
    while (query.step())
        columns.append(query.text(0).toUtf8());
    return columns;
}

} // namespace

bool check(SqliteConnection& connection)
{
    const int found = connection.userVersion();
    if (found == version)
        return false;
    if (found > version)
        throw DatabaseError(QStringLiteral("the canvas database has schema version %1; this build "
                                           "reads version %2 only")
                                .arg(found)
                                .arg(version));
    for (const TableDescription* table : {&savedCanvases, &canvasItems, &commandBoard}) {
        const QList<QByteArray> existing = columnsOf(connection, table->name);
        if (existing.isEmpty())
            continue;
        for (const QByteArray& column : table->columns)
            if (!existing.contains(column))
                throw DatabaseError(QStringLiteral("the canvas database's table \"%1\" has no column \"%2\"; "
                                                   "it was not made by this program")
                                        .arg(QString::fromUtf8(table->name), QString::fromUtf8(column)));
    }
    return true;
}

void create(SqliteConnection& connection)
{
    // Each step brings a file of the version before it up by one; a new file takes them all. The
    // steps and the stamp commit together, so a failed upgrade leaves the file as it was.
    const int found = connection.userVersion();
    SqliteTransaction transaction(connection);
    if (found < 1) {
        connection.execute(savedCanvases.createSql);
        connection.execute(canvasItems.createSql);
    }
    if (found < 2) {
        connection.execute(commandBoard.createSql);
        // Home and the saved-canvas list ask for the newest few canvases: an index on the update
        // time answers that without sorting the whole history.
        connection.execute(savedCanvasesByUpdateSql);
    }
    connection.execute("PRAGMA user_version = 2");
    transaction.commit();
}

} // namespace benchloft::schema
