#include "pty_reader.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace benchloft {

namespace {

constexpr size_t readSize = 64 * 1024;
constexpr PtyReader::Id wakeId = 0;
// How long a terminal stays silent before its handler hears of the pause.
constexpr int pauseMs = 2;
using Clock = std::chrono::steady_clock;
constexpr Clock::duration pause = std::chrono::milliseconds(pauseMs);
// Linux's pseudo-terminal holds about 4 KiB for its reader. A read that comes back well short of
// that was woken by a program still writing: reading again at once takes a line or two per
// wake-up, and each wake-up costs the kernel more than the bytes do (a flood of short lines arrives
// about a fifth slower and costs more processor time). So after a short read the loop lets a chunk
// gather before it looks again. A read of a nearly full buffer means the writer is ahead: no wait
// then. Output is handed over before the wait, so an echo is never held back by it. Other systems'
// terminals buffer differently: they read as before.
#ifdef __linux__
constexpr bool gatherAfterShortReads = true;
#else
constexpr bool gatherAfterShortReads = false;
#endif
constexpr size_t nearlyFullRead = 4096 - 128;
constexpr auto gatherTime = std::chrono::microseconds(30);

} // namespace

struct PtyReader::Private {
    struct Entry {
        int fd;
        std::shared_ptr<DataHandler> onData;
        ClosedHandler onClosed;
        bool unsettled = false; // data handed over since the last pause
        Clock::time_point lastData;
    };
    // The entry whose data handler runs now (outside the mutex), 0 when none; changing or removing
    // that entry waits on `idle` until the handler has returned.
    Id running = 0;
    std::condition_variable idle;
    std::thread::id threadId;
    void settle(Entry& entry)
    {
        if (entry.unsettled)
            unsettled.fetch_sub(1, std::memory_order_relaxed);
        entry.unsettled = false;
    }
    // Runs the entry's data handler without the lock (remove() of this entry waits for it).
    // False when the reader is stopping.
    bool handOver(std::unique_lock<std::mutex>& lock, Id id, Entry& entry, const char* data, size_t length)
    {
        const std::shared_ptr<DataHandler> handler = entry.onData;
        if (!handler || !*handler)
            return true;
        running = id;
        lock.unlock();
        (*handler)(data, length);
        lock.lock();
        running = 0;
        idle.notify_all();
        return !stopping;
    }
    // Tells every terminal silent for a pause or longer since its last data. False when the reader
    // is stopping.
    bool announcePauses(std::unique_lock<std::mutex>& lock, Clock::time_point now)
    {
        std::vector<Id> paused;
        for (auto& [id, entry] : entries) {
            if (entry.unsettled && now - entry.lastData >= pause)
                paused.push_back(id);
        }
        for (const Id id : paused) {
            const auto it = entries.find(id);
            if (it == entries.end() || !it->second.unsettled)
                continue; // removed or settled while another handler ran
            settle(it->second);
            if (!handOver(lock, id, it->second, nullptr, 0))
                return false;
        }
        return true;
    }
    void waitUntilIdle(std::unique_lock<std::mutex>& lock, Id id)
    {
        if (std::this_thread::get_id() != threadId) // a handler may change its own entry
            idle.wait(lock, [&] { return running != id; });
    }
    int epoll = -1;
    int wake = -1;
    // Held while the set of entries changes and while the loop picks the next handler.
    std::mutex mutex;
    std::unordered_map<Id, Entry> entries;
    // Entries with data since their last pause; changed under the mutex, read by the loop before
    // it sleeps.
    std::atomic<int> unsettled = 0;
    Id nextId = 1;
    bool stopping = false;
    std::thread thread;
};

PtyReader& PtyReader::instance()
{
    static PtyReader reader;
    return reader;
}

PtyReader::PtyReader() : d(std::make_unique<Private>())
{
    d->epoll = ::epoll_create1(EPOLL_CLOEXEC);
    d->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->epoll < 0 || d->wake < 0)
        throw std::runtime_error("cannot create the terminal I/O thread's event queue");
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = wakeId;
    ::epoll_ctl(d->epoll, EPOLL_CTL_ADD, d->wake, &event);
    d->thread = std::thread([this] { run(); });
    d->threadId = d->thread.get_id();
}

PtyReader::~PtyReader()
{
    {
        const std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    const uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(d->wake, &one, sizeof one);
    d->thread.join();
    ::close(d->wake);
    ::close(d->epoll);
}

PtyReader::Id PtyReader::add(int fd, DataHandler onData, ClosedHandler onClosed)
{
    const std::lock_guard lock(d->mutex);
    const Id id = d->nextId++;
    d->entries.emplace(
        id, Private::Entry{fd, std::make_shared<DataHandler>(std::move(onData)), std::move(onClosed), false, {}});
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = id;
    if (::epoll_ctl(d->epoll, EPOLL_CTL_ADD, fd, &event) < 0) {
        d->entries.erase(id);
        throw std::runtime_error("cannot watch the terminal's output");
    }
    return id;
}

void PtyReader::setDataHandler(Id id, DataHandler onData)
{
    std::unique_lock lock(d->mutex);
    if (const auto it = d->entries.find(id); it != d->entries.end())
        it->second.onData = std::make_shared<DataHandler>(std::move(onData));
    d->waitUntilIdle(lock, id);
}

void PtyReader::remove(Id id)
{
    std::unique_lock lock(d->mutex);
    const auto it = d->entries.find(id);
    if (it != d->entries.end()) {
        ::epoll_ctl(d->epoll, EPOLL_CTL_DEL, it->second.fd, nullptr);
        d->settle(it->second);
        d->entries.erase(it);
    }
    d->waitUntilIdle(lock, id);
}

void PtyReader::run()
{
    // One buffer for every terminal: a chunk is handed over before the next read.
    auto buffer = std::make_unique<char[]>(readSize);
    std::array<epoll_event, 64> events;
    Clock::time_point lastPauseCheck;
#ifdef __linux__
    // The default timer slack (50 µs) would more than double the gathering waits.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    bool gather = false;
    for (;;) {
        if (std::exchange(gather, false))
            std::this_thread::sleep_for(gatherTime);
        const int timeout = d->unsettled.load(std::memory_order_relaxed) > 0 ? pauseMs : -1;
        const int ready = ::epoll_wait(d->epoll, events.data(), static_cast<int>(events.size()), timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        std::unique_lock lock(d->mutex);
        if (d->stopping)
            return;
        for (int i = 0; i < ready; ++i) {
            const Id id = events[static_cast<size_t>(i)].data.u64;
            auto it = d->entries.find(id);
            if (it == d->entries.end())
                continue; // removed after epoll_wait returned
            // Level-triggered: whatever one read leaves behind wakes the loop again, so there is
            // never a read that comes back empty.
            ssize_t n;
            do
                n = ::read(it->second.fd, buffer.get(), readSize);
            while (n < 0 && errno == EINTR);
            if (n > 0) {
                gather = gather || (gatherAfterShortReads && static_cast<size_t>(n) < nearlyFullRead);
                if (!it->second.unsettled) {
                    it->second.unsettled = true;
                    d->unsettled.fetch_add(1, std::memory_order_relaxed);
                }
                it->second.lastData = Clock::now();
                if (!d->handOver(lock, id, it->second, buffer.get(), static_cast<size_t>(n)))
                    return;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            // EIO: nothing holds the terminal's other side any more; 0: end of file. The handler
            // hears of the pause before the end.
            ::epoll_ctl(d->epoll, EPOLL_CTL_DEL, it->second.fd, nullptr);
            if (it->second.unsettled) {
                d->settle(it->second);
                if (!d->handOver(lock, id, it->second, nullptr, 0))
                    return;
                it = d->entries.find(id);
                if (it == d->entries.end())
                    continue; // removed while its handler ran
            }
            const ClosedHandler onClosed = std::move(it->second.onClosed);
            d->entries.erase(it);
            if (onClosed)
                onClosed();
        }
        // Pauses: at a timeout, and now and then while other terminals keep the loop busy.
        if (d->unsettled.load(std::memory_order_relaxed) > 0) {
            const Clock::time_point now = Clock::now();
            if (ready == 0 || now - lastPauseCheck >= pause) {
                lastPauseCheck = now;
                if (!d->announcePauses(lock, now))
                    return;
            }
        }
    }
}

} // namespace benchloft
