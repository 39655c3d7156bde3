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

inline constexpr int version = 2;
extern const TableDescription savedCanvases;
extern const TableDescription canvasItems;
// Version 2: the Commands board, one row holding every group and task in order.
extern const TableDescription commandBoard;

// Checks a freshly opened connection before anything writes to its file, and says whether the
// schema still has to be created (a file without a version). Refused with DatabaseError, the file
// untouched: a file written by a newer schema, and a file without a version whose tables of our
// names lack columns of ours (stamping it would make every query fail).
bool check(SqliteConnection& connection);
// Brings the file to the current version in one transaction: creates the tables of a new file,
// and adds what each later version added to a file of an older one.
void create(SqliteConnection& connection);

} // namespace schema
} // namespace benchloft
