#pragma once

#include <QByteArray>
#include <QFuture>
#include <QPromise>
#include <QSet>

#include <functional>
#include <memory>
#include <type_traits>

namespace benchloft {

class SqliteConnection;

// The one thread that owns the SQLite connection. Jobs run one at a time, first in, first out;
// each gets the connection, opened on the worker by the first job (and again by a later job if
// opening failed). A job's result or exception reaches the caller through the returned future.
// Destroying the worker runs every queued job first, then closes the connection on the worker.
class DatabaseWorker {
public:
    using Opener = std::function<std::unique_ptr<SqliteConnection>()>;
    // Called on the worker after a job whose committed statements changed tables.
    using ChangeListener = std::function<void(const QSet<QByteArray>& tables)>;

    DatabaseWorker(Opener opener, ChangeListener onTablesChanged);
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker&) = delete;
    DatabaseWorker& operator=(const DatabaseWorker&) = delete;

    template <typename Job> auto run(Job job) -> QFuture<std::invoke_result_t<Job, SqliteConnection&>>
    {
        using Result = std::invoke_result_t<Job, SqliteConnection&>;
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        post(
            [promise, job = std::move(job)](SqliteConnection& connection) mutable {
                if constexpr (std::is_void_v<Result>)
                    job(connection);
                else
                    promise->addResult(job(connection));
            },
            [promise](std::exception_ptr error) {
                if (error)
                    promise->setException(error);
                promise->finish();
            });
        return future;
    }

    // Jobs queued and not yet finished, the running one included.
    int backlog() const;
    // Blocks until every job queued so far (and any they queue) has finished.
    void waitUntilIdle();

private:
    // body runs with the open connection; done always runs afterwards, with the exception that
    // opening or the body threw, or null.
    void post(std::function<void(SqliteConnection&)> body, std::function<void(std::exception_ptr)> done);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace benchloft
