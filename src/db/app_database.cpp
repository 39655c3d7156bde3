#include "app_database.h"

#include "canvas_dao.h"
#include "canvas_item_dao.h"
#include "command_board_dao.h"
#include "core/platform_paths.h"
#include "sqlite_connection.h"

#include <QFileInfo>
#include <QPromise>
#include <QStandardPaths>

namespace benchloft {

namespace {

// Opens a file that cannot be written here. Its canvases still show; saves fail with SQLite's
// "attempt to write a readonly database".
std::unique_ptr<SqliteConnection> openReadOnly(const QString& path)
{
    try {
        auto connection = std::make_unique<SqliteConnection>(path, SqliteConnection::Access::ReadOnly);
        schema::check(*connection);
        return connection;
    } catch (const DatabaseAccessError&) {
        // A file in WAL mode is read through a shared-memory file beside it, which a folder nobody
        // may write to cannot hold; nobody can change the file there either, so read it as is.
        auto connection = std::make_unique<SqliteConnection>(path, SqliteConnection::Access::Immutable);
        schema::check(*connection);
        return connection;
    }
}

// schemaNeeded hears, as soon as the file is open, whether it is new (or empty) and gets its schema.
std::unique_ptr<SqliteConnection> openCanvasDatabase(const QString& configuredPath,
                                                     const std::function<void(bool)>& schemaNeeded)
{
    SqliteConnection::useTemporaryDirectory(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    const QString path = configuredPath.isEmpty() ? documentsFilePath(AppDatabase::fileName) : configuredPath;
    std::unique_ptr<SqliteConnection> connection;
    bool needsSchema = false;
    try {
        connection = std::make_unique<SqliteConnection>(path);
        // Before the first write: a file this build cannot use stays exactly as it was.
        needsSchema = schema::check(*connection);
        schemaNeeded(needsSchema);
        // A committed write survives a crash of the app with WAL; NORMAL skips the fsync per commit
        // that only protects against power loss, which WAL still keeps consistent.
        connection->execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
    } catch (const DatabaseAccessError&) {
        schemaNeeded(false);
        if (!QFileInfo::exists(path))
            throw;
        return openReadOnly(path);
    }
    if (needsSchema)
        schema::create(*connection);
    return connection;
}

} // namespace

AppDatabase::AppDatabase(const QString& filePath, QObject* parent)
    : QObject(parent), m_canvasDao(std::make_unique<CanvasDao>(*this)),
      m_canvasItemDao(std::make_unique<CanvasItemDao>(*this)),
      m_commandBoardDao(std::make_unique<CommandBoardDao>(*this))
{
    auto createsSchema = std::make_shared<QPromise<bool>>();
    createsSchema->start();
    m_createsSchema = createsSchema->future();
    // Told once; a file never opened leaves the promise to be cancelled with it.
    auto tell = [createsSchema](bool created) {
        if (createsSchema->future().isFinished())
            return;
        createsSchema->addResult(created);
        createsSchema->finish();
    };
    m_worker = std::make_unique<DatabaseWorker>([filePath, tell] { return openCanvasDatabase(filePath, tell); },
                                                [this](const QSet<QByteArray>& tables) {
                                                    // Runs on the worker; the signal is emitted on this object's
                                                    // thread.
                                                    QMetaObject::invokeMethod(
                                                        this, [this, tables] { emit tablesChanged(tables); },
                                                        Qt::QueuedConnection);
                                                });
}

AppDatabase::~AppDatabase()
{
    m_worker.reset();
}

CanvasDao& AppDatabase::canvasDao()
{
    return *m_canvasDao;
}

CanvasItemDao& AppDatabase::canvasItemDao()
{
    return *m_canvasItemDao;
}

CommandBoardDao& AppDatabase::commandBoardDao()
{
    return *m_commandBoardDao;
}

namespace {
AppDatabase* applicationDatabase = nullptr;
} // namespace

AppDatabase& appDb()
{
    if (!applicationDatabase)
        throw Error(QStringLiteral("the application's database is not open"));
    return *applicationDatabase;
}

void setAppDb(AppDatabase* database)
{
    applicationDatabase = database;
}

} // namespace benchloft
