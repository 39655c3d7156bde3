#include "database_worker.h"

#include "sqlite_connection.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace benchloft {

struct DatabaseWorker::Private {
    struct Job {
        std::function<void(SqliteConnection&)> body;
        std::function<void(std::exception_ptr)> done;
    };

    Opener opener;
    ChangeListener onTablesChanged;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> queue;
    int unfinished = 0;
    bool stopping = false;
    std::unique_ptr<SqliteConnection> connection; // touched by the worker thread only
    std::thread thread;

    void loop()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !queue.empty(); });
                if (queue.empty())
                    break;
                job = std::move(queue.front());
                queue.pop_front();
            }
            runOne(job);
            std::lock_guard lock(mutex);
            if (--unfinished == 0)
                idle.notify_all();
        }
        connection.reset();
    }

    void runOne(Job& job)
    {
        std::exception_ptr error;
        try {
            if (!connection)
                connection = opener();
            job.body(*connection);
        } catch (...) {
            error = std::current_exception();
        }
        // Announce changes before completing the job, so that whoever awaits it finds live
        // queries already refreshed or refreshing.
        if (connection) {
            const QSet<QByteArray> changed = connection->takeChangedTables();
            if (!changed.isEmpty() && onTablesChanged)
                onTablesChanged(changed);
        }
        job.done(error);
    }
};

DatabaseWorker::DatabaseWorker(Opener opener, ChangeListener onTablesChanged) : d(std::make_unique<Private>())
{
    d->opener = std::move(opener);
    d->onTablesChanged = std::move(onTablesChanged);
    d->thread = std::thread([p = d.get()] { p->loop(); });
}

DatabaseWorker::~DatabaseWorker()
{
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_one();
    d->thread.join();
}

void DatabaseWorker::post(std::function<void(SqliteConnection&)> body, std::function<void(std::exception_ptr)> done)
{
    {
        std::lock_guard lock(d->mutex);
        d->queue.push_back({std::move(body), std::move(done)});
        ++d->unfinished;
    }
    d->wake.notify_one();
}

void DatabaseWorker::waitUntilIdle()
{
    std::unique_lock lock(d->mutex);
    d->idle.wait(lock, [this] { return d->unfinished == 0; });
}

int DatabaseWorker::backlog() const
{
    std::lock_guard lock(d->mutex);
    return d->unfinished;
}

} // namespace benchloft
