#include "sqlite_connection.h"

#include "core/error.h"

#include <sqlite3.h>

#include <QMutex>

#include <unordered_map>

namespace benchloft {

namespace {

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct ConnectionDeleter {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using ConnectionHandle = std::unique_ptr<sqlite3, ConnectionDeleter>;

} // namespace

struct SqliteConnection::Private {
    // Declared first so the statements are finalized before the connection closes.
    ConnectionHandle db;
    std::unordered_map<std::string, StatementHandle> statements;
    QSet<QByteArray> pendingChanges;   // changes of the open transaction
    QSet<QByteArray> committedChanges; // changes not yet taken
    QByteArray lastChanged;             // the table the previous row change touched

    [[noreturn]] void fail() const { throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db.get()))); }

    static void onUpdate(void* self, int, const char* database, const char* table, sqlite3_int64)
    {
        // Called for every changed row: keep the common case (the same table again) cheap.
        auto* p = static_cast<Private*>(self);
        if (qstrcmp(database, "main") != 0 || p->lastChanged == table)
            return;
        p->lastChanged = table;
        p->pendingChanges.insert(p->lastChanged);
    }
    static int onCommit(void* self)
    {
        auto* p = static_cast<Private*>(self);
        p->committedChanges.unite(p->pendingChanges);
        p->pendingChanges.clear();
        p->lastChanged.clear();
        return 0;
    }
    static void onRollback(void* self)
    {
        auto* p = static_cast<Private*>(self);
        p->pendingChanges.clear();
        p->lastChanged.clear();
    }
};

SqliteConnection::SqliteConnection(const QString& filePath) : d(std::make_unique<Private>())
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(filePath.toUtf8().constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    d->db.reset(raw);
    if (rc != SQLITE_OK) {
        const QString reason = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("out of memory");
        throw DatabaseError(QStringLiteral("cannot open %1: %2").arg(filePath, reason));
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 5000);
    sqlite3_update_hook(raw, &Private::onUpdate, d.get());
    sqlite3_commit_hook(raw, &Private::onCommit, d.get());
    sqlite3_rollback_hook(raw, &Private::onRollback, d.get());
}

SqliteConnection::~SqliteConnection()
{
    d->statements.clear();
}

void SqliteConnection::execute(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(d->db.get(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(d->db.get()));
        sqlite3_free(message);
        throw DatabaseError(text);
    }
}

SqliteStatement SqliteConnection::prepare(const QByteArray& sql)
{
    const std::string key = sql.toStdString();
    auto found = d->statements.find(key);
    if (found == d->statements.end()) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v3(d->db.get(), sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &raw, nullptr) != SQLITE_OK)
            d->fail();
        found = d->statements.emplace(key, StatementHandle(raw)).first;
    }
    return SqliteStatement(found->second.get());
}

qint64 SqliteConnection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(d->db.get());
}

int SqliteConnection::userVersion()
{
    SqliteStatement query = prepare("PRAGMA user_version");
    return query.step() ? int(query.int64(0)) : 0;
}

QSet<QByteArray> SqliteConnection::takeChangedTables()
{
    // Statements outside an explicit transaction commit on their own and call the commit hook
    // too, so committedChanges is complete here.
    return std::exchange(d->committedChanges, {});
}

void SqliteConnection::useTemporaryDirectory(const QString& path)
{
    static QMutex mutex;
    static bool done = false;
    QMutexLocker lock(&mutex);
    if (done || path.isEmpty())
        return;
    done = true;
    // SQLite documents this global as set once, before use, and freed with sqlite3_free.
    sqlite3_temp_directory = sqlite3_mprintf("%s", path.toUtf8().constData());
}

SqliteTransaction::SqliteTransaction(SqliteConnection& connection) : m_connection(connection)
{
    m_connection.execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    if (!m_done) {
        try {
            m_connection.execute("ROLLBACK");
        } catch (const DatabaseError&) {
            // SQLite may already have rolled back (for example after SQLITE_FULL); nothing is left
            // to undo then.
        }
    }
}

void SqliteTransaction::commit()
{
    m_connection.execute("COMMIT");
    m_done = true;
}

} // namespace benchloft
