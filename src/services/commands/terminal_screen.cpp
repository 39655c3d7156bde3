/*
 * Parses terminal output into a TerminalEngine and turns it into what a view draws, and turns keys
 * and pastes into the bytes a program reads. Output arrives through receive (the I/O thread) or
 * writeUtf8 (the caller's thread) and is fed to the engine under the mutex. changed() is then
 * emitted on this object's thread, at most about once per frame for received output. Replies the
 * engine produces while parsing are gathered and sent back through the output callback, as is
 * keyboard and paste input. The view reads cells(), takeChangedRows() and the text getters, while
 * scrolling and selection are kept as positions counted from the bottom of the buffer.
 */
#include "terminal_screen.h"

#include "services/terminal/terminal_engine.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace benchloft {

namespace {

// The sixteen basic colours, served by paletteColor for indexes 0 to 15.
constexpr QRgb basePalette[16] = {
    0xFF000000, 0xFFCD3131, 0xFF0DBC79, 0xFFE5E510, 0xFF2472C8, 0xFFBC3FBC, 0xFF11A8CD, 0xFFE5E5E5,
    0xFF666666, 0xFFF14C4C, 0xFF23D18B, 0xFFF5F543, 0xFF3B8EEA, 0xFFD670D6, 0xFF29B8DB, 0xFFE5E5E5,
};

// One frame at 60 Hz: output parsed off the UI thread is announced no more often.
constexpr int frameMs = 16;

// A selection end, counted from the last line of the buffer so it survives scrolling.
struct SelectionPoint {
    int column = 0;
    // 0 is the buffer's last line; with 225 lines in all, fromBottom 3 is line index 221.
    int fromBottom = 0;
};

// A colour with rgbFlag keeps its low 24 bits at full opacity (0x123456 becomes 0xFF123456), and
// one with paletteFlag is looked up by its low byte. Any other colour is the default and takes the
// fallback.
QRgb resolve(uint32_t colour, QRgb fallback)
{
    if (colour & TerminalEngine::rgbFlag)
        return 0xFF000000u | (colour & 0xFFFFFFu);
    if (colour & TerminalEngine::paletteFlag)
        return TerminalScreen::paletteColor(static_cast<int>(colour & 0xFFu));
    return fallback;
}

// Example: Shift+Up is modiferCode 2 with an empty body and gives ESC [ 1 ; 2 A, while
// Control+Delete is body "3" with code 5 and gives ESC [ 3 ; 5 ~.
QByteArray modifiedSequence(const char* csiBody, char final, int modifierCode)
{
    // Keys with modifiers: CSI 1 ; m X or CSI n ; m ~ (m = 1 + shift + 2 alt + 4 control).
    QByteArray sequence("\x1b[");
    // A modifier has to be the second parameter, so an empty body is filled with 1.
    sequence += csiBody[0] ? QByteArray(csiBody) : QByteArray("1");
    sequence += ';' + QByteArray::number(modifierCode) + final;
    return sequence;
}

} // namespace

struct TerminalScreen::Private {
    // Mutable so that const readers can lock it too; it guards the engine and the gathered
    // replies.
    mutable std::mutex mutex;
    TerminalEngine engine{defaultColumns, defaultRows, maxLines};
    std::function<void(const QByteArray&)> output;
    QByteArray replies; // answers gathered while parsing, under the mutex
    // How many lines the view is scrolled back into history; 0 shows the live screen.
    int scrollOffset = 0;
    SelectionPoint selectionStart, selectionEnd;
    // Output from another thread: announced once per frame at most.
    std::atomic<bool> deliveryPending{false};
    // Time since changed() was last emitted for output, which receive uses to pace announcements.
    QElapsedTimer sinceChanged;
    std::vector<bool> viewDamage;
    // When true, the next takeChangedRows reports every row. It starts true so that the first
    // paint covers the whole view.
    bool viewMoved = true;

    int totalLines() const { return engine.historyCount() + engine.rows(); }
    // Index (see TerminalEngine::line) of a view row.
    int lineOfViewRow(int row) const { return engine.historyCount() - scrollOffset + row; }

    // Blank cells and wide tails (the second column of a double-width character) give no text, and
    // cluster ids are looked up in the engine's cluster table.
    QString cellText(const TerminalEngine::Cell& cell) const
    {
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
        for (int x = std::max(0, from); x <= std::min(to, engine.columns() - 1); ++x) {
            const TerminalEngine::Cell& cell = cells[static_cast<size_t>(x)];
            if (cell.content == TerminalEngine::wideTail)
                continue;
            text += cell.content == 0 ? QStringLiteral(" ") : cellText(cell);
        }
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
            --end;
        text.truncate(end);
        return text;
    }

    // The two ends are ordered so that `first` is the upper one, or the leftmost on a shared line.
    // Lines are then read top to bottom: the first from first.column, the last up to last.column,
    // and those between in full.
    QString selectedText() const
    {
        SelectionPoint first = selectionStart, last = selectionEnd;
        if (first.fromBottom < last.fromBottom || (first.fromBottom == last.fromBottom && first.column > last.column))
            std::swap(first, last);
        QStringList lines;
        const int total = totalLines();
        for (int fromBottom = first.fromBottom; fromBottom >= last.fromBottom; --fromBottom) {
            const int from = fromBottom == first.fromBottom ? first.column : 0;
            const int to = fromBottom == last.fromBottom ? last.column : engine.columns() - 1;
            lines << lineText(total - 1 - fromBottom, from, to);
        }
        return lines.join(QLatin1Char('\n'));
    }
};

// Indexes 16 to 231 form a 6x6x6 cube. For example, 196 gives i = 180, so red is level 5 (255) and
// green and blue are level 0, which is pure red. Indexes 232 to 255 are a grey ramp from 8 to 238,
// and anything else is the default foreground.
QRgb TerminalScreen::paletteColor(int index)
{
    if (index >= 0 && index < 16)
        return basePalette[index];
    if (index >= 16 && index < 232) {
        static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
        const int i = index - 16;
        return qRgb(levels[i / 36], levels[(i / 6) % 6], levels[i % 6]);
    }
    if (index >= 232 && index < 256) {
        const int grey = 8 + 10 * (index - 232);
        return qRgb(grey, grey, grey);
    }
    return defaultForeground;
}

TerminalScreen::TerminalScreen(QObject* parent) : QObject(parent), d(std::make_unique<Private>())
{
    // The engine calls this only from feed, which always runs under the mutex, so `replies` is
    // only touched while it is held.
    d->engine.setReplyCallback([this](std::string_view bytes) {
        d->replies.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    });
    d->sinceChanged.start();
}

TerminalScreen::~TerminalScreen() = default;

// Empty input, or input with no callback set, goes nowhere.
void TerminalScreen::emitInput(const QByteArray& bytes)
{
    if (d->output && !bytes.isEmpty())
        d->output(bytes);
}

void TerminalScreen::setOutputCallback(std::function<void(const QByteArray&)> callback)
{
    d->output = std::move(callback);
}

void TerminalScreen::write(QStringView text)
{
    writeUtf8(text.toUtf8());
}

// Delivers at once on the calling thread, without the per-frame pacing of receive.
void TerminalScreen::writeUtf8(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return;
    {
        const std::lock_guard lock(d->mutex);
        d->engine.feed(utf8.data(), static_cast<size_t>(utf8.size()));
    }
    deliverOutput();
}

// An empty chunk returns without scheduling anything.
void TerminalScreen::receive(const char* data, size_t length)
{
    if (length == 0)
        return;
    {
        const std::lock_guard lock(d->mutex);
        d->engine.feed(data, length);
    }
    // Only the first chunk after a delivery posts the event. Later chunks only feed the engine
    // until deliverOutput clears the flag.
    if (d->deliveryPending.exchange(true))
        return; // already on its way
    // Queued, so the rest runs on this object's thread and not on the I/O thread.
    QMetaObject::invokeMethod(this, [this] {
        // Within a frame of the last announcement, wait for the frame's end (more output will
        // have arrived by then and rides along).
        const qint64 wait = frameMs - d->sinceChanged.elapsed();
        if (wait > 0)
            QTimer::singleShot(static_cast<int>(wait), Qt::PreciseTimer, this, [this] { deliverOutput(); });
        else
            deliverOutput();
    }, Qt::QueuedConnection);
}

void TerminalScreen::deliverOutput()
{
    // Cleared before the replies are taken, so a chunk parsed during this delivery posts a fresh
    // one instead of being left unannounced.
    d->deliveryPending = false;
    QByteArray replies;
    {
        const std::lock_guard lock(d->mutex);
        // Taken under the lock but sent after it is released, so the output callback never runs
        // while the mutex is held.
        replies = std::exchange(d->replies, {});
    }
    // New output moves lines under a selection and a scrolled view; both start over at the bottom.
    m_hasSelection = false;
    if (d->scrollOffset != 0) {
        d->scrollOffset = 0;
        d->viewMoved = true;
    }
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

// Sizes are clamped; for example, 5000 columns becomes 1000. Selection and scrolling are reset
// because the line positions they refer to change.
void TerminalScreen::resize(int columns, int rows)
{
    columns = std::clamp(columns, minColumns, 1000);
    rows = std::clamp(rows, 1, 1000);
    m_hasSelection = false;
    d->scrollOffset = 0;
    d->viewMoved = true;
    {
        const std::lock_guard lock(d->mutex);
        d->engine.resize(columns, rows);
    }
    emit changed();
}

int TerminalScreen::historyLines() const
{
    const std::lock_guard lock(d->mutex);
    return d->engine.historyCount();
}

int TerminalScreen::scrollOffset() const
{
    return d->scrollOffset;
}

void TerminalScreen::scrollUp(int lines)
{
    // The step stops at the oldest history line. With 100 history lines, an offset of 95 and a
    // request for 10, it moves 5; a zero or negative request does nothing.
    const int step = std::min(lines, historyLines() - d->scrollOffset);
    if (step <= 0)
        return;
    d->scrollOffset += step;
    d->viewMoved = true;
    emit changed();
}

void TerminalScreen::scrollDown(int lines)
{
    // The step cannot pass the live screen, so a request larger than the offset just reaches the
    // bottom.
    const int step = std::min(lines, d->scrollOffset);
    if (step <= 0)
        return;
    d->scrollOffset -= step;
    d->viewMoved = true;
    emit changed();
}

void TerminalScreen::scrollToBottom()
{
    if (d->scrollOffset == 0)
        return;
    d->scrollOffset = 0;
    d->viewMoved = true;
    emit changed();
}

QList<QList<TerminalScreen::Cell>> TerminalScreen::cells() const
{
    const std::lock_guard lock(d->mutex);
    const TerminalEngine& engine = d->engine;
    const int rowCount = engine.rows(), columnCount = engine.columns();
    QList<QList<Cell>> grid(rowCount, QList<Cell>(columnCount));
    SelectionPoint first = d->selectionStart, last = d->selectionEnd;
    if (first.fromBottom < last.fromBottom || (first.fromBottom == last.fromBottom && first.column > last.column))
        std::swap(first, last);
    std::vector<TerminalEngine::Cell> line;
    for (int row = 0; row < rowCount; ++row) {
        engine.line(d->lineOfViewRow(row), line);
        // Example: with 25 rows and an offset of 0, row 24 is fromBottom 0; with an offset of 10,
        // row 0 is fromBottom 34.
        const int fromBottom = rowCount - 1 - row + d->scrollOffset;
        // A row is selected when it lies between the ordered ends. Only the end rows are cut to a
        // column range.
        const bool selectedRow = m_hasSelection && fromBottom <= first.fromBottom && fromBottom >= last.fromBottom;
        const int selectFrom = fromBottom == first.fromBottom ? first.column : 0;
        const int selectTo = fromBottom == last.fromBottom ? last.column : columnCount - 1;
        QList<Cell>& out = grid[row];
        for (int x = 0; x < columnCount; ++x) {
            const TerminalEngine::Cell& source = line[static_cast<size_t>(x)];
            const TerminalEngine::Style& style = engine.style(source.style);
            Cell& cell = out[x];
            cell.text = d->cellText(source);
            cell.width = source.width;
            QRgb fg = resolve(style.foreground, defaultForeground);
            QRgb bg = resolve(style.background, defaultBackground);
            cell.inverse = style.flags & TerminalEngine::Inverse;
            // Inverse swaps the two colours before Hidden is applied, so hidden text takes
            // whatever the background ended up as.
            if (cell.inverse)
                std::swap(fg, bg);
            if (style.flags & TerminalEngine::Hidden)
                fg = bg;
            cell.foreground = fg;
            cell.background = bg;
            cell.bold = style.flags & TerminalEngine::Bold;
            cell.dim = style.flags & TerminalEngine::Dim;
            cell.italic = style.flags & TerminalEngine::Italic;
            cell.underline = style.flags & TerminalEngine::Underline;
            cell.blink = style.flags & TerminalEngine::Blink;
            cell.strikeOut = style.flags & TerminalEngine::StrikeOut;
            cell.selected = selectedRow && x >= selectFrom && x <= selectTo;
        }
    }
    return grid;
}

// The engine's damage marks screen rows. It is used only when the view has neither moved nor been
// scrolled back; otherwise every row is reported as changed.
QList<bool> TerminalScreen::takeChangedRows()
{
    const std::lock_guard lock(d->mutex);
    const std::vector<bool> damage = d->engine.takeDamage();
    QList<bool> changed(static_cast<qsizetype>(damage.size()), true);
    // The exchange always runs, since it is evaluated first, so viewMoved is cleared on every
    // call.
    if (!std::exchange(d->viewMoved, false) && d->scrollOffset == 0) {
        for (size_t i = 0; i < damage.size(); ++i)
            changed[static_cast<qsizetype>(i)] = damage[i];
    }
    return changed;
}

QString TerminalScreen::lineText(int row) const
{
    const std::lock_guard lock(d->mutex);
    // A row outside the view gives an empty string.
    if (row < 0 || row >= d->engine.rows())
        return {};
    return d->lineText(d->lineOfViewRow(row), 0, d->engine.columns() - 1);
}

QString TerminalScreen::text() const
{
    const std::lock_guard lock(d->mutex);
    QStringList lines;
    const int total = d->totalLines();
    for (int i = 0; i < total; ++i)
        lines << d->lineText(i, 0, d->engine.columns() - 1);
    // Trailing empty lines, such as unused screen rows below the output, are dropped.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

QPoint TerminalScreen::cursorPosition() const
{
    const std::lock_guard lock(d->mutex);
    // These are the engine's screen coordinates and do not take the scroll offset into account.
    return QPoint(d->engine.cursorColumn(), d->engine.cursorRow());
}

bool TerminalScreen::cursorVisible() const
{
    const std::lock_guard lock(d->mutex);
    // The cursor is hidden while the view is scrolled back, because its row is then off the live
    // screen.
    return d->scrollOffset == 0 && d->engine.cursorVisible();
}

void TerminalScreen::startSelection(int column, int row)
{
    // Only the row is clamped; the column is stored as given.
    row = std::clamp(row, 0, rows() - 1);
    // Example: with 25 rows and an offset of 10, row 0 is stored as fromBottom 34, so the
    // selection stays on its line as output scrolls it.
    d->selectionStart = {column, rows() - 1 - row + d->scrollOffset};
    d->selectionEnd = d->selectionStart;
    m_hasSelection = true;
    emit changed();
}

void TerminalScreen::extendSelection(int column, int row)
{
    // Extending does nothing until startSelection has begun a selection.
    if (!m_hasSelection)
        return;
    row = std::clamp(row, 0, rows() - 1);
    d->selectionEnd = {column, rows() - 1 - row + d->scrollOffset};
    emit changed();
}

void TerminalScreen::clearSelection()
{
    if (!m_hasSelection)
        return;
    m_hasSelection = false;
    emit changed();
}

QString TerminalScreen::selectedText() const
{
    if (!m_hasSelection)
        return {};
    const std::lock_guard lock(d->mutex);
    return d->selectedText();
}

bool TerminalScreen::sendKey(Key key, Modifiers modifiers)
{
    bool applicationCursor = false;
    {
        const std::lock_guard lock(d->mutex);
        applicationCursor = d->engine.applicationCursorKeys();
    }
    // Example: Control+Shift gives 1 + 1 + 4 = 6, and 1 means no modifier.
    const int modifierCode = 1 + ((modifiers & Shift) ? 1 : 0) + ((modifiers & Alt) ? 2 : 0) + ((modifiers & Control) ? 4 : 0);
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
    // Alt is sent as a leading ESC for the keys that do not go through the modified CSI forms.
    const QByteArray altPrefix = (modifiers & Alt) ? QByteArray("\x1b") : QByteArray();
    switch (key) {
    case Key::Enter: bytes = altPrefix + '\r'; break;
    // Control+Backspace sends BS and plain Backspace sends DEL.
    case Key::Backspace: bytes = altPrefix + ((modifiers & Control) ? '\x08' : '\x7f'); break;
    // Shift+Tab sends the back-tab sequence regardless of Alt.
    case Key::Tab: bytes = (modifiers & Shift) ? QByteArray("\x1b[Z") : altPrefix + '\t'; break;
    case Key::Escape: bytes = altPrefix + '\x1b'; break;
    case Key::Up: bytes = cursorKey('A'); break;
    case Key::Down: bytes = cursorKey('B'); break;
    case Key::Right: bytes = cursorKey('C'); break;
    case Key::Left: bytes = cursorKey('D'); break;
    case Key::Home: bytes = cursorKey('H'); break;
    case Key::End: bytes = cursorKey('F'); break;
    case Key::Insert: bytes = tildeKey("2"); break;
    case Key::Delete: bytes = tildeKey("3"); break;
    case Key::PageUp: bytes = tildeKey("5"); break;
    case Key::PageDown: bytes = tildeKey("6"); break;
    case Key::F1: bytes = functionKey('P'); break;
    case Key::F2: bytes = functionKey('Q'); break;
    case Key::F3: bytes = functionKey('R'); break;
    case Key::F4: bytes = functionKey('S'); break;
    default: {
        // A key n places after F5 takes the nth entry, so F5 itself sends ESC [ 15 ~.
        static const char* const numbers[] = {"15", "17", "18", "19", "20", "21", "23", "24"};
        bytes = tildeKey(numbers[static_cast<int>(key) - static_cast<int>(Key::F5)]);
        break;
    }
    }
    emitInput(bytes);
    // Typing brings the view back to the live screen.
    scrollToBottom();
    return true;
}

bool TerminalScreen::sendCharacter(char32_t character, Modifiers modifiers)
{
    QByteArray bytes;
    if (modifiers & Control) {
        // The control characters: Control+A..Z and the punctuation around them.
        const char32_t upper = character >= U'a' && character <= U'z' ? character - 32 : character;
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
    // Alt puts an ESC before whatever bytes were built, control characters included.
    if (modifiers & Alt)
        bytes.prepend('\x1b');
    emitInput(bytes);
    scrollToBottom();
    return true;
}

void TerminalScreen::sendText(const QString& text)
{
    if (text.isEmpty())
        return;
    emitInput(text.toUtf8());
    scrollToBottom();
}

QString TerminalScreen::sanitizePaste(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // CRLF and lone LF both become CR, which is Enter, so "a\r\nb\nc" becomes "a\rb\rc". Tab
        // is kept.
        if (u == u'\r') {
            clean += QLatin1Char('\r');
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (u == u'\n') {
            clean += QLatin1Char('\r');
        } else if (u == u'\t') {
            clean += c;
        } else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0)) {
            // Dropping ESC also means a pasted ESC [ 201 ~ cannot end a bracketed paste early.
            continue; // ESC, other C0 and C1 controls, DEL
        } else {
            clean += c;
        }
    }
    return clean;
}

void TerminalScreen::paste(const QString& text)
{
    const QString clean = sanitizePaste(text);
    // A paste made only of control characters sends nothing.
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
