#pragma once

#include <QString>

#include <optional>

namespace benchloft {

// A task's last run as its shell reported it: the command started, and ended with an exit status
// (from the shell's own marks, never read from the output), or was stopped. Times are ms since the
// epoch.
struct CommandRun {
    enum class State {
        None,     // not run since the program started
        Running,  // the shell is starting or the command is running
        Finished, // the command ended; exitStatus holds what the shell reported, if anything
        Stopped,  // stopped by the user before the command ended
    };
    State state = State::None;
    qint64 startedAt = 0;
    qint64 endedAt = 0;
    std::optional<int> exitStatus;

    qint64 durationMs(qint64 now) const { return (state == State::Running ? now : endedAt) - startedAt; }
    bool succeeded() const { return state == State::Finished && exitStatus == 0; }
    bool failed() const { return state == State::Finished && exitStatus != 0; }
    bool operator==(const CommandRun&) const = default;
};

// "0.4s", "12s", "3m 05s", "1h 02m".
QString formatRunDuration(qint64 ms);
// What a row or card shows: "Running · 12s", "✓ 0 · 1.2s", "✗ 3 · 4s", "Stopped · 4s"; empty
// before the first run.
QString runSummary(const CommandRun& run, qint64 now);

} // namespace benchloft
