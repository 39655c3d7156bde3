#pragma once

#include "sqlite_statement.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <memory>

namespace benchloft {

// One open SQLite connection, used by one thread at a time. Prepared statements are cached by
// their SQL text for the connection's life. The connection records which tables its statements
// changed, so that live queries know when to run again.
class SqliteConnection {
public:
    // Opens (creating if absent) the database file. Throws DatabaseError.
    explicit SqliteConnection(const QString& filePath);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs one or more statements that bind nothing and return no rows.
    void execute(const char* sql);
    SqliteStatement prepare(const QByteArray& sql);

    qint64 lastInsertRowId() const;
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
