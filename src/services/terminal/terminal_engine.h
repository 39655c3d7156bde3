#pragma once

#include "vt_parser.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace benchloft {

// The terminal behind a session: parses what a program writes (VtParser) into a screen and its
// history, the way a VT220/xterm-compatible terminal does for the programs an interactive zsh
// runs. The visible screen is a ring of rows (scrolling moves row indices, not cells); lines that
// leave its top go into a bounded history of compact, trimmed lines (one byte a cell when the line
// is Latin-1, four otherwise; styles as runs of indices into a shared table). Rows changed since
// the last takeDamage() are tracked. Answers to device queries go to the reply callback while
// feed() runs. Not thread-safe: the owner serialises access.
class TerminalEngine : private VtHandler {
public:
    // Colours: 0 is the default; paletteFlag | index (0..255); rgbFlag | 0xRRGGBB.
    static constexpr uint32_t paletteFlag = 0x01000000;
    static constexpr uint32_t rgbFlag = 0x02000000;
    enum StyleFlag : uint16_t {
        Bold = 1,
        Dim = 2,
        Italic = 4,
        Underline = 8,
        Blink = 16,
        Inverse = 32,
        Hidden = 64,
        StrikeOut = 128,
    };
    struct Style {
        uint32_t foreground = 0;
        uint32_t background = 0;
        uint16_t flags = 0;
        bool operator==(const Style&) const = default;
    };
    // Cell contents: 0 is blank; a code point; wideTail for the cell a wide character covers;
    // clusterFlag | index for a character with combining marks (see cluster()).
    static constexpr uint32_t wideTail = 0x110000;
    static constexpr uint32_t clusterFlag = 0x80000000;
    struct Cell {
        uint32_t content = 0;
        uint16_t style = 0;
        uint8_t width = 1; // 2 for a wide character, 0 for its tail
        uint8_t unused = 0;
    };

    TerminalEngine(int columns, int rows, int maxLines);
    ~TerminalEngine() override;
    TerminalEngine(const TerminalEngine&) = delete;
    TerminalEngine& operator=(const TerminalEngine&) = delete;

    void setReplyCallback(std::function<void(std::string_view)> callback) { m_reply = std::move(callback); }

    // The shell-integration marks a shell hook writes (OSC 133): 'A' a prompt starts, 'B' the
    // command line starts, 'C' the command's output starts, 'D' the command finished, with the
    // exit status it reported (-1 when it gave none or one that is not a number). line is the
    // line the cursor is on (see TerminalScreen's line numbers). Reported while feed() runs.
    struct ShellMark {
        char kind = 0;
        int status = -1;
        uint64_t line = 0;
    };
    void setShellMarkCallback(std::function<void(const ShellMark&)> callback) { m_shellMark = std::move(callback); }

    void feed(const char* data, size_t length);
    // Keeps at most maxLines lines in all (history plus screen). A change of width re-wraps the
    // main screen and the history (lines that wrapped softly are joined and cut again; the
    // cursor stays on its character); a change of height alone pushes the rows above the cursor
    // into the history or takes them back.
    void resize(int columns, int rows);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    int historyCount() const { return m_historyCount; }
    // Lines ever pushed into the history (dropped ones included): tells a scrolled view how far
    // the content under it moved.
    uint64_t linesPushed() const { return m_linesPushed; }
    // Line 0 is the oldest in the history, historyCount() the screen's top row. Fills columns()
    // cells.
    void line(int index, std::vector<Cell>& out) const;
    const Cell* screenRow(int row) const;
    const Style& style(uint16_t index) const { return m_styles[index]; }
    std::u32string_view cluster(uint32_t content) const;

    int cursorColumn() const { return m_cursor.x; }
    int cursorRow() const { return m_cursor.y; }
    bool cursorVisible() const { return m_cursorVisible; }
    bool applicationCursorKeys() const { return m_applicationCursor; }
    bool applicationKeypad() const { return m_applicationKeypad; }
    bool bracketedPaste() const { return m_bracketedPaste; }
    bool alternateScreen() const { return m_alternate; }
    // Mouse reporting the program asked for: 0 none, 1000 presses and releases, 1002 also motion
    // with a button held, 1003 all motion; SGR (1006) coordinates or the legacy bytes.
    int mouseTracking() const { return m_mouseTracking; }
    bool sgrMouse() const { return m_sgrMouse; }
    // xterm's alternate-scroll mode (1007, on unless the program turns it off): the wheel sends
    // cursor keys on the alternate screen.
    bool alternateScroll() const { return m_alternateScroll; }

    // Rows (of the screen) changed since the last call; all of them after a scroll or resize.
    std::vector<uint8_t> takeDamage();

private:
    struct Cursor {
        int x = 0;
        int y = 0;
        Style style;
        bool pendingWrap = false;
        bool originMode = false;
        bool autowrap = true;
        uint8_t charsets[2] = {'B', 'B'};
        int shift = 0; // 0: G0 in use, 1: G1 (after SO)
    };
    struct Screen {
        std::vector<Cell> cells;      // rows * columns, in ring ring
        std::vector<int> ring;        // visible row -> slot
        std::vector<uint16_t> used;   // per slot: columns beyond this are blank with style 0
        std::vector<uint8_t> wrapped; // per slot: the line continues on the next row
        Cursor saved;
    };
    struct HistoryLine {
        std::unique_ptr<uint8_t[]> data;
    };

    // VtHandler
    void printAscii(const char* text, size_t length) override;
    void print(char32_t codePoint) override;
    void execute(uint8_t control) override;
    void csiDispatch(const int32_t* params, int count, uint32_t subMask, char prefix, char intermediate,
                     char final) override;
    void escDispatch(char intermediate, char final) override;
    void oscDispatch(const char* data, size_t length) override;

    Screen& screen() { return m_alternate ? m_alt : m_main; }
    const Screen& screen() const { return m_alternate ? m_alt : m_main; }
    Cell* row(int y)
    {
        return &screen()
                    .cells[static_cast<size_t>(screen().ring[static_cast<size_t>(y)]) * static_cast<size_t>(m_columns)];
    }
    void touch(int y, int endColumn);
    void clearCells(int y, int from, int to); // [from, to), current background
    void clearRow(int y);
    void damageRows(int top, int bottom); // [top, bottom]
    void breakWide(int y, int x);
    // Width and grapheme class of recently printed characters: a plain character takes a cell of
    // its own whatever comes before or after it (its break class is "other"), with width > 0.
    struct PlainCharacter {
        char32_t code = ~char32_t{0};
        int8_t width = 0;
        bool plain = false;
    };
    const PlainCharacter& plainCharacter(char32_t code);
    void putCell(uint32_t content, int width);
    void wrapLine();
    void lineFeed();
    void reverseIndex();
    void scrollUp(int top, int bottom, int count, bool keepInHistory = true);
    void scrollDown(int top, int bottom, int count);
    void pushHistory(const Screen& screen, int y);
    void moveTo(int x, int y); // origin-relative when origin mode is on
    void setMode(const int32_t* params, int count, char prefix, bool on);
    void selectGraphicRendition(const int32_t* params, int count, uint32_t subMask);
    void eraseInDisplay(int mode);
    void eraseInLine(int mode);
    void insertCells(int count);
    void deleteCells(int count);
    void insertLines(int count);
    void deleteLines(int count);
    void switchScreen(bool alternate, bool saveRestoreCursor);
    void saveCursor();
    void restoreCursor();
    void softReset();
    void hardReset();
    void reply(std::string_view bytes);
    uint16_t currentStyle();
    uint16_t eraseStyle();
    uint16_t intern(const Style& style);
    uint16_t internSlow(const Style& style, uint64_t hash);
    uint32_t internCluster(std::u32string text);
    void allocateScreens();
    // Fills out (as far as it reaches) and returns the number of cells the line holds.
    int decodeHistory(const HistoryLine& line, std::vector<Cell>& out, bool* wrapped = nullptr) const;
    // Stores cells [0, count) (trailing blanks dropped) into line, reusing its memory if it fits.
    void encodeHistory(const Cell* cells, int count, bool wrapped, HistoryLine& line);
    void rebuildScreen(Screen& screen, int skip, int columns, int rows);
    void reflow(int columns, int rows);
    void finishResize(int columns, int rows);

    VtParser m_parser;
    std::function<void(std::string_view)> m_reply;
    std::function<void(const ShellMark&)> m_shellMark;
    int m_columns;
    int m_rows;
    int m_maxLines;
    Screen m_main, m_alt;
    bool m_alternate = false;
    Cursor m_cursor;
    int m_top = 0, m_bottom = 0; // scroll region, inclusive
    std::vector<uint8_t> m_tabStops;
    bool m_insertMode = false;
    bool m_cursorVisible = true;
    bool m_applicationCursor = false;
    bool m_applicationKeypad = false;
    bool m_bracketedPaste = false;
    bool m_newLineMode = false;
    int m_mouseTracking = 0;
    bool m_sgrMouse = false;
    bool m_alternateScroll = true;
    // The cell the last printed character went to, for combining marks; -1 when none.
    int m_lastX = -1, m_lastY = -1;
    int m_graphemeState = 0;
    char32_t m_lastCodePoint = 0;
    bool m_lastPlain = false; // the last character printed was a plain one (see plainCharacter)
    std::array<PlainCharacter, 256> m_plainCharacters;

    std::vector<Style> m_styles;
    std::unordered_map<uint64_t, std::vector<uint16_t>> m_styleIndex; // hash -> candidates
    static constexpr int recentStyleBits = 6;
    std::array<uint16_t, 1 << recentStyleBits> m_recentStyles{}; // per hash slot: an index seen last
    uint16_t m_styleCache = 0;                                   // current style's index, valid while m_styleCacheValid
    bool m_styleCacheValid = false;
    std::vector<std::u32string> m_clusters;
    std::unordered_map<std::u32string, uint32_t> m_clusterIndex;

    std::vector<HistoryLine> m_history; // ring
    std::vector<uint8_t> m_runScratch;  // the style runs of the line being stored
    int m_historyHead = 0;              // slot of the oldest line
    int m_historyCount = 0;
    uint64_t m_linesPushed = 0;
    std::vector<uint8_t> m_damage; // a byte a row: set on every print, cheaper than a bit
    bool m_allDamaged = false;     // every row, whatever m_damage says
};

} // namespace benchloft
