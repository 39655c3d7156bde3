/*
 * Wraps one SQLite connection. It opens in read-write, read-only or immutable mode, runs SQL,
 * caches prepared statements by their text and streams data into blobs. Failures become
 * exceptions; open, permission and read-only failures raise DatabaseAccessError. Hooks registered
 * at open track which main-database tables each transaction changed, and takeChangedTables hands
 * the committed set over and empties it. SqliteTransaction begins an immediate transaction and
 * rolls back in its destructor unless commit ran.
 */
#include "sqlite_connection.h"

#include "core/error.h"
#include "sqlite_error.h"

#include <sqlite3.h>

#include <QIODevice>
#include <QMutex>
#include <QUrl>

#include <algorithm>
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

void throwSqliteError(sqlite3* db)
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    // Extended result codes are turned on at open, so masking with 0xff reduces a code to its
    // primary one; SQLITE_CANTOPEN_ISDIR, for example, still counts as CANTOPEN.
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        throw DatabaseAccessError(message);
    default:
        throw DatabaseError(message);
    }
}

struct SqliteConnection::Private {
    // Declared first so the statements are finalized before the connection closes.
    ConnectionHandle db;
    // Keyed by the SQL text, so preparing the same text again reuses the compiled statement;
    // entries live until the connection is destroyed.
    std::unordered_map<std::string, StatementHandle> statements;
    QSet<QByteArray> pendingChanges;   // changes of the open transaction
    QSet<QByteArray> committedChanges; // changes not yet taken
    QByteArray lastChanged;            // the table the previous row change touched

    [[noreturn]] void fail() const { throwSqliteError(db.get()); }

    static void onUpdate(void* self, int, const char* database, const char* table, sqlite3_int64)
    {
        // Called for every changed row: keep the common case (the same table again) cheap.
        auto* p = static_cast<Private*>(self);
        // Changes to attached or temp databases are ignored. Only a switch of table inserts, so a
        // long run of rows in one table costs one comparison each; touching A, B, then A again
        // just reinserts A into the set.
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
        // Clearing lastChanged at every commit and rollback makes sure the next transaction's
        // first change is recorded, even when it is in the same table.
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

SqliteConnection::SqliteConnection(const QString& filePath, Access access) : d(std::make_unique<Private>())
{
    QByteArray name = filePath.toUtf8();
    // NOMUTEX turns off SQLite's own locking for this connection, so it must be used from one
    // thread at a time.
    int flags = SQLITE_OPEN_NOMUTEX;
    if (access == Access::ReadWrite) {
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    } else {
        // A URI carries the read-only parameters; the path is percent-encoded inside it.
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        // The path becomes a file: URL with mode=ro, or with immutable=1, which tells SQLite the
        // file will not change and so skips locking and change detection.
        name = QUrl::fromLocalFile(filePath).toEncoded() + (access == Access::Immutable ? "?immutable=1" : "?mode=ro");
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &raw, flags, nullptr);
    // The handle is taken over even on failure, since SQLite can return one then that still has to
    // be closed; only a null handle means allocation failed.
    d->db.reset(raw);
    if (rc != SQLITE_OK) {
        const QString reason = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("out of memory");
        const QString message = QStringLiteral("cannot open %1: %2").arg(filePath, reason);
        if ((rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_PERM || (rc & 0xff) == SQLITE_READONLY)
            throw DatabaseAccessError(message);
        throw DatabaseError(message);
    }
    sqlite3_extended_result_codes(raw, 1);
    // A lock held by another connection is retried for up to 5000 ms before a statement fails with
    // SQLITE_BUSY.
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
    if (sqlite3_exec(d->db.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        d->fail();
}

SqliteStatement SqliteConnection::prepare(const QByteArray& sql)
{
    const std::string key = sql.toStdString();
    auto found = d->statements.find(key);
    if (found == d->statements.end()) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v3(d->db.get(), sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                               nullptr) != SQLITE_OK)
            d->fail();
        found = d->statements.emplace(key, StatementHandle(raw)).first;
    }
    // Every SqliteStatement made from the same text wraps this one cached handle.
    return SqliteStatement(found->second.get());
}

qint64 SqliteConnection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(d->db.get());
}

qint64 SqliteConnection::maxValueBytes() const
{
    return sqlite3_limit(d->db.get(), SQLITE_LIMIT_LENGTH, -1);
}

void SqliteConnection::writeBlob(const char* table, const char* column, qint64 rowid, QIODevice& source, qint64 size,
                                 const QString& sourceName)
{
    sqlite3_blob* raw = nullptr;
    // The blob is opened for writing, and sqlite3_blob_write cannot change its size, so the row
    // must already hold a value of the full size.
    if (sqlite3_blob_open(d->db.get(), "main", table, column, rowid, 1, &raw) != SQLITE_OK) {
        sqlite3_blob_close(raw);
        d->fail();
    }
    const std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> blob(raw, &sqlite3_blob_close);
    // Data is copied in 1 MiB chunks; a 2.5 MiB source is written at offsets 0, 1 MiB and 2 MiB,
    // and the last chunk holds 0.5 MiB.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 offset = 0; offset < size;) {
        const qint64 read = source.read(chunk.data(), std::min<qint64>(chunk.size(), size - offset));
        // A read of zero before size bytes means the source ended early; a negative read is a
        // device error.
        if (read <= 0)
            throw Error(QStringLiteral("cannot read %1: %2")
                            .arg(sourceName, read < 0 ? source.errorString() : QStringLiteral("it ended early")));
        if (sqlite3_blob_write(blob.get(), chunk.constData(), int(read), int(offset)) != SQLITE_OK)
            d->fail();
        offset += read;
    }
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
    // The mutex and flag let only the first call with a non-empty path set the directory, even
    // across threads; every later call does nothing.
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
    // IMMEDIATE takes the write lock at once, so a clash with another writer shows up here, after
    // the busy timeout, rather than at the first write.
    m_connection.execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    // Leaving scope without commit, for example by an exception, rolls everything back, and the
    // rollback hook drops the pending table changes.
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
    // m_done is set only after COMMIT succeeds, so a failed commit still leads to a rollback in
    // the destructor.
    m_done = true;
}

} // namespace benchloft
