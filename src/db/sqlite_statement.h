#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct sqlite3_stmt;

namespace benchloft {

// A prepared statement borrowed from a SqliteConnection's cache. Binding indexes start at 1,
// column indexes at 0. Destroying it resets the statement for its next use. Errors throw
// DatabaseError with SQLite's message.
class SqliteStatement {
public:
    explicit SqliteStatement(sqlite3_stmt* statement);
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    ~SqliteStatement();

    SqliteStatement& bindInt64(int index, qint64 value);
    SqliteStatement& bindDouble(int index, double value);
    SqliteStatement& bindText(int index, const QString& value);
    SqliteStatement& bindBlob(int index, const QByteArray& value);
    SqliteStatement& bindNull(int index);
    SqliteStatement& bindText(int index, const std::optional<QString>& value);
    SqliteStatement& bindBlob(int index, const std::optional<QByteArray>& value);

    // Advances to the next row; false once the statement is done.
    bool step();
    // Runs the statement to completion and returns the number of rows it changed.
    int execute();
    // Makes the statement ready to run again with new bindings.
    void reset();

    bool isNull(int column) const;
    // Readers of NOT NULL columns throw when the column holds NULL.
    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    std::optional<QString> optionalText(int column) const;
    std::optional<QByteArray> optionalBlob(int column) const;

private:
    void check(int resultCode) const;
    void requireNotNull(int column) const;

    sqlite3_stmt* m_statement;
};

} // namespace benchloft
