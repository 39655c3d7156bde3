/*
 * Exercises TerminalScreen end to end: bytes go in through feedOutput, feedOutputUtf8 or
 * receiveOutput, and the tests read back the grid, history, cursor and the bytes the screen sends
 * toward the program. A TerminalViewport is a separate reading position over one screen;
 * scrolling, selection and changed-row tracking live in the viewport, while line text, cells and
 * selected text are read through the screen with the viewport passed in. Each test starts from a
 * fresh 80 by 25 screen whose input handler appends every reply or key sequence to m_input, so a
 * test clears m_input after setup when it wants only the bytes of one action. Data-driven rows are
 * named by kind (nominal, edge, robustness) and replay a byte stream, then compare text, cell
 * styles or sent bytes.
 */
#include "services/terminal/terminal_screen.h"
#include "services/terminal/terminal_viewport.h"
#include "support/screen_cells.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <thread>

using namespace benchloft;
using Key = TerminalScreen::Key;

// Owns the screen under test and the bytes it answered with; init replaces both before every test
// function and every data row.
class TestTerminalScreen : public QObject {
    Q_OBJECT

private:
    // Everything the screen sent toward the program since init or the last clear: key sequences,
    // mouse reports, pastes and answers to device queries.
    QByteArray m_input;
    std::unique_ptr<TerminalScreen> m_screen;

private slots:
    // Runs before each test, so no mode, history or handler carries over from the one before.
    void init()
    {
        m_input.clear();
        m_screen = std::make_unique<TerminalScreen>();
        // The handler captures this, so it stays valid only while the fixture and the screen live
        // together.
        m_screen->setInputHandler([this](const QByteArray& bytes) { m_input += bytes; });
    }

    // The shell's marks are read whatever ends them or however the output is cut, and leave
    // nothing on the screen; other OSC strings and malformed marks are not marks.
    void shellMarksAreRead_data()
    {
        // Each chunk is fed by its own call, so a mark cut at any byte must be resumed from parser
        // state kept between calls.
        QTest::addColumn<QByteArrayList>("chunks");
        // Each entry is the kind letter followed by the status, where -1 stands for a mark that
        // carried no usable status.
        QTest::addColumn<QStringList>("marks"); // kind and status
        QTest::addColumn<QString>("text");
        // A and C marks take no status and report -1; the D mark's 0 is read from after the second
        // semicolon.
        QTest::newRow("nominal: a prompt, a command and its end")
            << QByteArrayList{"\x1b]133;A\x07$ \x1b]133;C\x07out\r\n\x1b]133;D;0\x07"}
            << QStringList{"A-1", "C-1", "D0"} << "$ out";
        // A mark may also end with ESC backslash, and anything after the status (here aid=7) does
        // not change it.
        QTest::newRow("nominal: ended by ST, with options")
            << QByteArrayList{"\x1b]133;D;127;aid=7\x1b\\x"} << QStringList{"D127"} << "x";
        // Split inside the ESC ], inside the number 133 and inside the status 42, so every part of
        // the parser must survive a write boundary.
        QTest::newRow("edge: split in every place")
            << QByteArrayList{"\x1b", "]1", "33;D", ";4", "2\x07", "y"} << QStringList{"D42"} << "y";
        QTest::newRow("edge: an end without a status") << QByteArrayList{"\x1b]133;D\x07"} << QStringList{"D-1"} << "";
        // A status that fails to parse falls back to -1 rather than dropping the mark.
        QTest::newRow("robustness: a status that is not a number")
            << QByteArrayList{"\x1b]133;D;x1\x07"} << QStringList{"D-1"} << "";
        // OSC 0 is a title even when its text starts with 133, Z is not a mark kind, and 1330 is a
        // different OSC number; none of them may emit shellMarked or print.
        QTest::newRow("robustness: titles and unknown kinds are not marks")
            << QByteArrayList{"\x1b]0;133;D;1\x07\x1b]133;Z\x07\x1b]1330;D\x07z"} << QStringList{} << "z";
        // The 400 extra digits push the string past the parser's limit, so the whole mark is
        // discarded, yet the following w still prints.
        QTest::newRow("robustness: an overlong string is dropped whole")
            << QByteArrayList{"\x1b]133;D;1" + QByteArray(400, '1') + "\x07w"} << QStringList{} << "w";
    }
    // The third argument of shellMarked is ignored here; only kind and status are checked, in
    // arrival order.
    void shellMarksAreRead()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QStringList, marks);
        QFETCH(QString, text);
        QStringList seen;
        connect(m_screen.get(), &TerminalScreen::shellMarked, this,
                [&](char kind, int status, qint64) { seen << QString(QChar(kind)) + QString::number(status); });
        for (const QByteArray& chunk : chunks)
            m_screen->feedOutputUtf8(chunk);
        // The screen text proves marks leave no cells behind: only the printable characters
        // between them remain.
        QCOMPARE(seen, marks);
        QCOMPARE(m_screen->text(), text);
    }

    // A screen that was never resized has this size, which later tests rely on (24 rows above the
    // last, 25 rows of damage).
    void startsAt80By25()
    {
        QCOMPARE(m_screen->columns(), 80);
        QCOMPARE(m_screen->rows(), 25);
    }

    // Foreground and background are the colours stored in the cell, after inverse and the palette
    // have been applied.
    void colorsComeFromTheFixedPalette_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QRgb>("foreground");
        QTest::addColumn<QRgb>("background");
        QTest::newRow("nominal: default")
            << "x" << TerminalScreen::defaultForeground << TerminalScreen::defaultBackground;
        // SGR 31 and 42 pick palette entries 1 and 2 of the fixed palette, not colours a theme
        // could change.
        QTest::newRow("nominal: red on green") << "\x1b[31;42mx" << QRgb(0xFFCD3131) << QRgb(0xFF0DBC79);
        // Bright white 97 maps to the same value as palette index 7, as paletteCoversAll256Indices
        // checks for index 15.
        QTest::newRow("nominal: bright white is white")
            << "\x1b[97mx" << QRgb(0xFFE5E5E5) << TerminalScreen::defaultBackground;
        QTest::newRow("nominal: 256-colour white 15")
            << "\x1b[38;5;15mx" << QRgb(0xFFE5E5E5) << TerminalScreen::defaultBackground;
        QTest::newRow("nominal: bright blue background")
            << "\x1b[104mx" << TerminalScreen::defaultForeground << QRgb(0xFF3B8EEA);
        // Index 196 is 16 + 36*5, the cube entry with full red and no green or blue, hence
        // 0xFFFF0000.
        QTest::newRow("nominal: cube 196")
            << "\x1b[38;5;196mx" << QRgb(0xFFFF0000) << TerminalScreen::defaultBackground;
        // Index 244 is grey step 12; with 232 at 8 and a step of 10, 8 + 12*10 = 128, hence
        // 0xFF808080.
        QTest::newRow("nominal: grey 244")
            << "\x1b[48;5;244mx" << TerminalScreen::defaultForeground << QRgb(0xFF808080);
        // Inverse swaps the stored colours, so the default background appears as the foreground.
        QTest::newRow("nominal: inverse swaps")
            << "\x1b[7mx" << TerminalScreen::defaultBackground << TerminalScreen::defaultForeground;
    }
    void colorsComeFromTheFixedPalette()
    {
        QFETCH(QString, output);
        QFETCH(QRgb, foreground);
        QFETCH(QRgb, background);
        // feedOutput takes a QString, unlike feedOutputUtf8, so these rows are written as text.
        m_screen->feedOutput(output);
        const test::Cell cell = test::cells(*m_screen)[0][0];
        QCOMPARE(cell.text, QStringLiteral("x"));
        // Compared as hex strings so a failure shows readable colour values instead of two large
        // integers.
        QCOMPARE(QString::number(cell.foreground, 16), QString::number(foreground, 16));
        QCOMPARE(QString::number(cell.background, 16), QString::number(background, 16));
    }

    // Checks the ends of each range: 16 and 231 are the corners of the 6x6x6 cube, 232 and 255 the
    // ends of the grey ramp (8 to 238 in steps of 10).
    void paletteCoversAll256Indices()
    {
        QCOMPARE(TerminalScreen::paletteColor(15), TerminalScreen::paletteColor(7));
        QCOMPARE(TerminalScreen::paletteColor(16), qRgb(0, 0, 0));
        QCOMPARE(TerminalScreen::paletteColor(231), qRgb(255, 255, 255));
        QCOMPARE(TerminalScreen::paletteColor(232), qRgb(8, 8, 8));
        QCOMPARE(TerminalScreen::paletteColor(255), qRgb(238, 238, 238));
    }

    // SGR 0 after A must clear bold, italic and underline for B, and the wide character takes
    // columns 2 and 3, so C lands in column 4.
    void attributesReachTheCells()
    {
        m_screen->feedOutput(u"\x1b[1;3;4mA\x1b[0mB漢C");
        const auto row = test::cells(*m_screen)[0];
        QVERIFY(row[0].bold && row[0].italic && row[0].underline);
        QVERIFY(!row[1].bold);
        QCOMPARE(row[2].text, QStringLiteral("漢"));
        QCOMPARE(row[2].width, 2);
        // lineText joins cells by character, not by column, so the wide character's second cell
        // adds nothing.
        QCOMPARE(m_screen->lineText(0), QStringLiteral("AB漢C"));
    }

    void outputDrawsTheScreen_data()
    {
        // Output bytes; a '|' inside them marks where the write is split into two calls.
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("top"); // the first rows, trailing blanks removed
        QTest::addColumn<QPoint>("cursor");
        // After 80 characters the cursor waits in column 79; the carriage return cancels that
        // wait, so b overwrites column 0 and no second row appears.
        QTest::newRow("nominal: pending wrap waits for the next character")
            << QByteArray(80, 'a') + "\rb" << QStringList{"b" + QString(79, 'a')} << QPoint(1, 0);
        // tmux keeps the pending wrap across a line feed; xterm ends it, as any cursor movement does.
        QTest::newRow("nominal: a line feed ends the pending wrap")
            << QByteArray(80, 'a') + "\nb" << QStringList{QString(80, 'a'), QString(79, ' ') + "b"} << QPoint(79, 1);
        // CUP 1;79 is column 78; x fills it and moves the cursor to 79, where the two-cell
        // character cannot fit and is dropped while the cursor stays.
        QTest::newRow("nominal: autowrap off drops a wide character that does not fit")
            << QByteArray("\x1b[?7l\x1b[1;79Hx\xe6\xbc\xa2") << QStringList{QString(78, ' ') + "x"} << QPoint(79, 0);
        // The wide character sits in columns 2 and 3; deleting at column 3 removes its right half
        // and blanks the left, so one space stays between b and c.
        QTest::newRow("nominal: deleting from the right half of a wide character blanks its left half")
            << QByteArray("ab\xe4\xb8\xad"
                          "cd\x1b[1;4H\x1b[P")
            << QStringList{"ab cd"} << QPoint(3, 0);
        // Deleting at column 0 removes the left half; the right half that shifts into column 0
        // becomes a blank.
        QTest::newRow("nominal: deleting a left half blanks the right half that stays")
            << QByteArray("\xe4\xb8\xadxy\x1b[1;1H\x1b[P") << QStringList{" xy"} << QPoint(0, 0);
        // Inserting at column 3 opens a blank there; both halves of the split character become
        // blanks, giving three spaces between b and c.
        QTest::newRow("nominal: inserting inside a wide character splits it") << QByteArray("ab\xe4\xb8\xad"
                                                                                            "cd\x1b[1;4H\x1b[@")
                                                                              << QStringList{"ab   cd"} << QPoint(3, 0);
        // ECH at the right half erases both halves of the character without shifting, so exactly
        // two spaces remain.
        QTest::newRow("nominal: erasing the right half of a wide character erases it")
            << QByteArray("ab\xe4\xb8\xad"
                          "cd\x1b[1;4H\x1b[X")
            << QStringList{"ab  cd"} << QPoint(3, 0);
        // REP 2 repeats the last printed character twice; three wide characters take six cells,
        // leaving the cursor at 6.
        QTest::newRow("nominal: repeating a wide character")
            << QByteArray("\xe4\xb8\xad\x1b[2b") << QStringList{"\u4e2d\u4e2d\u4e2d"} << QPoint(6, 0);
        // With autowrap off, each character past the margin overwrites column 79, so only the
        // final z shows there.
        QTest::newRow("nominal: autowrap off overwrites the last column")
            << QByteArray("\x1b[?7l") + QByteArray(82, 'a') + "z" << QStringList{QString(79, 'a') + "z"}
            << QPoint(79, 0);
        // U+0301 has no width and joins the e before it, so x lands in column 1 and the cursor
        // ends at 2.
        QTest::newRow("nominal: combining marks join their base")
            << QByteArray("e\xcc\x81x") << QStringList{"e\u0301x"} << QPoint(2, 0);
        // The mark must join the second é, which is non-ASCII, even when that base follows other
        // text in the same write.
        QTest::newRow("nominal: a mark joins a non-ASCII base after other text")
            << QByteArray("\xc3\xa9\xc3\xa9\xcc\x81x") << QStringList{"\u00e9\u00e9\u0301x"} << QPoint(3, 0);
        // The two regional indicators form one cluster of one cell, so é, the flag and x end with
        // the cursor at 3.
        QTest::newRow("nominal: a flag pair after text is one cluster")
            << QByteArray("\xc3\xa9\xf0\x9f\x87\xa9\xf0\x9f\x87\xaax") << QStringList{"\u00e9\U0001F1E9\U0001F1EAx"}
            << QPoint(3, 0); // utf8proc: a flag is one cell
        // The zero-width joiner merges the two emoji into one cluster of two cells, so x goes in
        // column 3 and the cursor ends at 4.
        QTest::newRow("nominal: a joined emoji sequence after text is one cluster")
            << QByteArray("\xc3\xa9\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbbx")
            << QStringList{"\u00e9\U0001F469\u200D\U0001F4BBx"} << QPoint(4, 0);
        QTest::newRow("nominal: emoji take two cells")
            << QByteArray("\xf0\x9f\x98\x80x") << QStringList{"\U0001F600x"} << QPoint(3, 0);
        // Column 79 has room for one cell only, so the wide character wraps to row 1 and the first
        // row stays empty.
        QTest::newRow("nominal: wide character at the margin wraps")
            << QByteArray("\x1b[1;80H\xe6\xbc\xa2") << QStringList{"", "\u6f22"} << QPoint(2, 1);
        // X at column 1 overwrites the right half of the first wide character, whose left half in
        // column 0 turns into a blank.
        QTest::newRow("nominal: overwriting half a wide character blanks the other half")
            << QByteArray("\xe6\xbc\xa2\xe5\xad\x97\x1b[1;2HX") << QStringList{" X\u5b57"} << QPoint(2, 0);
        // ESC ( 0 selects DEC line drawing for G0, mapping l, q and k to box corners and lines;
        // ESC ( B brings back ASCII for the last q.
        QTest::newRow("nominal: line drawing")
            << QByteArray("\x1b(0lqk\x1b(Bq") << QStringList{"\u250c\u2500\u2510q"} << QPoint(4, 0);
        // Margins rows 2 to 3 cover screen rows 1 and 2; two line feeds at row 2 scroll only that
        // region, so "1" and "2" leave while "top" and "3" stay.
        QTest::newRow("nominal: scroll region keeps the rows outside")
            << QByteArray("top\r\n1\r\n2\r\n3\x1b[2;3r\x1b[3;1H\n\nx") << QStringList{"top", "", "x", "3"}
            << QPoint(1, 2);
        // ICH 2 at column 1 gives "a  bcdef"; DCH 1 at column 5 then removes the d.
        QTest::newRow("nominal: insert and delete characters")
            << QByteArray("abcdef\x1b[1;2H\x1b[2@\x1b[1;6H\x1b[1P") << QStringList{"a  bcef"} << QPoint(5, 0);
        // IL at row 1 pushes 2 and 3 down to rows 2 and 3; DL at row 3 removes the 3, leaving that
        // row empty.
        QTest::newRow("nominal: insert and delete lines")
            << QByteArray("1\r\n2\r\n3\x1b[2;1H\x1b[L\x1b[4;1H\x1b[M") << QStringList{"1", "", "2", ""} << QPoint(0, 3);
        // Mode 1049 saves the cursor after main (column 4) and clears the alternate screen;
        // leaving it restores both the main text and that cursor.
        QTest::newRow("nominal: alternate screen restores the main one and its cursor")
            << QByteArray("main\x1b[?1049h\x1b[2Jalt\x1b[5;5Hx\x1b[?1049l") << QStringList{"main"} << QPoint(4, 0);
        // ESC 7 saves column 2, x goes to row 2 column 2, and ESC 8 brings the cursor back so c
        // follows ab.
        QTest::newRow("nominal: saved cursor") << QByteArray("ab\x1b"
                                                             "7\x1b[3;3Hx\x1b"
                                                             "8c")
                                               << QStringList{"abc", "", "  x"} << QPoint(3, 0);
        // With origin mode on, CUP 1;1 lands on the top margin (row 2), so the first two rows stay
        // empty; resetting mode 6 homes the cursor.
        QTest::newRow("nominal: origin mode addresses inside the margins")
            << QByteArray("\x1b[3;5r\x1b[?6h\x1b[1;1Hin\x1b[?6l") << QStringList{"", ""} << QPoint(0, 0);
        // b lands on the default stop at column 8; TBC 3 clears every stop and HTS sets one at
        // column 3, so the next tab from column 0 stops there.
        QTest::newRow("nominal: tab stops")
            << QByteArray("a\tb\x1b[3g\x1b[1;4H\x1bH\r\tc") << QStringList{"a  c    b"} << QPoint(4, 0);
        // The two bytes of é arrive in separate writes, so the decoder must hold the lead byte
        // until the next call.
        QTest::newRow("nominal: a character split between writes")
            << QByteArray("\xc3|\xa9") << QStringList{"\u00e9"} << QPoint(1, 0);
        // Each invalid byte or cut sequence gives one replacement character: ff, the lone c3, the
        // truncated e2 82, and three for the encoded surrogate, nine cells in all.
        QTest::newRow("robustness: malformed UTF-8 shows replacements")
            << QByteArray("a\xff\xc3(\xe2\x82"
                          "b\xed\xa0\x80")
            << QStringList{"a\ufffd\ufffd(\ufffdb\ufffd\ufffd\ufffd"} << QPoint(9, 0);
        // An unknown CSI, a DCS ended by ST, an OSC ended by BEL and a true-colour SGR that lacks
        // its components all vanish without printing.
        QTest::newRow("robustness: unknown and unterminated sequences are skipped")
            << QByteArray("a\x1b[?999;1$zb\x1bP1;2qjunk\x1b\\c\x1b]0;title\x07"
                          "d\x1b[38;2;1mz")
            << QStringList{"abcdz"} << QPoint(5, 0);
        // U+009B in UTF-8 acts as CSI, so 3G moves to column 2 and y is printed there.
        QTest::newRow("robustness: C1 CSI from UTF-8") << QByteArray("x\xc2\x9b"
                                                                     "3Gy")
                                                       << QStringList{"x y"} << QPoint(3, 0);
        // The CUP parameters clamp to the last row and column, where z is written; the ICH count
        // must not overflow or run past the row. No row text is compared.
        QTest::newRow("robustness: huge parameters are clamped")
            << QByteArray("\x1b[99999999999;99999999999Hz\x1b[99999999@") << QStringList{} << QPoint(79, 24);
    }
    // Each row feeds its bytes split at '|' (most have none), then checks the listed top rows and
    // the cursor.
    void outputDrawsTheScreen()
    {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, top);
        QFETCH(QPoint, cursor);
        // Written in two parts where a '|' says so, to split a sequence between writes.
        for (const QByteArray& part : output.split('|'))
            m_screen->feedOutputUtf8(part);
        for (int row = 0; row < top.size(); ++row)
            QCOMPARE(m_screen->lineText(row), top[row]);
        QCOMPARE(m_screen->cursorPosition(), cursor);
    }

    // Plain text is scanned several bytes at a time: a byte that ends the run must be found
    // wherever it falls, at every offset within those steps.
    void aByteThatEndsPlainTextIsFoundAnywhereInTheRun()
    {
        // 24 bytes, long enough to span several multi-byte scan steps whatever their size.
        const QByteArray text = "abcdefghijklmnopqrstuvwx";
        // C0 controls and DEL print nothing; é ends the ASCII run and prints itself.
        const QList<std::pair<QByteArray, QString>> breaks{
            {"\x7f", {}}, {"\x01", {}}, {"\x1f", {}}, {"\xc3\xa9", QStringLiteral("\u00e9")}};
        for (const auto& [brk, shown] : breaks) {
            for (qsizetype at = 0; at <= text.size(); ++at) {
                // Home and clear before each try so the previous line leaves nothing behind.
                m_screen->feedOutputUtf8("\x1b[H\x1b[2J" + text.left(at) + brk + text.mid(at));
                QCOMPARE(m_screen->lineText(0), QString::fromLatin1(text.left(at)) + shown + text.mid(at));
            }
        }
    }

    // EL from column 1 fills to the end of the row with the background of the current SGR (44,
    // palette 4), while bold and text are cleared.
    void erasingTakesTheBackgroundColour()
    {
        m_screen->feedOutput(QStringLiteral("\x1b[44mab\x1b[1;2H\x1b[K\x1b[0m"));
        const auto row = test::cells(*m_screen)[0];
        QCOMPARE(row[1].background, TerminalScreen::paletteColor(4));
        QCOMPARE(row[79].background, TerminalScreen::paletteColor(4));
        QVERIFY(!row[1].bold && row[1].text.isEmpty());
    }

    void attributesAndColourForms_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QRgb>("foreground");
        QTest::addColumn<QRgb>("background");
        // The 38 and 48 forms come in one SGR, so the parser must consume exactly five parameters
        // for the first before reading the second.
        QTest::newRow("nominal: true colour with semicolons")
            << "\x1b[38;2;1;2;3;48;2;4;5;6mx" << qRgb(1, 2, 3) << qRgb(4, 5, 6);
        // The empty field after 2 is the colour-space slot, so the components read are 10, 20 and
        // 30.
        QTest::newRow("nominal: true colour with colons and a colour space")
            << "\x1b[38:2::10:20:30mx" << qRgb(10, 20, 30) << TerminalScreen::defaultBackground;
        QTest::newRow("nominal: 256 colours with colons")
            << "\x1b[48:5:196mx" << TerminalScreen::defaultForeground << qRgb(255, 0, 0);
        // SGR 8 draws the character in its background colour, so both stored colours equal red
        // from 41.
        QTest::newRow("nominal: hidden shows the background") << "\x1b[8;41mx" << QRgb(0xFFCD3131) << QRgb(0xFFCD3131);
        // xterm ignores a colour with an out-of-range component (tmux resets to the default).
        QTest::newRow("robustness: out-of-range colours are ignored")
            << "\x1b[31;42m\x1b[38;5;300;48;2;999;0;0mx" << QRgb(0xFFCD3131) << QRgb(0xFF0DBC79);
        // In the colon form, index 256 is one past the palette and also leaves the red from 31.
        QTest::newRow("robustness: out-of-range colours with colons are ignored")
            << "\x1b[31m\x1b[38:5:256mx" << QRgb(0xFFCD3131) << TerminalScreen::defaultBackground;
        // 4:3 is an underline style given with a colon; its sub-parameter must not swallow the 31
        // that follows the semicolon.
        QTest::newRow("nominal: colour after an underline style")
            << "\x1b[4:3;31mx" << QRgb(0xFFCD3131) << TerminalScreen::defaultBackground;
    }
    void attributesAndColourForms()
    {
        QFETCH(QString, output);
        QFETCH(QRgb, foreground);
        QFETCH(QRgb, background);
        m_screen->feedOutput(output);
        const test::Cell cell = test::cells(*m_screen)[0][0];
        QCOMPARE(QString::number(cell.foreground, 16), QString::number(foreground, 16));
        QCOMPARE(QString::number(cell.background, 16), QString::number(background, 16));
    }

    // SGR 2, 9 and 5 set dim, strike and blink on A; 22, 29 and 25 turn each off, and 4:0 turns
    // underline off, for B.
    void flagsReachTheCells()
    {
        m_screen->feedOutput(u"\x1b[2;9;5mA\x1b[22;29;25;4:0mB");
        const auto row = test::cells(*m_screen)[0];
        QVERIFY(row[0].dim && row[0].strikeOut && row[0].blink);
        QVERIFY(!row[1].dim && !row[1].strikeOut && !row[1].blink && !row[1].underline);
    }

    // The 31 line ends push the first line off the 25-row screen into history, so the read must
    // come from stored history cells.
    void historyKeepsColoursAndWideCharacters()
    {
        m_screen->feedOutput(u"\x1b[31mred\x1b[0m \u6f22 e\u0301\r\n");
        for (int i = 0; i < 30; ++i)
            m_screen->feedOutput(QStringLiteral("\r\n"));
        TerminalViewport view;
        // Scrolling far past the top clamps to the oldest history line, which is the line written
        // first.
        view.scrollUp(*m_screen, 1000);
        const auto row = test::cells(*m_screen, view)[0];
        // Columns: r e d at 0 to 2, a space at 3, the wide character at 4 with its continuation at
        // 5 (width 0), a space at 6 and the cluster e plus mark at 7.
        QCOMPARE(row[0].foreground, TerminalScreen::paletteColor(1));
        QCOMPARE(row[3].foreground, TerminalScreen::defaultForeground);
        QCOMPARE(row[4].text, QStringLiteral("\u6f22"));
        QCOMPARE(row[4].width, 2);
        QCOMPARE(row[5].width, 0);
        QCOMPARE(row[7].text, QStringLiteral("e\u0301"));
        QCOMPARE(m_screen->lineText(view, 0), QStringLiteral("red \u6f22 e\u0301"));
    }

    // Lines that scroll off the alternate screen are dropped rather than kept in history, and
    // leaving it removes the alternate text.
    void alternateScreenLeavesTheHistoryAlone()
    {
        m_screen->feedOutput(QStringLiteral("\x1b[?1049h"));
        for (int i = 0; i < 60; ++i)
            m_screen->feedOutput(QStringLiteral("alt\r\n"));
        QCOMPARE(m_screen->historyLines(), 0);
        m_screen->feedOutput(QStringLiteral("\x1b[?1049l"));
        QVERIFY(!m_screen->text().contains(QLatin1String("alt")));
    }

    void historyKeepsTheNewest10000LinesInAll()
    {
        QString output;
        for (int i = 1; i <= 12000; ++i)
            output += QStringLiteral("line %1\r\n").arg(i);
        m_screen->feedOutput(output);
        const QStringList lines = m_screen->text().split(QLatin1Char('\n'));
        // 12000 lines were written and the cursor sits on an empty last line of the screen.
        QCOMPARE(lines.first(), QStringLiteral("line 2002"));
        QCOMPARE(lines.last(), QStringLiteral("line 12000"));
        QCOMPARE(m_screen->historyLines(), TerminalScreen::maxLines - m_screen->rows());
    }

    // Forty line ends on 25 rows scroll 40 - 24 = 16 lines into history; the following view tops
    // at row-17.
    void scrollingShowsOlderLinesAndKeepsThemUnderOutput()
    {
        for (int i = 1; i <= 40; ++i)
            m_screen->feedOutput(QStringLiteral("row-%1\r\n").arg(i));
        QCOMPARE(m_screen->historyLines(), 16);
        TerminalViewport view;
        view.follow(*m_screen);
        QCOMPARE(m_screen->lineText(view, 0), QStringLiteral("row-17"));
        view.scrollUp(*m_screen, 1000);
        // The offset clamps at the 16 history lines, and the cursor's row is then outside the
        // view.
        QCOMPARE(view.scrollOffset(), 16);
        QCOMPARE(m_screen->lineText(view, 0), QStringLiteral("row-1"));
        QVERIFY(!m_screen->cursorVisible(view));
        // Offset 16 - 6 = 10 puts the top at row-1 + 6 = row-7.
        view.scrollDown(6);
        QCOMPARE(m_screen->lineText(view, 0), QStringLiteral("row-7"));
        // New lines push the content up; the scrolled view keeps showing what it showed.
        m_screen->feedOutput(QStringLiteral("new\r\n"));
        // follow lets the scrolled view add the newly pushed line to its offset (now 11), so its
        // top stays on row-7.
        view.follow(*m_screen);
        QCOMPARE(m_screen->lineText(view, 0), QStringLiteral("row-7"));
        view.scrollToBottom();
        // At the bottom, rows 0 to 22 show row-18 to row-40, row 23 shows new and row 24 is the
        // empty cursor line.
        QCOMPARE(m_screen->lineText(view, 23), QStringLiteral("new"));
        QVERIFY(m_screen->cursorVisible(view));
    }

    // Sixty lines leave line-37 on the top screen row; modal goes up 10 to line-27, card stays
    // following.
    void twoViewportsScrollAndSelectIndependently()
    {
        for (int i = 1; i <= 60; ++i)
            m_screen->feedOutput(QStringLiteral("line-%1\r\n").arg(i));
        TerminalViewport modal, card;
        modal.follow(*m_screen);
        card.follow(*m_screen);
        modal.scrollUp(*m_screen, 10);
        modal.startSelection(*m_screen, 0, 0);
        // Columns 0 to 6 inclusive cover the seven characters of line-27.
        modal.extendSelection(*m_screen, 6, 0);
        // Reading through a viewport never moves it.
        test::cells(*m_screen, modal);
        m_screen->selectedText(modal);
        QCOMPARE(modal.scrollOffset(), 10);
        QCOMPARE(card.scrollOffset(), 0);
        QVERIFY(!card.hasSelection());
        QCOMPARE(m_screen->lineText(modal, 0), QStringLiteral("line-27"));
        QCOMPARE(m_screen->lineText(card, 0), QStringLiteral("line-37"));
        QCOMPARE(m_screen->selectedText(modal), QStringLiteral("line-27"));
        QVERIFY(m_screen->selectedText(card).isEmpty());

        // card moves up 3 to line-34; after two more lines both views follow and still show the
        // lines they showed before.
        card.scrollUp(*m_screen, 3);
        m_screen->feedOutput(QStringLiteral("more-1\r\nmore-2\r\n"));
        modal.follow(*m_screen);
        card.follow(*m_screen);
        QCOMPARE(m_screen->lineText(modal, 0), QStringLiteral("line-27"));
        QCOMPARE(m_screen->lineText(card, 0), QStringLiteral("line-34"));
        QCOMPARE(m_screen->selectedText(modal), QStringLiteral("line-27"));
    }

    // Each line has two trailing blanks; selected text must drop them, and history plus screen
    // hold 30 - 24 = 6 history lines.
    void selectionCopiesTextAcrossTheHistory()
    {
        for (int i = 1; i <= 30; ++i)
            m_screen->feedOutput(QStringLiteral("sel-%1  \r\n").arg(i));
        TerminalViewport view;
        view.follow(*m_screen);
        view.scrollUp(*m_screen, 6); // top row shows sel-1
        // The anchor is row 1 of the view scrolled to sel-1, that is sel-2; it stays on that line
        // after the view moves.
        view.startSelection(*m_screen, 0, 1);
        view.scrollToBottom();
        // At the bottom the top row is sel-7, so the selection ends after its column 4 and column
        // 5 (a blank) is not selected.
        view.extendSelection(*m_screen, 4, 0); // sel-7 is the top row at the bottom
        QCOMPARE(m_screen->selectedText(view), QStringLiteral("sel-2\nsel-3\nsel-4\nsel-5\nsel-6\nsel-7"));
        const auto top = test::cells(*m_screen, view)[0];
        QVERIFY(top[0].selected && top[4].selected && !top[5].selected);
        // Selected cells keep their own colours and flags; the selected flag alone tells the
        // painter to use the selection colour.
        QCOMPARE(top[0].inverse, false); // painted with the selection colour, not inverted
        QCOMPARE(top[0].foreground, TerminalScreen::defaultForeground);
        QVERIFY(!test::cells(*m_screen, view)[1][0].selected);
        view.scrollUp(*m_screen, 6);
        const auto scrolled = test::cells(*m_screen, view);
        // Scrolled back up, row 0 (sel-1) lies before the anchor, and row 1 is fully selected up
        // to column 79 because the selection continues below it.
        QVERIFY(!scrolled[0][0].selected && scrolled[1][0].selected && scrolled[1][79].selected);
        QCOMPARE(scrolled[1][0].inverse, false);
        QCOMPARE(m_screen->selectedText(view), QStringLiteral("sel-2\nsel-3\nsel-4\nsel-5\nsel-6\nsel-7"));
        view.clearSelection();
        QVERIFY(m_screen->selectedText(view).isEmpty());
    }

    // Each row lists the rows a viewport must repaint after the writes, given a setup that was
    // already painted.
    void damageCoversWhatAWriteChanged_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QList<int>>("changed");
        // Every row index of a default-sized screen, for cases where the whole view must be
        // redrawn.
        const QList<int> all = [] {
            QList<int> rows;
            for (int i = 0; i < TerminalScreen::defaultRows; ++i)
                rows << i;
            return rows;
        }();
        // CUP 5;1 targets row index 4, the only row that changes.
        QTest::newRow("nominal: text on one row") << "" << QStringList{"\x1b[5;1Hhello"} << QList<int>{4};
        // Changes from two writes add up until the viewport takes them.
        QTest::newRow("nominal: two writes before a paint")
            << "" << QStringList{"\x1b[2;1Hx", "\x1b[7;1Hy"} << QList<int>{1, 6};
        QTest::newRow("nominal: erase in line") << "a\r\nb\r\nc" << QStringList{"\x1b[2;1H\x1b[K"} << QList<int>{1};
        // CUP 25;1 sets the cursor on the last row, so the line feed scrolls and every row shifts.
        QTest::newRow("nominal: a line feed at the bottom scrolls everything")
            << "\x1b[25;1H" << QStringList{"\n"} << all;
        // Moving the cursor alone reports no row.
        QTest::newRow("nominal: a cursor move changes no cell") << "abc" << QStringList{"\x1b[3;3H"} << QList<int>{};
        QTest::newRow("robustness: the alternate screen repaints everything")
            << "" << QStringList{"\x1b[?1049h"} << all;
    }
    // Setup output is fed and then cleared by one take, so only the writes count.
    void damageCoversWhatAWriteChanged()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, writes);
        QFETCH(QList<int>, changed);
        m_screen->feedOutput(setup);
        TerminalViewport view;
        view.takeChangedRows(*m_screen); // the first paint covers everything
        for (const QString& text : writes)
            m_screen->feedOutput(text);
        // takeChangedRows returns one flag per view row and resets them, so the second take below
        // must be all false.
        const std::vector<bool> rows = view.takeChangedRows(*m_screen);
        QList<int> actual;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i])
                actual << int(i);
        }
        QCOMPARE(actual, changed);
        const std::vector<bool> again = view.takeChangedRows(*m_screen);
        QVERIFY(std::none_of(again.begin(), again.end(), [](bool row) { return row; }));
    }

    // Forty lines give the screen history, so the view has room to scroll.
    void scrollAndResizeRepaintTheWholeView()
    {
        for (int i = 0; i < 40; ++i)
            m_screen->feedOutput(QStringLiteral("x\r\n"));
        TerminalViewport view;
        view.follow(*m_screen);
        view.takeChangedRows(*m_screen);
        // Takes and resets the flags, and is true only when there is at least one row and every
        // row is flagged.
        auto allChanged = [&] {
            const std::vector<bool> rows = view.takeChangedRows(*m_screen);
            return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](bool row) { return row; });
        };
        // scrollUp returns true here because the view had room to move; any scroll changes every
        // row of the view.
        QVERIFY(view.scrollUp(*m_screen, 3));
        QVERIFY(allChanged());
        m_screen->resize(60, 20);
        QVERIFY(allChanged());
        // After the resize the flags are sized to the new 20 rows.
        QCOMPARE(view.takeChangedRows(*m_screen).size(), size_t(20));
    }

    // Written in chunks of 1000 lines to feed the screen in large writes.
    void scrollbackCountAfter20000Lines()
    {
        QByteArray chunk;
        for (int i = 1; i <= 20000; ++i) {
            chunk += "line " + QByteArray::number(i) + "\r\n";
            if (i % 1000 == 0)
                m_screen->feedOutputUtf8(std::exchange(chunk, {}));
        }
        QCOMPARE(m_screen->historyLines(), TerminalScreen::maxLines - m_screen->rows());
        // The cursor starts on row 0, so the first 24 line ends only move it down; the other 20000
        // - 24 = 19976 each push a line.
        QCOMPARE(m_screen->linesPushed(), uint64_t(20000 - m_screen->rows() + 1));
        TerminalViewport view;
        view.scrollUp(*m_screen, 1 << 30);
        QCOMPARE(view.scrollOffset(), m_screen->historyLines());
        QCOMPARE(m_screen->lineText(view, 0), QStringLiteral("line 10002"));
    }

    // readRow copies one view row into a RowBuffer of cells, a style table and a cluster table,
    // instead of building a Cell per column.
    void rowsReadIntoABufferKeepStylesAndCharacters()
    {
        m_screen->feedOutput(u"\x1b[1;38;5;196mA\x1b[0m\x1b[44m \u6f22e\u0301");
        TerminalScreen::RowBuffer buffer;
        // readRow returns false for a row index outside the screen, which is rows() itself.
        QVERIFY(m_screen->readRow(TerminalViewport(), 0, buffer));
        QVERIFY(!m_screen->readRow(TerminalViewport(), m_screen->rows(), buffer));
        // Reading the same row again into a used buffer gives fresh results, which the checks
        // below rely on.
        QVERIFY(m_screen->readRow(TerminalViewport(), 0, buffer));
        QCOMPARE(buffer.cells.size(), size_t(80));
        const auto& cells = buffer.cells;
        QCOMPARE(cells[0].content, uint32_t('A'));
        // Cells hold a style index into buffer.styles; 196 in the 256-colour cube is full red.
        QCOMPARE(TerminalScreen::foregroundOf(buffer.styles[cells[0].style]), QRgb(0xFFFF0000));
        QVERIFY(buffer.styles[cells[0].style].flags & TerminalScreen::BoldStyle);
        QCOMPARE(TerminalScreen::backgroundOf(buffer.styles[cells[1].style]), TerminalScreen::paletteColor(4));
        QCOMPARE(cells[2].content, uint32_t(0x6f22));
        QCOMPARE(cells[2].width, 2);
        // The wide character sits at column 2 with width 2; column 3 holds its continuation with
        // width 0.
        QCOMPARE(cells[3].width, 0);
        // A cluster of several code points is stored as clusterFlag plus an index into
        // buffer.clusters.
        QVERIFY(cells[4].content & TerminalScreen::clusterFlag);
        QCOMPARE(buffer.clusters[cells[4].content & ~TerminalScreen::clusterFlag], QStringLiteral("e\u0301"));
        QCOMPARE(TerminalScreen::backgroundOf(buffer.styles[cells[79].style]), TerminalScreen::defaultBackground);
        // Bold red, the blue background of the space, wide character and cluster, and the default
        // for the rest: three styles.
        QCOMPARE(buffer.styles.size(), size_t(3)); // one entry per style of the row, not per cell
    }

    // resize clamps a width of 1 to minColumns and a height of 0 to one row.
    void resizeNeverGoesBelowTwoColumns()
    {
        m_screen->resize(1, 0);
        QCOMPARE(m_screen->columns(), TerminalScreen::minColumns);
        QCOMPARE(m_screen->rows(), 1);
        // Wide characters in insert mode on the narrowest screen.
        m_screen->feedOutput(u"\x1b[4h漢字漢字\x1b[1;1H漢\x1b[2@字");
        m_screen->resize(120, 40);
        QCOMPARE(m_screen->columns(), 120);
        QCOMPARE(m_screen->historyLines() + m_screen->rows() <= TerminalScreen::maxLines, true);
    }

    // Each line ending comes before its text, so row 0 stays empty and keep-40 sits on row 40 with
    // the cursor.
    void shrinkingMovesLinesIntoTheHistory()
    {
        m_screen->resize(80, 45);
        for (int i = 1; i <= 40; ++i)
            m_screen->feedOutput(QStringLiteral("\r\nkeep-%1").arg(i));
        // Shrinking to 5 rows pushes the lines above the cursor into history rather than dropping
        // the cursor's line.
        m_screen->resize(80, 5);
        QCOMPARE(m_screen->lineText(m_screen->cursorPosition().y()), QStringLiteral("keep-40"));
        const QString text = m_screen->text();
        QVERIFY(text.contains(QLatin1String("keep-1\n")));
        QVERIFY(text.endsWith(QLatin1String("keep-40")));
        // At least keep-1 to keep-36 must be in history, since only five rows remain.
        QVERIFY(m_screen->historyLines() >= 36);
    }

    void widthChangesReWrap_data()
    {
        QTest::addColumn<int>("fromColumns");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("toColumns");
        // text() lists history then screen, with trailing blanks cut, so "$ " shows as "$".
        QTest::addColumn<QString>("text"); // every line, history first
        QTest::addColumn<QPoint>("cursor");
        // 25 characters at 10 columns split 10, 10 and 5; the prompt follows on the fourth line,
        // with the cursor after "$ " at (2, 3).
        QTest::newRow("nominal: narrowing cuts a long line")
            << 80 << QString(25, 'a') + "\r\n$ " << 10 << "aaaaaaaaaa\naaaaaaaaaa\naaaaa\n$" << QPoint(2, 3);
        // The 25 x's wrapped onto three rows at width 10 rejoin into one line at 80 because those
        // line ends were soft.
        QTest::newRow("nominal: widening joins what wrapped")
            << 10 << QString(25, 'x') + "\r\nok" << 80 << QString(25, 'x') + "\nok" << QPoint(2, 1);
        QTest::newRow("nominal: hard line ends stay") << 80 << "ab\r\ncd" << 4 << "ab\ncd" << QPoint(2, 1);
        // CUP 1;16 is column 15 of the 30 c's; at width 10 that character is row 1 column 5.
        QTest::newRow("nominal: the cursor stays on its character")
            << 80 << QString(30, 'c') + "\x1b[1;16H" << 10
            << QString(10, 'c') + "\n" + QString(10, 'c') + "\n" + QString(10, 'c') << QPoint(5, 1);
        // The 12-character line splits into two at width 6, making seven lines on five rows; two
        // go to history and the cursor after 5 is at row 4, column 1.
        QTest::newRow("nominal: history lines are re-wrapped")
            << 80 << "0123456789ab\r\n1\r\n2\r\n3\r\n4\r\n5" << 6 << "012345\n6789ab\n1\n2\n3\n4\n5" << QPoint(1, 4);
        // The two blanks between ab and cd fall on a soft wrap at width 4 and must survive
        // rejoining.
        QTest::newRow("nominal: blanks inside a wrapped line are kept")
            << 4 << "ab  cd" << 80 << "ab  cd" << QPoint(6, 0);
        // At two columns, a fills the first row partly and the wide character moves whole to the
        // next, so b ends on a third line.
        QTest::newRow("robustness: a wide character never straddles the edge") << 80
                                                                               << "a\u4e2d"
                                                                                  "b"
                                                                               << 2 << "a\n\u4e2d\nb" << QPoint(1, 2);
    }
    void widthChangesReWrap()
    {
        QFETCH(int, fromColumns);
        QFETCH(QString, output);
        QFETCH(int, toColumns);
        QFETCH(QString, text);
        QFETCH(QPoint, cursor);
        // Five rows throughout, so the cursor positions above count only rows on screen.
        m_screen->resize(fromColumns, 5);
        m_screen->feedOutput(output);
        m_screen->resize(toColumns, 5);
        QCOMPARE(m_screen->text(), text);
        QCOMPARE(m_screen->cursorPosition(), cursor);
        // Back to the first width: the same lines.
        m_screen->resize(fromColumns, 5);
        m_screen->resize(toColumns, 5);
        QCOMPARE(m_screen->text(), text);
    }

    void mouseReportsFollowTheModeAsked_data()
    {
        using A = TerminalScreen::MouseAction;
        using B = TerminalScreen::MouseButton;
        QTest::addColumn<QByteArray>("modes");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        // Column 3 and row 2 are sent for every case, which appear 1-based as 4 and 3.
        QTest::addColumn<QByteArray>("report"); // empty: nothing sent
        auto row = [](const char* name, const char* modes, A action, B button, int modifiers,
                      const QByteArray& report) {
            QTest::newRow(name) << QByteArray(modes) << int(action) << int(button) << modifiers << report;
        };
        // SGR encoding: button 0 for left, column 4 and row 3, with M for press.
        row("nominal: SGR press", "\x1b[?1000h\x1b[?1006h", A::Press, B::Left, 0, "\x1b[<0;4;3M");
        // SGR release keeps its button number (2 for right) and ends in a lowercase m.
        row("nominal: SGR release keeps its button", "\x1b[?1000h\x1b[?1006h", A::Release, B::Right, 0, "\x1b[<2;4;3m");
        // Wheel down is 65, and Control adds 16, giving 81.
        row("nominal: SGR wheel with Control", "\x1b[?1000h\x1b[?1006h", A::WheelDown, B::None, TerminalScreen::Control,
            "\x1b[<81;4;3M");
        // Mode 1002 reports motion with a held button by adding 32 to the button, here 32 for
        // left.
        row("nominal: 1002 reports a drag", "\x1b[?1002h\x1b[?1006h", A::Move, B::Left, 0, "\x1b[<32;4;3M");
        // Mode 1003 reports motion with no button as 32 + 3 = 35.
        row("nominal: 1003 reports motion without a button", "\x1b[?1003h\x1b[?1006h", A::Move, B::None, 0,
            "\x1b[<35;4;3M");
        // Legacy bytes add 32 to each value: middle (1) plus Shift (4) is 37 '%', column 4 is '$'
        // and row 3 is '#'.
        row("nominal: legacy bytes", "\x1b[?1000h", A::Press, B::Middle, TerminalScreen::Shift, "\x1b[M%$#");
        // A legacy release reports button 3, so 35 '#', whichever button was let go.
        row("nominal: legacy release has no button", "\x1b[?1000h", A::Release, B::Left, 0, "\x1b[M#$#");
        // Mode 1000 reports press and release only, so motion sends nothing and sendMouse returns
        // false.
        row("robustness: 1000 reports no motion", "\x1b[?1000h\x1b[?1006h", A::Move, B::Left, 0, "");
        row("robustness: 1002 reports no motion without a button", "\x1b[?1002h", A::Move, B::None, 0, "");
        row("robustness: nothing asked, nothing sent", "", A::Press, B::Left, 0, "");
        row("robustness: turned off again", "\x1b[?1003h\x1b[?1003l", A::Press, B::Left, 0, "");
    }
    void mouseReportsFollowTheModeAsked()
    {
        QFETCH(QByteArray, modes);
        QFETCH(int, action);
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, report);
        // Modes go in first and m_input is cleared so only the report is compared.
        m_screen->feedOutputUtf8(modes);
        m_input.clear();
        const bool sent = m_screen->sendMouse(TerminalScreen::MouseAction(action), TerminalScreen::MouseButton(button),
                                              3, 2, TerminalScreen::Modifiers(modifiers));
        QCOMPARE(m_input, report);
        // The return value must say whether anything was sent.
        QCOMPARE(sent, !report.isEmpty());
    }

    // On the alternate screen the wheel turns into cursor keys, unless mouse reporting is on;
    // turning off both 1000 and 1007 ends it.
    void wheelIsTheProgramsOnTheAlternateScreen()
    {
        QVERIFY(!m_screen->wheelSendsCursorKeys());
        m_screen->feedOutputUtf8("\x1b[?1049h");
        QVERIFY(m_screen->wheelSendsCursorKeys());
        m_screen->feedOutputUtf8("\x1b[?1000h"); // reports instead
        QVERIFY(!m_screen->wheelSendsCursorKeys());
        m_screen->feedOutputUtf8("\x1b[?1000l\x1b[?1007l");
        QVERIFY(!m_screen->wheelSendsCursorKeys());
    }

    void findCoversHistoryAndScreen()
    {
        // A 40-column, 5-row screen puts most of the 30 lines into history, so find must search
        // there.
        m_screen->resize(40, 5);
        for (int i = 0; i < 30; ++i)
            m_screen->feedOutput(QStringLiteral("row %1 \x1b[31mNeedle\x1b[0m-%1\r\n").arg(i));
        m_screen->feedOutput(QStringLiteral("\u4e2d needle"));
        const auto matches = m_screen->find(QStringLiteral("needle"));
        // 30 coloured Needle plus the final lowercase needle make 31; the match ignores case and
        // colour.
        QCOMPARE(matches.size(), size_t(31)); // coloured or not, in any case
        // "row 0 " is six cells, so the first match begins at column 6.
        QCOMPARE(matches.front().column, 6);
        QCOMPARE(matches.front().length, 6);
        // The wide character takes two cells and a space one, so the last match is at cell column
        // 3.
        QCOMPARE(matches.back().column, 3); // after a wide character: counted in cells
        QVERIFY(matches.front().line < matches.back().line);
        // A line keeps its number while it moves up; the view shows it when scrolled there.
        TerminalViewport viewport;
        viewport.follow(*m_screen);
        // find returns absolute line numbers, which stay with their line as more output scrolls
        // it.
        const uint64_t line = matches.front().line;
        m_screen->feedOutput(QStringLiteral("\r\nmore\r\nmore"));
        viewport.follow(*m_screen);
        // scrollOffsetShowing turns the stable line number into a view offset; the row loop then
        // checks both lineAt and the text.
        viewport.scrollTo(*m_screen, m_screen->scrollOffsetShowing(line));
        bool shown = false;
        for (int row = 0; row < m_screen->rows(); ++row)
            shown = shown || (m_screen->lineAt(viewport, row) == line &&
                              m_screen->lineText(viewport, row) == QLatin1String("row 0 Needle-0"));
        QVERIFY(shown);
        QCOMPARE(m_screen->find(QStringLiteral("absent")).size(), size_t(0));
    }

    void keysBecomeInputSequences_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QByteArray>("expected");
        // Cursor keys are CSI sequences by default and SS3 sequences in application mode (DECCKM,
        // mode 1).
        QTest::newRow("nominal: up") << "" << int(Key::Up) << 0 << QByteArray("\x1b[A");
        QTest::newRow("nominal: up in application cursor mode")
            << "\x1b[?1h" << int(Key::Up) << 0 << QByteArray("\x1bOA");
        QTest::newRow("nominal: left after the mode is reset")
            << "\x1b[?1h\x1b[?1l" << int(Key::Left) << 0 << QByteArray("\x1b[D");
        QTest::newRow("nominal: enter") << "" << int(Key::Enter) << 0 << QByteArray("\r");
        QTest::newRow("nominal: tab") << "" << int(Key::Tab) << 0 << QByteArray("\t");
        QTest::newRow("nominal: escape") << "" << int(Key::Escape) << 0 << QByteArray("\x1b");
        QTest::newRow("nominal: delete") << "" << int(Key::Delete) << 0 << QByteArray("\x1b[3~");
        QTest::newRow("nominal: F5") << "" << int(Key::F5) << 0 << QByteArray("\x1b[15~");
    }
    void keysBecomeInputSequences()
    {
        QFETCH(QString, mode);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, expected);
        // The mode string is fed as output first; m_input is cleared so only the key's bytes
        // remain.
        m_screen->feedOutput(mode);
        m_input.clear();
        QVERIFY(m_screen->sendKey(static_cast<Key>(key), TerminalScreen::Modifiers(modifiers)));
        QCOMPARE(m_input, expected);
    }

    void charactersWithModifiersAndTypedText()
    {
        // Control with c gives 0x03, the byte for that control character.
        QVERIFY(m_screen->sendCharacter(U'c', TerminalScreen::Control));
        QCOMPARE(m_input, QByteArray("\x03"));
        m_input.clear();
        // Typed text goes out as UTF-8, unchanged.
        m_screen->sendText(QStringLiteral("héllo ✓"));
        QCOMPARE(m_input, QStringLiteral("héllo ✓").toUtf8());
    }

    void pasteCarriesNoControlSequences_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QByteArray>("sent");
        // Line feeds and CR LF each become a single CR, as Enter would send; tab stays.
        QTest::newRow("nominal: text with tab and line ends") << "a\tb\nc\r\nd\re" << QByteArray("a\tb\rc\rd\re");
        QTest::newRow("nominal: unicode kept") << "grüße ✓" << QStringLiteral("grüße ✓").toUtf8();
        // Only the control characters are removed, so the printable rest of each sequence stays
        // and cannot act as a sequence.
        QTest::newRow("robustness: escape sequence") << "ok\x1b[201~\x1b]0;t\x07rm" << QByteArray("ok[201~]0;trm");
        // ETX, backspace, DEL and the C1 CSI U+009B are all dropped, leaving only a and b.
        QTest::newRow("robustness: C0, DEL and C1 controls")
            << QStringLiteral("a\x03\x08\x7f") + QChar(0x9b) + QStringLiteral("b") << QByteArray("ab");
    }
    void pasteCarriesNoControlSequences()
    {
        QFETCH(QString, pasted);
        QFETCH(QByteArray, sent);
        m_screen->paste(pasted);
        QCOMPARE(m_input, sent);
    }

    // One write emits changed exactly once on the screen's own thread.
    void writesAnnounceChanges()
    {
        QSignalSpy spy(m_screen.get(), &TerminalScreen::changed);
        m_screen->feedOutput(QStringLiteral("a"));
        QCOMPARE(spy.count(), 1);
    }

    // receiveOutput is called from a second thread; changed must be coalesced to frames, and
    // replies must come back on the UI thread.
    void outputFromAnotherThreadIsAnnouncedAtMostOncePerFrame()
    {
        QSignalSpy spy(m_screen.get(), &TerminalScreen::changed);
        QThread* replyThread = nullptr;
        // Records which thread runs the handler, so the answer's thread can be checked.
        m_screen->setInputHandler([&](const QByteArray& bytes) {
            m_input += bytes;
            replyThread = QThread::currentThread();
        });
        QElapsedTimer elapsed;
        elapsed.start();
        std::thread writer([this] {
            for (int i = 1; i <= 3000; ++i) {
                const QByteArray line = "flood-" + QByteArray::number(i) + "\r\n";
                m_screen->receiveOutput(line.constData(), static_cast<size_t>(line.size()));
            }
            // The status query comes last, so its answer also proves the earlier output was
            // processed.
            m_screen->receiveOutput("\x1b[5n", 4); // device status: answered on the UI thread
        });
        writer.join();
        // QTRY_COMPARE runs the event loop until the queued answer arrives.
        QTRY_COMPARE(m_input, QByteArray("\x1b[0n"));
        QCOMPARE(replyThread, QThread::currentThread());
        QVERIFY(m_screen->text().contains(QLatin1String("flood-3000")));
        // 3000 lines on 25 rows push 3000 - 24 = 2976 lines into history.
        QCOMPARE(m_screen->historyLines(), 3000 - m_screen->rows() + 1);
        // At most one signal per 16 ms of elapsed time, plus two for the first and last frames.
        QVERIFY2(spy.count() >= 1 && spy.count() <= elapsed.elapsed() / 16 + 2,
                 qPrintable(QString::number(spy.count())));
    }

    void deviceQueriesAreAnswered_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("nominal: cursor position") << "\x1b[6n" << QByteArray("\x1b[1;1R");
        // With origin mode on, the report is relative to the top margin, so CUP 2;3 is reported as
        // 2;3.
        QTest::newRow("nominal: cursor position in origin mode")
            << "\x1b[5;10r\x1b[?6h\x1b[2;3H\x1b[6n" << QByteArray("\x1b[2;3R");
        QTest::newRow("nominal: status") << "\x1b[5n" << QByteArray("\x1b[0n");
        QTest::newRow("nominal: primary attributes") << "\x1b[c" << QByteArray("\x1b[?62;22c");
        QTest::newRow("nominal: secondary attributes") << "\x1b[>c" << QByteArray("\x1b[>1;10;0c");
        // DEC-private DSR, a DA with parameter 1 and a window report get no answer.
        QTest::newRow("robustness: other reports stay unanswered") << "\x1b[?6n\x1b[1c\x1b[18t" << QByteArray();
    }
    void deviceQueriesAreAnswered()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, answer);
        m_screen->feedOutput(query);
        QCOMPARE(m_input, answer);
    }

    // Bracketed paste adds the start and end markers; the ESC of the pasted end marker is removed
    // so it cannot end the paste early, and the line feed becomes CR.
    void bracketedPasteWrapsThePaste()
    {
        m_screen->feedOutput(QStringLiteral("\x1b[?2004h"));
        m_screen->paste(QStringLiteral("ls\x1b[201~\n"));
        QCOMPARE(m_input, QByteArray("\x1b[200~ls[201~\r\x1b[201~"));
    }

    void resetsRestoreDefaults()
    {
        // DECSTR (ESC [ ! p) is a soft reset: the hidden cursor shows again and cursor keys return
        // to normal mode.
        m_screen->feedOutput(QStringLiteral("\x1b[?1h\x1b[?25l\x1b[31mx\x1b[!p"));
        QVERIFY(m_screen->cursorVisible());
        m_input.clear();
        m_screen->sendKey(Key::Up);
        QCOMPARE(m_input, QByteArray("\x1b[A"));
        // ESC c is a full reset: the screen is cleared and the cursor goes home.
        m_screen->feedOutput(QStringLiteral("y\x1b"
                                            "c"));
        QCOMPARE(test::cells(*m_screen)[0][1].foreground, TerminalScreen::defaultForeground);
        QCOMPARE(m_screen->lineText(0), QString());
        QCOMPARE(m_screen->cursorPosition(), QPoint(0, 0));
    }
};

// Runs without a GUI; the signal, thread and timer checks need only QCoreApplication's event loop.
QTEST_GUILESS_MAIN(TestTerminalScreen)
#include "tst_terminal_screen.moc"
