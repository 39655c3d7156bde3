#include "services/commands/terminal_screen.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <thread>

using namespace benchloft;
using Key = TerminalScreen::Key;

class TestTerminalScreen : public QObject {
    Q_OBJECT

private:
    QByteArray m_input;
    std::unique_ptr<TerminalScreen> m_screen;

private slots:
    void init()
    {
        m_input.clear();
        m_screen = std::make_unique<TerminalScreen>();
        m_screen->setOutputCallback([this](const QByteArray& bytes) { m_input += bytes; });
    }

    void startsAt80By25()
    {
        QCOMPARE(m_screen->columns(), 80);
        QCOMPARE(m_screen->rows(), 25);
    }

    void colorsComeFromTheFixedPalette_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QRgb>("foreground");
        QTest::addColumn<QRgb>("background");
        QTest::newRow("nominal: default") << "x" << TerminalScreen::defaultForeground << TerminalScreen::defaultBackground;
        QTest::newRow("nominal: red on green") << "\x1b[31;42mx" << QRgb(0xFFCD3131) << QRgb(0xFF0DBC79);
        QTest::newRow("nominal: bright white is white") << "\x1b[97mx" << QRgb(0xFFE5E5E5) << TerminalScreen::defaultBackground;
        QTest::newRow("nominal: 256-colour white 15") << "\x1b[38;5;15mx" << QRgb(0xFFE5E5E5) << TerminalScreen::defaultBackground;
        QTest::newRow("nominal: bright blue background") << "\x1b[104mx" << TerminalScreen::defaultForeground << QRgb(0xFF3B8EEA);
        QTest::newRow("nominal: cube 196") << "\x1b[38;5;196mx" << QRgb(0xFFFF0000) << TerminalScreen::defaultBackground;
        QTest::newRow("nominal: grey 244") << "\x1b[48;5;244mx" << TerminalScreen::defaultForeground << QRgb(0xFF808080);
        QTest::newRow("nominal: inverse swaps") << "\x1b[7mx" << TerminalScreen::defaultBackground << TerminalScreen::defaultForeground;
    }
    void colorsComeFromTheFixedPalette()
    {
        QFETCH(QString, output);
        QFETCH(QRgb, foreground);
        QFETCH(QRgb, background);
        m_screen->write(output);
        const TerminalScreen::Cell cell = m_screen->cells()[0][0];
        QCOMPARE(cell.text, QStringLiteral("x"));
        QCOMPARE(QString::number(cell.foreground, 16), QString::number(foreground, 16));
        QCOMPARE(QString::number(cell.background, 16), QString::number(background, 16));
    }

    void paletteCoversAll256Indices()
    {
        QCOMPARE(TerminalScreen::paletteColor(15), TerminalScreen::paletteColor(7));
        QCOMPARE(TerminalScreen::paletteColor(16), qRgb(0, 0, 0));
        QCOMPARE(TerminalScreen::paletteColor(231), qRgb(255, 255, 255));
        QCOMPARE(TerminalScreen::paletteColor(232), qRgb(8, 8, 8));
        QCOMPARE(TerminalScreen::paletteColor(255), qRgb(238, 238, 238));
    }

    void attributesReachTheCells()
    {
        m_screen->write(u"\x1b[1;3;4mA\x1b[0mB漢C");
        const auto row = m_screen->cells()[0];
        QVERIFY(row[0].bold && row[0].italic && row[0].underline);
        QVERIFY(!row[1].bold);
        QCOMPARE(row[2].text, QStringLiteral("漢"));
        QCOMPARE(row[2].width, 2);
        QCOMPARE(m_screen->lineText(0), QStringLiteral("AB漢C"));
    }

    void historyKeepsTheNewest10000LinesInAll()
    {
        QString output;
        for (int i = 1; i <= 12000; ++i)
            output += QStringLiteral("line %1\r\n").arg(i);
        m_screen->write(output);
        const QStringList lines = m_screen->text().split(QLatin1Char('\n'));
        // 12000 lines were written and the cursor sits on an empty last line of the screen.
        QCOMPARE(lines.first(), QStringLiteral("line 2002"));
        QCOMPARE(lines.last(), QStringLiteral("line 12000"));
        QCOMPARE(m_screen->historyLines(), TerminalScreen::maxLines - m_screen->rows());
    }

    void scrollingShowsOlderLinesAndOutputReturnsToTheBottom()
    {
        for (int i = 1; i <= 40; ++i)
            m_screen->write(QStringLiteral("row-%1\r\n").arg(i));
        QCOMPARE(m_screen->historyLines(), 16);
        QCOMPARE(m_screen->lineText(0), QStringLiteral("row-17"));
        m_screen->scrollUp(1000);
        QCOMPARE(m_screen->scrollOffset(), 16);
        QCOMPARE(m_screen->lineText(0), QStringLiteral("row-1"));
        QVERIFY(!m_screen->cursorVisible());
        m_screen->scrollDown(6);
        QCOMPARE(m_screen->lineText(0), QStringLiteral("row-7"));
        m_screen->write(QStringLiteral("new"));
        QCOMPARE(m_screen->scrollOffset(), 0);
        QCOMPARE(m_screen->lineText(24), QStringLiteral("new"));
    }

    void selectionCopiesTextAcrossTheHistory()
    {
        for (int i = 1; i <= 30; ++i)
            m_screen->write(QStringLiteral("sel-%1  \r\n").arg(i));
        m_screen->scrollUp(6); // top row shows sel-1
        m_screen->startSelection(0, 1);
        m_screen->scrollToBottom();
        m_screen->extendSelection(4, 0); // sel-7 is the top row at the bottom
        QCOMPARE(m_screen->selectedText(), QStringLiteral("sel-2\nsel-3\nsel-4\nsel-5\nsel-6\nsel-7"));
        const auto top = m_screen->cells()[0];
        QVERIFY(top[0].selected && top[4].selected && !top[5].selected);
        QCOMPARE(top[0].inverse, false); // painted with the selection colour, not inverted
        QCOMPARE(top[0].foreground, TerminalScreen::defaultForeground);
        QVERIFY(!m_screen->cells()[1][0].selected);
        m_screen->scrollUp(6);
        const auto scrolled = m_screen->cells();
        QVERIFY(!scrolled[0][0].selected && scrolled[1][0].selected && scrolled[1][79].selected);
        QCOMPARE(scrolled[1][0].inverse, false);
        QCOMPARE(m_screen->selectedText(), QStringLiteral("sel-2\nsel-3\nsel-4\nsel-5\nsel-6\nsel-7"));
        m_screen->clearSelection();
        QVERIFY(m_screen->selectedText().isEmpty());
    }

    void resizeNeverGoesBelowTwoColumns()
    {
        m_screen->resize(1, 0);
        QCOMPARE(m_screen->columns(), TerminalScreen::minColumns);
        QCOMPARE(m_screen->rows(), 1);
        // Wide characters in insert mode on the narrowest screen.
        m_screen->write(u"\x1b[4h漢字漢字\x1b[1;1H漢\x1b[2@字");
        m_screen->resize(120, 40);
        QCOMPARE(m_screen->columns(), 120);
        QCOMPARE(m_screen->historyLines() + m_screen->rows() <= TerminalScreen::maxLines, true);
    }

    void shrinkingMovesLinesIntoTheHistory()
    {
        m_screen->resize(80, 45);
        for (int i = 1; i <= 40; ++i)
            m_screen->write(QStringLiteral("\r\nkeep-%1").arg(i));
        m_screen->resize(80, 5);
        QCOMPARE(m_screen->lineText(m_screen->cursorPosition().y()), QStringLiteral("keep-40"));
        const QString text = m_screen->text();
        QVERIFY(text.contains(QLatin1String("keep-1\n")));
        QVERIFY(text.endsWith(QLatin1String("keep-40")));
        QVERIFY(m_screen->historyLines() >= 36);
    }

    void keysBecomeInputSequences_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("nominal: up") << "" << int(Key::Up) << 0 << QByteArray("\x1b[A");
        QTest::newRow("nominal: up in application cursor mode") << "\x1b[?1h" << int(Key::Up) << 0 << QByteArray("\x1bOA");
        QTest::newRow("nominal: left after the mode is reset") << "\x1b[?1h\x1b[?1l" << int(Key::Left) << 0 << QByteArray("\x1b[D");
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
        m_screen->write(mode);
        m_input.clear();
        QVERIFY(m_screen->sendKey(static_cast<Key>(key), TerminalScreen::Modifiers(modifiers)));
        QCOMPARE(m_input, expected);
    }

    void charactersWithModifiersAndTypedText()
    {
        QVERIFY(m_screen->sendCharacter(U'c', TerminalScreen::Control));
        QCOMPARE(m_input, QByteArray("\x03"));
        m_input.clear();
        m_screen->sendText(QStringLiteral("héllo ✓"));
        QCOMPARE(m_input, QStringLiteral("héllo ✓").toUtf8());
    }

    void inputScrollsToTheBottom()
    {
        for (int i = 0; i < 40; ++i)
            m_screen->write(QStringLiteral("x\r\n"));
        m_screen->scrollUp(5);
        QCOMPARE(m_screen->scrollOffset(), 5);
        m_screen->sendText(QStringLiteral("a"));
        QCOMPARE(m_screen->scrollOffset(), 0);
    }

    void pasteCarriesNoControlSequences_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("nominal: text with tab and line ends") << "a\tb\nc\r\nd\re" << QByteArray("a\tb\rc\rd\re");
        QTest::newRow("nominal: unicode kept") << "grüße ✓" << QStringLiteral("grüße ✓").toUtf8();
        QTest::newRow("robustness: escape sequence") << "ok\x1b[201~\x1b]0;t\x07rm" << QByteArray("ok[201~]0;trm");
        QTest::newRow("robustness: C0, DEL and C1 controls") << QStringLiteral("a\x03\x08\x7f") + QChar(0x9b) + QStringLiteral("b")
                                                             << QByteArray("ab");
    }
    void pasteCarriesNoControlSequences()
    {
        QFETCH(QString, pasted);
        QFETCH(QByteArray, sent);
        m_screen->paste(pasted);
        QCOMPARE(m_input, sent);
    }

    void writesAnnounceChanges()
    {
        QSignalSpy spy(m_screen.get(), &TerminalScreen::changed);
        m_screen->write(QStringLiteral("a"));
        QCOMPARE(spy.count(), 1);
    }

    void outputFromAnotherThreadIsAnnouncedAtMostOncePerFrame()
    {
        QSignalSpy spy(m_screen.get(), &TerminalScreen::changed);
        QThread* replyThread = nullptr;
        m_screen->setOutputCallback([&](const QByteArray& bytes) {
            m_input += bytes;
            replyThread = QThread::currentThread();
        });
        QElapsedTimer elapsed;
        elapsed.start();
        std::thread writer([this] {
            for (int i = 1; i <= 3000; ++i) {
                const QByteArray line = "flood-" + QByteArray::number(i) + "\r\n";
                m_screen->receive(line.constData(), static_cast<size_t>(line.size()));
            }
            m_screen->receive("\x1b[5n", 4); // device status: answered on the UI thread
        });
        writer.join();
        QTRY_COMPARE(m_input, QByteArray("\x1b[0n"));
        QCOMPARE(replyThread, QThread::currentThread());
        QVERIFY(m_screen->text().contains(QLatin1String("flood-3000")));
        QCOMPARE(m_screen->historyLines(), 3000 - m_screen->rows() + 1);
        QVERIFY2(spy.count() >= 1 && spy.count() <= elapsed.elapsed() / 16 + 2, qPrintable(QString::number(spy.count())));
    }

    void deviceQueriesAreAnswered()
    {
        m_screen->write(QStringLiteral("\x1b[6n")); // cursor position report
        QCOMPARE(m_input, QByteArray("\x1b[1;1R"));
    }
};

QTEST_GUILESS_MAIN(TestTerminalScreen)
#include "tst_terminal_screen.moc"
