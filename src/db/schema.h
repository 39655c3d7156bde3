#pragma once

namespace benchloft {

class SqliteConnection;

// One table of the canvas database: its name and the statement that creates it.
struct TableDescription {
    const char* name;
    const char* createSql;
};

namespace schema {

inline constexpr int version = 1;
extern const TableDescription savedCanvases;
extern const TableDescription canvasItems;

// Brings a freshly opened connection to schema version 1: a file without schema gets both tables
// and user version 1; a file at version 1 is left unchanged. A file written by a newer schema is
// refused with DatabaseError rather than written to.
void ensure(SqliteConnection& connection);

} // namespace schema
} // namespace benchloft
