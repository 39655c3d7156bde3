/*
 * Searches, extracts and counts the lines of a raw terminal log without holding it in memory.
 * readAll pulls the file in chunks of 1 MiB and feeds them to a LineReader, whose byte state
 * machine drops escape sequences and controls and hands each finished line, with its 0-based
 * index, to a callback. find, stretch and countLines differ only in that callback. The reader
 * keeps its partial line and escape state between chunks, so a line or a sequence may span two
 * chunks. A callback returning false stops reading at once.
 */
#include "log_search.h"

#include <QByteArrayMatcher>
#include <QFile>

#include <algorithm>
#include <functional>

namespace benchloft {

namespace {

// One buffer of this size is reused for every read, so a search needs about 1 MiB however large
// the log is.
constexpr qint64 chunkSize = 1 << 20;

// Feeds the log's lines, controls taken out, to `line` (which returns false to stop). A small
// state machine over the bytes: escape sequences (CSI, OSC and DCS strings up to their end,
// two-byte escapes) and C0 controls but tab are dropped; UTF-8 passes as it is.
class LineReader {
public:
    // The index passed to the callback counts lines from 0 across the whole file, not per chunk.
    explicit LineReader(std::function<bool(qint64 index, const QByteArray& line)> line) : m_line(std::move(line)) {}

    // False when the reader was told to stop.
    bool feed(const char* data, qint64 size)
    {
        // m_state and m_current outlive a call, so a sequence split between two chunks is still
        // recognised when its second half arrives.
        for (qint64 i = 0; i < size; ++i) {
            const auto c = static_cast<unsigned char>(data[i]);
            switch (m_state) {
            case State::Text:
                // Only a line feed ends a line; a carriage return and other C0 bytes fall through
                // every branch here and are simply lost.
                if (c == '\n') {
                    if (!endLine())
                        return false;
                } else if (c == 0x1b) {
                    // The ESC byte itself is never kept; what follows decides which kind of
                    // sequence to skip.
                    m_state = State::Escape;
                } else if (c >= 0x20 || c == '\t') {
                    // Plain bytes come in runs: take the run at once.
                    qint64 end = i + 1;
                    // The scan stops at the first control byte, which the next pass of the outer
                    // loop then handles. Setting i to end - 1 allows for that loop's own
                    // increment.
                    while (end < size && (static_cast<unsigned char>(data[end]) >= 0x20 || data[end] == '\t'))
                        ++end;
                    m_current.append(data + i, end - i);
                    i = end - 1;
                }
                break;
            case State::Escape:
                // '[' opens a CSI, and ']', 'P', '_', '^' and 'X' open a string. An intermediate
                // byte 0x20..0x2f delays the end. Any other byte is the final byte of a two-byte
                // escape and is dropped along with it.
                if (c == '[')
                    m_state = State::Csi;
                else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X')
                    m_state = State::String;
                else if (c >= 0x20 && c <= 0x2f)
                    m_state = State::EscapeIntermediate;
                else
                    m_state = State::Text;
                break;
            case State::EscapeIntermediate:
                // The first byte outside 0x20..0x2f ends the escape and is consumed as its final
                // byte.
                if (c < 0x20 || c > 0x2f)
                    m_state = State::Text;
                break;
            case State::Csi:
                // Parameter and intermediate bytes are dropped until a final byte 0x40..0x7e. A
                // line feed inside a CSI ends both the sequence and the line, so an unfinished CSI
                // cannot merge two lines.
                if (c >= 0x40 && c <= 0x7e)
                    m_state = State::Text;
                else if (c == '\n') {
                    m_state = State::Text;
                    if (!endLine())
                        return false;
                }
                break;
            case State::String:
                // A string ends only at BEL or at ESC followed by a backslash; line feeds inside
                // it do not end a line. For example, "ESC ] 0;title BEL" leaves nothing behind.
                if (c == 0x07)
                    m_state = State::Text;
                else if (c == 0x1b)
                    m_state = State::StringEscape;
                break;
            case State::StringEscape:
                // Only ESC followed by a backslash terminates the string. Any other byte after ESC
                // returns to the string, and that byte is dropped with the rest.
                m_state = c == '\\' ? State::Text : State::String;
                break;
            }
        }
        return true;
    }
    // This delivers a last line that has no line feed. An empty remainder adds nothing, so
    // "a\nb\n" and "a\nb" both make two lines.
    bool finish() { return m_current.isEmpty() || endLine(); }
    // Counts every line handed to the callback, including one whose callback returned false,
    // because the index is advanced before the callback's answer is seen.
    qint64 lines() const { return m_index; }

private:
    bool endLine()
    {
        // The index is post-incremented and the buffer cleared whatever the callback returns, so a
        // stopped reader is left at a line boundary.
        const bool more = m_line(m_index++, m_current);
        m_current.clear();
        return more;
    }

    enum class State { Text, Escape, EscapeIntermediate, Csi, String, StringEscape };
    State m_state = State::Text;
    QByteArray m_current;
    qint64 m_index = 0;
    std::function<bool(qint64, const QByteArray&)> m_line;
};

// Reads the file in chunks into reader; stops early when it says so.
void readAll(const QString& path, LineReader& reader, const std::atomic<bool>* cancel = nullptr)
{
    QFile file(path);
    // A file that cannot be opened yields no lines: find then returns no matches, 0 lines and
    // complete still true.
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Qt::Uninitialized skips zeroing the buffer, since each read overwrites the bytes it reports.
    QByteArray chunk(chunkSize, Qt::Uninitialized);
    for (;;) {
        // Cancellation is checked only between chunks, so at most one more chunk is processed
        // after it is set.
        if (cancel && cancel->load())
            return;
        const qint64 n = file.read(chunk.data(), chunkSize);
        // End of file and a read error both end the loop the same way and still deliver the last
        // partial line.
        if (n <= 0)
            break;
        // A reader that asked to stop returns without finish(), so the partial line it holds is
        // never delivered.
        if (!reader.feed(chunk.constData(), n))
            return;
    }
    reader.finish();
}

} // namespace

LogSearch::Result LogSearch::find(const QString& path, const QString& text, qint64 untilLine, size_t maxMatches,
                                  const std::atomic<bool>* cancel)
{
    Result result;
    // An empty needle returns without reading the file: no matches, 0 lines, complete.
    if (text.isEmpty())
        return result;
    // Lines are matched as bytes first (cheap), folding ASCII case; a candidate is checked as text.
    const QByteArray needle = text.toUtf8().toLower();
    // When the needle is pure ASCII, lowering only A–Z in each line lets a plain byte search stand
    // in for case-insensitive matching. UTF-8 bytes of 0x80 and above are left unchanged and never
    // equal an ASCII needle byte.
    const bool ascii =
        std::all_of(needle.begin(), needle.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // The matcher and the lowered buffer are built once and reused for every line, which avoids an
    // allocation per line.
    const QByteArrayMatcher matcher(needle);
    QByteArray lowered;
    LineReader reader([&](qint64 index, const QByteArray& line) {
        // Stops at the first line at or past untilLine. With untilLine 0 no line is searched, and
        // a negative value searches the whole file.
        if (untilLine >= 0 && index >= untilLine)
            return false;
        // A line shorter in bytes than the needle is passed over without any search.
        if (line.size() < needle.size())
            return true;
        bool found;
        if (ascii) {
            lowered = line;
            for (char& c : lowered)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c + 32);
            found = matcher.indexIn(lowered) >= 0;
        } else {
            // A needle with non-ASCII characters decodes each whole line and relies on Qt's
            // case-insensitive contains, which is slower per line.
            found = QString::fromUtf8(line).contains(text, Qt::CaseInsensitive);
        }
        if (found) {
            result.matches.push_back({index, QString::fromUtf8(line)});
            // Reaching maxMatches marks the result incomplete even when no further match exists.
            // With the default 1000, the 1000th match stops the search.
            if (result.matches.size() >= maxMatches) {
                result.complete = false;
                return false;
            }
        }
        return true;
    });
    readAll(path, reader, cancel);
    // The count includes the line that stopped the reading, so a search stopped by untilLine 50
    // reports 51 lines.
    result.lines = reader.lines();
    // Checked again after reading, because a cancel can also arrive during the last chunk.
    if (cancel && cancel->load())
        result.complete = false;
    return result;
}

// Reading always starts at the top of the file. The callback for line first + count stops it, so
// later lines are never read.
QString LogSearch::stretch(const QString& path, qint64 first, qint64 count)
{
    QStringList lines;
    LineReader reader([&](qint64 index, const QByteArray& line) {
        if (index >= first + count)
            return false;
        if (index >= first)
            lines << QString::fromUtf8(line);
        return true;
    });
    readAll(path, reader);
    // The lines are joined with no trailing line feed.
    return lines.join(QLatin1Char('\n'));
}

qint64 LogSearch::countLines(const QString& path)
{
    // Nothing is kept: the callback accepts every line, so the whole file is read.
    LineReader reader([](qint64, const QByteArray&) { return true; });
    readAll(path, reader);
    return reader.lines();
}

} // namespace benchloft
