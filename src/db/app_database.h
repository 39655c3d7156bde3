#pragma once

#include "database_worker.h"
#include "schema.h"
#include "sqlite_connection.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

namespace benchloft {

class CanvasDao;
class CanvasItemDao;
class CommandBoardDao;

// The application's database: one SQLite file, one worker thread that owns the connection, and the
// data-access objects (canvases, their items, the Commands board). Creating it touches no disk; the first job opens the
// file (creating it and its schema when needed). Lives on the thread that created it (the UI thread), where
// tablesChanged is delivered.
class AppDatabase : public QObject {
    Q_OBJECT
public:
    static constexpr const char* fileName = "benchloft_canvases.sqlite";
    static constexpr int schemaVersion = schema::version;

    // Without a path, the file is fileName in the documents directory, found when first opened.
    explicit AppDatabase(const QString& filePath = QString(), QObject* parent = nullptr);
    ~AppDatabase() override;

    CanvasDao& canvasDao();
    CanvasItemDao& canvasItemDao();
    CommandBoardDao& commandBoardDao();

    using Wake = DatabaseWorker::Wake;

    // Runs job(SqliteConnection&) on the database worker, after every job queued before it; a job
    // run Soon may wait a few milliseconds for a worker that is awake anyway.
    template <typename Job> auto run(Job job, Wake wake = Wake::Now) { return m_worker->run(std::move(job), wake); }

    // Like run, inside one transaction: either everything the job wrote is committed or, when it
    // throws, nothing is.
    template <typename Job> auto runInTransaction(Job job)
    {
        return m_worker->run([job = std::move(job)](SqliteConnection& connection) mutable {
            SqliteTransaction transaction(connection);
            if constexpr (std::is_void_v<std::invoke_result_t<Job, SqliteConnection&>>) {
                job(connection);
                transaction.commit();
            } else {
                auto result = job(connection);
                transaction.commit();
                return result;
            }
        });
    }

    // Whether opening the file found it new (or empty) and so created its schema: known as soon as
    // the file is opened, before the schema is written. False when it could not be opened.
    QFuture<bool> createsSchema() const { return m_createsSchema; }

    int backlog() const { return m_worker->backlog(); }
    // Blocks until the worker has nothing left to do; for the way out.
    void waitUntilIdle() { m_worker->waitUntilIdle(); }

signals:
    // Tables ("saved_canvases", "canvas_items") changed by a finished job's committed statements.
    void tablesChanged(const QSet<QByteArray>& tables);

private:
    QFuture<bool> m_createsSchema;
    std::unique_ptr<CanvasDao> m_canvasDao;
    std::unique_ptr<CanvasItemDao> m_canvasItemDao;
    std::unique_ptr<CommandBoardDao> m_commandBoardDao;
    std::unique_ptr<DatabaseWorker> m_worker; // last: destroyed (and drained) first
};

// The application's database: the one the application context made and registered. Throws
// Error while no context is alive.
AppDatabase& appDb();
// Called by the application context only: database becomes (or, null, stops being) appDb().
void setAppDb(AppDatabase* database);

} // namespace benchloft
