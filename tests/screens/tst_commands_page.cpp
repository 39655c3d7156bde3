/*
 * Tests the commands page widget against the CommandService registry, with real shells in a
 * temporary home whose start-up file is empty. Each test restores a new AppContext's command
 * board, waiting for it to finish, before it shows a 1200×800 window. openPage then builds a fresh
 * page inside that window. Tests act through buttons, context menus sent as events, and dialogs
 * found via ModalOverlay. They check the registry's groups and tasks, the visible cards and rows,
 * log messages, and whether shell processes still exist. cleanup empties the registry and shuts
 * the service down before dropping the context and home, so each test starts from the first-run
 * board.
 */
#include "components/bubble_dialog.h"
#include "components/context_action_menu.h"
#include "components/context_menu_entry.h"
#include "components/elided_label.h"
#include "components/form_dialog.h"
#include "components/modal_overlay.h"
#include "components/pill_button.h"
#include "components/terminal_modal.h"
#include "components/theme.h"
#include "screens/commands/command_group_card.h"
#include "screens/commands/commands_page.h"
#include "screens/commands/task_row.h"
#include "services/commands/command_board_store.h"
#include "services/commands/command_group.h"
#include "services/commands/command_service.h"
#include "services/commands/command_session.h"
#include "services/commands/command_task.h"
#include "services/common/app_context.h"
#include "services/terminal/terminal_screen.h"

#include "support/await.h"
#include "support/processes.h"
#include "support/temp_home.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

using namespace benchloft;
using benchloft::test::processExists;

namespace {

// The open context menu's entry with this label, if any.
ContextMenuEntry* menuEntry(const QString& label)
{
    // Scans every top-level widget for a context menu and returns the first entry whose label
    // matches, or nullptr if none does.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* menu = top->findChild<ContextActionMenu*>())
            for (ContextMenuEntry* entry : menu->entries())
                if (entry->label() == label)
                    return entry;
    return nullptr;
}

// Labels of all open context menus, in entry order. The tests compare whole lists, so they expect
// just one menu open.
QStringList menuLabels()
{
    QStringList labels;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* menu = top->findChild<ContextActionMenu*>())
            for (ContextMenuEntry* entry : menu->entries())
                labels << entry->label();
    return labels;
}

// Sends the context-menu event synchronously at local point (10, 10), with the matching global
// position, so no real mouse press is needed.
void rightClick(QWidget* widget)
{
    const QPoint inside(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, inside, widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &event);
}

// Collects the lines written to Qt's message log while it exists.
class CapturedMessages {
public:
    // Installs its own handler and keeps the previous one for the destructor to restore. The
    // static pointer points at this instance's list, so only one instance should exist at a time.
    CapturedMessages() : m_previous(qInstallMessageHandler(&CapturedMessages::record)) { s_lines = &m_lines; }
    ~CapturedMessages()
    {
        // Restore the previous handler first, then clear the pointer the static handler writes
        // through.
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList& lines() const { return m_lines; }

private:
    // Records the text of every message, whatever its type or source location.
    static void record(QtMsgType, const QMessageLogContext&, const QString& text) { s_lines->append(text); }

    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous;
};

} // namespace

class TestCommandsPage : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        QVERIFY(m_home->writeFile(".zshrc"));
        m_context = std::make_unique<AppContext>();
        // Waits until the board restore finishes, so the page never sees a half-loaded registry.
        test::await(m_context->commandBoard().restore());
        m_window = std::make_unique<QWidget>();
        m_window->resize(1200, 800);
        m_window->show();
    }
    void cleanup()
    {
        // The page is a child of the window, so resetting the window deletes it; only the pointer
        // needs clearing.
        m_page = nullptr;
        m_window.reset();
        // Removes groups one at a time through the registry, until none remain.
        while (!CommandService::instance().groups().isEmpty())
            CommandService::instance().removeGroup(CommandService::instance().groups().first());
        // Shut the service down while the context still exists.
        CommandService::shutdown();
        m_context.reset();
        m_home.reset();
    }

    void firstRunShowsTheDefaultGroupUntilItIsDeleted()
    {
        openPage();
        CommandService& registry = CommandService::instance();
        QCOMPARE(registry.groups().size(), 1);
        const std::shared_ptr<CommandGroup> group = registry.groups().first();
        // On a first run the board holds one default group, "group_1", with two tasks.
        QCOMPARE(group->groupId(), QString("group_1"));
        QCOMPARE(group->groupName(), QString("Default Commands"));
        QCOMPARE(group->tasks().size(), 2);
        QCOMPARE(group->tasks()[0]->name, QString("Welcome"));
        QCOMPARE(group->tasks()[0]->command, QString(R"(echo "Welcome to Commands tab"; echo "intro")"));
        QCOMPARE(group->tasks()[1]->name, QString("ping google"));
        QVERIFY(group->tasks()[1]->command.startsWith("ping "));
        QTRY_COMPARE(cards().size(), 1);

        // Recreating the page must not add a second default group.
        openPage(); // leaving and coming back
        QCOMPARE(registry.groups().size(), 1);

        registry.removeGroup(group);
        // The card disappears through the registry's notification, without reopening the page.
        QTRY_COMPARE(cards().size(), 0);
        // Once deleted, the default group is not recreated.
        openPage(); // an emptied board stays empty
        QVERIFY(registry.groups().isEmpty());
        QCOMPARE(cards().size(), 0);
    }

    void newGroupTakesTheTrimmedName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("nominal: name") << "Servers" << true << QStringList{"Default Commands", "Servers"};
        QTest::newRow("nominal: spaces around are removed")
            << "  My App  " << true << QStringList{"Default Commands", "My App"};
        // A name of only spaces is ignored, just as a cancel is.
        QTest::newRow("robustness: only spaces add nothing") << "   " << true << QStringList{"Default Commands"};
        QTest::newRow("robustness: cancelled") << "Servers" << false << QStringList{"Default Commands"};
    }
    void newGroupTakesTheTrimmedName()
    {
        QFETCH(QString, typed);
        QFETCH(bool, confirm);
        QFETCH(QStringList, groups);
        openPage();
        QTest::mouseClick(m_page->findChild<PillButton*>("newGroupButton"), Qt::LeftButton);
        ModalOverlay* overlay = ModalOverlay::current(m_page);
        auto* dialog = overlay ? qobject_cast<BubbleDialog*>(overlay->content()) : nullptr;
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("heading")->text(), QString("New Command Group"));
        QCOMPARE(dialog->field()->placeholderText(), QString("e.g. My App Servers"));
        // Polls until the field has focus, so the typed keys land in it.
        QTRY_VERIFY(dialog->field()->hasFocus());
        QTest::keyClicks(dialog->field(), typed);
        // Which button gets clicked depends on the row's confirm flag.
        QTest::mouseClick(dialog->findChild<PillButton*>(confirm ? "confirmButton" : "cancelButton"), Qt::LeftButton);
        QStringList names;
        for (const auto& group : CommandService::instance().groups())
            names << group->groupName();
        QCOMPARE(names, groups);
        QTRY_COMPARE(cards().size(), groups.size());
    }

    void addTaskKeepsTheTextsAsTyped()
    {
        openPage();
        CommandGroupCard* card = cards().first();
        QTest::mouseClick(card->findChild<PillButton*>("addTaskButton"), Qt::LeftButton);
        FormDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->fields().size(), 2);
        // Neither field takes focus when the dialog opens.
        QVERIFY(!dialog->fields()[0]->hasFocus() && !dialog->fields()[1]->hasFocus());
        dialog->fields()[0]->setText("   ");
        dialog->fields()[1]->setText(" echo  hi ");
        QTest::mouseClick(dialog->findChild<PillButton*>("confirmButton"), Qt::LeftButton);
        const std::shared_ptr<CommandGroup> group = CommandService::instance().groups().first();
        // The two default tasks plus the new one.
        QCOMPARE(group->tasks().size(), 3);
        // Unlike the canvas card, this dialog stores both texts untrimmed and accepts a blank
        // name.
        QCOMPARE(group->tasks().last()->name, QString("   "));
        QCOMPARE(group->tasks().last()->command, QString(" echo  hi "));
        QCOMPARE(group->tasks().last()->workingDirectory, QString("/"));
        QTRY_COMPARE(cards().first()->findChildren<TaskRow*>().size(), 3);
    }

    void renameDialogsTrimAndIgnoreBlanks_data()
    {
        QTest::addColumn<bool>("task"); // the task menu's "Rename Task", else the group menu's "Rename Group"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("nominal: task, spaces around dropped") << true << "  Web server "
                                                              << "Web server";
        QTest::newRow("nominal: group, spaces around dropped") << false << " Servers\t"
                                                               << "Servers";
        QTest::newRow("robustness: blank task name changes nothing") << true << "   "
                                                                     << "sleeper";
        // An empty group name is ignored like a blank task name; the group keeps "Own".
        QTest::newRow("robustness: blank group name changes nothing") << false << ""
                                                                      << "Own";
    }
    void renameDialogsTrimAndIgnoreBlanks()
    {
        QFETCH(bool, task);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // Replaces the default group with a test-owned one named "Own".
        const std::shared_ptr<CommandGroup> group = ownGroup();
        const auto sleeper = std::make_shared<CommandTask>("t1", "sleeper", "true");
        group->addTask(sleeper);
        openPage();
        QTRY_COMPARE(rows().size(), 1);

        // A right-click on the row opens the task menu; a right-click on the group header opens
        // the group menu.
        rightClick(task ? static_cast<QWidget*>(rows().first()) : cards().first()->findChild<QWidget*>("groupHeader"));
        QTest::mouseClick(menuEntry(task ? "Rename Task" : "Rename Group"), Qt::LeftButton);
        FormDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->fields().size(), 1);
        QCOMPARE(dialog->fields()[0]->placeholderText(), QString(task ? "New task name" : "New group name"));
        // The field is prefilled with the current name.
        QCOMPARE(dialog->fields()[0]->text(), QString(task ? "sleeper" : "Own"));
        dialog->fields()[0]->setText(typed);
        QTest::mouseClick(dialog->findChild<PillButton*>("confirmButton"), Qt::LeftButton);
        QCOMPARE(task ? sleeper->name : group->groupName(), stored);
    }

    // A start that fails (the task's directory does not exist) is one line in the log, with the
    // prefix of what was pressed, and the task stays idle.
    void aFailedStartIsLogged_data()
    {
        // Each row names the object name of a button on the card and the log prefix it must
        // produce.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("robustness: the row's run button") << "runStopButton"
                                                          << "Error starting a task: ";
        QTest::newRow("robustness: Start All") << "allButton"
                                               << "Error starting a group: ";
    }
    void aFailedStartIsLogged()
    {
        QFETCH(QString, button);
        QFETCH(QString, prefix);
        const std::shared_ptr<CommandGroup> group = ownGroup();
        // The working directory does not exist, so the start fails.
        const auto task = std::make_shared<CommandTask>("t1", "nowhere", "true", "/no/such/directory");
        group->addTask(task);
        openPage();
        QTRY_COMPARE(rows().size(), 1);

        // Installed only after the page is open, so only messages caused by the click are
        // captured. The previous handler comes back when this goes out of scope.
        const CapturedMessages messages;
        QTest::mouseClick(cards().first()->findChild<PillButton*>(button), Qt::LeftButton);
        // Wait for the first line, then require that it is the only one.
        QTRY_VERIFY(!messages.lines().isEmpty());
        QCOMPARE(messages.lines().size(), 1);
        QVERIFY2(messages.lines().first().startsWith(prefix), qPrintable(messages.lines().first()));
        // A failed start leaves the task not running.
        QVERIFY(!group->isTaskRunning(task));
        // The row says why, not only the log.
        QTRY_VERIFY(!rows().isEmpty() && rows().first()->findChild<QLabel*>("taskFailure"));
        const QString reason = rows().first()->findChild<QLabel*>("taskFailure")->text();
        QVERIFY2(reason.contains("/no/such/directory"), qPrintable(reason));
    }

    void longNamesAreCutNotWidened()
    {
        // Lengths far beyond the narrowed page: 108 characters for the group name, 110 for the
        // task name and 305 for the command.
        const QString groupName = QString("Group ").repeated(18);
        const QString taskName = QString("task-name-").repeated(11);
        const QString command = "echo " + QString("x").repeated(300);
        const std::shared_ptr<CommandGroup> group = ownGroup(groupName);
        group->addTask(std::make_shared<CommandTask>("t1", taskName, command));
        // The window is narrowed before the page is built, since openPage sizes the page to the
        // window.
        m_window->resize(720, 480);
        openPage();
        QTRY_COMPARE(rows().size(), 1);
        CommandGroupCard* card = cards().first();
        // Every control of the card stays inside the page.
        for (auto* button : card->findChildren<PillButton*>()) {
            // Each button's top-left corner mapped into page coordinates, paired with its size.
            const QRect shown(button->mapTo(m_page, QPoint(0, 0)), button->size());
            QVERIFY2(m_page->rect().contains(shown), qPrintable(button->objectName()));
        }
        for (const auto& [label, full] : {std::pair{card->findChild<ElidedLabel*>("groupName"), groupName},
                                          std::pair{rows().first()->findChild<ElidedLabel*>("taskName"), taskName},
                                          std::pair{rows().first()->findChild<ElidedLabel*>("taskCommand"), command}}) {
            QVERIFY(label->isElided());
            // Elided text ends with a horizontal ellipsis.
            QVERIFY(label->text().endsWith(QChar(0x2026)));
            // The full text is still reachable through the tooltip and the accessible name.
            QCOMPARE(label->toolTip(), full);
            QCOMPARE(label->accessibleName(), full);
        }
    }

    void rowsFollowTheirProcesses()
    {
        const std::shared_ptr<CommandGroup> group = ownGroup();
        openPage();
        QCOMPARE(cards().size(), 1);
        // With no tasks the card shows its empty text and no Start All / Stop All button.
        QVERIFY(!cards().first()->findChild<PillButton*>("allButton")); // no tasks: neither button
        QVERIFY(cards().first()->findChild<QLabel*>("emptyText"));

        auto task = std::make_shared<CommandTask>("t1", "sleeper", "echo ready-$((6*7)); sleep 30");
        // Adding to the group after the page is open must make a row appear.
        group->addTask(task);
        QTRY_COMPARE(rows().size(), 1);
        QTest::mouseClick(rows().first()->findChild<PillButton*>("runStopButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!rows().isEmpty() && rows().first()->isRunning(), 10000);
        const qint64 shell = group->sessionOf(task)->processId();
        QVERIFY(processExists(shell));
        // The group button reads "Stop All" while any task runs.
        QCOMPARE(cards().first()->findChild<PillButton*>("allButton")->text(), QString("Stop All"));

        // The running row's "Terminal" opens the task's live terminal.
        QTest::mouseClick(rows().first()->findChild<PillButton*>("terminalButton"), Qt::LeftButton);
        ModalOverlay* overlay = ModalOverlay::current(m_page);
        QVERIFY(overlay && qobject_cast<TerminalModal*>(overlay->content()));
        QTRY_VERIFY_WITH_TIMEOUT(group->sessionOf(task)->terminal()->text().contains("ready-42"), 10000);
        overlay->dismiss();

        rightClick(rows().first());
        // The menu of a running row.
        QCOMPARE(menuLabels(), QStringList({"Stop", "Restart", "Rename Task", "Delete Task"}));
        QTest::mouseClick(menuEntry("Stop"), Qt::LeftButton);
        QTRY_VERIFY(!rows().isEmpty() && !rows().first()->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(shell), 5000);
        // The group button returns to "Start All" once the task has stopped.
        QCOMPARE(cards().first()->findChild<PillButton*>("allButton")->text(), QString("Start All"));
        rightClick(rows().first());
        // An idle row's menu begins with "Run".
        QCOMPARE(menuLabels().first(), QString("Run"));
        // Closes the menu left open by the right-click.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }

    void rowsSayHowTheLastRunEnded_data()
    {
        QTest::addColumn<QString>("command");
        // shellStays says whether the row still shows running after the command ends. The shell
        // keeps running unless the command itself exits it.
        QTest::addColumn<QString>("summary"); // how the row's status starts once the command ended
        QTest::addColumn<bool>("shellStays");
        QTest::newRow("nominal: success") << "true"
                                          << "✓ 0 · " << true;
        QTest::newRow("nominal: failure") << "false"
                                          << "✗ 1 · " << true;
        QTest::newRow("edge: the command ends the shell") << "exit 3"
                                                          << "✗ 3 · " << false;
    }
    void rowsSayHowTheLastRunEnded()
    {
        QFETCH(QString, command);
        QFETCH(QString, summary);
        QFETCH(bool, shellStays);
        const std::shared_ptr<CommandGroup> group = ownGroup();
        auto task = std::make_shared<CommandTask>("t3", "check", command);
        group->addTask(task);
        openPage();
        // A task that has never run has no status label and no restart button.
        QVERIFY(!rows().first()->findChild<QLabel*>("taskRunStatus")); // never run
        QVERIFY(!rows().first()->findChild<PillButton*>("restartButton"));
        QTest::mouseClick(rows().first()->findChild<PillButton*>("runStopButton"), Qt::LeftButton);
        // Finds the label again on each poll and returns an empty string while the row or label is
        // missing.
        const auto status = [this] {
            const QLabel* label = rows().isEmpty() ? nullptr : rows().first()->findChild<QLabel*>("taskRunStatus");
            return label ? label->text() : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(status().startsWith(summary), 10000);
        QCOMPARE(rows().first()->isRunning(), shellStays);

        // Restart runs it again in a fresh shell, shown running until it ends once more.
        const qint64 shell = group->sessionOf(task)->processId();
        // Taken before the restart, so the new run can be told apart by its later timestamps.
        const qint64 ended = group->lastRunOf(task).endedAt;
        QTest::mouseClick(rows().first()->findChild<PillButton*>("restartButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(group->lastRunOf(task).startedAt > ended, 10000);
        // A restart starts a new shell process, not the old one.
        QVERIFY(group->sessionOf(task)->processId() != shell);
        QTRY_VERIFY_WITH_TIMEOUT(group->lastRunOf(task).endedAt > ended && status().startsWith(summary), 10000);
    }

    void deletingAGroupStopsItsShellAndKeepsTheLog()
    {
        const std::shared_ptr<CommandGroup> group = ownGroup();
        auto task = std::make_shared<CommandTask>("t2", "sleeper", "sleep 30");
        group->addTask(task);
        openPage();
        // The card's group button starts every task in the group.
        QTest::mouseClick(cards().first()->findChild<PillButton*>("allButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(group->isTaskRunning(task), 10000);
        const qint64 shell = group->sessionOf(task)->processId();
        // Taken before the delete, since the session may be gone afterwards.
        const QString log = group->sessionOf(task)->logFilePath();

        rightClick(cards().first()->findChild<QWidget*>("groupHeader"));
        // The menu of a group with a running task.
        QCOMPARE(menuLabels(), QStringList({"Stop Group", "Rename Group", "Delete Group"}));
        QTest::mouseClick(menuEntry("Delete Group"), Qt::LeftButton);
        // The registry drops the group at once; the card and the shell go away afterwards.
        QVERIFY(CommandService::instance().groups().isEmpty());
        QTRY_COMPARE(cards().size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(shell), 5000);
        // The log file stays after the group is deleted.
        QVERIFY(QFile::exists(log));
    }

private:
    void openPage()
    {
        // Deleting the previous page, or nullptr on the first call, makes each call a fresh visit
        // to the page.
        delete m_page;
        m_page = new CommandsPage(m_context->commands(), m_window.get());
        m_page->setGeometry(m_window->rect());
        m_page->show();
    }
    // Only cards visible within the page; hidden ones are skipped even if they remain children.
    QList<CommandGroupCard*> cards() const
    {
        QList<CommandGroupCard*> visible;
        for (CommandGroupCard* card : m_page->findChildren<CommandGroupCard*>())
            if (card->isVisibleTo(m_page))
                visible << card;
        return visible;
    }
    // Only visible task rows across all cards, in the order findChildren returns them.
    QList<TaskRow*> rows() const
    {
        QList<TaskRow*> visible;
        for (TaskRow* row : m_page->findChildren<TaskRow*>())
            if (row->isVisibleTo(m_page))
                visible << row;
        return visible;
    }
    // A group of the test's own instead of the default one, whose second task needs the network.
    std::shared_ptr<CommandGroup> ownGroup(const QString& name = "Own")
    {
        // Every call clears the registry and adds a group with the fixed id "own".
        auto group = std::make_shared<CommandGroup>("own", name);
        CommandService& registry = CommandService::instance();
        while (!registry.groups().isEmpty())
            registry.removeGroup(registry.groups().first());
        registry.addGroup(group);
        return group;
    }
    FormDialog* openDialog() const
    {
        ModalOverlay* overlay = ModalOverlay::current(m_page);
        // Unlike a findChild search, this returns nullptr unless the overlay's content itself is a
        // FormDialog.
        return overlay ? qobject_cast<FormDialog*>(overlay->content()) : nullptr;
    }

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child; openPage deletes and replaces it.
    CommandsPage* m_page = nullptr;
    std::unique_ptr<AppContext> m_context;
};

// Creates the QApplication and runs every private slot as a test. The .moc include is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestCommandsPage)
#include "tst_commands_page.moc"
