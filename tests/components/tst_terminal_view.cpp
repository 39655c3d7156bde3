#include "components/modal_overlay.h"
#include "components/pill_button.h"
#include "components/terminal_modal.h"
#include "components/terminal_view.h"
#include "services/commands/command_service.h"
#include "services/commands/command_session.h"
#include "services/commands/terminal_screen.h"

#include "support/await.h"
#include "support/temp_home.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QTest>

using namespace benchloft;
using benchloft::test::await;

class TestTerminalView : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        QFile zshrc(m_home->path() + "/.zshrc");
        QVERIFY(zshrc.open(QIODevice::WriteOnly));
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 760);
        m_window->show();
        m_session = std::make_unique<CommandSession>("t1", "First name", m_home->path());
        await(m_session->initialize());
        m_session->start("echo ready-$((6*7))");
        QTRY_VERIFY_WITH_TIMEOUT(m_session->terminal()->text().contains("ready-42"), 10000);
    }
    void cleanup()
    {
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
        QCOMPARE(modal->size(), QSize(800, 600));
        QCOMPARE(modal->findChild<QLabel*>("title")->text(), QString("First name"));
        TerminalView* view = modal->view();
        QTRY_VERIFY(view->isVisible());
        QVERIFY(!view->hasFocus()); // not focused by itself

        // Columns and rows fit the area; the shell keeps its 80 × 25.
        TerminalScreen* screen = m_session->terminal();
        QTRY_COMPARE(screen->columns(), int(view->width() / view->cellWidth()));
        QCOMPARE(screen->rows(), int(view->height() / TerminalView::lineHeight));
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(view->hasFocus());
        QTest::keyClicks(view, "stty size; echo typed-$((2*3))");
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(screen->text().contains("typed-6"), 10000);
        QVERIFY(screen->text().contains("25 80"));

        // Control keys reach the shell as such: Control+U clears the typed line.
        QTest::keyClicks(view, "echo never");
        QTest::keyClick(view, Qt::Key_U, Qt::ControlModifier);
        QTest::keyClicks(view, "echo after-$((3*3))");
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(screen->text().contains("after-9"), 10000);
        QVERIFY(!screen->text().contains("\nnever"));

        // Closing leaves the process running.
        const qint64 shell = m_session->processId();
        QTest::mouseClick(modal->findChild<PillButton*>("closeButton"), Qt::LeftButton);
        QVERIFY(overlay->isDismissed());
        QVERIFY(m_session->running());
        QVERIFY(QFile::exists(QStringLiteral("/proc/%1").arg(shell)));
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
        const int y = int((row + 0.5) * TerminalView::lineHeight);
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(1, y));
        QTest::mouseMove(view, QPoint(int(7.5 * view->cellWidth()), y));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(int(7.5 * view->cellWidth()), y));
        QCOMPARE(screen->selectedText(), QString("ready-42"));
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("ready-42"));
        // A click while text is selected only clears the selection.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!screen->hasSelection());
    }

private:
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<CommandSession> m_session;
};

QTEST_MAIN(TestTerminalView)
#include "tst_terminal_view.moc"
