#pragma once

#include <QByteArray>
#include <QFuture>
#include <QPromise>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>

namespace benchloft {

class SqliteConnection;

// The one thread that owns the SQLite connection. Jobs run one at a time, first in, first out;
// each gets the connection, opened on the worker by the first job (and again by a later job if
// opening failed). A job's result or exception reaches the caller through the returned future.
// Destroying the worker runs every queued job first, then closes the connection on the worker.
//
// A job run Soon (a save that follows an edit) does not wake the worker while it is still awake
// from recent work: for a while after each job the worker looks for new jobs every few
// milliseconds by itself. Waking a sleeping thread costs the caller tens of microseconds on some
// machines, and a drag or typing would pay that on every step.
class DatabaseWorker {
public:
    enum class Wake { Now, Soon };
    // How often an awake worker looks for jobs run Soon, and how long it stays awake after a job.
    static constexpr std::chrono::milliseconds pollInterval{2};
    static constexpr std::chrono::milliseconds awakeAfterJob{500};

    using Opener = std::function<std::unique_ptr<SqliteConnection>()>;
    // Called on the worker after a job whose committed statements changed tables.
    using ChangeListener = std::function<void(const QSet<QByteArray>& tables)>;

    DatabaseWorker(Opener opener, ChangeListener onTablesChanged);
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker&) = delete;
    DatabaseWorker& operator=(const DatabaseWorker&) = delete;

    template <typename Job>
    auto run(Job job, Wake wake = Wake::Now) -> QFuture<std::invoke_result_t<Job, SqliteConnection&>>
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
            },
            wake);
        return future;
    }

    // Jobs queued and not yet finished, the running one included.
    int backlog() const;
    // Blocks until every job queued so far (and any they queue) has finished.
    void waitUntilIdle();

private:
    // body runs with the open connection; done always runs afterwards, with the exception that
    // opening or the body threw, or null.
    void post(std::function<void(SqliteConnection&)> body, std::function<void(std::exception_ptr)> done, Wake wake);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace benchloft
