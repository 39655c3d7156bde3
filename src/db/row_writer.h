#pragma once

#include "core/error.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cmath>
#include <optional>
#include <variant>

namespace benchloft {

class SqliteStatement;

// Turns the present fields of a partial row into INSERT, upsert and UPDATE statements with bound
// values, validating on the way: a required column that is absent, or a NOT NULL column given
// NULL, throws ValidationError naming the column before anything reaches SQLite.
class RowWriter {
public:
    enum class Need { Optional, Required };

    explicit RowWriter(const char* table) : m_table(table) {}

    template <typename T> void add(const char* column, const std::optional<T>& field, Need need)
    {
        if (!field) {
            if (need == Need::Required)
                throw ValidationError(QStringLiteral("%1.%2 is required").arg(m_table, column));
            return;
        }
        m_values.push_back({column, sqlValue(column, *field)});
    }

    QByteArray insertSql() const;
    // INSERT that becomes an UPDATE of every other present column when keyColumn conflicts.
    QByteArray upsertSql(const char* keyColumn) const;
    // UPDATE of every present column but keyColumn, WHERE keyColumn matches; bind with
    // bindForUpdate. Empty when there is nothing to set.
    QByteArray updateSql(const char* keyColumn) const;

    void bindAll(SqliteStatement& statement) const;
    void bindForUpdate(SqliteStatement& statement, const char* keyColumn) const;

private:
    using Value = std::variant<std::monostate, qint64, double, QString, QByteArray>;
    struct Column {
        const char* name;
        Value value;
    };

    Value sqlValue(const char* column, double v) const
    {
        // SQLite stores NaN as NULL, which every REAL column of ours forbids.
        if (std::isnan(v))
            throw ValidationError(QStringLiteral("%1.%2 must not be NULL (NaN)").arg(m_table, column));
        return v;
    }
    static Value sqlValue(const char*, qint64 v) { return v; }
    static Value sqlValue(const char*, const QString& v) { return v; }
    template <typename T> static Value sqlValue(const char*, const std::optional<T>& v)
    {
        return v ? Value(*v) : Value();
    }
    static void bind(SqliteStatement& statement, int index, const Value& value);

    QString m_table;
    QList<Column> m_values;
};

} // namespace benchloft
