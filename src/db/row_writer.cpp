/*
 * Builds SQL from the columns added so far, in the order they were added, and binds their values
 * to match each statement's placeholders. insertSql gives one placeholder per column. upsertSql
 * reuses that text and appends a conflict clause, so it is bound with bindAll. updateSql puts the
 * key's placeholder last, in the WHERE clause, and bindForUpdate binds the key last to match.
 */
#include "row_writer.h"

#include "sqlite_statement.h"

#include <cstring>

namespace benchloft {

QByteArray RowWriter::insertSql() const
{
    QByteArray columns;
    QByteArray placeholders;
    for (const Column& c : m_values) {
        if (!columns.isEmpty()) {
            columns += ", ";
            placeholders += ", ";
        }
        columns += c.name;
        placeholders += '?';
    }
    return "INSERT INTO " + m_table.toUtf8() + " (" + columns + ") VALUES (" + placeholders + ")";
}

QByteArray RowWriter::upsertSql(const char* keyColumn) const
{
    QByteArray updates;
    for (const Column& c : m_values) {
        // The key is left out of the update list, since it is the value that conflicted.
        if (std::strcmp(c.name, keyColumn) == 0)
            continue;
        if (!updates.isEmpty())
            updates += ", ";
        updates += QByteArray(c.name) + " = excluded." + c.name;
    }
    const QByteArray onConflict = " ON CONFLICT(" + QByteArray(keyColumn) + ") DO ";
    // With columns id and name and key id this yields INSERT INTO t (id, name) VALUES (?, ?) ON
    // CONFLICT(id) DO UPDATE SET name = excluded.name; with id alone it ends in DO NOTHING.
    return insertSql() + onConflict + (updates.isEmpty() ? QByteArray("NOTHING") : "UPDATE SET " + updates);
}

QByteArray RowWriter::updateSql(const char* keyColumn) const
{
    QByteArray sets;
    for (const Column& c : m_values) {
        if (std::strcmp(c.name, keyColumn) == 0)
            continue;
        if (!sets.isEmpty())
            sets += ", ";
        sets += QByteArray(c.name) + " = ?";
    }
    if (sets.isEmpty())
        return {};
    return "UPDATE " + m_table.toUtf8() + " SET " + sets + " WHERE " + keyColumn + " = ?";
}

void RowWriter::bindAll(SqliteStatement& statement) const
{
    int index = 1;
    for (const Column& c : m_values)
        bind(statement, index++, c.value);
}

void RowWriter::bindForUpdate(SqliteStatement& statement, const char* keyColumn) const
{
    // Non-key values take indexes 1, 2, … in order, and the key takes the next index, matching the
    // WHERE placeholder that ends updateSql. For columns id, name and width with key id, name
    // binds to 1, width to 2 and id to 3.
    int index = 1;
    const Column* key = nullptr;
    for (const Column& c : m_values) {
        if (std::strcmp(c.name, keyColumn) == 0)
            key = &c;
        else
            bind(statement, index++, c.value);
    }
    if (key)
        bind(statement, index, key->value);
}

void RowWriter::bind(SqliteStatement& statement, int index, const Value& value)
{
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // monostate comes from an empty optional value passed through sqlValue, and is written
            // as SQL NULL.
            if constexpr (std::is_same_v<T, std::monostate>)
                statement.bindNull(index);
            else if constexpr (std::is_same_v<T, qint64>)
                statement.bindInt64(index, v);
            else if constexpr (std::is_same_v<T, double>)
                statement.bindDouble(index, v);
            else if constexpr (std::is_same_v<T, QString>)
                statement.bindText(index, v);
            else
                statement.bindBlob(index, v);
        },
        value);
}

} // namespace benchloft
