/*
 * Puts a TerminalEngine behind one mutex and connects it to the UI: it feeds program output in,
 * hands out rows, text and search results for views, and encodes the user's keys, characters,
 * mouse events and pastes as xterm byte sequences for the input handler. Output fed from another
 * thread through receiveOutput is parsed at once in locked slices, but its delivery is queued to
 * this object's thread and held to one per frame. feedOutput delivers at once. Each delivery takes
 * the replies and shell marks gathered during parsing under the lock, gives out the marks, stamps
 * the engine's damaged rows with a new generation, passes the replies on and emits changed().
 * Readers take the lock and map a viewport's scroll offset onto engine line indices. Absolute line
 * numbers are counted as linesPushed() minus historyCount(), plus the index, so they stay fixed
 * while history scrolls away.
 */
#include "terminal_screen.h"

#include <QDateTime>
#include <deque>

#include "terminal_engine.h"
#include "terminal_viewport.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace benchloft {

namespace {

// Opaque ARGB colours for palette indices 0..15. paletteColor returns them as they are and derives
// every higher index.
constexpr QRgb basePalette[16] = {
    0xFF000000, 0xFFCD3131, 0xFF0DBC79, 0xFFE5E510, 0xFF2472C8, 0xFFBC3FBC, 0xFF11A8CD, 0xFFE5E5E5,
    0xFF666666, 0xFFF14C4C, 0xFF23D18B, 0xFFF5F543, 0xFF3B8EEA, 0xFFD670D6, 0xFF29B8DB, 0xFFE5E5E5,
};

// One frame at 60 Hz: output parsed off the UI thread is announced no more often.
constexpr int frameMs = 16;
// Bytes parsed per hold of the lock in receiveOutput: a 64 KiB read is 16 slices.
constexpr size_t feedSlice = 4096;

// The RGB flag is tested before the palette flag. Colour 0 (the default) takes the fallback. For
// example, rgbFlag | 0x123456 gives 0xFF123456, and paletteFlag | 9 gives paletteColor(9).
QRgb resolve(uint32_t colour, QRgb fallback)
{
    if (colour & TerminalEngine::rgbFlag)
        return 0xFF000000u | (colour & 0xFFFFFFu);
    if (colour & TerminalEngine::paletteFlag)
        return TerminalScreen::paletteColor(static_cast<int>(colour & 0xFFu));
    return fallback;
}

// An empty body becomes "1". Shift+Up (code 2) gives ESC [ 1 ; 2 A, and Control+Delete ("3", '~',
// 5) gives ESC [ 3 ; 5 ~.
QByteArray modifiedSequence(const char* csiBody, char final, int modifierCode)
{
    // Keys with modifiers: CSI 1 ; m X or CSI n ; m ~ (m = 1 + shift + 2 alt + 4 control).
    QByteArray sequence("\x1b[");
    sequence += csiBody[0] ? QByteArray(csiBody) : QByteArray("1");
    sequence += ';' + QByteArray::number(modifierCode) + final;
    return sequence;
}

} // namespace

// The engine and the replies, marks and prompt lines below are only touched with mutex held. The
// mutex is mutable so that const readers can lock it.
struct TerminalScreen::Private {
    mutable std::mutex mutex;
    TerminalEngine engine{defaultColumns, defaultRows, maxLines};
    std::function<void(const QByteArray&)> input;        // the user's input, for the program
    std::function<void(const QByteArray&)> replyHandler; // answers to the program's queries
    QByteArray replies;                                  // answers gathered while parsing, under the mutex
    struct Mark {
        char kind;
        int status;
        // Milliseconds since the epoch when the mark was parsed, which can be up to a frame before
        // it is delivered.
        qint64 at;
    };
    std::vector<Mark> marks;          // shell marks read since the last delivery, under the mutex
    // Absolute line numbers (as lineAt gives them) of prompt starts on the main screen, oldest
    // first, capped at maxPromptLines by dropping from the front.
    std::deque<uint64_t> promptLines; // under the mutex
    // Output from another thread: announced once per frame at most.
    std::atomic<bool> deliveryPending{false};
    // Restarted by every delivery. The queued lambda in receiveOutput measures the frame against
    // it.
    QElapsedTimer sinceChanged;

    int totalLines() const { return engine.historyCount() + engine.rows(); }
    // Index (see TerminalEngine::line) of a row of a view scrolled up by scrollOffset lines.
    int lineOfViewRow(int row, int scrollOffset) const
    {
        // The scroll offset is capped at the history size. With 100 history lines, offset 30 and
        // row 0 this gives index 70. Offset 500 gives index 0 + row, the oldest line.
        return engine.historyCount() - std::min(scrollOffset, engine.historyCount()) + row;
    }

    QString cellText(const TerminalEngine::Cell& cell) const
    {
        // Blanks and wide tails give an empty string. lineText and find turn blanks into spaces
        // themselves and skip tails.
        if (cell.content == 0 || cell.content == TerminalEngine::wideTail)
            return {};
        if (cell.content & TerminalEngine::clusterFlag) {
            const std::u32string_view cluster = engine.cluster(cell.content);
            return QString::fromUcs4(cluster.data(), static_cast<qsizetype>(cluster.size()));
        }
        const auto code = static_cast<char32_t>(cell.content);
        return QString::fromUcs4(&code, 1);
    }

    // Text of one line between two columns (inclusive), trailing blanks removed.
    QString lineText(int index, int from, int to) const
    {
        std::vector<TerminalEngine::Cell> cells;
        engine.line(index, cells);
        QString text;
        // to is capped at the last column; engine.line fills exactly columns() cells.
        for (int x = std::max(0, from); x <= std::min(to, engine.columns() - 1); ++x) {
            const TerminalEngine::Cell& cell = cells[static_cast<size_t>(x)];
            if (cell.content == TerminalEngine::wideTail)
                continue;
            // Tails are skipped so a wide character counts once. Blanks become spaces so that gaps
            // inside the line survive; only the trailing ones are trimmed below.
            text += cell.content == 0 ? QStringLiteral(" ") : cellText(cell);
        }
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
            --end;
        text.truncate(end);
        return text;
    }

    QString selectedText(const TerminalViewport& viewport) const
    {
        const TerminalViewport::Point first = viewport.selectionFirst(), last = viewport.selectionLast();
        QStringList lines;
        const int total = totalLines();
        // Points count lines up from the bottom of history plus screen (0 is the bottom screen
        // row), so first has the larger fromBottom. With 124 lines in all, fromBottom 0 is index
        // 123. Lines already dropped from history (fromBottom >= total) are left out.
        for (int fromBottom = first.fromBottom; fromBottom >= last.fromBottom; --fromBottom) {
            const int from = fromBottom == first.fromBottom ? first.column : 0;
            const int to = fromBottom == last.fromBottom ? last.column : engine.columns() - 1;
            if (fromBottom < total)
                lines << lineText(total - 1 - fromBottom, from, to);
        }
        return lines.join(QLatin1Char('\n'));
    }
};

// Indices 0..15 come from the base table. 16..231 form a 6x6x6 cube and 232..255 a grey ramp.
// Anything else gives the default foreground.
QRgb TerminalScreen::paletteColor(int index)
{
    if (index >= 0 && index < 16)
        return basePalette[index];
    if (index >= 16 && index < 232) {
        static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
        const int i = index - 16;
        // i / 36 is red, (i / 6) % 6 green and i % 6 blue. Index 196 gives i = 180, so levels 5,
        // 0, 0, which is (255, 0, 0).
        return qRgb(levels[i / 36], levels[(i / 6) % 6], levels[i % 6]);
    }
    if (index >= 232 && index < 256) {
        // 232 gives grey 8 and 255 gives 238, in steps of 10.
        const int grey = 8 + 10 * (index - 232);
        return qRgb(grey, grey, grey);
    }
    return defaultForeground;
}

TerminalScreen::TerminalScreen(QObject* parent) : QObject(parent), d(std::make_unique<Private>())
{
    // The engine calls this from inside feed(), which every caller here runs with the mutex held,
    // so replies grows under the lock. An answer that would pass maxPendingReplies is dropped
    // whole, never cut.
    d->engine.setReplyCallback([this](std::string_view bytes) {
        // A program that floods queries and never reads its input must not grow our memory: the
        // answers beyond a bound are dropped (it cannot be reading them anyway).
        if (d->replies.size() + static_cast<qsizetype>(bytes.size()) <= maxPendingReplies)
            d->replies.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    });
    // Also runs inside feed() under the lock. Reaching 4096 pending marks drops the oldest 2048,
    // so between deliveries at most 4096 are kept.
    d->engine.setShellMarkCallback([this](const TerminalEngine::ShellMark& mark) {
        // A program printing marks in a loop must not grow memory either: a frame keeps the last
        // ones only (the newest state is what counts).
        if (d->marks.size() >= 4096)
            d->marks.erase(d->marks.begin(), d->marks.begin() + 2048);
        d->marks.push_back({mark.kind, mark.status, QDateTime::currentMSecsSinceEpoch()});
        // Only 'A' marks on the main screen count, and a second 'A' on the same line as the last
        // one is not added again.
        if (mark.kind == 'A' && !d->engine.alternateScreen() &&
            (d->promptLines.empty() || d->promptLines.back() != mark.line)) {
            d->promptLines.push_back(mark.line);
            if (d->promptLines.size() > maxPromptLines)
                d->promptLines.pop_front();
        }
    });
    // Starts the frame clock, so output arriving within 16 ms of construction waits for the
    // frame's end.
    d->sinceChanged.start();
    // Generation 1 covers the whole first screen, so a new viewport paints everything.
    d->engine.takeDamage();
    // With every row and m_resizedAt at 1, changedRowsSince(0) reports every row.
    m_generation = m_resizedAt = 1;
    m_rowStamps.assign(static_cast<size_t>(defaultRows), m_generation);
}

TerminalScreen::~TerminalScreen() = default;

// Replies also come through here when there is no reply handler, as if the user had typed them.
// Empty input is never passed on.
void TerminalScreen::emitInput(const QByteArray& bytes)
{
    if (d->input && !bytes.isEmpty())
        d->input(bytes);
}

void TerminalScreen::setInputHandler(std::function<void(const QByteArray&)> handler)
{
    d->input = std::move(handler);
}

void TerminalScreen::setReplyHandler(std::function<void(const QByteArray&)> handler)
{
    d->replyHandler = std::move(handler);
}

void TerminalScreen::feedOutput(QStringView text)
{
    feedOutputUtf8(text.toUtf8());
}

// Parses and delivers at once on the calling thread, without the frame throttle of receiveOutput.
void TerminalScreen::feedOutputUtf8(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return;
    {
        const std::lock_guard lock(d->mutex);
        d->engine.feed(utf8.data(), static_cast<size_t>(utf8.size()));
    }
    deliverOutput();
}

// Parsing happens on the calling thread. Only the delivery (signals, damage stamps, handlers) is
// moved to this object's thread.
void TerminalScreen::receiveOutput(const char* data, size_t length)
{
    if (length == 0)
        return;
    // Parsed in slices, the lock let go between them: a paint or the UI's damage check waits for
    // one slice at most (a fraction of a millisecond), never for a whole 64 KiB read.
    for (size_t at = 0; at < length; at += feedSlice) {
        const std::lock_guard lock(d->mutex);
        d->engine.feed(data + at, std::min(feedSlice, length - at));
    }
    // The first call after a delivery sets the flag and queues. Later calls see it set and return.
    // deliverOutput clears it first, so output parsed during a delivery queues a new one.
    if (d->deliveryPending.exchange(true))
        return; // already on its way
    // The queued connection runs the lambda in the event loop of this object's thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Within a frame of the last announcement, wait for the frame's end (more output will
            // have arrived by then and rides along).
            const qint64 wait = frameMs - d->sinceChanged.elapsed();
            // If the last delivery was 5 ms ago the timer waits 11 ms. If it was 20 ms ago,
            // delivery happens now.
            if (wait > 0)
                QTimer::singleShot(static_cast<int>(wait), Qt::PreciseTimer, this, [this] { deliverOutput(); });
            else
                deliverOutput();
        },
        Qt::QueuedConnection);
}

// Flushes a queued delivery early. A queued lambda or timer is not cancelled and still delivers
// again later, with no new damage.
void TerminalScreen::deliverPendingOutput()
{
    if (d->deliveryPending)
        deliverOutput();
}

void TerminalScreen::deliverOutput()
{
    // Cleared before the lock is taken, so output parsed from here on queues its own delivery
    // instead of being missed.
    d->deliveryPending = false;
    QByteArray replies;
    std::vector<Private::Mark> marks;
    {
        const std::lock_guard lock(d->mutex);
        // Taken out under the lock and used after it. Slots of the signals below may call readers
        // that lock the same mutex, which is not recursive.
        replies = std::exchange(d->replies, {});
        marks = std::exchange(d->marks, {});
    }
    // Marks are emitted before changed(), in the order they were parsed.
    for (const Private::Mark& mark : marks)
        emit shellMarked(mark.kind, mark.status, mark.at);
    stampDamage(false);
    // The reply handler takes the answers when it is set and they are non-empty. Otherwise they go
    // to emitInput, which ignores an empty array.
    if (d->replyHandler && !replies.isEmpty())
        d->replyHandler(replies);
    else
        emitInput(replies);
    d->sinceChanged.restart();
    emit changed();
}

int TerminalScreen::columns() const
{
    const std::lock_guard lock(d->mutex);
    return d->engine.columns();
}

int TerminalScreen::rows() const
{
    const std::lock_guard lock(d->mutex);
    return d->engine.rows();
}

// Sizes are clamped to minColumns..1000 columns and 1..1000 rows. An unchanged size returns before
// any signal.
void TerminalScreen::resize(int columns, int rows)
{
    columns = std::clamp(columns, minColumns, 1000);
    rows = std::clamp(rows, 1, 1000);
    {
        const std::lock_guard lock(d->mutex);
        if (columns == d->engine.columns() && rows == d->engine.rows())
            return;
        // A change of height alone keeps the prompt lines. Re-wrapping cannot be mapped back to
        // old line numbers, so they are dropped.
        if (columns != d->engine.columns())
            d->promptLines.clear(); // re-wrapping renumbers every line
        d->engine.resize(columns, rows);
    }
    // Called after the lock is released, since stampDamage locks the mutex itself.
    stampDamage(true);
    emit changed();
    emit resized(columns, rows);
}

// Views are keyed by pointer. The terminal takes the smallest width and height over all views, so
// views of 80x24 and 100x30 give 80x24.
void TerminalScreen::setViewSize(const void* view, int columns, int rows)
{
    const auto found =
        std::find_if(m_viewSizes.begin(), m_viewSizes.end(), [&](const auto& e) { return e.first == view; });
    if (found != m_viewSizes.end())
        found->second = {columns, rows};
    else
        m_viewSizes.push_back({view, {columns, rows}});
    fitToViews();
}

void TerminalScreen::removeView(const void* view)
{
    std::erase_if(m_viewSizes, [&](const auto& e) { return e.first == view; });
    fitToViews();
}

void TerminalScreen::fitToViews()
{
    if (m_viewSizes.empty())
        return; // the last size stays
    int columns = m_viewSizes.front().second.first, rows = m_viewSizes.front().second.second;
    for (const auto& entry : m_viewSizes) {
        columns = std::min(columns, entry.second.first);
        rows = std::min(rows, entry.second.second);
    }
    resize(columns, rows);
}

// One generation per delivery or resize. Each damaged row takes the new number, and viewports
// compare it with the generation they last painted.
void TerminalScreen::stampDamage(bool all)
{
    std::vector<uint8_t> damage;
    {
        const std::lock_guard lock(d->mutex);
        damage = d->engine.takeDamage();
    }
    ++m_generation;
    // Any change in row count also resets every stamp, since rows no longer line up with the old
    // ones.
    if (all || m_rowStamps.size() != damage.size()) {
        m_resizedAt = m_generation;
        m_rowStamps.assign(damage.size(), m_generation);
        return;
    }
    for (size_t row = 0; row < damage.size(); ++row) {
        if (damage[row])
            m_rowStamps[row] = m_generation;
    }
}

// A row counts as changed if its stamp or the last resize is newer than since. If a view painted
// at 7 and a row was stamped at 9, the row is true.
void TerminalScreen::changedRowsSince(uint64_t since, std::vector<bool>& rows) const
{
    rows.resize(m_rowStamps.size());
    for (size_t row = 0; row < rows.size(); ++row)
        rows[row] = m_resizedAt > since || m_rowStamps[row] > since;
}

int TerminalScreen::historyLines() const
{
    const std::lock_guard lock(d->mutex);
    return d->engine.historyCount();
}

uint64_t TerminalScreen::linesPushed() const
{
    const std::lock_guard lock(d->mutex);
    return d->engine.linesPushed();
}

// Row readers get the engine's colour encoding and style flags as they are.
static_assert(TerminalScreen::paletteFlag == TerminalEngine::paletteFlag &&
              TerminalScreen::rgbFlag == TerminalEngine::rgbFlag);
// fillRow copies the engine's content, colours and flags into the row buffer without translating
// them, which these checks allow.
static_assert(TerminalScreen::clusterFlag == TerminalEngine::clusterFlag);
static_assert(int(TerminalScreen::BoldStyle) == TerminalEngine::Bold &&
              int(TerminalScreen::DimStyle) == TerminalEngine::Dim &&
              int(TerminalScreen::ItalicStyle) == TerminalEngine::Italic &&
              int(TerminalScreen::UnderlineStyle) == TerminalEngine::Underline &&
              int(TerminalScreen::BlinkStyle) == TerminalEngine::Blink &&
              int(TerminalScreen::InverseStyle) == TerminalEngine::Inverse &&
              int(TerminalScreen::HiddenStyle) == TerminalEngine::Hidden &&
              int(TerminalScreen::StrikeOutStyle) == TerminalEngine::StrikeOut);

// Hidden text is drawn in the colour its cell's background shows, so it cannot be seen. With
// Inverse as well the two swap, so the foreground colour is returned.
QRgb TerminalScreen::foregroundOf(const CellStyle& style)
{
    const QRgb fg = resolve(style.foreground, defaultForeground);
    const QRgb bg = resolve(style.background, defaultBackground);
    if (style.flags & HiddenStyle)
        return (style.flags & InverseStyle) ? fg : bg;
    return (style.flags & InverseStyle) ? bg : fg;
}

// Inverse swaps foreground and background. Hidden does not change the background.
QRgb TerminalScreen::backgroundOf(const CellStyle& style)
{
    return (style.flags & InverseStyle) ? resolve(style.foreground, defaultForeground)
                                        : resolve(style.background, defaultBackground);
}

// fillRow expects the lock to be held. This wrapper takes it for one row, and snapshot takes it
// once for many.
bool TerminalScreen::readRow(const TerminalViewport& viewport, int row, RowBuffer& buffer) const
{
    const std::lock_guard lock(d->mutex);
    return fillRow(viewport, row, buffer);
}

// first and last are clamped to the screen. out.rows only ever grows so that buffers are reused,
// and rowCount says how many are valid for this call.
void TerminalScreen::snapshot(const TerminalViewport& viewport, int first, int last, Snapshot& out) const
{
    const std::lock_guard lock(d->mutex);
    const TerminalEngine& engine = d->engine;
    first = std::max(0, first);
    last = std::min(last, engine.rows() - 1);
    out.firstRow = first;
    out.rowCount = std::max(0, last - first + 1);
    if (out.rows.size() < static_cast<size_t>(out.rowCount))
        out.rows.resize(static_cast<size_t>(out.rowCount));
    for (int row = first; row <= last; ++row)
        fillRow(viewport, row, out.rows[static_cast<size_t>(row - first)]);
    out.cursor = QPoint(engine.cursorColumn(), engine.cursorRow());
    out.cursorVisible = viewport.scrollOffset() == 0 && engine.cursorVisible();
    out.firstLine = engine.linesPushed() - static_cast<uint64_t>(engine.historyCount()) +
                    static_cast<uint64_t>(d->lineOfViewRow(0, viewport.scrollOffset()));
}

// The caller holds the mutex. Returns false, leaving the buffer as it was, for a row outside the
// screen.
bool TerminalScreen::fillRow(const TerminalViewport& viewport, int row, RowBuffer& buffer) const
{
    const TerminalEngine& engine = d->engine;
    if (row < 0 || row >= engine.rows())
        return false;
    const int columnCount = engine.columns();
    // Scratch storage kept per reading thread so that each row does not allocate.
    thread_local std::vector<TerminalEngine::Cell> line;
    engine.line(d->lineOfViewRow(row, viewport.scrollOffset()), line);
    buffer.cells.resize(static_cast<size_t>(columnCount));
    buffer.styles.clear();
    buffer.styleIds.clear();
    buffer.clusters.clear();

    // Same counting as the selection points. With 24 rows and offset 0, row 23 is 0. The offset is
    // capped at the history size as in lineOfViewRow.
    const int fromBottom = engine.rows() - 1 - row + std::min(viewport.scrollOffset(), engine.historyCount());
    // from greater than to selects no column.
    int selectFrom = 1, selectTo = 0; // empty
    if (viewport.hasSelection()) {
        const TerminalViewport::Point first = viewport.selectionFirst(), last = viewport.selectionLast();
        if (fromBottom <= first.fromBottom && fromBottom >= last.fromBottom) {
            selectFrom = fromBottom == first.fromBottom ? first.column : 0;
            selectTo = fromBottom == last.fromBottom ? last.column : columnCount - 1;
        }
    }
    // The row buffer has its own style table. buffer.styles holds each distinct engine style once,
    // and styleIds holds the engine index at the same position. cell.style is the position in that
    // table.
    uint16_t lastId = 0;
    uint16_t lastIndex = 0;
    bool haveLast = false;
    for (int x = 0; x < columnCount; ++x) {
        const TerminalEngine::Cell& source = line[static_cast<size_t>(x)];
        RowCell& cell = buffer.cells[static_cast<size_t>(x)];
        // Styles come in runs: the previous one is the usual hit, then a short search of the row's.
        if (!haveLast || source.style != lastId) {
            const auto found = std::find(buffer.styleIds.begin(), buffer.styleIds.end(), source.style);
            if (found != buffer.styleIds.end()) {
                lastIndex = static_cast<uint16_t>(found - buffer.styleIds.begin());
            } else {
                const TerminalEngine::Style& style = engine.style(source.style);
                lastIndex = static_cast<uint16_t>(buffer.styles.size());
                buffer.styleIds.push_back(source.style);
                buffer.styles.push_back({style.foreground, style.background, style.flags});
            }
            lastId = source.style;
            haveLast = true;
        }
        cell.style = lastIndex;
        cell.width = source.width;
        cell.selected = x >= selectFrom && x <= selectTo;
        // A cluster is copied into the row's own list, and content becomes clusterFlag plus its
        // position there. A reader thus never needs the engine's cluster table.
        if (source.content & TerminalEngine::clusterFlag) {
            cell.content = clusterFlag | static_cast<uint32_t>(buffer.clusters.size());
            buffer.clusters.push_back(d->cellText(source));
        } else {
            // A wide tail reaches the reader as blank content with width 0, which is how it can be
            // told apart from a real blank.
            cell.content = source.content == TerminalEngine::wideTail ? 0 : source.content;
        }
    }
    return true;
}

// Delegates with a default-constructed viewport.
QString TerminalScreen::lineText(int row) const
{
    return lineText(TerminalViewport(), row);
}

QString TerminalScreen::lineText(const TerminalViewport& viewport, int row) const
{
    const std::lock_guard lock(d->mutex);
    if (row < 0 || row >= d->engine.rows())
        return {};
    return d->lineText(d->lineOfViewRow(row, viewport.scrollOffset()), 0, d->engine.columns() - 1);
}

// Covers all history and the screen, oldest first. Trailing empty lines are dropped, while empty
// lines in between are kept.
QString TerminalScreen::text() const
{
    const std::lock_guard lock(d->mutex);
    QStringList lines;
    const int total = d->totalLines();
    for (int i = 0; i < total; ++i)
        lines << d->lineText(i, 0, d->engine.columns() - 1);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

QPoint TerminalScreen::cursorPosition() const
{
    const std::lock_guard lock(d->mutex);
    return QPoint(d->engine.cursorColumn(), d->engine.cursorRow());
}

bool TerminalScreen::cursorVisible() const
{
    const std::lock_guard lock(d->mutex);
    return d->engine.cursorVisible();
}

// A view scrolled into history never shows the cursor.
bool TerminalScreen::cursorVisible(const TerminalViewport& viewport) const
{
    return viewport.scrollOffset() == 0 && cursorVisible();
}

QString TerminalScreen::selectedText(const TerminalViewport& viewport) const
{
    if (!viewport.hasSelection())
        return {};
    const std::lock_guard lock(d->mutex);
    return d->selectedText(viewport);
}

// Searches line by line, case-insensitively, so a match split across a soft wrap is not found.
// Each match reports its absolute line, its first cell and its width in cells.
std::vector<TerminalScreen::Match> TerminalScreen::find(const QString& text, size_t maxMatches) const
{
    std::vector<Match> matches;
    if (text.isEmpty())
        return matches;
    const std::lock_guard lock(d->mutex);
    const TerminalEngine& engine = d->engine;
    const uint64_t first = engine.linesPushed() - static_cast<uint64_t>(engine.historyCount());
    std::vector<TerminalEngine::Cell> cells;
    QString line;
    std::vector<int> columnOf; // cell of each UTF-16 unit of line
    const int total = d->totalLines();
    for (int i = 0; i < total && matches.size() < maxMatches; ++i) {
        engine.line(i, cells);
        line.clear();
        columnOf.clear();
        for (int x = 0; x < engine.columns(); ++x) {
            const TerminalEngine::Cell& cell = cells[static_cast<size_t>(x)];
            if (cell.content == TerminalEngine::wideTail)
                continue;
            const QString piece = cell.content == 0 ? QStringLiteral(" ") : d->cellText(cell);
            line += piece;
            // A code point outside the BMP or a cluster gives several UTF-16 units, and each of
            // them maps to the same cell.
            columnOf.insert(columnOf.end(), static_cast<size_t>(piece.size()), x);
        }
        // The end sentinel lets a match that ends at the line's last unit still map its end to a
        // column.
        columnOf.push_back(engine.columns());
        for (qsizetype at = line.indexOf(text, 0, Qt::CaseInsensitive); at >= 0 && matches.size() < maxMatches;
             at = line.indexOf(text, at + 1, Qt::CaseInsensitive)) {
            const int from = columnOf[static_cast<size_t>(at)];
            const int to = columnOf[static_cast<size_t>(at + text.size())];
            // A wide character at column 4 is one unit mapped to 4, and the next unit maps to 6,
            // so a match of just that character gives width 2. The search resumes one unit later,
            // so matches may overlap.
            matches.push_back({first + static_cast<uint64_t>(i), from, std::max(1, to - from)});
        }
    }
    return matches;
}

// Absolute number of the line a view row shows, in the same numbering as find and the shell marks.
uint64_t TerminalScreen::lineAt(const TerminalViewport& viewport, int row) const
{
    const std::lock_guard lock(d->mutex);
    const uint64_t first = d->engine.linesPushed() - static_cast<uint64_t>(d->engine.historyCount());
    return first + static_cast<uint64_t>(d->lineOfViewRow(row, viewport.scrollOffset()));
}

// Prompt lines that have already left the history (below first) are left out.
std::vector<uint64_t> TerminalScreen::promptLines() const
{
    const std::lock_guard lock(d->mutex);
    const uint64_t first = d->engine.linesPushed() - static_cast<uint64_t>(d->engine.historyCount());
    std::vector<uint64_t> lines;
    for (uint64_t line : d->promptLines)
        if (line >= first)
            lines.push_back(line);
    return lines;
}

uint64_t TerminalScreen::firstLine() const
{
    const std::lock_guard lock(d->mutex);
    return d->engine.linesPushed() - static_cast<uint64_t>(d->engine.historyCount());
}

// A line still on screen gives 0. Otherwise the line is placed about half a screen below the
// view's top, and a line already dropped is treated as the oldest.
int TerminalScreen::scrollOffsetShowing(uint64_t line) const
{
    const std::lock_guard lock(d->mutex);
    const TerminalEngine& engine = d->engine;
    const uint64_t first = engine.linesPushed() - static_cast<uint64_t>(engine.historyCount());
    const int64_t index = static_cast<int64_t>(line) - static_cast<int64_t>(first);
    if (index >= engine.historyCount())
        return 0; // on the screen
    // With 200 history lines, 24 rows and the line at index 50, offset 162 puts the view's top at
    // 38, so the line shows on row 12. The result is clamped to 0..historyCount.
    const int64_t offset = engine.historyCount() - std::max<int64_t>(index, 0) + engine.rows() / 2;
    return static_cast<int>(std::clamp<int64_t>(offset, 0, engine.historyCount()));
}

// Builds the xterm bytes for a special key and passes them to the input handler. Application
// cursor mode is read under the lock and used after it. Always returns true.
bool TerminalScreen::sendKey(Key key, Modifiers modifiers)
{
    bool applicationCursor = false;
    {
        const std::lock_guard lock(d->mutex);
        applicationCursor = d->engine.applicationCursorKeys();
    }
    // xterm's modifier parameter: Shift+Control gives 1 + 1 + 4 = 6. A value of 1 means no
    // modifiers, and then the plain forms are used.
    const int modifierCode =
        1 + ((modifiers & Shift) ? 1 : 0) + ((modifiers & Alt) ? 2 : 0) + ((modifiers & Control) ? 4 : 0);
    QByteArray bytes;
    // Cursor keys and Home/End: SS3 in application mode, CSI otherwise, CSI 1;m with modifiers.
    auto cursorKey = [&](char final) {
        if (modifierCode > 1)
            return modifiedSequence("", final, modifierCode);
        return QByteArray(applicationCursor ? "\x1bO" : "\x1b[") + final;
    };
    auto tildeKey = [&](const char* number) {
        if (modifierCode > 1)
            return modifiedSequence(number, '~', modifierCode);
        return QByteArray("\x1b[") + number + '~';
    };
    auto functionKey = [&](char final) { // F1..F4
        if (modifierCode > 1)
            return modifiedSequence("", final, modifierCode);
        return QByteArray("\x1bO") + final;
    };
    // Alt prefixes ESC only to the single-byte keys below. The sequence keys carry Alt in their
    // modifier parameter instead.
    const QByteArray altPrefix = (modifiers & Alt) ? QByteArray("\x1b") : QByteArray();
    switch (key) {
    case Key::Enter:
        bytes = altPrefix + '\r';
        break;
    case Key::Backspace:
        // Control+Backspace sends BS (0x08), and plain Backspace sends DEL.
        bytes = altPrefix + ((modifiers & Control) ? '\x08' : '\x7f');
        break;
    case Key::Tab:
        // Shift+Tab sends the back-tab sequence CSI Z and ignores any Alt.
        bytes = (modifiers & Shift) ? QByteArray("\x1b[Z") : altPrefix + '\t';
        break;
    case Key::Escape:
        bytes = altPrefix + '\x1b';
        break;
    case Key::Up:
        bytes = cursorKey('A');
        break;
    case Key::Down:
        bytes = cursorKey('B');
        break;
    case Key::Right:
        bytes = cursorKey('C');
        break;
    case Key::Left:
        bytes = cursorKey('D');
        break;
    case Key::Home:
        bytes = cursorKey('H');
        break;
    case Key::End:
        bytes = cursorKey('F');
        break;
    case Key::Insert:
        bytes = tildeKey("2");
        break;
    case Key::Delete:
        bytes = tildeKey("3");
        break;
    case Key::PageUp:
        bytes = tildeKey("5");
        break;
    case Key::PageDown:
        bytes = tildeKey("6");
        break;
    case Key::F1:
        bytes = functionKey('P');
        break;
    case Key::F2:
        bytes = functionKey('Q');
        break;
    case Key::F3:
        bytes = functionKey('R');
        break;
    case Key::F4:
        bytes = functionKey('S');
        break;
    default: {
        static const char* const numbers[] = {"15", "17", "18", "19", "20", "21", "23", "24"};
        // Indexes by distance from Key::F5, so only F5..F12, in that enum order, may reach this
        // branch.
        bytes = tildeKey(numbers[static_cast<int>(key) - static_cast<int>(Key::F5)]);
        break;
    }
    }
    emitInput(bytes);
    return true;
}

// Returns false without sending anything for a Control combination that has no control character.
// Alt prefixes ESC to whatever is sent.
bool TerminalScreen::sendCharacter(char32_t character, Modifiers modifiers)
{
    QByteArray bytes;
    if (modifiers & Control) {
        // The control characters: Control+A..Z and the punctuation around them.
        const char32_t upper = character >= U'a' && character <= U'z' ? character - 32 : character;
        // Letters are upper-cased first: Control+c gives 0x43 - 0x40 = 3. The digits follow xterm:
        // 2 gives NUL, 3..6 give 0x1b..0x1e, 7 gives 0x1f and 8 gives DEL.
        if (upper >= U'@' && upper <= U'_')
            bytes = QByteArray(1, static_cast<char>(upper - U'@'));
        else if (upper == U' ' || upper == U'2')
            bytes = QByteArray(1, '\0');
        else if (upper == U'/' || upper == U'7')
            bytes = QByteArray(1, '\x1f');
        else if (upper == U'?' || upper == U'8')
            bytes = QByteArray(1, '\x7f');
        else if (upper >= U'3' && upper <= U'6')
            bytes = QByteArray(1, static_cast<char>(0x1b + (upper - U'3')));
        else
            return false;
    } else {
        bytes = QString::fromUcs4(&character, 1).toUtf8();
    }
    if (modifiers & Alt)
        bytes.prepend('\x1b');
    emitInput(bytes);
    return true;
}

bool TerminalScreen::mouseReporting() const
{
    const std::lock_guard lock(d->mutex);
    return d->engine.mouseTracking() != 0;
}

// The wheel becomes cursor keys only on the alternate screen with mode 1007 on, and only when no
// mouse tracking claims the wheel.
bool TerminalScreen::wheelSendsCursorKeys() const
{
    const std::lock_guard lock(d->mutex);
    return d->engine.alternateScreen() && d->engine.alternateScroll() && d->engine.mouseTracking() == 0;
}

// Returns false when the program asked for no reporting, for motion its mode does not report, or
// for a legacy position that cannot be encoded. Coordinates are clamped to the screen and sent
// 1-based.
bool TerminalScreen::sendMouse(MouseAction action, MouseButton button, int column, int row, Modifiers modifiers)
{
    int tracking = 0;
    bool sgr = false;
    {
        const std::lock_guard lock(d->mutex);
        tracking = d->engine.mouseTracking();
        sgr = d->engine.sgrMouse();
        column = std::clamp(column, 0, d->engine.columns() - 1);
        row = std::clamp(row, 0, d->engine.rows() - 1);
    }
    if (tracking == 0)
        return false;
    // Mode 1000 reports no motion, 1002 only motion with a button held, and 1003 all motion.
    if (action == MouseAction::Move && (tracking == 1000 || (tracking == 1002 && button == MouseButton::None)))
        return false;
    // The button code: 0..2 for the buttons, 3 for none (and for any release in the legacy
    // encoding), 64/65 for the wheel; +32 for motion; +4 Shift, +8 Alt, +16 Control.
    int code = 3;
    switch (button) {
    case MouseButton::Left:
        code = 0;
        break;
    case MouseButton::Middle:
        code = 1;
        break;
    case MouseButton::Right:
        code = 2;
        break;
    case MouseButton::None:
        break;
    }
    // A legacy release cannot name its button, so it sends 3. SGR keeps the button and marks the
    // release with a final 'm'.
    if (action == MouseAction::WheelUp || action == MouseAction::WheelDown)
        code = action == MouseAction::WheelUp ? 64 : 65;
    else if (action == MouseAction::Release && !sgr)
        code = 3;
    if (action == MouseAction::Move)
        code += 32;
    // Control+Left drag gives 0 + 32 + 16 = 48, which SGR sends as ESC [ < 48 ; column ; row M.
    code += ((modifiers & Shift) ? 4 : 0) + ((modifiers & Alt) ? 8 : 0) + ((modifiers & Control) ? 16 : 0);
    QByteArray bytes;
    if (sgr) {
        bytes = "\x1b[<" + QByteArray::number(code) + ';' + QByteArray::number(column + 1) + ';' +
                QByteArray::number(row + 1) + (action == MouseAction::Release ? 'm' : 'M');
    } else {
        // One byte each, offset by 32: positions past 222 cannot be told in this encoding.
        if (column + 1 > 223 || row + 1 > 223)
            return false;
        // Each value is one byte offset by 32: column 10 (0-based) is sent as 32 + 11 = 43. The
        // largest position, 223, gives byte 255.
        bytes = "\x1b[M";
        bytes += char(32 + code);
        bytes += char(32 + column + 1);
        bytes += char(32 + row + 1);
    }
    emitInput(bytes);
    return true;
}

void TerminalScreen::sendText(const QString& text)
{
    if (text.isEmpty())
        return;
    emitInput(text.toUtf8());
}

// CRLF and a lone LF both become CR, which is what Enter sends. Tabs are kept. Other C0 controls,
// DEL and C1 controls are removed, so "a\r\nb\n" becomes "a\rb\r" and no ESC can get through.
QString TerminalScreen::sanitizePaste(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == u'\r') {
            clean += QLatin1Char('\r');
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (u == u'\n') {
            clean += QLatin1Char('\r');
        } else if (u == u'\t') {
            clean += c;
        } else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0)) {
            continue; // ESC, other C0 and C1 controls, DEL
        } else {
            clean += c;
        }
    }
    return clean;
}

// Nothing is sent when sanitising leaves nothing. Bracketed paste mode is read under the lock,
// then the text is sent after it.
void TerminalScreen::paste(const QString& text)
{
    const QString clean = sanitizePaste(text);
    if (clean.isEmpty())
        return;
    bool bracketed = false;
    {
        const std::lock_guard lock(d->mutex);
        bracketed = d->engine.bracketedPaste();
    }
    // Brackets let the program tell a paste from typing; the sanitised text cannot close them.
    sendText(bracketed ? QStringLiteral("\x1b[200~") + clean + QStringLiteral("\x1b[201~") : clean);
}

} // namespace benchloft
