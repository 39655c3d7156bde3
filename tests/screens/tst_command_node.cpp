/*
 * Tests a command card placed in a plain graphics scene and view, driving it with real mouse
 * clicks and checking the group, its shell sessions and two callback counters. Each test gets a
 * fresh temporary home, an empty group, a card model at (20, 20) sized 420×320, and a shown view.
 * Clicks target rectangles the card reports, mapped from item to scene to viewport coordinates.
 * Started tasks run real shells, and the tests check that their processes disappear after a stop
 * or removal. cleanup closes any open overlay and stops every task before tearing down the view,
 * scene, group, model and home.
 */
#include "components/form_dialog.h"
#include "components/modal_overlay.h"
#include "components/pill_button.h"
#include "components/terminal_modal.h"
#include "screens/canvas/command_node_item.h"
#include "services/commands/command_group.h"
#include "services/commands/command_session.h"
#include "services/commands/command_task.h"
#include "services/terminal/terminal_screen.h"

#include "support/processes.h"
#include "support/temp_home.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <memory>

using namespace benchloft;
using benchloft::test::processExists;

// The command card in a plain scene and view, with callbacks that count; real zsh in a temporary
// home whose start-up file is empty.
class TestCommandNode : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> m_home;
    NodeCallbacks m_callbacks; // outlives the card
    std::unique_ptr<QGraphicsScene> m_scene;
    std::unique_ptr<QGraphicsView> m_view;
    std::shared_ptr<CommandGroup> m_group;
    std::shared_ptr<CanvasCommandModel> m_model;
    // Raw pointer; the scene owns the card once it is added, so cleanup clears this after the
    // scene is destroyed.
    CommandNodeItem* m_card = nullptr;
    int m_updates = 0;
    int m_deletes = 0;

    // Maps the rectangle's centre from card coordinates to scene, then to viewport, and clicks
    // there. On an empty rectangle QVERIFY returns from this helper only, so the click is skipped
    // and the test is marked failed.
    void click(const QRectF& itemRect)
    {
        QVERIFY(!itemRect.isEmpty());
        const QPoint at = m_view->mapFromScene(m_card->mapToScene(itemRect.center()));
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, at);
    }

    // Returns nullptr when the view has no open overlay or the overlay holds no FormDialog.
    FormDialog* openDialog() const
    {
        ModalOverlay* overlay = ModalOverlay::current(m_view.get());
        return overlay ? overlay->findChild<FormDialog*>() : nullptr;
    }

    // Adds straight to the group, bypassing the card's dialog. The id is derived from the name, so
    // "sleeper" gets "sleeper-id".
    std::shared_ptr<CommandTask> addTask(const QString& name, const QString& command)
    {
        auto task = std::make_shared<CommandTask>(name + "-id", name, command);
        m_group->addTask(task);
        return task;
    }

private slots:
    void init()
    {
        // A new home for each test, so no shell state or files carry over between tests.
        m_home = std::make_unique<test::TempHome>();
        QVERIFY(m_home->writeFile(".zshrc"));
        m_updates = 0;
        m_deletes = 0;
        m_group = std::make_shared<CommandGroup>("g1", "Build tools");
        m_model = std::make_shared<CanvasCommandModel>(std::nullopt, QPointF(20, 20), QSizeF(420, 320), m_group);
        // Resetting to a fresh NodeCallbacks drops the previous test's lambdas. The reference
        // points at the member that the card receives.
        NodeCallbacks& callbacks = m_callbacks = NodeCallbacks{};
        callbacks.onUpdate = [this](CanvasNodeModel&) { ++m_updates; };
        callbacks.onDelete = [this](CanvasNodeModel&) { ++m_deletes; };
        // A fixed scale of 1.0, so drag distances in the view equal the model's position change.
        callbacks.getScale = [] { return 1.0; };
        m_scene = std::make_unique<QGraphicsScene>(0, 0, 800, 600);
        m_card = new CommandNodeItem(m_model, m_callbacks);
        m_scene->addItem(m_card);
        m_view = std::make_unique<QGraphicsView>(m_scene.get());
        // The 800×600 scene fits inside the 900×700 view, so this alignment pins the scene origin
        // to the viewport's top-left corner instead of centring it.
        m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_view->resize(900, 700);
        m_view->show();
        // Mouse events sent before the window is exposed may not reach the viewport.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }
    void cleanup()
    {
        // Dismiss any overlay while the view it belongs to still exists.
        if (ModalOverlay* overlay = ModalOverlay::current(m_view.get()))
            overlay->dismiss();
        // Stop shells first so no process started by a test outlives it.
        m_group->stopAll();
        // The view goes before the scene it displays. Destroying the scene then deletes the card
        // it owns.
        m_view.reset();
        m_scene.reset();
        m_card = nullptr;
        m_group.reset();
        m_model.reset();
        m_home.reset();
    }

    void addTaskTrimsAndRejectsBlanks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("command");
        // An empty list means the dialog must add no task at all.
        QTest::addColumn<QStringList>("stored"); // name and command, or nothing

        QTest::newRow("nominal: spaces around both are dropped")
            << "  Server \t"
            << " npm start  " << QStringList{"Server", "npm start"};
        QTest::newRow("nominal: inner spaces stay") << "dev server"
                                                    << "make  run" << QStringList{"dev server", "make  run"};
        QTest::newRow("robustness: a blank name adds nothing") << "   "
                                                               << "ls" << QStringList();
        QTest::newRow("robustness: a blank command adds nothing") << "Server"
                                                                  << " \t " << QStringList();
    }
    void addTaskTrimsAndRejectsBlanks()
    {
        QFETCH(QString, name);
        QFETCH(QString, command);
        QFETCH(QStringList, stored);

        click(m_card->addCommandRect());
        FormDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->fields().size(), 2);
        // The dialog's height must match its size hint exactly.
        QCOMPARE(dialog->height(), dialog->sizeHint().height()); // no empty space above the title
        QCOMPARE(dialog->fields()[0]->placeholderText(), QString("Task Name (e.g. Server)"));
        QCOMPARE(dialog->fields()[1]->placeholderText(), QString("Command (e.g. npm start)"));
        dialog->fields()[0]->setText(name);
        dialog->fields()[1]->setText(command);
        QTest::mouseClick(dialog->findChild<PillButton*>("confirmButton"), Qt::LeftButton);

        // Rejected input: no task is stored and no update callback fires.
        if (stored.isEmpty()) {
            QVERIFY(m_group->tasks().isEmpty());
            QCOMPARE(m_updates, 0);
            return;
        }
        QCOMPARE(m_group->tasks().size(), 1);
        const CommandTask& task = *m_group->tasks().first();
        QCOMPARE(task.name, stored[0]);
        QCOMPARE(task.command, stored[1]);
        // A task added from the card gets "/" as its working directory.
        QCOMPARE(task.workingDirectory, QString("/"));
        // A 36-character id, unlike the name-derived ids that addTask gives.
        QCOMPARE(task.id.size(), 36);
        QVERIFY(!m_group->sessionOf(m_group->tasks().first())); // added, not started
        QCOMPARE(m_card->rowCount(), 1);
        // At least one, because the number of notifications per add is not fixed.
        QVERIFY(m_updates >= 1); // the group's notification reached the page's callback
    }

    void tapsRenameTheGroupAndATask()
    {
        addTask("first", "true");
        auto second = addTask("second", "true");

        click(m_card->nameRect());
        FormDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->fields().first()->text(), QString("Build tools"));
        // Surrounding spaces are trimmed on confirm: "  Deploy  " becomes "Deploy".
        dialog->fields().first()->setText("  Deploy  ");
        QTest::keyClick(dialog->fields().first(), Qt::Key_Return);
        QCOMPARE(m_group->groupName(), QString("Deploy"));

        // A tap on a row outside its buttons renames that task; a blank name changes nothing.
        click(m_card->rowRect(1).adjusted(0, 0, -120, 0));
        dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->fields().first()->text(), QString("second"));
        dialog->fields().first()->setText("   ");
        QTest::keyClick(dialog->fields().first(), Qt::Key_Return);
        QCOMPARE(second->name, QString("second"));

        // A drag is a move, not a tap: no dialog.
        const QPoint from = m_view->mapFromScene(m_card->mapToScene(m_card->nameRect().center()));
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, {}, from);
        // The move event reports the left button as held, which is what makes it a drag rather
        // than a hover.
        QMouseEvent move(QEvent::MouseMove, from + QPoint(30, 10),
                         m_view->viewport()->mapToGlobal(from + QPoint(30, 10)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &move);
        QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, {}, from + QPoint(30, 10));
        QVERIFY(!openDialog());
        QCOMPARE(m_model->position, QPointF(50, 30));
    }

    void runTerminalAndStopThroughTheCard()
    {
        addTask("idle", "true");
        // The shell expands $((6*7)), so "ready-42" appears only in shell output and never in the
        // command text itself.
        auto task = addTask("sleeper", "echo ready-$((6*7)); sleep 30");
        // An idle row has no terminal button.
        QVERIFY(m_card->terminalButtonRect(1).isEmpty());

        const int before = m_updates;
        click(m_card->runStopButtonRect(1));
        QTRY_VERIFY_WITH_TIMEOUT(m_card->rowShownRunning(1), 10000);
        // Only the clicked row starts; row 0 stays idle.
        QVERIFY(!m_card->rowShownRunning(0));
        QVERIFY(m_updates > before); // starting is a change the page saves
        // The shell's pid is taken while it runs, so its exit can be checked after the stop.
        const qint64 shell = m_group->sessionOf(task)->processId();
        QVERIFY(processExists(shell));

        click(m_card->terminalButtonRect(1));
        ModalOverlay* overlay = ModalOverlay::current(m_view.get());
        QVERIFY(overlay);
        auto* modal = qobject_cast<TerminalModal*>(overlay->content());
        QVERIFY(modal);
        QCOMPARE(modal->findChild<QLabel*>("title")->text(), QString("sleeper"));
        QTRY_VERIFY_WITH_TIMEOUT(m_group->sessionOf(task)->terminal()->text().contains("ready-42"), 10000);
        // Close the terminal modal so the next click reaches the card and not the overlay.
        overlay->dismiss();

        click(m_card->runStopButtonRect(1));
        // The row shows idle right after the click, without waiting; the process exit is then
        // polled for up to 5 s.
        QVERIFY(!m_card->rowShownRunning(1));
        QVERIFY(m_card->terminalButtonRect(1).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(shell), 5000);
    }

    void removingARunningTaskStopsItsShell()
    {
        auto task = addTask("sleeper", "sleep 30");
        click(m_card->runAllButtonRect());
        QTRY_VERIFY_WITH_TIMEOUT(m_card->rowShownRunning(0), 10000);
        const qint64 shell = m_group->sessionOf(task)->processId();
        const int before = m_updates;
        // Removes the row while its task is running.
        click(m_card->removeButtonRect(0));
        QCOMPARE(m_card->rowCount(), 0);
        QVERIFY(m_updates > before);
        QVERIFY(m_card->runAllButtonRect().isEmpty()); // no tasks: no run-all button
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(shell), 5000);

        // The card's own delete button reports through the onDelete callback exactly once.
        click(m_card->deleteButtonRect());
        QCOMPARE(m_deletes, 1);
    }

    void aRemovedCardNoLongerReports()
    {
        // Once out of the scene, the card must ignore the group's changes.
        m_scene->removeItem(m_card);
        // Held by a unique_ptr while detached, so an early return from a failed check deletes the
        // card instead of leaking it.
        std::unique_ptr<CommandNodeItem> owned(m_card);
        m_group->renameGroup("elsewhere");
        QCOMPARE(m_updates, 0);
        // Ownership returns to the scene, and the card must report again: exactly one update for
        // one rename.
        m_scene->addItem(owned.release());
        m_group->renameGroup("back");
        QCOMPARE(m_updates, 1);
    }
};

// Creates the QApplication and runs every private slot as a test. The .moc include is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestCommandNode)
#include "tst_command_node.moc"
