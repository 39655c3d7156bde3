#pragma once

struct sqlite3;

namespace benchloft {

// Throws the connection's last error: DatabaseAccessError where SQLite could not open or write
// the file (permissions, a read-only folder or medium), DatabaseError otherwise.
[[noreturn]] void throwSqliteError(sqlite3* db);

} // namespace benchloft
