/*
 * Wraps one sqlite3_stmt with checked binders, a step loop and column readers, turning SQLite
 * result codes into thrown errors through throwSqliteError. Binders return the statement so calls
 * can be chained; step advances, execute drains, and the readers look at the row that step last
 * produced. The destructor resets the statement and clears its bindings but never finalizes it, so
 * the handle stays usable for its next borrower.
 */
#include "sqlite_statement.h"

#include "core/error.h"
#include "sqlite_error.h"

#include <sqlite3.h>

namespace benchloft {

// Takes the pointer as given; only the destructor checks it for null.
SqliteStatement::SqliteStatement(sqlite3_stmt* statement) : m_statement(statement) {}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept : m_statement(other.m_statement)
{
    // Nulling the source keeps its destructor from resetting the statement this object now uses.
    other.m_statement = nullptr;
}

SqliteStatement::~SqliteStatement()
{
    // A moved-from object holds null and does nothing here.
    if (m_statement) {
        // Resetting first ends any half-read run; clearing the bindings then sets every parameter
        // back to NULL, so a later borrower never inherits these values.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
}

void SqliteStatement::check(int resultCode) const
{
    // Any code other than SQLITE_OK throws, so an out-of-range bind index surfaces as an
    // exception.
    if (resultCode != SQLITE_OK)
        throwSqliteError(sqlite3_db_handle(m_statement));
}

SqliteStatement& SqliteStatement::bindInt64(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_statement, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bindDouble(int index, double value)
{
    check(sqlite3_bind_double(m_statement, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bindText(int index, const QString& value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the temporary UTF-8 array may die as soon
    // as this returns.
    const QByteArray utf8 = value.toUtf8();
    check(
        sqlite3_bind_text64(m_statement, index, utf8.constData(), quint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int index, const QByteArray& value)
{
    // A null pointer would bind NULL; an empty array must stay an empty blob.
    static const char empty = 0;
    check(sqlite3_bind_blob64(m_statement, index, value.isEmpty() ? &empty : value.constData(), quint64(value.size()),
                              SQLITE_TRANSIENT));
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index)
{
    check(sqlite3_bind_null(m_statement, index));
    return *this;
}

SqliteStatement& SqliteStatement::bindText(int index, const std::optional<QString>& value)
{
    // An empty optional binds NULL; a present but empty string binds empty text.
    return value ? bindText(index, *value) : bindNull(index);
}

SqliteStatement& SqliteStatement::bindBlob(int index, const std::optional<QByteArray>& value)
{
    return value ? bindBlob(index, *value) : bindNull(index);
}

bool SqliteStatement::step()
{
    // Any other code, such as a constraint failure or a busy database, is neither a row nor done
    // and throws with the connection's message.
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throwSqliteError(sqlite3_db_handle(m_statement));
}

int SqliteStatement::execute()
{
    while (step()) {
    }
    // The count belongs to the connection, not the statement: it is that of the last INSERT,
    // UPDATE or DELETE completed on it.
    return sqlite3_changes(sqlite3_db_handle(m_statement));
}

void SqliteStatement::reset()
{
    // Unlike the destructor, this keeps the bindings, so only the parameters that change need
    // binding again.
    sqlite3_reset(m_statement);
}

bool SqliteStatement::isNull(int column) const
{
    // Meaningful only while step has just returned true; it gives the type of the current row's
    // value.
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

void SqliteStatement::requireNotNull(int column) const
{
    if (isNull(column))
        throw DatabaseError(QStringLiteral("column \"%1\" holds NULL but must not")
                                .arg(QString::fromUtf8(sqlite3_column_name(m_statement, column))));
}

qint64 SqliteStatement::int64(int column) const
{
    requireNotNull(column);
    // The check matters because SQLite reads NULL as 0 here, which would be indistinguishable from
    // a stored zero.
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::real(int column) const
{
    requireNotNull(column);
    return sqlite3_column_double(m_statement, column);
}

QString SqliteStatement::text(int column) const
{
    requireNotNull(column);
    // The dereference cannot fail: requireNotNull has already thrown for NULL.
    return *optionalText(column);
}

std::optional<QString> SqliteStatement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    // sqlite3_column_text is called before sqlite3_column_bytes, so the byte count is that of the
    // UTF-8 text just produced.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
}

std::optional<QByteArray> SqliteStatement::optionalBlob(int column) const
{
    if (isNull(column))
        return std::nullopt;
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    // An empty blob still yields a present value, kept apart from the nullopt that stands for
    // NULL.
    return QByteArray(data, sqlite3_column_bytes(m_statement, column));
}

} // namespace benchloft
