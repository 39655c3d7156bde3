#pragma once

#include <QString>

#include <atomic>
#include <vector>

namespace benchloft {

// Searching a task's raw log file, which holds everything the program wrote (control sequences
// included) and may be far larger than memory: read in chunks, never whole. Control sequences
// are taken out before matching, so text coloured piece by piece is still found. Lines end at
// line feeds; carriage returns and other controls are dropped. Blocking: call it off the UI thread.
class LogSearch {
public:
    struct Match {
        qint64 line = 0; // 0-based line of the log
        QString text;    // the whole line, as shown
    };
    struct Result {
        std::vector<Match> matches; // oldest first
        qint64 lines = 0;           // lines read (all of the file unless stopped)
        bool complete = true;       // false when maxMatches was reached or cancel was set
    };
    // Case-insensitive. With untilLine >= 0 only lines [0, untilLine) are searched (the part of
    // the log the screen's history no longer holds). cancel, when set, stops the search early.
    static Result find(const QString& path, const QString& text, qint64 untilLine = -1, size_t maxMatches = 1000,
                       const std::atomic<bool>* cancel = nullptr);
    // Lines [first, first + count) of the log, as shown (controls taken out), joined by '\n'.
    static QString stretch(const QString& path, qint64 first, qint64 count);
    // Lines in the log (line feeds, plus one for a last line without one).
    static qint64 countLines(const QString& path);
};

} // namespace benchloft
