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
    bool polling = false; // the worker looks for jobs by itself: a job run Soon need not wake it
    std::unique_ptr<SqliteConnection> connection; // touched by the worker thread only
    std::thread thread;

    void loop()
    {
        for (bool ranJob = false;; ranJob = true) {
            Job job;
            {
                std::unique_lock lock(mutex);
                waitForJob(lock, ranJob);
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

    // Polls for a while after the last job, then sleeps until woken. polling only changes under
    // the lock, so a job queued Soon is either seen by a poll or queued after polling ended, and
    // then wakes the worker.
    void waitForJob(std::unique_lock<std::mutex>& lock, bool afterJob)
    {
        const auto pollUntil =
            std::chrono::steady_clock::now() + (afterJob ? awakeAfterJob : std::chrono::milliseconds(0));
        const auto ready = [this] { return stopping || !queue.empty(); };
        while (!ready() && std::chrono::steady_clock::now() < pollUntil) {
            polling = true;
            wake.wait_for(lock, pollInterval);
        }
        polling = false;
        wake.wait(lock, ready);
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

void DatabaseWorker::post(std::function<void(SqliteConnection&)> body, std::function<void(std::exception_ptr)> done,
                          Wake wake)
{
    bool notify = true;
    {
        std::lock_guard lock(d->mutex);
        d->queue.push_back({std::move(body), std::move(done)});
        ++d->unfinished;
        notify = wake == Wake::Now || !d->polling;
    }
    if (notify)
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
