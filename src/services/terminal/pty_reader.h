#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace benchloft {

// The one I/O thread that reads every pseudo-terminal's output: an epoll loop that sleeps while
// no program writes (idle sessions cost nothing) and reads each ready terminal with one read of
// up to 64 KiB per wake-up (after a read that came back short, letting more gather for a moment
// first), handing the bytes to that terminal's handler on this thread. Handlers
// run one at a time, never concurrently, so they may share state without locks of their own. A
// handler runs outside the lock that add() and remove() take: adding or removing a session never
// waits for another session's output to be parsed and logged; only changing or removing the
// handler that is running waits for it to return.
class PtyReader {
public:
    using Id = uint64_t;
    using DataHandler = std::function<void(const char* data, size_t length)>;
    using ClosedHandler = std::function<void()>;

    static PtyReader& instance();

    // Watches a non-blocking descriptor: onData for each chunk, then onClosed once (the other side
    // closed or failed), after which the descriptor is no longer watched. Both on the I/O thread.
    // Once output pauses (nothing to read for a moment, or the end), onData is called once with
    // no bytes, so a handler that gathers output can write out what it holds.
    Id add(int fd, DataHandler onData, ClosedHandler onClosed);
    // Replaces the data handler (empty: drop the output). Once this returns, the old one no longer
    // runs.
    void setDataHandler(Id id, DataHandler onData);
    // Stops watching; once this returns no handler of id runs any more. Safe for ids already gone.
    void remove(Id id);

    ~PtyReader();
    PtyReader(const PtyReader&) = delete;
    PtyReader& operator=(const PtyReader&) = delete;

private:
    PtyReader();
    void run();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace benchloft
