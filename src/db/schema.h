#pragma once

#include <QByteArray>
#include <QList>

namespace benchloft {

class SqliteConnection;

// One table of the canvas database: its name, the statement that creates it and its columns.
struct TableDescription {
    const char* name;
    const char* createSql;
    QList<QByteArray> columns;
};

namespace schema {

inline constexpr int version = 1;
extern const TableDescription savedCanvases;
extern const TableDescription canvasItems;

// Checks a freshly opened connection before anything writes to its file, and says whether the
// schema still has to be created (a file without a version). Refused with DatabaseError, the file
// untouched: a file written by a newer schema, and a file without a version whose tables of our
// names lack columns of ours (stamping it would make every query fail).
bool check(SqliteConnection& connection);
// Creates both tables (where absent) and stamps version 1, in one transaction.
void create(SqliteConnection& connection);

} // namespace schema
} // namespace benchloft
