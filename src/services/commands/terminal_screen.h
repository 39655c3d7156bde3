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

#include <functional>
#include <memory>

namespace benchloft {

// An in-memory terminal: a screen and its scroll-back (at most maxLines lines in all, the visible
// screen included, oldest dropped first) driven by the text a program writes, and the encoder that
// turns keys, typed text and pastes into the input sequences the program expects. Colours come
// resolved from the fixed palette below. No widgets: a view paints cells() and forwards input.
//
// Threads: the object lives on the UI thread, where everything but receive() is called. receive()
// may run on any thread (the I/O thread reading the program's output): it parses under a short
// lock, and the UI thread hears of it through changed() at most once per frame; answers to device
// queries reach the output callback on the UI thread.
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

    struct Cell {
        QString text;      // empty for a blank cell; may hold combining characters
        int width = 1;     // 2 for the first cell of a wide character, 0 for the cell it covers
        QRgb foreground = defaultForeground; // inverse already applied
        QRgb background = defaultBackground;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool blink = false;
        bool inverse = false;
        bool dim = false;
        bool strikeOut = false;
        bool selected = false; // inside the selection: a view paints selectionColor over it
    };

    enum class Key {
        Enter, Backspace, Tab, Escape, Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
        F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    };
    enum Modifier { NoModifier = 0, Shift = 1, Control = 2, Alt = 4 };
    Q_DECLARE_FLAGS(Modifiers, Modifier)

    explicit TerminalScreen(QObject* parent = nullptr);
    ~TerminalScreen() override;

    // Output of the program: text with control sequences, UTF-8 for writeUtf8. A character split
    // between two writes is joined. On the UI thread; changed() is emitted before they return.
    void write(QStringView text);
    void writeUtf8(QByteArrayView utf8);
    // The same from any thread; changed() follows on the UI thread within a frame.
    void receive(const char* data, size_t length);

    int columns() const;
    int rows() const;
    // At least minColumns columns and one row.
    void resize(int columns, int rows);

    // Lines above the visible screen that can be scrolled into view.
    int historyLines() const;
    // How many lines the view is scrolled up from the bottom (0 follows the output).
    int scrollOffset() const;
    void scrollUp(int lines);
    void scrollDown(int lines);
    void scrollToBottom();

    // The rows of the current view, each with columns() cells.
    QList<QList<Cell>> cells() const;
    QString lineText(int row) const; // trailing blanks removed
    // All lines, scroll-back first, trailing blanks of each line and trailing empty lines removed.
    QString text() const;
    QPoint cursorPosition() const;
    bool cursorVisible() const;
    // Rows of the view whose cells changed since the last call (all of them after a scroll).
    QList<bool> takeChangedRows();

    // Selection in view coordinates (column, row); rows may be scrolled between start and extend.
    void startSelection(int column, int row);
    void extendSelection(int column, int row);
    void clearSelection();
    bool hasSelection() const { return m_hasSelection; }
    QString selectedText() const;

    // Input. Returns whether the key produced input; any input scrolls the view to the bottom.
    bool sendKey(Key key, Modifiers modifiers = NoModifier);
    // A character typed with modifiers, e.g. Control+C; plain text goes through sendText.
    bool sendCharacter(char32_t character, Modifiers modifiers);
    void sendText(const QString& text);
    // Pasted text reaches the program without escape or control bytes other than tab and line
    // ends (as carriage returns), so a paste can never carry terminal sequences; bracketed when
    // the program asked for it.
    void paste(const QString& text);
    static QString sanitizePaste(const QString& text);

    // Receives every input sequence, UTF-8 encoded.
    void setOutputCallback(std::function<void(const QByteArray&)> callback);

signals:
    // The screen content, scroll position or selection changed.
    void changed();

private:
    void emitInput(const QByteArray& bytes);
    void deliverOutput(); // UI thread: what receive() parsed becomes visible

    struct Private;
    std::unique_ptr<Private> d;
    bool m_hasSelection = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TerminalScreen::Modifiers)

} // namespace benchloft
