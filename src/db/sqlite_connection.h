#pragma once

#include "core/error.h"
#include "sqlite_statement.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <memory>

class QIODevice;

namespace benchloft {

// SQLite could not open the file, or not for writing: missing permissions, a read-only folder or
// medium. Opening the same file read-only may still work.
class DatabaseAccessError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// One open SQLite connection, used by one thread at a time. Prepared statements are cached by
// their SQL text for the connection's life. The connection records which tables its statements
// changed, so that live queries know when to run again.
class SqliteConnection {
public:
    enum class Access {
        ReadWrite, // creates the file when absent
        ReadOnly,  // never writes; a file in WAL mode needs its shared-memory file or a writable folder
        Immutable, // never writes and takes no locks: for a file in a folder nobody can write to
    };

    // Opens the database file. Throws DatabaseError.
    explicit SqliteConnection(const QString& filePath, Access access = Access::ReadWrite);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs one or more statements that bind nothing and return no rows.
    void execute(const char* sql);
    SqliteStatement prepare(const QByteArray& sql);

    qint64 lastInsertRowId() const;
    // The largest string or blob one value may hold.
    qint64 maxValueBytes() const;
    // Streams size bytes from source into a blob column of one row, which must already hold a
    // zero-filled blob of that size (zeroblob): the bytes never sit in memory whole. Throws Error
    // naming sourceName when the source ends early or fails, DatabaseError when SQLite refuses.
    void writeBlob(const char* table, const char* column, qint64 rowid, QIODevice& source, qint64 size,
                   const QString& sourceName);
    int userVersion();

    // Names of the tables changed by committed statements since the last call.
    QSet<QByteArray> takeChangedTables();

    // Points SQLite's temporary files at the platform's temporary directory, once per process.
    static void useTemporaryDirectory(const QString& path);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Wraps a block of statements in BEGIN IMMEDIATE … COMMIT; rolls back unless commit() ran.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& connection);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void commit();

private:
    SqliteConnection& m_connection;
    bool m_done = false;
};

} // namespace benchloft
