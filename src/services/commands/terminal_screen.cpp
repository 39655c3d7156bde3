#include "terminal_screen.h"

#include <libtsm.h>

#include <algorithm>
#include <cstdlib>

namespace benchloft {

namespace {

struct ScreenUnref {
    void operator()(tsm_screen* screen) const
    {
        // Lines a height reduction pushed into the scroll-back are not freed by the last unref.
        tsm_screen_clear_sb(screen);
        tsm_screen_unref(screen);
    }
};
struct VteUnref {
    void operator()(tsm_vte* vte) const { tsm_vte_unref(vte); }
};
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

constexpr QRgb basePalette[16] = {
    0xFF000000, 0xFFCD3131, 0xFF0DBC79, 0xFFE5E510, 0xFF2472C8, 0xFFBC3FBC, 0xFF11A8CD, 0xFFE5E5E5,
    0xFF666666, 0xFFF14C4C, 0xFF23D18B, 0xFFF5F543, 0xFF3B8EEA, 0xFFD670D6, 0xFF29B8DB, 0xFFE5E5E5,
};

// XKB key symbols, the key codes the emulator's keyboard handling understands.
constexpr uint32_t keySymbol(TerminalScreen::Key key, bool shift)
{
    using Key = TerminalScreen::Key;
    switch (key) {
    case Key::Enter: return 0xff0d;
    case Key::Backspace: return 0xff08;
    case Key::Tab: return shift ? 0xfe20 : 0xff09; // ISO_Left_Tab for Shift+Tab
    case Key::Escape: return 0xff1b;
    case Key::Up: return 0xff52;
    case Key::Down: return 0xff54;
    case Key::Left: return 0xff51;
    case Key::Right: return 0xff53;
    case Key::Home: return 0xff50;
    case Key::End: return 0xff57;
    case Key::PageUp: return 0xff55;
    case Key::PageDown: return 0xff56;
    case Key::Insert: return 0xff63;
    case Key::Delete: return 0xffff;
    default: return 0xffbe + static_cast<uint32_t>(static_cast<int>(key) - static_cast<int>(Key::F1));
    }
}

unsigned int tsmModifiers(TerminalScreen::Modifiers modifiers)
{
    unsigned int mods = 0;
    if (modifiers & TerminalScreen::Shift)
        mods |= TSM_SHIFT_MASK;
    if (modifiers & TerminalScreen::Control)
        mods |= TSM_CONTROL_MASK;
    if (modifiers & TerminalScreen::Alt)
        mods |= TSM_ALT_MASK;
    return mods;
}

QRgb rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return qRgb(r, g, b);
}

// A selection end, counted from the last line of the buffer so it survives scrolling.
struct SelectionPoint {
    int column = 0;
    int fromBottom = 0;
};

} // namespace

struct TerminalScreen::Private {
    std::unique_ptr<tsm_screen, ScreenUnref> screen;
    std::unique_ptr<tsm_vte, VteUnref> vte;
    std::function<void(const QByteArray&)> output;
    uint8_t palette[TSM_COLOR_NUM][3] = {};
    int scrollOffset = 0;
    int cachedLineCount = -1; // history + rows, or -1 when unknown
    SelectionPoint selectionStart, selectionEnd;

    int rows() const { return static_cast<int>(tsm_screen_get_height(screen.get())); }
    int columns() const { return static_cast<int>(tsm_screen_get_width(screen.get())); }

    void setView(int offset)
    {
        tsm_screen_sb_reset(screen.get());
        if (offset > 0)
            tsm_screen_sb_up(screen.get(), static_cast<unsigned>(offset));
    }

    // Puts the emulator's selection where start and end say, whatever the view shows now.
    void applySelection()
    {
        auto place = [this](const SelectionPoint& point, bool start) {
            const int offset = std::max(0, point.fromBottom - (rows() - 1));
            setView(offset);
            const auto row = static_cast<unsigned>(rows() - 1 - (point.fromBottom - offset));
            const auto column = static_cast<unsigned>(std::clamp(point.column, 0, columns() - 1));
            if (start)
                tsm_screen_selection_start(screen.get(), column, row);
            else
                tsm_screen_selection_target(screen.get(), column, row);
        };
        place(selectionStart, true);
        place(selectionEnd, false);
        setView(scrollOffset);
    }

    // The emulator's own copy text; blank cells come back as NUL bytes.
    QString copySelection() const
    {
        char* raw = nullptr;
        const int length = tsm_screen_selection_copy(screen.get(), &raw);
        std::unique_ptr<char, FreeDeleter> owned(raw);
        if (length <= 0 || !raw)
            return {};
        QByteArray bytes(raw, length);
        bytes.replace('\0', ' ');
        QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
        for (QString& line : lines) {
            qsizetype end = line.size();
            while (end > 0 && line.at(end - 1) == QLatin1Char(' '))
                --end;
            line.truncate(end);
        }
        return lines.join(QLatin1Char('\n'));
    }

    // Every line from the oldest in the scroll-back to the bottom of the screen. The emulator
    // exposes its scroll-back only through the view and the selection, so select it all.
    QStringList allLines(bool hasSelection)
    {
        tsm_screen_selection_reset(screen.get());
        tsm_screen_sb_up(screen.get(), maxLines);
        tsm_screen_selection_start(screen.get(), 0, 0);
        tsm_screen_sb_reset(screen.get());
        tsm_screen_selection_target(screen.get(), static_cast<unsigned>(columns() - 1), static_cast<unsigned>(rows() - 1));
        const QString all = copySelection();
        tsm_screen_selection_reset(screen.get());
        if (hasSelection)
            applySelection();
        else
            setView(scrollOffset);
        QStringList lines = all.split(QLatin1Char('\n'));
        cachedLineCount = static_cast<int>(lines.size());
        return lines;
    }
};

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
    tsm_screen* screen = nullptr;
    if (tsm_screen_new(&screen, nullptr, nullptr) < 0)
        throw std::bad_alloc();
    d->screen.reset(screen);
    tsm_vte* vte = nullptr;
    auto writeInput = [](tsm_vte*, const char* u8, size_t len, void* data) {
        static_cast<TerminalScreen*>(data)->emitInput(QByteArray(u8, static_cast<qsizetype>(len)));
    };
    if (tsm_vte_new(&vte, screen, writeInput, this, nullptr, nullptr) < 0)
        throw std::bad_alloc();
    d->vte.reset(vte);

    for (int i = 0; i < 16; ++i) {
        d->palette[i][0] = static_cast<uint8_t>(qRed(basePalette[i]));
        d->palette[i][1] = static_cast<uint8_t>(qGreen(basePalette[i]));
        d->palette[i][2] = static_cast<uint8_t>(qBlue(basePalette[i]));
    }
    for (auto [slot, colour] : {std::pair{int(TSM_COLOR_FOREGROUND), defaultForeground},
                                std::pair{int(TSM_COLOR_BACKGROUND), defaultBackground}}) {
        d->palette[slot][0] = static_cast<uint8_t>(qRed(colour));
        d->palette[slot][1] = static_cast<uint8_t>(qGreen(colour));
        d->palette[slot][2] = static_cast<uint8_t>(qBlue(colour));
    }
    tsm_vte_set_custom_palette(vte, d->palette);
    tsm_vte_set_palette(vte, "custom");
    resize(defaultColumns, defaultRows);
}

TerminalScreen::~TerminalScreen() = default;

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

void TerminalScreen::writeUtf8(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return;
    // New output moves lines under a selection and a scrolled view; both start over at the bottom.
    if (m_hasSelection) {
        tsm_screen_selection_reset(d->screen.get());
        m_hasSelection = false;
    }
    if (d->scrollOffset != 0) {
        tsm_screen_sb_reset(d->screen.get());
        d->scrollOffset = 0;
    }
    tsm_vte_input(d->vte.get(), utf8.data(), static_cast<size_t>(utf8.size()));
    d->cachedLineCount = -1;
    emit changed();
}

int TerminalScreen::columns() const
{
    return d->columns();
}

int TerminalScreen::rows() const
{
    return d->rows();
}

void TerminalScreen::resize(int columns, int rows)
{
    columns = std::clamp(columns, minColumns, 1000);
    rows = std::clamp(rows, 1, 1000);
    clearSelection();
    d->scrollOffset = 0;
    tsm_screen_sb_reset(d->screen.get());
    if (columns != d->columns() || rows != d->rows())
        tsm_screen_resize(d->screen.get(), static_cast<unsigned>(columns), static_cast<unsigned>(rows));
    tsm_screen_set_max_sb(d->screen.get(), static_cast<unsigned>(maxLines - rows));
    d->cachedLineCount = -1;
    emit changed();
}

int TerminalScreen::historyLines() const
{
    if (d->cachedLineCount < 0)
        d->allLines(m_hasSelection);
    return std::max(0, d->cachedLineCount - rows());
}

int TerminalScreen::scrollOffset() const
{
    return d->scrollOffset;
}

void TerminalScreen::scrollUp(int lines)
{
    const int step = std::min(lines, historyLines() - d->scrollOffset);
    if (step <= 0)
        return;
    tsm_screen_sb_up(d->screen.get(), static_cast<unsigned>(step));
    d->scrollOffset += step;
    emit changed();
}

void TerminalScreen::scrollDown(int lines)
{
    const int step = std::min(lines, d->scrollOffset);
    if (step <= 0)
        return;
    tsm_screen_sb_down(d->screen.get(), static_cast<unsigned>(step));
    d->scrollOffset -= step;
    emit changed();
}

void TerminalScreen::scrollToBottom()
{
    if (d->scrollOffset == 0)
        return;
    tsm_screen_sb_reset(d->screen.get());
    d->scrollOffset = 0;
    emit changed();
}

QList<QList<TerminalScreen::Cell>> TerminalScreen::cells() const
{
    QList<QList<Cell>> grid(rows(), QList<Cell>(columns()));
    auto draw = [](tsm_screen*, uint64_t, const uint32_t* ch, size_t len, unsigned int width, unsigned int x,
                   unsigned int y, const tsm_screen_attr* attr, tsm_age_t, void* data) -> int {
        auto& rowsOfCells = *static_cast<QList<QList<Cell>>*>(data);
        if (y >= static_cast<unsigned>(rowsOfCells.size()) || x >= static_cast<unsigned>(rowsOfCells[y].size()))
            return 0;
        Cell& cell = rowsOfCells[y][x];
        cell.text.clear();
        for (size_t i = 0; i < len; ++i) {
            const auto code = static_cast<char32_t>(ch[i]);
            if (code != 0)
                cell.text.append(QString::fromUcs4(&code, 1));
        }
        cell.width = static_cast<int>(width);
        QRgb fg = rgb(attr->fr, attr->fg, attr->fb);
        QRgb bg = rgb(attr->br, attr->bg, attr->bb);
        if (attr->inverse)
            std::swap(fg, bg);
        cell.foreground = fg;
        cell.background = bg;
        cell.bold = attr->bold;
        cell.italic = attr->italic;
        cell.underline = attr->underline;
        cell.blink = attr->blink;
        cell.inverse = attr->inverse;
        return 0;
    };
    tsm_screen_draw(d->screen.get(), draw, &grid);
    if (m_hasSelection) {
        // The emulator shows a selection by inverting its cells; hand them back as they are,
        // marked selected, so the view paints the selection colour instead.
        SelectionPoint first = d->selectionStart, last = d->selectionEnd;
        if (first.fromBottom < last.fromBottom || (first.fromBottom == last.fromBottom && first.column > last.column))
            std::swap(first, last);
        for (int row = 0; row < grid.size(); ++row) {
            const int fromBottom = rows() - 1 - row + d->scrollOffset;
            if (fromBottom > first.fromBottom || fromBottom < last.fromBottom)
                continue;
            const int from = fromBottom == first.fromBottom ? first.column : 0;
            const int to = fromBottom == last.fromBottom ? last.column : columns() - 1;
            for (int column = std::max(0, from); column <= std::min(to, static_cast<int>(grid[row].size()) - 1); ++column) {
                Cell& cell = grid[row][column];
                cell.selected = true;
                cell.inverse = !cell.inverse;
                std::swap(cell.foreground, cell.background);
            }
        }
    }
    return grid;
}

QString TerminalScreen::lineText(int row) const
{
    const QList<QList<Cell>> grid = cells();
    if (row < 0 || row >= grid.size())
        return {};
    QString text;
    for (const Cell& cell : grid[row]) {
        if (cell.width == 0)
            continue;
        text += cell.text.isEmpty() ? QStringLiteral(" ") : cell.text;
    }
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

QString TerminalScreen::text() const
{
    QStringList lines = d->allLines(m_hasSelection);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

QPoint TerminalScreen::cursorPosition() const
{
    return QPoint(static_cast<int>(tsm_screen_get_cursor_x(d->screen.get())),
                  static_cast<int>(tsm_screen_get_cursor_y(d->screen.get())));
}

bool TerminalScreen::cursorVisible() const
{
    return d->scrollOffset == 0 && !(tsm_screen_get_flags(d->screen.get()) & TSM_SCREEN_HIDE_CURSOR);
}

void TerminalScreen::startSelection(int column, int row)
{
    row = std::clamp(row, 0, rows() - 1);
    d->selectionStart = {column, rows() - 1 - row + d->scrollOffset};
    d->selectionEnd = d->selectionStart;
    m_hasSelection = true;
    d->applySelection();
    emit changed();
}

void TerminalScreen::extendSelection(int column, int row)
{
    if (!m_hasSelection)
        return;
    row = std::clamp(row, 0, rows() - 1);
    d->selectionEnd = {column, rows() - 1 - row + d->scrollOffset};
    d->applySelection();
    emit changed();
}

void TerminalScreen::clearSelection()
{
    if (!m_hasSelection)
        return;
    tsm_screen_selection_reset(d->screen.get());
    m_hasSelection = false;
    emit changed();
}

QString TerminalScreen::selectedText() const
{
    return m_hasSelection ? d->copySelection() : QString();
}

bool TerminalScreen::sendKey(Key key, Modifiers modifiers)
{
    const bool handled = tsm_vte_handle_keyboard(d->vte.get(), keySymbol(key, modifiers & Shift), 0,
                                                 tsmModifiers(modifiers), TSM_VTE_INVALID);
    if (handled)
        scrollToBottom();
    return handled;
}

bool TerminalScreen::sendCharacter(char32_t character, Modifiers modifiers)
{
    // Latin-1 key symbols equal their code points; the rest are offset by 0x01000000.
    const uint32_t symbol = character < 0x100 ? static_cast<uint32_t>(character) : 0x01000000u | static_cast<uint32_t>(character);
    const uint32_t ascii = character < 0x80 ? static_cast<uint32_t>(character) : 0;
    const bool handled = tsm_vte_handle_keyboard(d->vte.get(), symbol, ascii, tsmModifiers(modifiers),
                                                 static_cast<uint32_t>(character));
    if (handled)
        scrollToBottom();
    return handled;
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

void TerminalScreen::paste(const QString& text)
{
    sendText(sanitizePaste(text));
}

} // namespace benchloft
