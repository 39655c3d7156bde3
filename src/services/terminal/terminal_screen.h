#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFlags>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRgb>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace benchloft {

class TerminalViewport;

// An in-memory terminal: a screen and its scroll-back (at most maxLines lines in all, the visible
// screen included, oldest dropped first) driven by the text a program writes, and the encoder that
// turns keys, typed text and pastes into the input sequences the program expects. Colours come
// resolved from the fixed palette below. No widgets: a view reads rows through its own
// TerminalViewport, repaints the rows changed since its last paint and forwards input.
//
// Threads: the object lives on the UI thread, where everything but receiveOutput() is called. receiveOutput()
// may run on any thread (the I/O thread reading the program's output): it parses under a short
// lock, and the UI thread hears of it through changed() at most once per frame; answers to device
// queries reach the reply handler on the UI thread.
class TerminalScreen : public QObject {
    Q_OBJECT

public:
    static constexpr int maxLines = 10000;
    // A one-column screen is not safe for wide characters in the emulator; width never goes below.
    static constexpr int minColumns = 2;
    static constexpr int defaultColumns = 80;
    static constexpr int defaultRows = 25;

    static constexpr QRgb cursorColor = 0xAAAEAFAD;
    static constexpr QRgb selectionColor = 0xAAAEAFAD;
    static constexpr QRgb defaultForeground = 0xFFCCCCCC;
    static constexpr QRgb defaultBackground = 0xFF1E1E1E;
    // Colour of palette index 0..255: the 16 fixed colours (bright white equals white), then the
    // standard 6x6x6 cube and 24 greys.
    static QRgb paletteColor(int index);

    enum class Key {
        Enter,
        Backspace,
        Tab,
        Escape,
        Up,
        Down,
        Left,
        Right,
        Home,
        End,
        PageUp,
        PageDown,
        Insert,
        Delete,
        F1,
        F2,
        F3,
        F4,
        F5,
        F6,
        F7,
        F8,
        F9,
        F10,
        F11,
        F12,
    };
    enum Modifier { NoModifier = 0, Shift = 1, Control = 2, Alt = 4 };
    Q_DECLARE_FLAGS(Modifiers, Modifier)

    explicit TerminalScreen(QObject* parent = nullptr);
    ~TerminalScreen() override;

    // Output of the program: text with control sequences, UTF-8 for feedOutputUtf8. A character split
    // between two writes is joined. On the UI thread; changed() is emitted before they return.
    void feedOutput(QStringView text);
    void feedOutputUtf8(QByteArrayView utf8);
    // The same from any thread; changed() follows on the UI thread within a frame.
    void receiveOutput(const char* data, size_t length);
    // On the UI thread: what receiveOutput() parsed and has not yet announced is announced now
    // (its marks and changed()), e.g. when the program has ended.
    void deliverPendingOutput();

    int columns() const;
    int rows() const;
    // At least minColumns columns and one row.
    void resize(int columns, int rows);
    // Each open view asks for the size of its area in cells; the screen takes the smallest columns
    // and rows asked for, so every view shows all of it. With no view left the size stays.
    void setViewSize(const void* view, int columns, int rows);
    void removeView(const void* view);

    // Lines above the visible screen that can be scrolled into view. O(1).
    int historyLines() const;
    // Lines ever moved into the history, dropped ones included (see TerminalViewport::follow).
    uint64_t linesPushed() const;

    // Reading the screen through a view's viewport (scroll position and selection); without one,
    // the bottom of the buffer and no selection. Two views of one session may differ in size: the
    // screen has the smaller size (see setViewSize), and the larger view pads with blank space.

    // Style of a run of cells: colours as stored (0 default, paletteFlag | index, rgbFlag | RGB),
    // resolved by foregroundOf/backgroundOf.
    static constexpr uint32_t paletteFlag = 0x01000000;
    static constexpr uint32_t rgbFlag = 0x02000000;
    enum StyleFlag : uint16_t {
        BoldStyle = 1,
        DimStyle = 2,
        ItalicStyle = 4,
        UnderlineStyle = 8,
        BlinkStyle = 16,
        InverseStyle = 32,
        HiddenStyle = 64,
        StrikeOutStyle = 128,
    };
    struct CellStyle {
        uint32_t foreground = 0;
        uint32_t background = 0;
        uint16_t flags = 0;
    };
    // Palette applied, then inverse and hidden.
    static QRgb foregroundOf(const CellStyle& style);
    static QRgb backgroundOf(const CellStyle& style);
    static constexpr uint32_t clusterFlag = 0x80000000;
    struct RowCell {
        uint32_t content = 0; // 0 blank; a code point; clusterFlag | index into RowBuffer::clusters
        uint16_t style = 0;   // index into RowBuffer::styles
        uint8_t width = 1;    // 2 for the first cell of a wide character, 0 for the cell it covers
        bool selected = false;
    };
    // A caller-owned buffer reused from row to row: reading a row allocates nothing once it has
    // grown to the row's size.
    struct RowBuffer {
        std::vector<RowCell> cells;
        std::vector<CellStyle> styles;
        std::vector<QString> clusters;  // characters with combining marks
        std::vector<uint16_t> styleIds; // engine style of each entry of styles (internal)
    };
    // Fills buffer with row `row` of the view (columns() cells); false when row is outside.
    bool readRow(const TerminalViewport& viewport, int row, RowBuffer& buffer) const;
    // What one paint needs, copied under one short lock so it is consistent: rows [first, last]
    // of the view (clipped to the screen), the cursor, and the line number of the view's row 0.
    // The buffers are reused from paint to paint.
    struct Snapshot {
        std::vector<RowBuffer> rows; // rowCount of them are valid
        int firstRow = 0;
        int rowCount = 0;
        QPoint cursor;
        bool cursorVisible = false;
        uint64_t firstLine = 0;
    };
    void snapshot(const TerminalViewport& viewport, int first, int last, Snapshot& out) const;

    QString lineText(int row) const; // trailing blanks removed
    QString lineText(const TerminalViewport& viewport, int row) const;
    // All lines, scroll-back first, trailing blanks of each line and trailing empty lines removed.
    QString text() const;
    QPoint cursorPosition() const;
    bool cursorVisible() const;
    bool cursorVisible(const TerminalViewport& viewport) const; // hidden while scrolled up
    QString selectedText(const TerminalViewport& viewport) const;

    // Finding text. Lines are named by a number that stays with the line while it moves up into
    // the history (until it is dropped, or a width change re-wraps everything).
    struct Match {
        uint64_t line = 0;
        int column = 0;
        int length = 0; // in cells
    };
    // Every match of text (case-insensitive) in the history and on the screen, oldest first; at
    // most maxMatches.
    std::vector<Match> find(const QString& text, size_t maxMatches = 10000) const;
    // The line shown in row `row` of the view.
    uint64_t lineAt(const TerminalViewport& viewport, int row) const;
    // The scroll offset that shows line near the middle of the view (0 when it is on the screen).
    int scrollOffsetShowing(uint64_t line) const;
    // Line number of the oldest line still held.
    uint64_t firstLine() const;
    // Lines where the shell drew a prompt (its integration marks), oldest first, at most
    // maxPromptLines; lines dropped from the history are left out. For jumping between commands.
    static constexpr size_t maxPromptLines = 1000;
    std::vector<uint64_t> promptLines() const;

    // Damage: output and resizes stamp the rows they change with a new generation. Rows changed
    // after generation `since` (all of them after a resize), sized to rows().
    uint64_t generation() const { return m_generation; }
    void changedRowsSince(uint64_t since, std::vector<bool>& rows) const;

    // Input. Returns whether the key produced input.
    bool sendKey(Key key, Modifiers modifiers = NoModifier);
    // A character typed with modifiers, e.g. Control+C; plain text goes through sendText.
    bool sendCharacter(char32_t character, Modifiers modifiers);
    void sendText(const QString& text);
    // Pasted text reaches the program without escape or control bytes other than tab and line
    // ends (as carriage returns), so a paste can never carry terminal sequences; bracketed when
    // the program asked for it.
    void paste(const QString& text);
    static QString sanitizePaste(const QString& text);

    // The mouse, for programs that asked for reports (xterm's 1000, 1002, 1003; SGR 1006 or the
    // legacy encoding). Column and row count from 0. Returns whether a report was sent; a
    // motion the mode does not ask for, or any event with reporting off, sends nothing.
    enum class MouseAction { Press, Release, Move, WheelUp, WheelDown };
    enum class MouseButton { None, Left, Middle, Right };
    bool sendMouse(MouseAction action, MouseButton button, int column, int row, Modifiers modifiers = NoModifier);
    bool mouseReporting() const;
    // On the alternate screen with alternate scrolling on (the default): the wheel is for the
    // program, as cursor keys.
    bool wheelSendsCursorKeys() const;

    // Input for the program (from the user), every sequence UTF-8 encoded.
    void setInputHandler(std::function<void(const QByteArray&)> handler);
    // Receives the answers to the program's queries (at most maxPendingReplies bytes a frame);
    // without it they go to the input handler.
    void setReplyHandler(std::function<void(const QByteArray&)> handler);
    static constexpr qsizetype maxPendingReplies = 64 * 1024;

signals:
    // The screen's content or size changed.
    void changed();
    // The shell marked a prompt ('A'), a command line ('B'), a command's output ('C') or a
    // command's end ('D', with its exit status or -1). atMs is when the mark was read (ms since
    // the epoch), not when it reached the UI thread. Emitted before changed(), in order.
    void shellMarked(char kind, int status, qint64 atMs);
    // The size changed: the program must be told (its pseudo-terminal resized).
    void resized(int columns, int rows);

private:
    void emitInput(const QByteArray& bytes);
    bool fillRow(const TerminalViewport& viewport, int row, RowBuffer& buffer) const; // lock held
    void deliverOutput(); // UI thread: what receiveOutput() parsed becomes visible

    void stampDamage(bool all); // UI thread, after output or a resize

    struct Private;
    std::unique_ptr<Private> d;
    uint64_t m_generation = 0;
    uint64_t m_resizedAt = 0;
    std::vector<uint64_t> m_rowStamps;
    std::vector<std::pair<const void*, std::pair<int, int>>> m_viewSizes;
    void fitToViews();
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TerminalScreen::Modifiers)

} // namespace benchloft
