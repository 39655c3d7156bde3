/*
 * Turns a pseudo-terminal's output into a grid of styled cells, with a bounded history of lines
 * that scrolled off. Bytes go to m_parser, which is built over this engine. The print, execute and
 * dispatch methods then move the cursor and write cells into the current screen. Each screen keeps
 * its rows in one cell array reached through a ring of slot indices, so scrolling permutes indices
 * instead of moving cells. Styles and multi-code-point clusters are interned into tables that
 * cells refer to by index. line() and takeDamage() let a view read rows and learn which changed,
 * and resize() either cuts rows or reflows soft-wrapped lines at the new width.
 */
#include "terminal_engine.h"

#include <charconv>

#include <utf8proc.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace benchloft {

namespace {

// Style indices are stored as uint16_t, so the table is capped below that range; past the cap
// internSlow answers 0.
constexpr size_t maxStyles = 65535;
// Cluster indices are or'ed with clusterFlag in a cell's content. Past this count internCluster
// answers 0 and the mark is dropped.
constexpr size_t maxClusters = 65536;
constexpr size_t maxClusterLength = 32; // code points in one cell; more marks are dropped
// Default tab stops fall every eight columns: 0, 8, 16 and so on.
constexpr int tabWidth = 8;

// History line layout: a header, the style runs, then the cells.
struct LineHeader {
    // The cell count after trailing blanks have been trimmed, followed by the number of style
    // runs.
    uint16_t cells;
    uint16_t runs;
    uint8_t flags;
    uint8_t unused[3];
};
constexpr uint8_t narrowLine = 1;  // cells are one byte each (all of them below U+0100)
constexpr uint8_t wrappedLine = 2; // continues on the next line
// A run covers cells from start up to the next run's start, or to the end of the line for the last
// run.
struct StyleRun {
    uint16_t start;
    uint16_t style;
};
// lineBytes and decodeHistory compute byte offsets from these exact sizes.
static_assert(sizeof(LineHeader) == 8 && sizeof(StyleRun) == 4);

// A cell as one word, for loops the compiler can widen: the content is the low half on a
// little-endian machine, the style the next 16 bits.
uint64_t cellWord(const TerminalEngine::Cell& cell)
{
    // Every whole-word trick below (masks, shifts, memcpy fills) assumes a Cell packs into exactly
    // one 64-bit word.
    static_assert(sizeof cell == sizeof(uint64_t));
    uint64_t word;
    std::memcpy(&word, &cell, sizeof word);
    return word;
}
// On a big-endian machine the content takes the high 32 bits and the style the 16 below them,
// hence the second pair of shifts. encodeHistory tests whole words with these masks.
constexpr uint64_t styleBits = std::endian::native == std::endian::little ? 0xffffull << 32 : 0xffffull << 16;
constexpr int contentShift = std::endian::native == std::endian::little ? 0 : 32;

// Fills [first, last) with one cell: the cell's eight bytes stored as one word each, which the
// compiler turns into wide stores (a struct fill is done field by field).
void fillCells(TerminalEngine::Cell* first, TerminalEngine::Cell* last, TerminalEngine::Cell value)
{
    const uint64_t word = cellWord(value);
    for (; first < last; ++first)
        std::memcpy(static_cast<void*>(first), &word, sizeof word);
}

// The total is 8 header bytes, plus 4 per run, plus 1 or 4 per cell. For example, 80 narrow cells
// in 3 runs take 8 + 12 + 80 = 100 bytes.
size_t lineBytes(const uint8_t* data)
{
    LineHeader header;
    std::memcpy(&header, data, sizeof header);
    return sizeof header + header.runs * sizeof(StyleRun) + header.cells * ((header.flags & narrowLine) ? 1u : 4u);
}

// DEC special graphics for 0x5f..0x7e: the line-drawing set.
constexpr char16_t decGraphics[32] = {
    0x00a0, 0x25c6, 0x2592, 0x2409, 0x240c, 0x240d, 0x240a, 0x00b0, 0x00b1, 0x2424, 0x240b,
    0x2518, 0x2510, 0x250c, 0x2514, 0x253c, 0x23ba, 0x23bb, 0x2500, 0x23bc, 0x23bd, 0x251c,
    0x2524, 0x2534, 0x252c, 0x2502, 0x2264, 0x2265, 0x03c0, 0x2260, 0x00a3, 0x00b7,
};

// Packs both colours and the flags into one word. Different styles may share a hash, so lookups
// always compare whole styles.
uint64_t styleHash(const TerminalEngine::Style& s)
{
    return ((uint64_t(s.foreground) << 32) | s.background) ^ (uint64_t(s.flags) * 0x9e3779b97f4a7c15ull);
}

// A missing, zero or negative parameter takes the fallback, so "CSI 0 A" moves one row, just as
// "CSI A" does.
int param(const int32_t* params, int count, int i, int fallback)
{
    return i < count && params[i] > 0 ? params[i] : fallback;
}

// Combining marks and format characters are attached to the previous cell when they have no width
// of their own, even where the grapheme rules would break.
bool joinsPrevious(utf8proc_category_t category)
{
    return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_ME || category == UTF8PROC_CATEGORY_MC ||
           category == UTF8PROC_CATEGORY_CF;
}

} // namespace

// The sizes are kept sane: at least 2 columns, at least 1 row, and never fewer total lines than
// rows. For example, 80x24 with maxLines 10000 leaves room for 9976 history lines.
TerminalEngine::TerminalEngine(int columns, int rows, int maxLines)
    : m_parser(*this), m_columns(std::max(2, columns)), m_rows(std::max(1, rows)),
      m_maxLines(std::max(maxLines, m_rows))
{
    // Style 0 is always the default style. It is registered in both the table and the hash index,
    // so interning a default style returns 0, which blank cells and trimming rely on.
    m_styles.push_back(Style{});
    m_styleIndex[styleHash(Style{})].push_back(0);
    m_history.resize(static_cast<size_t>(m_maxLines - m_rows));
    allocateScreens();
    m_bottom = m_rows - 1;
    m_tabStops.assign(static_cast<size_t>(m_columns), 0);
    for (int x = 0; x < m_columns; x += tabWidth)
        m_tabStops[static_cast<size_t>(x)] = 1;
}

TerminalEngine::~TerminalEngine() = default;

void TerminalEngine::allocateScreens()
{
    // Both screens start with an identity ring. used and wrapped are indexed by slot rather than
    // by row, so a row's flags follow it as the ring rotates.
    for (Screen* s : {&m_main, &m_alt}) {
        s->cells.assign(static_cast<size_t>(m_rows) * static_cast<size_t>(m_columns), Cell{});
        s->ring.resize(static_cast<size_t>(m_rows));
        for (int i = 0; i < m_rows; ++i)
            s->ring[static_cast<size_t>(i)] = i;
        s->used.assign(static_cast<size_t>(m_rows), 0);
        s->wrapped.assign(static_cast<size_t>(m_rows), 0);
    }
    // Every row starts damaged so that a view draws the whole grid once.
    m_damage.assign(static_cast<size_t>(m_rows), 1);
}

void TerminalEngine::feed(const char* data, size_t length)
{
    m_parser.feed(data, length);
}

// --- styles and clusters -------------------------------------------------------------------

uint16_t TerminalEngine::intern(const Style& style)
{
    // Output switches among a few styles over and over (a coloured log changes style some ten
    // times a line): the last index seen for each hash slot answers most lookups.
    const uint64_t hash = styleHash(style);
    // A small direct-mapped cache of recent lookups. Several styles can share a slot, so the index
    // is checked against the table's size and the stored style, and a stale slot only costs the
    // slow path.
    uint16_t& recent = m_recentStyles[(hash * 0x9e3779b97f4a7c15ull) >> (64 - recentStyleBits)];
    if (recent < m_styles.size() && m_styles[recent] == style)
        return recent;
    recent = internSlow(style, hash);
    return recent;
}

uint16_t TerminalEngine::internSlow(const Style& style, uint64_t hash)
{
    // A bucket per full hash holds every style index with that hash. A collision just adds a
    // second entry to compare.
    auto& candidates = m_styleIndex[hash];
    for (const uint16_t index : candidates) {
        if (m_styles[index] == style)
            return index;
    }
    // The table is shared by the screen and the history and never shrinks; a program cycling
    // through true colours can fill it, and then further styles show as the default one.
    if (m_styles.size() >= maxStyles)
        return 0;
    // An index is never reused or removed, so cells and history lines may keep a style index for
    // as long as the engine lives.
    const auto index = static_cast<uint16_t>(m_styles.size());
    m_styles.push_back(style);
    candidates.push_back(index);
    return index;
}

uint16_t TerminalEngine::currentStyle()
{
    // The cache holds until an SGR or a cursor restore clears m_styleCacheValid. Runs of text in
    // one style then intern only once.
    if (!m_styleCacheValid) {
        m_styleCache = intern(m_cursor.style);
        m_styleCacheValid = true;
    }
    return m_styleCache;
}

// The default background needs no lookup, since style 0 already stands for it.
uint16_t TerminalEngine::eraseStyle()
{
    // Erased cells take the current background and nothing else.
    if (m_cursor.style.background == 0)
        return 0;
    return intern(Style{0, m_cursor.style.background, 0});
}

uint32_t TerminalEngine::internCluster(std::u32string text)
{
    // Equal texts share one index; clusterFlag marks the content as a cluster rather than a single
    // code point.
    if (const auto it = m_clusterIndex.find(text); it != m_clusterIndex.end())
        return clusterFlag | it->second;
    // A return of 0 makes print leave the cell as it was, so the mark is lost.
    if (m_clusters.size() >= maxClusters)
        return 0;
    const auto index = static_cast<uint32_t>(m_clusters.size());
    // Each text is stored twice: in the vector for lookup by index and in the map for
    // deduplication.
    m_clusters.push_back(text);
    m_clusterIndex.emplace(std::move(text), index);
    return clusterFlag | index;
}

std::u32string_view TerminalEngine::cluster(uint32_t content) const
{
    // A plain code point, or an index beyond the table, gives an empty view.
    if (!(content & clusterFlag))
        return {};
    const uint32_t index = content & ~clusterFlag;
    return index < m_clusters.size() ? std::u32string_view(m_clusters[index]) : std::u32string_view();
}

// --- cells -----------------------------------------------------------------------------------

void TerminalEngine::touch(int y, int endColumn)
{
    Screen& s = screen();
    // used only ever grows here. It marks how far a row may hold anything other than default
    // blanks, which lets clearRow and history encoding skip the rest.
    uint16_t& used = s.used[static_cast<size_t>(s.ring[static_cast<size_t>(y)])];
    used = static_cast<uint16_t>(std::max<int>(used, endColumn));
    m_damage[static_cast<size_t>(y)] = 1;
}

void TerminalEngine::clearCells(int y, int from, int to)
{
    // The range is clamped to the row, so callers may pass columns past either edge.
    from = std::max(0, from);
    to = std::min(m_columns, to);
    if (from >= to)
        return;
    const uint16_t style = eraseStyle();
    Cell* r = row(y);
    fillCells(r + from, r + to, Cell{0, style, 1, 0});
    Screen& s = screen();
    uint16_t& used = s.used[static_cast<size_t>(s.ring[static_cast<size_t>(y)])];
    // Blanks with a background colour are visible, so they extend used. Default blanks that reach
    // the end of the used part shrink it. For example, with used at 40, clearing 30..80 leaves 30,
    // while clearing 10..20 leaves 40.
    if (style != 0)
        used = static_cast<uint16_t>(std::max(static_cast<int>(used), to));
    else if (to >= used)
        used = static_cast<uint16_t>(std::min(static_cast<int>(used), from));
    m_damage[static_cast<size_t>(y)] = 1;
}

void TerminalEngine::clearRow(int y)
{
    Screen& s = screen();
    const auto slot = static_cast<size_t>(s.ring[static_cast<size_t>(y)]);
    const uint16_t style = eraseStyle();
    Cell* r = row(y);
    // Only the used part of a row can hold anything but blanks of the default style.
    fillCells(r, r + (style != 0 ? m_columns : s.used[slot]), Cell{0, style, 1, 0});
    s.used[slot] = style != 0 ? static_cast<uint16_t>(m_columns) : 0;
    // A cleared row no longer continues onto the next one.
    s.wrapped[slot] = 0;
    m_damage[static_cast<size_t>(y)] = 1;
}

void TerminalEngine::breakWide(int y, int x)
{
    // Out-of-range columns are ignored, so callers may pass x + 1 at the edge.
    if (x < 0 || x >= m_columns)
        return;
    Cell* r = row(y);
    // Overwriting either half of a wide character leaves the other half blank.
    if (r[x].content == wideTail && x > 0)
        r[x - 1] = Cell{0, r[x - 1].style, 1, 0};
    else if (r[x].width == 2 && x + 1 < m_columns)
        r[x + 1] = Cell{0, r[x + 1].style, 1, 0};
}

namespace {

// Cells for n bytes of printable ASCII in one style: the blank cell of that style as a word, with
// each byte in its content (the low bytes of the word's first field).
void storeAscii(TerminalEngine::Cell* cells, const char* text, int n, uint16_t style)
{
    // This is the word for a blank cell in the given style; each byte only has to be or'ed into
    // the content bits.
    const uint64_t base = cellWord(TerminalEngine::Cell{0, style, 1, 0});
    for (int i = 0; i < n; ++i) {
        const uint64_t word = base | (uint64_t{static_cast<uint8_t>(text[i])} << contentShift);
        std::memcpy(static_cast<void*>(cells + i), &word, sizeof word);
    }
}

} // namespace

// A fast path for runs of printable ASCII: it writes whole stretches of a row at once and needs no
// grapheme rules.
void TerminalEngine::printAscii(const char* text, size_t length)
{
    // shift picks G0 or G1. The DEC graphics set and insert mode both take the cell-by-cell path
    // instead.
    const uint8_t charset = m_cursor.charsets[m_cursor.shift];
    if (charset == '0' || m_insertMode) {
        for (size_t i = 0; i < length; ++i) {
            const auto c = static_cast<uint8_t>(text[i]);
            char32_t code = c;
            if (charset == '0' && c >= 0x5f)
                code = decGraphics[c - 0x5f];
            putCell(code, 1);
            m_lastCodePoint = code;
        }
        m_lastPlain = false; // left to the grapheme rules
        return;
    }
    const uint16_t style = currentStyle();
    // Each pass writes at most what fits between the cursor and the row's end.
    while (length > 0) {
        // A wrap left pending by an earlier pass or call is carried out only now that there is a
        // character to place.
        if (m_cursor.pendingWrap)
            wrapLine();
        const int x = m_cursor.x;
        const int y = m_cursor.y;
        // For example, at 80 columns with x 75 and 10 bytes, n is 5. The wrap becomes pending, and
        // the next pass wraps and writes the other 5.
        const int n = static_cast<int>(std::min<size_t>(length, static_cast<size_t>(m_columns - x)));
        Cell* r = row(y);
        // Only the two edges can cut a wide character in half; wide characters wholly inside the
        // range are overwritten completely.
        if (r[x].content == wideTail || r[x + n - 1].width == 2) {
            breakWide(y, x);
            breakWide(y, x + n - 1);
        }
        storeAscii(r + x, text, n, style);
        touch(y, x + n);
        // Recorded so that a combining mark arriving next joins the last cell written.
        m_lastX = x + n - 1;
        m_lastY = y;
        m_lastCodePoint = static_cast<uint8_t>(text[n - 1]);
        m_graphemeState = 0;
        m_lastPlain = true; // printable ASCII never joins
        text += n;
        length -= static_cast<size_t>(n);
        if (x + n < m_columns) {
            m_cursor.x = x + n;
        } else if (m_cursor.autowrap) {
            m_cursor.x = m_columns - 1;
            m_cursor.pendingWrap = true;
        } else {
            // Without autowrap the rest lands on the last column, the last character staying.
            m_cursor.x = m_columns - 1;
            // For example, at 80 columns with x 78 and "abcde", "ab" go to columns 78 and 79. Then
            // 'e' replaces column 79, and "cd" are lost.
            if (length > 0)
                r[m_columns - 1] = Cell{static_cast<uint8_t>(text[length - 1]), style, 1, 0};
            length = 0;
        }
    }
}

const TerminalEngine::PlainCharacter& TerminalEngine::plainCharacter(char32_t code)
{
    // A direct-mapped cache keyed by code point modulo its size. A collision only costs a fresh
    // lookup.
    PlainCharacter& entry = m_plainCharacters[code % m_plainCharacters.size()];
    if (entry.code != code) {
        const auto* property = utf8proc_get_property(static_cast<utf8proc_int32_t>(code));
        const int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(code));
        entry.code = code;
        entry.width = static_cast<int8_t>(width);
        // "Plain" means the character has a positive width and the grapheme break class Other,
        // which never joins its neighbours.
        entry.plain = width > 0 && property->boundclass == UTF8PROC_BOUNDCLASS_OTHER;
    }
    return entry;
}

void TerminalEngine::print(char32_t code)
{
    // Most text is characters that never join their neighbours: after another such one, a
    // character of that kind starts a cell of its own, with no grapheme rules to run.
    const PlainCharacter& plain = plainCharacter(code);
    if (plain.plain && m_lastPlain) {
        putCell(code, plain.width);
        m_lastCodePoint = code;
        // The grapheme state is left as if the rules had seen the character just put, so a
        // following non-plain character starts from a correct state.
        m_graphemeState = UTF8PROC_BOUNDCLASS_OTHER;
        return;
    }
    int width = plain.width;
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(code));
    // Whether the character joins is asked only when there is a last cell. utf8proc's stateful
    // break carries context across sequences such as regional-indicator pairs and
    // zero-width-joiner emoji.
    const bool joins =
        m_lastX >= 0 && !utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(m_lastCodePoint),
                                                          static_cast<utf8proc_int32_t>(code), &m_graphemeState);
    m_lastCodePoint = code;
    if (joins || (width == 0 && joinsPrevious(category))) {
        m_lastPlain = false;
        // Nothing is left to join: the last cell is unknown, or a resize or scroll has moved it.
        if (m_lastX < 0 || m_lastX >= m_columns || m_lastY >= m_rows)
            return; // a mark with nothing to join
        Cell& cell = row(m_lastY)[m_lastX];
        // An empty cell or the right half of a wide character takes no marks.
        if (cell.content == 0 || cell.content == wideTail)
            return;
        // The cell's current text, whether a single code point or an interned cluster, gains the
        // new code point and is interned again as a whole.
        std::u32string text = (cell.content & clusterFlag) ? std::u32string(cluster(cell.content))
                                                           : std::u32string(1, static_cast<char32_t>(cell.content));
        // Past maxClusterLength code points, further marks are dropped and the cell keeps its
        // text.
        if (text.size() >= maxClusterLength)
            return;
        text.push_back(code);
        if (const uint32_t joined = internCluster(std::move(text)))
            cell.content = joined;
        m_damage[static_cast<size_t>(m_lastY)] = 1;
        return;
    }
    // A zero-width character that did not join still takes a cell of its own.
    if (width <= 0)
        width = 1; // unassigned and private-use characters still take a cell
    putCell(code, width);
    m_graphemeState = 0;
    // The grapheme state restarts from this character, as if it followed nothing.
    utf8proc_grapheme_break_stateful(0, static_cast<utf8proc_int32_t>(code), &m_graphemeState);
    m_lastPlain = plain.plain;
}

void TerminalEngine::putCell(uint32_t content, int width)
{
    // A pending wrap is carried out first, because the character needs the next line's first
    // column.
    if (m_cursor.pendingWrap)
        wrapLine();
    if (width == 2 && m_cursor.x == m_columns - 1) {
        // A wide character does not fit in the last column: it goes to the next line.
        // Without autowrap it has nowhere to go and is dropped, as xterm does.
        if (!m_cursor.autowrap)
            return;
        // The last column is blanked before wrapping. The row is still marked wrapped, so reflow
        // joins it to the next.
        clearCells(m_cursor.y, m_cursor.x, m_columns);
        wrapLine();
    }
    const int x = m_cursor.x;
    const int y = m_cursor.y;
    // Insert mode first shifts the rest of the row right by the character's width.
    if (m_insertMode)
        insertCells(width);
    breakWide(y, x);
    // A wide character covers two cells, and both may cut older wide characters.
    if (width == 2)
        breakWide(y, x + 1);
    Cell* r = row(y);
    const uint16_t style = currentStyle();
    r[x] = Cell{content, style, static_cast<uint8_t>(width), 0};
    if (width == 2)
        r[x + 1] = Cell{wideTail, style, 0, 0};
    touch(y, x + width);
    m_lastX = x;
    m_lastY = y;
    // At the row's end the wrap becomes pending only with autowrap. Without it, the next character
    // overwrites the last column.
    if (x + width < m_columns) {
        m_cursor.x = x + width;
    } else {
        m_cursor.x = m_columns - 1;
        m_cursor.pendingWrap = m_cursor.autowrap;
    }
}

void TerminalEngine::wrapLine()
{
    Screen& s = screen();
    // The flag is set on the slot, not on the row number, so it stays with the line when the ring
    // rotates.
    s.wrapped[static_cast<size_t>(s.ring[static_cast<size_t>(m_cursor.y)])] = 1;
    m_cursor.pendingWrap = false;
    m_cursor.x = 0;
    // At the bottom margin the scroll region moves up. Below the margin the cursor moves down
    // until the last row, where it stays.
    if (m_cursor.y == m_bottom)
        scrollUp(m_top, m_bottom, 1);
    else if (m_cursor.y < m_rows - 1)
        ++m_cursor.y;
}

// --- lines and scrolling ---------------------------------------------------------------------

void TerminalEngine::lineFeed()
{
    // A line feed moves the cursor, and any cursor movement ends the pending wrap.
    m_cursor.pendingWrap = false;
    // For example, with margins at rows 5..10, a line feed on row 10 scrolls rows 5..10, and one
    // on row 23 of 24 does nothing.
    if (m_cursor.y == m_bottom)
        scrollUp(m_top, m_bottom, 1);
    else if (m_cursor.y < m_rows - 1)
        ++m_cursor.y;
}

void TerminalEngine::reverseIndex()
{
    // The mirror of a line feed: at the top margin the region scrolls down, and a new blank row
    // appears at the top.
    if (m_cursor.y == m_top)
        scrollDown(m_top, m_bottom, 1);
    else if (m_cursor.y > 0)
        --m_cursor.y;
}

void TerminalEngine::scrollUp(int top, int bottom, int count, bool keepInHistory)
{
    // The count is clamped to the region's height. A zero or empty region does nothing.
    count = std::min(count, bottom - top + 1);
    if (count <= 0)
        return;
    // Lines leaving the top of the whole main screen are kept in the history.
    if (keepInHistory && !m_alternate && top == 0 && bottom == m_rows - 1) {
        // These rows are pushed before the ring rotates, while rows 0..count-1 are still the lines
        // leaving the top.
        for (int y = 0; y < count; ++y)
            pushHistory(m_main, y);
    }
    auto& ring = screen().ring;
    if (count == 1) { // a line feed at the bottom: the common case, a plain move
        const int slot = ring[static_cast<size_t>(top)];
        // Shifting the slot indices down by one and putting the freed slot at the bottom is the
        // same as a rotate by one, with no general algorithm.
        std::memmove(&ring[static_cast<size_t>(top)], &ring[static_cast<size_t>(top) + 1],
                     static_cast<size_t>(bottom - top) * sizeof slot);
        ring[static_cast<size_t>(bottom)] = slot;
    } else {
        std::rotate(ring.begin() + top, ring.begin() + top + count, ring.begin() + bottom + 1);
    }
    // The rows now at the bottom are the recycled slots of the lines that left. They are cleared
    // with the erase style.
    for (int y = bottom - count + 1; y <= bottom; ++y)
        clearRow(y);
    damageRows(top, bottom);
    // The last printed cell may have moved, so a following mark must not join it.
    m_lastX = -1;
}

void TerminalEngine::scrollDown(int top, int bottom, int count)
{
    count = std::min(count, bottom - top + 1);
    if (count <= 0)
        return;
    auto& ring = screen().ring;
    // The last count slots move to the top of the region, where they are cleared. Nothing goes to
    // the history.
    std::rotate(ring.begin() + top, ring.begin() + bottom + 1 - count, ring.begin() + bottom + 1);
    for (int y = top; y < top + count; ++y)
        clearRow(y);
    damageRows(top, bottom);
    m_lastX = -1;
}

void TerminalEngine::pushHistory(const Screen& s, int y)
{
    // With no history capacity nothing is stored, and m_linesPushed does not advance either.
    if (m_history.empty())
        return;
    // m_linesPushed counts every line that has entered the history. It stays fixed when old lines
    // are dropped, so shell marks keep stable line numbers.
    ++m_linesPushed;
    const auto slot = static_cast<size_t>(s.ring[static_cast<size_t>(y)]);
    const Cell* r = &s.cells[slot * static_cast<size_t>(m_columns)];
    const auto capacity = static_cast<int>(m_history.size());
    int target;
    // While the ring has room a line is appended. Once it is full the oldest line is overwritten
    // and the head advances. For example, with capacity 3 and head 0, the target is 0 and the head
    // becomes 1.
    if (m_historyCount < capacity) {
        target = (m_historyHead + m_historyCount) % capacity;
        ++m_historyCount;
    } else {
        target = m_historyHead;
        m_historyHead = m_historyHead + 1 == capacity ? 0 : m_historyHead + 1;
    }
    encodeHistory(r, std::min<int>(s.used[slot], m_columns), s.wrapped[slot] != 0,
                  m_history[static_cast<size_t>(target)]);
}

namespace {

// History lines are allocated in steps of 16 bytes, so a line dropped from a full history leaves
// its memory to the new one whenever the sizes are close (they mostly are in a flood).
size_t allocationSize(size_t bytes)
{
    // Rounds up to a multiple of 16: 100 becomes 112, and 113 becomes 128.
    return (bytes + 15) & ~size_t{15};
}

} // namespace

void TerminalEngine::encodeHistory(const Cell* r, int n, bool wrapped, HistoryLine& line)
{
    // Trailing default blanks are not stored. reflow puts them back for wrapped lines.
    while (n > 0 && r[n - 1].content == 0 && r[n - 1].style == 0)
        --n;
    // Whether every cell fits a byte, and whether the line has one style (most have): two
    // reductions over whole cells. A line of several styles gathers its runs cell by cell.
    uint64_t contents = 0, styleChanges = 0;
    // Or-ing every word shows whether any content needs more than a byte. Xor against the first
    // word shows whether any style differs, with no branch per cell.
    const uint64_t first = n > 0 ? cellWord(r[0]) : 0;
    for (int x = 0; x < n; ++x) {
        const uint64_t word = cellWord(r[x]);
        contents |= word;
        styleChanges |= (word ^ first) & styleBits;
    }
    // The style runs: one at the start, and one more where the style changes.
    if (m_runScratch.size() < static_cast<size_t>(n) * sizeof(StyleRun))
        m_runScratch.resize(static_cast<size_t>(n) * sizeof(StyleRun));
    int runs = 0;
    const auto addRun = [&](int x) {
        const StyleRun run{static_cast<uint16_t>(x), r[x].style};
        std::memcpy(m_runScratch.data() + static_cast<size_t>(runs++) * sizeof run, &run, sizeof run);
    };
    // An empty line is stored with no runs at all.
    if (n > 0)
        addRun(0);
    if (styleChanges != 0) {
        for (int x = 1; x < n; ++x) {
            if (r[x].style != r[x - 1].style)
                addRun(x);
        }
    }
    // A line is narrow only when every cell's content is below 0x100; one larger content makes the
    // whole line four bytes a cell.
    const bool narrow = static_cast<uint32_t>(contents >> contentShift) < 0x100;
    const size_t runBytes = static_cast<size_t>(runs) * sizeof(StyleRun);
    const size_t bytes = sizeof(LineHeader) + runBytes + static_cast<size_t>(n) * (narrow ? 1 : 4);
    std::unique_ptr<uint8_t[]>& data = line.data;
    // The old buffer is reused when its rounded size equals the new one. Otherwise a fresh,
    // uninitialised buffer is allocated, since every byte below is written.
    if (!data || allocationSize(lineBytes(data.get())) != allocationSize(bytes))
        data = std::make_unique_for_overwrite<uint8_t[]>(allocationSize(bytes));
    const LineHeader header{static_cast<uint16_t>(n),
                            static_cast<uint16_t>(runs),
                            static_cast<uint8_t>((narrow ? narrowLine : 0) | (wrapped ? wrappedLine : 0)),
                            {}};
    std::memcpy(data.get(), &header, sizeof header);
    uint8_t* out = data.get() + sizeof header;
    if (runs == 1)
        std::memcpy(out, m_runScratch.data(), sizeof(StyleRun)); // a copy of known size, inlined
    else if (runs > 1)
        std::memcpy(out, m_runScratch.data(), runBytes);
    out += runBytes;
    // Narrow cells keep only the low byte of their content.
    if (narrow) {
        for (int x = 0; x < n; ++x)
            out[x] = static_cast<uint8_t>(cellWord(r[x]) >> contentShift);
    } else {
        for (int x = 0; x < n; ++x, out += 4)
            std::memcpy(out, &r[x].content, 4);
    }
}

// Writes into out as it is and returns the number of cells decoded. Cells past that count keep
// whatever out held, so callers blank it first.
int TerminalEngine::decodeHistory(const HistoryLine& line, std::vector<Cell>& out, bool* wrapped) const
{
    LineHeader header;
    std::memcpy(&header, line.data.get(), sizeof header);
    if (wrapped)
        *wrapped = header.flags & wrappedLine;
    const uint8_t* runs = line.data.get() + sizeof header;
    const uint8_t* cells = runs + header.runs * sizeof(StyleRun);
    const int n = std::min<int>(header.cells, static_cast<int>(out.size()));
    for (int x = 0; x < n; ++x)
        out[static_cast<size_t>(x)].content = (header.flags & narrowLine) ? cells[x] : [&] {
            uint32_t c;
            std::memcpy(&c, cells + 4 * x, 4);
            return c;
        }();
    // Each run lasts until the next run's start or the stored cell count, and is clipped to the
    // cells actually decoded.
    for (int i = 0; i < header.runs; ++i) {
        StyleRun run, next{header.cells, 0};
        std::memcpy(&run, runs + i * sizeof(StyleRun), sizeof run);
        if (i + 1 < header.runs)
            std::memcpy(&next, runs + (i + 1) * sizeof(StyleRun), sizeof next);
        for (int x = run.start; x < std::min<int>(next.start, n); ++x)
            out[static_cast<size_t>(x)].style = run.style;
    }
    // Widths are not stored. A cell followed by a wide-character tail has width 2, the tail has
    // width 0, and every other cell has width 1.
    for (int x = 0; x < n; ++x) {
        Cell& cell = out[static_cast<size_t>(x)];
        cell.width =
            cell.content == wideTail ? 0 : (x + 1 < n && out[static_cast<size_t>(x) + 1].content == wideTail ? 2 : 1);
    }
    return n;
}

// Index 0 is the oldest history line, and indices from m_historyCount on are screen rows. For
// example, with 100 history lines, index 105 is screen row 5. Anything past the screen comes back
// as a blank row.
void TerminalEngine::line(int index, std::vector<Cell>& out) const
{
    out.assign(static_cast<size_t>(m_columns), Cell{});
    if (index < 0)
        return;
    if (index < m_historyCount) {
        const auto slot = static_cast<size_t>((m_historyHead + index) % static_cast<int>(m_history.size()));
        decodeHistory(m_history[slot], out);
        return;
    }
    if (const Cell* r = screenRow(index - m_historyCount))
        std::copy(r, r + m_columns, out.begin());
}

const TerminalEngine::Cell* TerminalEngine::screenRow(int y) const
{
    // Null outside the screen, which line() turns into a blank row.
    if (y < 0 || y >= m_rows)
        return nullptr;
    const Screen& s = screen();
    return &s.cells[static_cast<size_t>(s.ring[static_cast<size_t>(y)]) * static_cast<size_t>(m_columns)];
}

void TerminalEngine::damageRows(int top, int bottom)
{
    // A flood scrolls the whole screen at every line: one flag instead of a bit per row.
    if (top == 0 && bottom == m_rows - 1)
        m_allDamaged = true;
    else
        std::fill(m_damage.begin() + top, m_damage.begin() + bottom + 1, 1);
}

std::vector<uint8_t> TerminalEngine::takeDamage()
{
    // A whole-screen scroll is recorded as one flag and expanded here into a flag per row.
    if (m_allDamaged) {
        m_allDamaged = false;
        std::fill(m_damage.begin(), m_damage.end(), 1);
    }
    std::vector<uint8_t> damage(static_cast<size_t>(m_rows), 0);
    // Hands over the flags gathered since the last call and starts a fresh all-clear set.
    damage.swap(m_damage);
    return damage;
}

// --- controls --------------------------------------------------------------------------------

void TerminalEngine::execute(uint8_t control)
{
    // Any control ends joining, so a mark after a control never lands in the cell printed before
    // it.
    m_lastX = -1;
    switch (control) {
    case '\b':
        // With a wrap pending, a backspace only cancels the wrap and leaves the cursor on the last
        // column.
        if (m_cursor.pendingWrap)
            m_cursor.pendingWrap = false;
        else if (m_cursor.x > 0)
            --m_cursor.x;
        break;
    case '\t':
        // Moves to the next stop strictly right of the cursor, stopping at the last column. For
        // example, at 80 columns x 3 goes to 8, and x 75 goes to 79.
        if (!m_cursor.pendingWrap) {
            int x = m_cursor.x + 1;
            while (x < m_columns - 1 && !m_tabStops[static_cast<size_t>(x)])
                ++x;
            m_cursor.x = std::min(x, m_columns - 1);
        }
        break;
    case '\n':
    case '\v':
    case '\f':
        lineFeed();
        // Newline mode adds a carriage return to a line feed, vertical tab or form feed.
        if (m_newLineMode) {
            m_cursor.x = 0;
            m_cursor.pendingWrap = false;
        }
        break;
    case '\r':
        m_cursor.x = 0;
        m_cursor.pendingWrap = false;
        break;
    // Shift Out and Shift In choose G1 or G0 for the following text.
    case 0x0e:
        m_cursor.shift = 1;
        break;
    case 0x0f:
        m_cursor.shift = 0;
        break;
    // The C1 forms of index, next line, tab set and reverse index. The ESC forms below reuse these
    // cases.
    case 0x84:
        lineFeed();
        break; // IND
    case 0x85:
        m_cursor.x = 0;
        m_cursor.pendingWrap = false;
        lineFeed();
        break; // NEL
    case 0x88:
        m_tabStops[static_cast<size_t>(m_cursor.x)] = 1;
        break; // HTS
    case 0x8d:
        reverseIndex();
        break; // RI
    default:
        break; // BEL and the rest: nothing to show
    }
}

void TerminalEngine::oscDispatch(const char* data, size_t length)
{
    const std::string_view text(data, length);
    // Only shell-integration marks are acted on, and only when a handler is set. The kind is the
    // byte after "133;", and it must be followed by the end or a ';'.
    if (!m_shellMark || !text.starts_with("133;") || text.size() < 5)
        return; // titles, colours and the rest are not shown
    ShellMark mark;
    mark.kind = text[4];
    if (mark.kind < 'A' || mark.kind > 'D' || (text.size() > 5 && text[5] != ';'))
        return;
    mark.line = m_linesPushed + static_cast<uint64_t>(m_cursor.y);
    if (mark.kind == 'D' && text.size() > 6) {
        // "D;<status>" possibly followed by ";key=value" options.
        const std::string_view digits = text.substr(6, text.find(';', 6) - 6);
        int status = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), status);
        // The status is kept only when the whole field parses as a non-negative number; otherwise
        // it stays as ShellMark leaves it.
        if (error == std::errc() && end == digits.data() + digits.size() && status >= 0)
            mark.status = status;
    }
    m_shellMark(mark);
}

void TerminalEngine::escDispatch(char intermediate, char final)
{
    m_lastX = -1;
    if (intermediate == '(' || intermediate == ')') {
        // '(' designates G0 and ')' designates G1. The final byte is stored as given, so '0'
        // selects line drawing in printAscii.
        m_cursor.charsets[intermediate == ')'] = static_cast<uint8_t>(final);
        return;
    }
    if (intermediate == '#' && final == '8') {
        // Screen alignment pattern: fill with E, margins reset, cursor home.
        m_top = 0;
        m_bottom = m_rows - 1;
        for (int y = 0; y < m_rows; ++y) {
            Cell* r = row(y);
            std::fill(r, r + m_columns, Cell{'E', 0, 1, 0});
            touch(y, m_columns);
            // The pattern fills whole rows, so none of them continues onto the next.
            screen().wrapped[static_cast<size_t>(screen().ring[static_cast<size_t>(y)])] = 0;
        }
        moveTo(0, 0);
        return;
    }
    // Other intermediates (character set sizes, line attributes) are ignored.
    if (intermediate != 0)
        return;
    switch (final) {
    case '7':
        saveCursor();
        break;
    case '8':
        restoreCursor();
        break;
    case 'D':
        execute(0x84);
        break;
    case 'E':
        execute(0x85);
        break;
    case 'H':
        execute(0x88);
        break;
    case 'M':
        execute(0x8d);
        break;
    case 'c':
        hardReset();
        break;
    case '=':
        m_applicationKeypad = true;
        break;
    case '>':
        m_applicationKeypad = false;
        break;
    case 'Z':
        reply("\x1b[?62;22c");
        break;
    default:
        break;
    }
}

// In origin mode the row counts from the top margin and is kept within the margins. The column is
// always clamped to the screen. For example, with margins at rows 5..10, moveTo(0, 20) lands on
// row 10.
void TerminalEngine::moveTo(int x, int y)
{
    if (m_cursor.originMode)
        y = std::clamp(y + m_top, m_top, m_bottom);
    else
        y = std::clamp(y, 0, m_rows - 1);
    m_cursor.x = std::clamp(x, 0, m_columns - 1);
    m_cursor.y = y;
    m_cursor.pendingWrap = false;
}

void TerminalEngine::csiDispatch(const int32_t* params, int count, uint32_t subMask, char prefix, char intermediate,
                                 char final)
{
    // Every CSI ends joining, so a mark after a cursor move does not reach back to the last
    // printed cell.
    m_lastX = -1;
    // "CSI ! p" is a soft reset.
    if (intermediate == '!' && final == 'p' && prefix == 0) {
        softReset();
        return;
    }
    if (intermediate != 0)
        return; // cursor shapes, rectangular operations and the like: not supported
    // The default count of 1 applies to every movement and edit below.
    const int n = param(params, count, 0, 1);
    Cursor& c = m_cursor;
    // With the '?' prefix, selective erase is treated as ordinary erase.
    if (prefix == '?') {
        if (final == 'h' || final == 'l')
            setMode(params, count, prefix, final == 'h');
        else if (final == 'J')
            eraseInDisplay(count > 0 ? std::max(0, params[0]) : 0);
        else if (final == 'K')
            eraseInLine(count > 0 ? std::max(0, params[0]) : 0);
        return;
    }
    if (prefix == '>') {
        if (final == 'c' && param(params, count, 0, 0) == 0)
            reply("\x1b[>1;10;0c");
        return;
    }
    if (prefix != 0)
        return;
    switch (final) {
    case '@':
        insertCells(n);
        break;
    case 'A':
        // A cursor starting at or below the top margin stops there; one above it stops at row 0.
        // For example, with the top margin at 5, y 8 with n 10 gives 5, and y 3 gives 0.
        c.y = std::max(c.y - n, c.y >= m_top ? m_top : 0);
        c.pendingWrap = false;
        break;
    case 'B':
    case 'e':
        // This is the mirror of moving up, bounded by the bottom margin.
        c.y = std::min(c.y + n, c.y <= m_bottom ? m_bottom : m_rows - 1);
        c.pendingWrap = false;
        break;
    case 'C':
    case 'a':
        c.x = std::min(c.x + n, m_columns - 1);
        c.pendingWrap = false;
        break;
    case 'D':
        c.x = std::max(c.x - n, 0);
        c.pendingWrap = false;
        break;
    case 'E':
        c.y = std::min(c.y + n, c.y <= m_bottom ? m_bottom : m_rows - 1);
        c.x = 0;
        c.pendingWrap = false;
        break;
    case 'F':
        c.y = std::max(c.y - n, c.y >= m_top ? m_top : 0);
        c.x = 0;
        c.pendingWrap = false;
        break;
    case 'G':
    case '`':
        // Columns count from 1, so the default n of 1 is column 0.
        c.x = std::min(n - 1, m_columns - 1);
        c.pendingWrap = false;
        break;
    case 'H':
    case 'f':
        // The first parameter is the row and the second the column, both 1-based with a default of
        // 1.
        moveTo(param(params, count, 1, 1) - 1, n - 1);
        break;
    case 'I':
        // Repeats the tab, stopping early once the cursor reaches the last column.
        for (int i = 0; i < n && c.x < m_columns - 1; ++i)
            execute('\t');
        break;
    case 'J':
        // The raw parameter is used because 0 is a real mode here, and param() would turn it into
        // the fallback.
        eraseInDisplay(count > 0 ? std::max(0, params[0]) : 0);
        break;
    case 'K':
        eraseInLine(count > 0 ? std::max(0, params[0]) : 0);
        break;
    case 'L':
        insertLines(n);
        break;
    case 'M':
        deleteLines(n);
        break;
    case 'P':
        deleteCells(n);
        break;
    case 'S':
        scrollUp(m_top, m_bottom, n);
        break;
    case 'T':
        scrollDown(m_top, m_bottom, n);
        break;
    case 'X':
        // For example, at 80 columns with x 78 and n 5, columns 78 and 79 are cleared. Wide
        // characters cut at either end lose their other half.
        breakWide(c.y, c.x);
        breakWide(c.y, std::min(c.x + n, m_columns) - 1);
        clearCells(c.y, c.x, c.x + n);
        break;
    case 'Z':
        // Each step moves back to the previous tab stop, never past column 0.
        for (int i = 0; i < n && c.x > 0; ++i) {
            do
                --c.x;
            while (c.x > 0 && !m_tabStops[static_cast<size_t>(c.x)]);
        }
        c.pendingWrap = false;
        break;
    case 'b':
        // Repeats the last printed code point but never a control. The count is capped at the
        // screen's cell count, so a huge parameter does no more than fill the screen.
        if (m_lastCodePoint >= 0x20) {
            const char32_t repeated = m_lastCodePoint;
            for (int i = 0; i < std::min(n, m_columns * m_rows); ++i) {
                // Printable ASCII goes back through printAscii, so the current character set and
                // insert mode apply to each copy.
                if (repeated < 0x7f) {
                    const char ascii = static_cast<char>(repeated);
                    printAscii(&ascii, 1);
                } else {
                    print(repeated);
                }
            }
        }
        break;
    case 'c':
        if (param(params, count, 0, 0) == 0)
            reply("\x1b[?62;22c");
        break;
    case 'd':
        moveTo(c.x, n - 1);
        break;
    case 'g':
        // 0 clears the stop at the cursor and 3 clears every stop; other values do nothing.
        if (param(params, count, 0, 0) == 0)
            m_tabStops[static_cast<size_t>(c.x)] = 0;
        else if (param(params, count, 0, 0) == 3)
            std::fill(m_tabStops.begin(), m_tabStops.end(), 0);
        break;
    case 'h':
    case 'l':
        setMode(params, count, prefix, final == 'h');
        break;
    case 'm':
        selectGraphicRendition(params, count, subMask);
        break;
    case 'n':
        if (param(params, count, 0, 0) == 5) {
            reply("\x1b[0n");
        } else if (param(params, count, 0, 0) == 6) {
            // Reports a 1-based position, relative to the top margin in origin mode. For example,
            // with the top margin at 5, y 7 and x 0, the report is "ESC [ 3 ; 1 R".
            const int y = c.y + 1 - (c.originMode ? m_top : 0);
            const std::string report = "\x1b[" + std::to_string(y) + ';' + std::to_string(c.x + 1) + 'R';
            reply(report);
        }
        break;
    case 'r': {
        // For example, "CSI 5;10 r" sets margins at rows 4..9. The bottom defaults to the last row
        // and is clamped to it.
        const int top = param(params, count, 0, 1) - 1;
        const int bottom = std::min(param(params, count, 1, m_rows), m_rows) - 1;
        // A region of fewer than two rows is ignored, and the cursor stays where it was.
        if (top < bottom) {
            m_top = top;
            m_bottom = bottom;
            moveTo(0, 0);
        }
        break;
    }
    case 's':
        saveCursor();
        break;
    case 'u':
        restoreCursor();
        break;
    default:
        break; // window operations and the rest: ignored
    }
}

void TerminalEngine::setMode(const int32_t* params, int count, char prefix, bool on)
{
    // Every parameter is applied in turn. Without a prefix, only insert mode (4) and newline mode
    // (20) are known.
    for (int i = 0; i < count; ++i) {
        const int mode = params[i];
        if (prefix == 0) {
            if (mode == 4)
                m_insertMode = on;
            else if (mode == 20)
                m_newLineMode = on;
            continue;
        }
        switch (mode) {
        case 1:
            m_applicationCursor = on;
            break;
        case 3:
            // 80/132 columns: the width stays the view's, but the screen is cleared, the margins
            // reset and the cursor homed as a VT100 does.
            m_top = 0;
            m_bottom = m_rows - 1;
            eraseInDisplay(2);
            moveTo(0, 0);
            break;
        case 6:
            // Changing origin mode also homes the cursor, in the new frame.
            m_cursor.originMode = on;
            moveTo(0, 0);
            break;
        case 7:
            m_cursor.autowrap = on;
            if (!on)
                m_cursor.pendingWrap = false;
            break;
        case 25:
            m_cursorVisible = on;
            break;
        case 66:
            m_applicationKeypad = on;
            break;
        // 47 and 1047 switch screens without saving the cursor. 1049 saves it on entry and
        // restores it on exit, and 1048 only saves and restores.
        case 47:
        case 1047:
            switchScreen(on, false);
            break;
        case 1048:
            on ? saveCursor() : restoreCursor();
            break;
        case 1049:
            switchScreen(on, true);
            break;
        case 2004:
            m_bracketedPaste = on;
            break;
        case 1000:
        case 1002:
        case 1003:
            // The modes exclude each other: the last one set wins, resetting any ends reporting.
            m_mouseTracking = on ? mode : 0;
            break;
        case 1006:
            m_sgrMouse = on;
            break;
        case 1007:
            m_alternateScroll = on;
            break;
        default:
            break;
        }
    }
}

void TerminalEngine::selectGraphicRendition(const int32_t* params, int count, uint32_t subMask)
{
    Style& s = m_cursor.style;
    // Any SGR may change the style, so the cached index is dropped before anything else.
    m_styleCacheValid = false;
    if (count == 0) {
        s = Style{};
        return;
    }
    // Bit i of subMask marks params[i] as having followed a colon.
    auto isSub = [&](int i) { return i < count && (subMask >> i) & 1u; };
    // A component outside 0..255 makes the whole colour invalid: it is ignored, not clamped.
    auto inRange = [](const int32_t* p, int n) {
        return std::all_of(p, p + n, [](int32_t v) { return v >= 0 && v <= 255; });
    };
    auto byte = [](int32_t v) { return static_cast<uint32_t>(v); };
    for (int i = 0; i < count; ++i) {
        // A negative value is read as 0, which resets the style.
        const int v = std::max(0, params[i]);
        // An extended colour: 38;5;n, 38;2;r;g;b, or the same with colons (38:2::r:g:b too).
        auto extended = [&]() -> int64_t {
            int64_t colour = -1;
            if (isSub(i + 1)) {
                int end = i + 1;
                while (isSub(end))
                    ++end;
                const int subs = end - (i + 1);
                const int32_t* p = params + i + 1;
                if (subs >= 2 && p[0] == 5 && inRange(p + 1, 1))
                    colour = paletteFlag | byte(p[1]);
                else if (subs >= 4 && p[0] == 2) {
                    // "38:2:r:g:b" has four sub-parameters and "38:2::r:g:b" has five or more,
                    // with a colour-space slot before the components, so the components start one
                    // later.
                    const int at = subs >= 5 ? 2 : 1;
                    if (inRange(p + at, 3))
                        colour = rgbFlag | byte(p[at]) << 16 | byte(p[at + 1]) << 8 | byte(p[at + 2]);
                }
                // All of the colon-joined parameters are consumed, including any that did not fit
                // a colour.
                i = end - 1;
                return colour;
            }
            // The semicolon form consumes exactly two or four more parameters. A component out of
            // range drops the colour but still consumes them.
            if (i + 2 < count && params[i + 1] == 5) {
                if (inRange(params + i + 2, 1))
                    colour = paletteFlag | byte(params[i + 2]);
                i += 2;
            } else if (i + 4 < count && params[i + 1] == 2) {
                if (inRange(params + i + 2, 3))
                    colour = rgbFlag | byte(params[i + 2]) << 16 | byte(params[i + 3]) << 8 | byte(params[i + 4]);
                i += 4;
            } else {
                // A bare "38" or "38;7" stops the loop, so every parameter after it is ignored.
                i = count; // malformed: the rest is ambiguous
            }
            return colour;
        };
        switch (v) {
        case 0:
            s = Style{};
            break;
        case 1:
            s.flags |= Bold;
            break;
        case 2:
            s.flags |= Dim;
            break;
        case 3:
            s.flags |= Italic;
            break;
        case 4:
            // "4:0" turns underline off and "4:n" with n greater than 0 turns it on. A plain 4
            // always turns it on.
            if (isSub(i + 1))
                s.flags = params[++i] > 0 ? (s.flags | Underline) : (s.flags & ~Underline);
            else
                s.flags |= Underline;
            break;
        case 5:
        case 6:
            s.flags |= Blink;
            break;
        case 7:
            s.flags |= Inverse;
            break;
        case 8:
            s.flags |= Hidden;
            break;
        case 9:
            s.flags |= StrikeOut;
            break;
        case 21:
            s.flags |= Underline;
            break;
        // 22 clears both bold and dim.
        case 22:
            s.flags &= ~(Bold | Dim);
            break;
        case 23:
            s.flags &= ~Italic;
            break;
        case 24:
            s.flags &= ~Underline;
            break;
        case 25:
            s.flags &= ~Blink;
            break;
        case 27:
            s.flags &= ~Inverse;
            break;
        case 28:
            s.flags &= ~Hidden;
            break;
        case 29:
            s.flags &= ~StrikeOut;
            break;
        case 38:
            if (const int64_t colour = extended(); colour >= 0)
                s.foreground = static_cast<uint32_t>(colour);
            break;
        case 39:
            s.foreground = 0;
            break;
        case 48:
            if (const int64_t colour = extended(); colour >= 0)
                s.background = static_cast<uint32_t>(colour);
            break;
        case 49:
            s.background = 0;
            break;
        case 58:
            // The colour is parsed only so that its parameters are skipped.
            extended();
            break; // underline colour: not shown
        default:
            // Palette indices 0–7 are the normal colours and 8–15 the bright ones. For example, 91
            // gives index 9.
            if (v >= 30 && v <= 37)
                s.foreground = paletteFlag | static_cast<uint32_t>(v - 30);
            else if (v >= 40 && v <= 47)
                s.background = paletteFlag | static_cast<uint32_t>(v - 40);
            else if (v >= 90 && v <= 97)
                s.foreground = paletteFlag | static_cast<uint32_t>(v - 90 + 8);
            else if (v >= 100 && v <= 107)
                s.background = paletteFlag | static_cast<uint32_t>(v - 100 + 8);
            break;
        }
        while (isSub(i + 1))
            ++i; // sub-parameters of anything not understood
    }
}

void TerminalEngine::eraseInDisplay(int mode)
{
    const int y = m_cursor.y;
    // 0 erases from the cursor to the end, 1 from the start to the cursor, 2 the whole screen, and
    // 3 only the history. The screen is kept and m_linesPushed is unchanged.
    if (mode == 0) {
        eraseInLine(0);
        for (int r = y + 1; r < m_rows; ++r)
            clearRow(r);
    } else if (mode == 1) {
        for (int r = 0; r < y; ++r)
            clearRow(r);
        eraseInLine(1);
    } else if (mode == 2) {
        for (int r = 0; r < m_rows; ++r)
            clearRow(r);
    } else if (mode == 3) {
        // The history lines' buffers are freed, but the ring keeps its capacity.
        for (HistoryLine& line : m_history)
            line.data.reset();
        m_historyHead = 0;
        m_historyCount = 0;
    }
}

void TerminalEngine::eraseInLine(int mode)
{
    const int x = m_cursor.x, y = m_cursor.y;
    // Modes 0 and 2 erase the row's end, so it no longer continues onto the next row. Mode 1 keeps
    // the flag.
    if (mode == 0) {
        breakWide(y, x);
        clearCells(y, x, m_columns);
        Screen& s = screen();
        s.wrapped[static_cast<size_t>(s.ring[static_cast<size_t>(y)])] = 0;
    } else if (mode == 1) {
        breakWide(y, x);
        clearCells(y, 0, x + 1);
    } else if (mode == 2) {
        clearCells(y, 0, m_columns);
        Screen& s = screen();
        s.wrapped[static_cast<size_t>(s.ring[static_cast<size_t>(y)])] = 0;
    }
}

void TerminalEngine::insertCells(int count)
{
    const int x = m_cursor.x, y = m_cursor.y;
    // The count is clamped to the cells right of the cursor, and cells pushed past the edge are
    // lost.
    count = std::min(count, m_columns - x);
    Cell* r = row(y);
    // Inserting at the left half of a wide character shifts it whole; inside it, the character is
    // split and both halves go.
    if (r[x].content == wideTail) {
        breakWide(y, x);
        r[x] = Cell{0, r[x].style, 1, 0};
    }
    std::move_backward(r + x, r + m_columns - count, r + m_columns);
    // A wide character shifted into the last column has lost its tail, so its head becomes a
    // blank.
    if (r[m_columns - 1].width == 2)
        r[m_columns - 1] = Cell{0, r[m_columns - 1].style, 1, 0};
    Screen& s = screen();
    uint16_t& used = s.used[static_cast<size_t>(s.ring[static_cast<size_t>(y)])];
    // The shifted content reaches count cells further right, so used grows by count, up to the row
    // width.
    used = static_cast<uint16_t>(std::min(m_columns, used + count));
    clearCells(y, x, x + count);
    m_cursor.pendingWrap = false;
}

void TerminalEngine::deleteCells(int count)
{
    const int x = m_cursor.x, y = m_cursor.y;
    count = std::min(count, m_columns - x);
    Cell* r = row(y);
    // Deleting half of a wide character blanks the half that stays: the head before the range, or
    // the tail just after it (which would otherwise move left as an orphan).
    if (r[x].content == wideTail)
        breakWide(y, x);
    if (x + count < m_columns && r[x + count].content == wideTail)
        r[x + count] = Cell{0, r[x + count].style, 1, 0};
    // Cells right of the range move left, and the freed cells at the row's end take the erase
    // style.
    std::move(r + x + count, r + m_columns, r + x);
    clearCells(y, m_columns - count, m_columns);
    m_damage[static_cast<size_t>(y)] = 1;
    m_cursor.pendingWrap = false;
}

void TerminalEngine::insertLines(int count)
{
    // Inserting and deleting lines only works inside the scroll margins; the region from the
    // cursor row to the bottom margin moves.
    if (m_cursor.y < m_top || m_cursor.y > m_bottom)
        return;
    scrollDown(m_cursor.y, m_bottom, count);
    m_cursor.x = 0;
    m_cursor.pendingWrap = false;
}

void TerminalEngine::deleteLines(int count)
{
    if (m_cursor.y < m_top || m_cursor.y > m_bottom)
        return;
    scrollUp(m_cursor.y, m_bottom, count, false); // deleted lines never reach the history
    m_cursor.x = 0;
    m_cursor.pendingWrap = false;
}

void TerminalEngine::switchScreen(bool alternate, bool saveRestoreCursor)
{
    if (alternate == m_alternate) {
        // Leaving the alternate screen twice still restores what entering it saved.
        if (!alternate && saveRestoreCursor)
            restoreCursor();
        return;
    }
    if (alternate) {
        if (saveRestoreCursor)
            saveCursor();
        m_alternate = true;
        // Entering the alternate screen always starts it with default blanks, not the erase
        // colour. The main screen's cells stay untouched in m_main meanwhile.
        for (int y = 0; y < m_rows; ++y) {
            Cell* r = row(y);
            std::fill(r, r + m_columns, Cell{});
            screen().used[static_cast<size_t>(screen().ring[static_cast<size_t>(y)])] = 0;
            screen().wrapped[static_cast<size_t>(screen().ring[static_cast<size_t>(y)])] = 0;
        }
    } else {
        m_alternate = false;
        if (saveRestoreCursor)
            restoreCursor();
    }
    // Every row is damaged because the view now shows a different screen.
    std::fill(m_damage.begin(), m_damage.end(), 1);
    m_lastX = -1;
}

void TerminalEngine::saveCursor()
{
    // Each screen keeps its own saved cursor, so a save on one screen is not restored on the
    // other.
    screen().saved = m_cursor;
}

void TerminalEngine::restoreCursor()
{
    // The clamp keeps a restored cursor inside the grid. The style comes back with it, so the
    // style cache is dropped.
    m_cursor = screen().saved;
    m_cursor.x = std::clamp(m_cursor.x, 0, m_columns - 1);
    m_cursor.y = std::clamp(m_cursor.y, 0, m_rows - 1);
    m_styleCacheValid = false;
}

// Screen contents, the history, tab stops and mouse modes are all kept.
void TerminalEngine::softReset()
{
    m_cursorVisible = true;
    m_insertMode = false;
    m_applicationCursor = false;
    m_applicationKeypad = false;
    m_top = 0;
    m_bottom = m_rows - 1;
    m_cursor.originMode = false;
    m_cursor.autowrap = true;
    m_cursor.pendingWrap = false;
    m_cursor.style = Style{};
    m_cursor.charsets[0] = m_cursor.charsets[1] = 'B';
    m_cursor.shift = 0;
    // The saved cursors of both screens go back to the defaults.
    m_main.saved = m_alt.saved = Cursor{};
    m_styleCacheValid = false;
}

void TerminalEngine::hardReset()
{
    // The alternate screen is left first, so the rows cleared below are the main screen's. The
    // history is kept.
    switchScreen(false, false);
    softReset();
    m_bracketedPaste = false;
    m_newLineMode = false;
    m_mouseTracking = 0;
    m_sgrMouse = false;
    m_alternateScroll = true;
    // The cursor is reset after softReset, so clearRow erases with the default style.
    m_cursor = Cursor{};
    for (int y = 0; y < m_rows; ++y)
        clearRow(y);
    std::fill(m_tabStops.begin(), m_tabStops.end(), 0);
    for (int x = 0; x < m_columns; x += tabWidth)
        m_tabStops[static_cast<size_t>(x)] = 1;
    // The parser is reset too, so a partly received sequence does not run on into the new state.
    m_parser.reset();
}

void TerminalEngine::reply(std::string_view bytes)
{
    // Replies are dropped when no handler is set.
    if (m_reply)
        m_reply(bytes);
}

// --- resizing --------------------------------------------------------------------------------

void TerminalEngine::resize(int columns, int rows)
{
    // The same minimums as the constructor apply.
    columns = std::max(2, columns);
    rows = std::max(1, rows);
    if (columns == m_columns && rows == m_rows)
        return;
    // A width change goes through reflow, which also handles any change of row count.
    if (columns != m_columns) {
        reflow(columns, rows);
        return;
    }
    // Rows of the main screen that no longer fit: blank ones below its cursor are dropped, then
    // the top ones move into the history.
    const int mainCursorY = m_alternate ? m_main.saved.y : m_cursor.y;
    auto blank = [&](const Screen& s, int y) {
        const auto slot = static_cast<size_t>(s.ring[static_cast<size_t>(y)]);
        const Cell* r = &s.cells[slot * static_cast<size_t>(m_columns)];
        return std::all_of(r, r + s.used[slot], [](const Cell& c) { return c.content == 0 && c.style == 0; });
    };
    int pushed = 0;
    if (rows < m_rows) {
        int excess = m_rows - rows;
        // For example, going from 24 to 20 rows with the cursor on row 10 and rows 20..23 blank
        // pushes nothing. With the cursor on row 22, only row 23 can be dropped, so 3 rows go to
        // the history.
        for (int y = m_rows - 1; y > mainCursorY && excess > 0 && blank(m_main, y); --y)
            --excess;
        pushed = excess;
    }
    // The history ring at its new capacity, newest lines kept.
    const int capacity = std::max(0, m_maxLines - rows);
    std::vector<HistoryLine> history(static_cast<size_t>(capacity));
    const int keep = std::min(m_historyCount, capacity);
    for (int i = 0; i < keep; ++i) {
        const int from = (m_historyHead + m_historyCount - keep + i) % static_cast<int>(m_history.size());
        history[static_cast<size_t>(i)] = std::move(m_history[static_cast<size_t>(from)]);
    }
    m_history = std::move(history);
    m_historyHead = 0;
    m_historyCount = keep;
    // Pushed only after the ring has been rebuilt, so the lines enter the new ring at its new
    // capacity.
    for (int y = 0; y < pushed; ++y)
        pushHistory(m_main, y);

    // The alternate screen drops rows above so that its cursor stays visible. For example, a
    // cursor on row 22 with 20 new rows skips 3.
    const int altSkip = std::max(0, m_alternate ? m_cursor.y - (rows - 1) : 0);
    rebuildScreen(m_main, pushed, columns, rows);
    rebuildScreen(m_alt, altSkip, columns, rows);
    m_main.saved.y -= pushed;
    m_cursor.y -= m_alternate ? altSkip : pushed;
    finishResize(columns, rows);
}

void TerminalEngine::rebuildScreen(Screen& s, int skip, int columns, int rows)
{
    Screen fresh;
    fresh.cells.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), Cell{});
    fresh.ring.resize(static_cast<size_t>(rows));
    fresh.used.assign(static_cast<size_t>(rows), 0);
    fresh.wrapped.assign(static_cast<size_t>(rows), 0);
    // Rows past the old screen's end stay blank, and every row is copied into the slot of its own
    // number.
    for (int y = 0; y < rows; ++y) {
        fresh.ring[static_cast<size_t>(y)] = y;
        const int from = y + skip;
        if (from >= m_rows)
            continue;
        const auto slot = static_cast<size_t>(s.ring[static_cast<size_t>(from)]);
        const Cell* src = &s.cells[slot * static_cast<size_t>(m_columns)];
        Cell* dst = &fresh.cells[static_cast<size_t>(y) * static_cast<size_t>(columns)];
        const int n = std::min(columns, m_columns);
        std::copy(src, src + n, dst);
        // A wide character cut at the new right edge loses its tail, so its head becomes a blank.
        if (dst[n - 1].width == 2)
            dst[n - 1] = Cell{0, dst[n - 1].style, 1, 0};
        fresh.used[static_cast<size_t>(y)] = static_cast<uint16_t>(std::min<int>(s.used[slot], columns));
        fresh.wrapped[static_cast<size_t>(y)] = s.wrapped[slot];
    }
    fresh.saved = s.saved;
    s = std::move(fresh);
}

void TerminalEngine::reflow(int columns, int rows)
{
    // The main screen's lines and the history are joined into logical lines (rows that wrapped
    // softly continue on the next) and cut again at the new width, as modern terminals do; the
    // alternate screen belongs to a full-screen program that redraws it, so it is only cut.
    Cursor& mainCursor = m_alternate ? m_main.saved : m_cursor;
    const Screen& main = m_main;
    auto slotOf = [&](int y) { return static_cast<size_t>(main.ring[static_cast<size_t>(y)]); };
    // The last row kept is the cursor row, or the last row below it with anything visible; blank
    // rows further down are dropped.
    int lastRow = std::clamp(mainCursor.y, 0, m_rows - 1);
    for (int y = m_rows - 1; y > lastRow; --y) {
        const Cell* r = &main.cells[slotOf(y) * static_cast<size_t>(m_columns)];
        if (std::any_of(r, r + main.used[slotOf(y)], [](const Cell& c) { return c.content != 0 || c.style != 0; })) {
            lastRow = y;
            break;
        }
    }

    std::vector<std::vector<Cell>> lines;
    std::vector<Cell> current;
    size_t cursorLine = 0, cursorOffset = 0;
    // Wrapped rows keep adding to the current logical line, and an unwrapped row closes it.
    auto append = [&](const Cell* r, int n, bool wrapped) {
        current.insert(current.end(), r, r + n);
        if (!wrapped)
            lines.push_back(std::exchange(current, {}));
    };
    std::vector<Cell> decoded(static_cast<size_t>(m_columns));
    for (int i = 0; i < m_historyCount; ++i) {
        const auto slot = static_cast<size_t>((m_historyHead + i) % static_cast<int>(m_history.size()));
        std::fill(decoded.begin(), decoded.end(), Cell{});
        bool wrapped = false;
        const int n = decodeHistory(m_history[slot], decoded, &wrapped);
        // A wrapped line was trimmed when stored, but its blanks belong to the text.
        append(decoded.data(), wrapped ? m_columns : n, wrapped);
    }
    for (int y = 0; y <= lastRow; ++y) {
        const Cell* r = &main.cells[slotOf(y) * static_cast<size_t>(m_columns)];
        // The last kept row always closes its line, even when it is marked wrapped.
        const bool wrapped = main.wrapped[slotOf(y)] && y < lastRow;
        int n = wrapped ? m_columns : std::min<int>(main.used[slotOf(y)], m_columns);
        while (!wrapped && n > 0 && r[n - 1].content == 0 && r[n - 1].style == 0)
            --n;
        // The cursor is stored as an offset into its logical line. For example, x 5 on the second
        // row of a line wrapped at 80 columns gives offset 85.
        if (y == mainCursor.y) {
            cursorLine = lines.size();
            cursorOffset = current.size() + static_cast<size_t>(mainCursor.x);
        }
        append(r, n, wrapped);
    }
    if (!current.empty())
        lines.push_back(std::move(current));

    // Cut at the new width; a wide character that would straddle the edge starts the next row.
    struct Row {
        size_t line, start, length;
        bool wrapped;
    };
    std::vector<Row> cut;
    size_t cursorRow = 0;
    int cursorX = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
        const std::vector<Cell>& text = lines[l];
        size_t start = 0;
        // An empty logical line still makes one row of length 0.
        do {
            size_t length = std::min(static_cast<size_t>(columns), text.size() - start);
            // A wide character that would straddle the new edge moves whole to the next row. The
            // length > 1 check keeps a row from being left empty.
            if (start + length < text.size() && text[start + length].content == wideTail && length > 1)
                --length;
            const bool more = start + length < text.size();
            // The cursor goes to the row that holds its offset, or to the line's last row when the
            // offset lies past its end. For example, offset 85 in an 85-cell line cut at 40
            // columns is row 2, x 5.
            if (l == cursorLine && cursorOffset >= start && (cursorOffset < start + length || !more)) {
                cursorRow = cut.size();
                cursorX = static_cast<int>(std::min(cursorOffset - start, static_cast<size_t>(columns - 1)));
            }
            cut.push_back({l, start, length, more});
            start += length;
        } while (start < text.size());
    }

    // The newest rows fill the screen, the cursor's row always on it; the rest is history.
    const size_t total = cut.size();
    // The screen shows the newest rows, but the top row never moves past the cursor's row. For
    // example, with 30 rows cut, 24 rows on screen and the cursor on row 3, top is 3 and the rows
    // after the screen's last one are lost.
    size_t top = total > static_cast<size_t>(rows) ? total - static_cast<size_t>(rows) : 0;
    top = std::min(top, cursorRow);
    const int capacity = std::max(0, m_maxLines - rows);
    std::vector<HistoryLine> history(static_cast<size_t>(capacity));
    // Rows older than the history can hold are dropped, keeping the newest capacity rows above the
    // screen.
    const size_t first = top > static_cast<size_t>(capacity) ? top - static_cast<size_t>(capacity) : 0;
    for (size_t i = first; i < top; ++i) {
        const Row& row = cut[i];
        encodeHistory(lines[row.line].data() + row.start, static_cast<int>(row.length), row.wrapped,
                      history[i - first]);
    }
    // Lines pushed counts only what the history gained, so a view scrolled into it moves by that
    // much (views drop their selection on a resize anyway).
    const int oldCount = m_historyCount;
    m_history = std::move(history);
    m_historyHead = 0;
    m_historyCount = static_cast<int>(top - first);
    if (m_historyCount > oldCount)
        m_linesPushed += static_cast<uint64_t>(m_historyCount - oldCount);

    Screen fresh;
    fresh.cells.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), Cell{});
    fresh.ring.resize(static_cast<size_t>(rows));
    fresh.used.assign(static_cast<size_t>(rows), 0);
    fresh.wrapped.assign(static_cast<size_t>(rows), 0);
    for (int y = 0; y < rows; ++y) {
        fresh.ring[static_cast<size_t>(y)] = y;
        if (top + static_cast<size_t>(y) >= total)
            continue;
        const Row& row = cut[top + static_cast<size_t>(y)];
        const Cell* r = lines[row.line].data() + row.start;
        std::copy(r, r + row.length, fresh.cells.begin() + static_cast<ptrdiff_t>(y) * columns);
        // used is each row's length, so the new rows' trailing cells count as untouched blanks.
        fresh.used[static_cast<size_t>(y)] = static_cast<uint16_t>(row.length);
        fresh.wrapped[static_cast<size_t>(y)] = row.wrapped;
    }
    fresh.saved = m_main.saved;
    m_main = std::move(fresh);
    mainCursor.y = static_cast<int>(cursorRow - top);
    mainCursor.x = cursorX;

    // The alternate screen is only cut, never joined.
    const int altSkip = std::max(0, m_alternate ? m_cursor.y - (rows - 1) : 0);
    rebuildScreen(m_alt, altSkip, columns, rows);
    if (m_alternate)
        m_cursor.y -= altSkip;
    finishResize(columns, rows);
}

void TerminalEngine::finishResize(int columns, int rows)
{
    // Added columns get default tab stops every eight columns; the existing stops stay as they
    // were.
    m_tabStops.resize(static_cast<size_t>(columns), 0);
    for (int x = m_columns; x < columns; ++x)
        m_tabStops[static_cast<size_t>(x)] = x % tabWidth == 0;
    m_columns = columns;
    m_rows = rows;
    // The margins reset to the full screen. Every cursor, saved ones included, is clamped into the
    // new grid and loses its pending wrap.
    m_top = 0;
    m_bottom = rows - 1;
    for (Cursor* c : {&m_cursor, &m_main.saved, &m_alt.saved}) {
        c->x = std::clamp(c->x, 0, columns - 1);
        c->y = std::clamp(c->y, 0, rows - 1);
        c->pendingWrap = false;
    }
    m_damage.assign(static_cast<size_t>(rows), 1);
    m_lastX = -1;
}

} // namespace benchloft
