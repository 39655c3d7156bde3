/*
 * Exercises the terminal viewer end to end in two ways. TerminalModal is opened over a window for
 * a live CommandSession shell, and TerminalView is also driven directly over a standalone
 * TerminalScreen whose input handler records the bytes the view sends. Session tests get a fresh
 * temporary home, a shown window and a shell that init has already proven running, and cleanup
 * tears these down in order. Keys, clicks, the wheel and pastes are sent as Qt events and checked
 * on the screen's text and selection or on the recorded bytes. Output fed to a bare screen
 * switches modes such as the alternate screen, mouse reporting and prompt marks.
 */
#include "components/modal_overlay.h"
#include "components/pill_button.h"
#include "components/terminal_find_bar.h"
#include "components/terminal_modal.h"
#include "components/terminal_view.h"
#include "services/commands/command_service.h"
#include "services/commands/command_session.h"
#include "services/terminal/terminal_screen.h"

#include "support/await.h"
#include "support/temp_home.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace benchloft;
using benchloft::test::await;

class TestTerminalView : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        QVERIFY(m_home->writeFile(".zshrc"));
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 760);
        m_window->show();
        // The session runs in the temporary home, and initialize is awaited before start is
        // called.
        m_session = std::make_unique<CommandSession>("t1", "First name", m_home->path());
        await(m_session->initialize());
        m_session->start("echo ready-$((6*7))");
        // The arithmetic means only the shell's output, never the echoed command line, contains
        // ready-42, so this wait proves the shell is running; the same trick recurs in later
        // commands.
        QTRY_VERIFY_WITH_TIMEOUT(m_session->terminal()->text().contains("ready-42"), 10000);
    }
    void cleanup()
    {
        // The window goes first, removing any viewer opened over it, before the session that
        // viewer shows is stopped and destroyed; the command service shuts down before the
        // temporary home is removed.
        m_window.reset();
        m_session->stop();
        m_session.reset();
        CommandService::shutdown();
        m_home.reset();
    }

    void viewerShowsTheSessionAndSendsWhatIsTyped()
    {
        ModalOverlay* overlay = TerminalModal::open(m_window.get(), *m_session);
        auto* modal = qobject_cast<TerminalModal*>(overlay->content());
        QVERIFY(modal);
        // Over a 1000 by 760 window the modal is 800 by 600.
        QCOMPARE(modal->size(), QSize(800, 600));
        QCOMPARE(modal->findChild<QLabel*>("title")->text(), QString("First name"));
        TerminalView* view = modal->view();
        QTRY_VERIFY(view->isVisible());
        QTRY_VERIFY(view->hasFocus()); // a viewer is opened to type into

        // Columns and rows fit the area, and the shell is told so.
        TerminalScreen* screen = m_session->terminal();
        // Columns are the width left beside the scroll bar divided by the cell width, truncated;
        // rows are the height divided by the line height.
        QTRY_COMPARE(screen->columns(), int((view->width() - TerminalView::scrollBarWidth) / view->cellWidth()));
        QCOMPARE(screen->rows(), int(view->height() / TerminalView::lineHeight));
        // stty size prints rows and columns separated by a space, which tr turns into x, so the
        // shell echoes the size it was told, as in size-24x80-6.
        QTest::keyClicks(view, "echo size-$(stty size | tr ' ' x)-$((2*3))");
        QTest::keyClick(view, Qt::Key_Return);
        const QString size = QStringLiteral("size-%1x%2-6").arg(screen->rows()).arg(screen->columns());
        QTRY_VERIFY2_WITH_TIMEOUT(screen->text().contains(size), qPrintable(size), 10000);

        // The viewer follows the window, its close button in reach, and the shell follows it.
        m_window->resize(640, 420);
        // The modal's size follows TerminalModal::sizeFor of the new window size.
        QTRY_COMPARE(modal->size(), TerminalModal::sizeFor(QSize(640, 420)));
        auto* close = modal->findChild<PillButton*>("closeButton");
        // The close button's rectangle, mapped into window coordinates, must lie wholly inside the
        // smaller window.
        QVERIFY(
            QRect(QPoint(), m_window->size()).contains(QRect(close->mapTo(m_window.get(), QPoint()), close->size())));
        QTRY_COMPARE(screen->columns(), int((view->width() - TerminalView::scrollBarWidth) / view->cellWidth()));
        QTest::keyClicks(view, "echo size-$(stty size | tr ' ' x)-$((2*3))");
        QTest::keyClick(view, Qt::Key_Return);
        const QString smaller = QStringLiteral("size-%1x%2-6").arg(screen->rows()).arg(screen->columns());
        QTRY_VERIFY2_WITH_TIMEOUT(screen->text().contains(smaller), qPrintable(smaller), 10000);

        // Control keys reach the shell as such: Control+U clears the typed line.
        QTest::keyClicks(view, "echo never");
        QTest::keyClick(view, Qt::Key_U, Qt::ControlModifier);
        QTest::keyClicks(view, "echo after-$((3*3))");
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(screen->text().contains("after-9"), 10000);
        // The typed line showed echo never, but never at the start of a line would appear only if
        // the cleared command had run.
        QVERIFY(!screen->text().contains("\nnever"));

        // Closing leaves the process running.
        const qint64 shell = m_session->processId();
        QTest::mouseClick(modal->findChild<PillButton*>("closeButton"), Qt::LeftButton);
        QVERIFY(overlay->isDismissed());
        QVERIFY(m_session->running());
        QVERIFY(QFile::exists(QStringLiteral("/proc/%1").arg(shell)));
    }

    // Find reaches the screen, the history and the log beyond it.
    void findCyclesThroughTheScreenHistoryAndLog()
    {
        // The loop prints far more lines than the screen and history keep, so the oldest rows
        // survive only in the session's log.
        m_session->executeCommand("for i in {1..12000}; do echo row-$i; done; echo finished-$((2*4))");
        TerminalScreen* screen = m_session->terminal();
        // Only the shell's output, not the command text, contains finished-8.
        QTRY_VERIFY_WITH_TIMEOUT(screen->text().contains("\nfinished-8"), 20000);
        ModalOverlay* overlay = TerminalModal::open(m_window.get(), *m_session);
        auto* modal = qobject_cast<TerminalModal*>(overlay->content());
        QTRY_VERIFY(modal->view()->hasFocus());
        // Control+Shift+F opens the find bar and moves focus into its field.
        QTest::keyClick(modal->view(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        TerminalFindBar* find = modal->findBar();
        QVERIFY(find->isVisible() && find->field()->hasFocus());
        // An upper-case query still finds the lower-case rows, so matching ignores case.
        QTest::keyClicks(find->field(), "ROW-12");
        // row-12000 in the history; row-12, row-120..129, row-1200..1299 only in the log.
        QTRY_COMPARE_WITH_TIMEOUT(find->matchCount(), 112, 10000);
        // The current match starts at the newest, index 111, which is on screen, so the view stays
        // in place and shows row-12000.
        QCOMPARE(find->current(), 111);
        QVERIFY(modal->view()->isVisible());
        bool shown = false;
        for (int row = 0; row < screen->rows(); ++row)
            shown = shown || screen->lineText(modal->view()->viewport(), row) == "row-12000";
        QVERIFY(shown);
        // Shift+Return steps to the previous, older match, row-1299, which exists only in the log,
        // so the log pane replaces the view with that text selected.
        QTest::keyClick(find->field(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(find->current(), 110);
        QTRY_VERIFY(modal->logStretch()->isVisible());
        QCOMPARE(modal->logStretch()->textCursor().selectedText(), QString("row-1299"));
        QTest::keyClick(find->field(), Qt::Key_Return); // back to the newest
        QTRY_VERIFY(modal->view()->isVisible());
        // Escape closes only the find bar; the overlay stays open.
        QTest::keyClick(find->field(), Qt::Key_Escape);
        QVERIFY(!find->isVisible());
        QVERIFY(!overlay->isDismissed());
    }

    void dragSelectsAndCopies()
    {
        ModalOverlay* overlay = TerminalModal::open(m_window.get(), *m_session);
        TerminalView* view = qobject_cast<TerminalModal*>(overlay->content())->view();
        TerminalScreen* screen = m_session->terminal();
        QTRY_VERIFY(view->isVisible());
        // The row holding "ready-42", selected from its first to its eighth cell.
        int row = -1;
        for (int i = 0; i < screen->rows() && row < 0; ++i)
            if (screen->lineText(i).startsWith("ready-42"))
                row = i;
        QVERIFY(row >= 0);
        // The y coordinate is the vertical middle of the row found above.
        const int y = int((row + 0.5) * TerminalView::lineHeight);
        // Pressing in the first cell and releasing in the middle of the eighth cell selects eight
        // characters.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(1, y));
        QTest::mouseMove(view, QPoint(int(7.5 * view->cellWidth()), y));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(int(7.5 * view->cellWidth()), y));
        QCOMPARE(screen->selectedText(view->viewport()), QString("ready-42"));
        // Control+Shift+C copies the selection to the system clipboard.
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("ready-42"));
        // A click while text is selected only clears the selection.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!view->viewport().hasSelection());
    }

    void pasteCannotEndTheBracketsAndRunACommand()
    {
        ModalOverlay* overlay = TerminalModal::open(m_window.get(), *m_session);
        TerminalView* view = qobject_cast<TerminalModal*>(overlay->content())->view();
        TerminalScreen* screen = m_session->terminal();
        QTRY_VERIFY(view->isVisible());
        const QString victim = m_home->path() + "/pasted-ran";
        // The clipboard begins with the bracketed-paste end sequence and ends with a newline; sent
        // to the shell raw, it could close the paste early and run touch.
        QApplication::clipboard()->setText("\x1b[201~touch " + victim + "\n");
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        // The pasted line sits in the editor, not run; clear it and prove the shell is alive.
        QTRY_VERIFY_WITH_TIMEOUT(screen->text().contains("touch " + victim), 10000);
        QTest::keyClick(view, Qt::Key_U, Qt::ControlModifier);
        QTest::keyClicks(view, "echo alive-$((5*5))");
        QTest::keyClick(view, Qt::Key_Return);
        // Waiting for alive-25 means the shell has handled everything sent before it, so the
        // absent file afterwards shows touch never ran.
        QTRY_VERIFY_WITH_TIMEOUT(screen->text().contains("alive-25"), 10000);
        QVERIFY(!QFile::exists(victim));
    }

    void outputRepaintsOnlyTheRowsItChanged()
    {
        TerminalScreen screen;
        PaintRecorder view(&screen);
        // 25 rows tall, so row 20 exists to be probed below.
        view.resize(640, int(25 * TerminalView::lineHeight));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The first full paint is awaited and then discarded, so only the repaints the output
        // causes are recorded.
        QTRY_VERIFY(view.painted.rectCount() > 0);
        view.painted = {};
        // The cursor-position sequence moves to row 10, column 1 before hello is written.
        screen.feedOutput(QStringLiteral("\x1b[10;1Hhello"));
        QTRY_VERIFY(!view.painted.isEmpty());
        // Row 10 (and the cursor's old row 1), never the whole view.
        const QRect row10(0, int(9 * TerminalView::lineHeight) + 1, view.width(), int(TerminalView::lineHeight) - 2);
        QVERIFY(view.painted.contains(row10));
        // Probes at the tops of zero-based rows 3 and 20 must stay unpainted.
        QVERIFY(!view.painted.intersects(QRect(0, int(3 * TerminalView::lineHeight), view.width(), 1)));
        QVERIFY(!view.painted.intersects(QRect(0, int(20 * TerminalView::lineHeight), view.width(), 1)));
    }

    void keysGoToTheProgramOrTheWindow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QByteArray>("input");  // what the program gets
        QTest::addColumn<QString>("triggered"); // the window's action that ran, if any
        const int control = Qt::ControlModifier, shift = Qt::ShiftModifier;
        // Control with a letter reaches the program as the matching control byte, even where the
        // window binds that Control+letter as a shortcut.
        QTest::newRow("nominal: Control+R to the program") << int(Qt::Key_R) << control << QByteArray("\x12") << "";
        QTest::newRow("nominal: Control+T to the program") << int(Qt::Key_T) << control << QByteArray("\x14") << "";
        // Control+1 has no control byte, so it is sent as the plain digit.
        QTest::newRow("nominal: Control+1 to the program") << int(Qt::Key_1) << control << QByteArray("1") << "";
        QTest::newRow("nominal: Escape to the program") << int(Qt::Key_Escape) << 0 << QByteArray("\x1b") << "";
        // Control+Shift with a letter that the window binds goes to the window's action instead of
        // the program.
        QTest::newRow("nominal: Control+Shift+T to the window")
            << int(Qt::Key_T) << (control | shift) << QByteArray() << "timeline";
        QTest::newRow("nominal: Control+Shift+C copies, nothing sent")
            << int(Qt::Key_C) << (control | shift) << QByteArray() << "";
        // Quit has only a Control+Q shortcut, yet neither Q combination quits: both reach the
        // program as the Control+Q byte.
        QTest::newRow("robustness: Control+Q never quits") << int(Qt::Key_Q) << control << QByteArray("\x11") << "";
        QTest::newRow("robustness: Control+Shift+Q never quits")
            << int(Qt::Key_Q) << (control | shift) << QByteArray("\x11") << "";
    }
    void keysGoToTheProgramOrTheWindow()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, input);
        QFETCH(QString, triggered);
        QWidget window;
        QStringList ran;
        // The window's shortcuts as the main screen sets them: Control+key, and Control+Shift+key.
        for (const auto& [name, letter] : {std::pair{"timeline", Qt::Key_T}, std::pair{"recenter", Qt::Key_R},
                                           std::pair{"quit", Qt::Key_Q}, std::pair{"home", Qt::Key_1}}) {
            auto* action = new QAction(name, &window);
            QList<QKeySequence> keys{QKeySequence(Qt::CTRL | letter)};
            // quit is the one action that gets no Control+Shift binding.
            if (QString(name) != "quit")
                keys << QKeySequence(Qt::CTRL | Qt::SHIFT | letter);
            action->setShortcuts(keys);
            action->setShortcutContext(Qt::WindowShortcut);
            // Each triggered action appends its name, so the joined list stays empty when none
            // ran.
            connect(action, &QAction::triggered, &window, [&ran, name] { ran << name; });
            window.addAction(action);
        }
        TerminalScreen screen;
        QByteArray received;
        screen.setInputHandler([&](const QByteArray& bytes) { received += bytes; });
        auto* view = new TerminalView(&screen, &window);
        view->resize(400, 300);
        window.show();
        // Window shortcuts fire only for the active window, so the test waits until it is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setFocus();
        QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(received, input);
        QCOMPARE(ran.join(','), triggered);
    }

    void theViewerClosesByItsKeysNotByEscape()
    {
        ModalOverlay* overlay = TerminalModal::open(m_window.get(), *m_session);
        auto* modal = qobject_cast<TerminalModal*>(overlay->content());
        QTRY_VERIFY(modal->view()->hasFocus());
        // Escape is passed to the program, so the overlay stays open.
        QTest::keyClick(modal->view(), Qt::Key_Escape);
        QVERIFY(!overlay->isDismissed());
        // The menu lists the keys that work from here.
        QMenu* menu = modal->shortcutMenu();
        QStringList entries;
        for (QAction* action : menu->actions())
            entries << action->text() + " " + action->shortcut().toString();
        QVERIFY2(entries.contains("Close Terminal Ctrl+Shift+W"), qPrintable(entries.join('|')));
        // The test deletes the menu it was given.
        delete menu;
        // The listed Control+Shift+W key is what dismisses the viewer.
        QTest::keyClick(modal->view(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(overlay->isDismissed());
    }

    void wheelAndPagingKeysScrollOrReachTheProgram()
    {
        TerminalScreen screen;
        QByteArray received;
        screen.setInputHandler([&](const QByteArray& bytes) { received += bytes; });
        TerminalView view(&screen);
        view.resize(640, 400);
        // Sixty lines overflow the 400-pixel view and fill the history that the scroll bar spans.
        for (int i = 0; i < 60; ++i)
            screen.feedOutput(QStringLiteral("line-%1\r\n").arg(i));
        auto* bar = view.findChild<QScrollBar*>("terminalScrollBar");
        QVERIFY(bar && !bar->isHidden());
        // The bar's range is the number of history lines, with its value at the maximum while the
        // view is at the bottom; the scroll offset counts lines back from the bottom, the other
        // way round.
        QCOMPARE(bar->maximum(), screen.historyLines());
        QCOMPARE(bar->value(), bar->maximum());
        // Shift with the paging keys moves through the history; nothing reaches the program.
        QTest::keyClick(&view, Qt::Key_PageUp, Qt::ShiftModifier);
        // Shift+PageUp moves one line less than a screen, keeping one row of overlap.
        QCOMPARE(view.viewport().scrollOffset(), screen.rows() - 1);
        QCOMPARE(bar->value(), bar->maximum() - (screen.rows() - 1));
        QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(view.viewport().scrollOffset(), screen.historyLines());
        QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(view.viewport().scrollOffset(), 0);
        QCOMPARE(received, QByteArray());
        // Dragging the bar scrolls.
        bar->setValue(bar->maximum() - 5);
        // A bar value 5 below the maximum is a scroll offset of 5.
        QCOMPARE(view.viewport().scrollOffset(), 5);
        // Back to the bottom before the wheel checks.
        QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);

        auto wheelUp = [&](Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            // 120 is one standard wheel notch upward.
            QWheelEvent wheel(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&view, &wheel);
        };
        // On the alternate screen the wheel is the program's, as cursor keys.
        screen.feedOutput(QStringLiteral("\x1b[?1049h"));
        wheelUp();
        // One notch becomes three cursor-up sequences, and the view does not scroll.
        QCOMPARE(received, QByteArray("\x1b[A\x1b[A\x1b[A"));
        QCOMPARE(view.viewport().scrollOffset(), 0);
        // A program that asked for mouse reports gets the wheel as reports.
        received.clear();
        screen.feedOutput(QStringLiteral("\x1b[?1000h\x1b[?1006h"));
        wheelUp();
        // With reporting on, the notch is sent as one SGR wheel-up report at a 1-based column and
        // row instead of as arrow keys.
        QCOMPARE(received, QByteArray("\x1b[<64;2;1M"));
    }

    // Shift+Up and Shift+Down step between the prompts the shell marked: each goes to the top row,
    // past the last one the view is back at the bottom; nothing reaches the program.
    void shiftArrowsJumpBetweenPrompts()
    {
        TerminalScreen screen;
        QByteArray received;
        screen.setInputHandler([&](const QByteArray& bytes) { received += bytes; });
        TerminalView view(&screen);
        view.resize(640, 200);
        for (int command = 0; command < 3; ++command) {
            // Each command is framed by shell-integration marks: A before the prompt, C before its
            // output and D with the exit status after it.
            screen.feedOutput(QStringLiteral("\x1b]133;A\x07$ cmd-%1\r\n\x1b]133;C\x07").arg(command));
            for (int i = 0; i < 30; ++i)
                screen.feedOutput(QStringLiteral("out-%1-%2\r\n").arg(command).arg(i));
            screen.feedOutput(QStringLiteral("\x1b]133;D;0\x07"));
        }
        // A final open prompt sits at the bottom, as when a shell waits for input.
        screen.feedOutput(QStringLiteral("\x1b]133;A\x07$ "));
        const auto topRow = [&] { return screen.lineText(view.viewport(), 0); };
        // Shift+Up walks back through the prompts and stops at the oldest, so the fourth press
        // stays on cmd-0.
        for (const char* expected : {"$ cmd-2", "$ cmd-1", "$ cmd-0", "$ cmd-0"}) {
            QTest::keyClick(&view, Qt::Key_Up, Qt::ShiftModifier);
            QCOMPARE(topRow(), QString(expected));
        }
        // Shift+Down steps forward again from cmd-0 to cmd-1.
        QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(topRow(), QString("$ cmd-1"));
        QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier); // the last prompt is on the screen
        QCOMPARE(view.viewport().scrollOffset(), 0);
        QCOMPARE(received, QByteArray());
    }

    void clicksSelectWordsAndLinesOrReachTheProgram()
    {
        TerminalScreen screen;
        QByteArray received;
        screen.setInputHandler([&](const QByteArray& bytes) { received += bytes; });
        TerminalView view(&screen);
        view.resize(640, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        screen.feedOutput(QStringLiteral("open ~/src/main.cpp:42 now"));
        const int y = int(0.5 * TerminalView::lineHeight);
        auto at = [&](int column) { return QPoint(int((column + 0.5) * view.cellWidth()), y); };
        // Double-clicking in the path selects the whole token, including its ~, /, . and :
        // characters.
        QTest::mouseDClick(&view, Qt::LeftButton, {}, at(9));
        QCOMPARE(screen.selectedText(view.viewport()), QString("~/src/main.cpp:42"));
        QTest::mousePress(&view, Qt::LeftButton, {}, at(9)); // the third click
        QTest::mouseRelease(&view, Qt::LeftButton, {}, at(9));
        // The third click selects the whole line.
        QCOMPARE(screen.selectedText(view.viewport()), QString("open ~/src/main.cpp:42 now"));
        QTest::mouseClick(&view, Qt::LeftButton, {}, at(0)); // clears
        QCOMPARE(received, QByteArray());

        // Reports for a program that asked; Shift still selects.
        screen.feedOutput(QStringLiteral("\x1b[?1002h\x1b[?1006h"));
        QTest::mousePress(&view, Qt::LeftButton, {}, at(3));
        QTest::mouseMove(&view, at(5));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, at(5));
        // The press in column 3 reports as 0;4;1 in 1-based cells, the drag adds 32 to mark
        // motion, and the release ends in a lower-case m.
        QCOMPARE(received, QByteArray("\x1b[<0;4;1M\x1b[<32;6;1M\x1b[<0;6;1m"));
        received.clear();
        // Holding Shift bypasses reporting, so the double-click selects locally and nothing is
        // sent.
        QTest::mouseDClick(&view, Qt::LeftButton, Qt::ShiftModifier, at(1));
        QCOMPARE(screen.selectedText(view.viewport()), QString("open"));
        QCOMPARE(received, QByteArray());
    }

    void inputScrollsTheViewToTheBottom()
    {
        TerminalScreen screen;
        TerminalView view(&screen);
        view.resize(640, 400);
        for (int i = 0; i < 60; ++i)
            screen.feedOutput(QStringLiteral("x\r\n"));
        // 240 is two notches; at three lines each the view moves up 6 lines, as checked next.
        QWheelEvent wheel(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &wheel);
        QCOMPARE(view.viewport().scrollOffset(), 6);
        // Any typed key returns the view to the bottom.
        QTest::keyClick(&view, Qt::Key_A);
        QCOMPARE(view.viewport().scrollOffset(), 0);
    }

private:
    // Collects the areas the view repaints.
    class PaintRecorder : public TerminalView {
    public:
        using TerminalView::TerminalView;
        // Union of every region painted since the test last reset it to an empty region.
        QRegion painted;

    protected:
        void paintEvent(QPaintEvent* event) override
        {
            // The region is recorded before the base class paints, so every repaint request is
            // counted.
            painted += event->region();
            TerminalView::paintEvent(event);
        }
    };

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<CommandSession> m_session;
};

QTEST_MAIN(TestTerminalView)
#include "tst_terminal_view.moc"
