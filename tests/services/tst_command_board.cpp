/*
 * Tests how the command board outlives a restart. Each test starts an AppContext on a fresh
 * temporary home and awaits restore, which loads the saved board from the database. Changes made
 * through CommandService reach the database through the board store after a short delay, so settle
 * waits for lastWrite before the context is dropped. Restarts compare the encoded groups before
 * and after. Other tests check that the default group is seeded only once, that groups added
 * before restore finishes come after the saved ones, that an unreadable board is reported and left
 * in place, and that a failed write is reported.
 */
#include "db/app_database.h"
#include "db/command_board_dao.h"
#include "services/commands/command_board_store.h"
#include "services/commands/command_group.h"
#include "services/commands/command_service.h"
#include "services/commands/command_task.h"
#include "services/common/app_context.h"
#include "services/common/failure_notices.h"

#include "support/await.h"
#include "support/temp_home.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

using namespace benchloft;
using benchloft::test::await;

class TestCommandBoard : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        startApp();
    }
    void cleanup()
    {
        m_context.reset();
        m_home.reset();
    }

    void boardComesBackAfterARestart()
    {
        // A fresh home seeds a single "Default Commands" group.
        QCOMPARE(names(), QStringList{"Default Commands"});
        CommandService& registry = m_context->commands();
        auto servers = std::make_shared<CommandGroup>("g2", "Servers");
        registry.addGroup(servers);
        servers->addTask(std::make_shared<CommandTask>("t1", "api", "npm run api", "/srv/api"));
        // The quotes and the non-ASCII mark check that names survive encoding unchanged.
        servers->addTask(std::make_shared<CommandTask>("t2", "web \"ui\" ✓", "cd web && npm start"));
        // Renames the seeded group and removes its first task, so both edits must persist.
        registry.groups().first()->renameGroup("Mine");
        registry.groups().first()->removeTask(registry.groups().first()->tasks().first());
        // Captured before settle, so equality after the restart shows that every change reached
        // the database.
        const QByteArray before = CommandBoardStore::encode(registry.groups());
        settle();

        restartApp();
        QCOMPARE(names(), (QStringList{"Mine", "Servers"}));
        QCOMPARE(CommandBoardStore::encode(m_context->commands().groups()), before);
        const auto task = m_context->commands().groups().last()->tasks().first();
        QCOMPARE(task->workingDirectory, QString("/srv/api"));
    }

    void defaultGroupIsSeededOnlyOnce()
    {
        // With the seeded group removed and saved, the stored board is empty; a restart must keep
        // it empty and not seed again.
        m_context->commands().removeGroup(m_context->commands().groups().first());
        settle();
        restartApp();
        QVERIFY(m_context->commands().groups().isEmpty());
    }

    void groupsAddedWhileLoadingStayAfterTheSavedOnes()
    {
        m_context->commands().addGroup(std::make_shared<CommandGroup>("g2", "Saved"));
        settle();
        m_context.reset();
        // A context without restore, so the next group is added before the saved board loads.
        m_context = std::make_unique<AppContext>();
        m_context->commands().addGroup(std::make_shared<CommandGroup>("early", "Early"));
        await(m_context->commandBoard().restore());
        // Restored groups come first, then those added while loading.
        QCOMPARE(names(), (QStringList{"Default Commands", "Saved", "Early"}));
    }

    void unreadableBoardIsReportedAndKept()
    {
        settle();
        m_context.reset();
        {
            // Writes a board whose encoding cannot be read while no context is open; the scope
            // closes this database before the next context opens it.
            AppDatabase database;
            await(database.commandBoardDao().save("[{\"groupId\": 7}]", 1));
        }
        m_context = std::make_unique<AppContext>();
        QSignalSpy notices(&m_context->notices(), &FailureNotices::announced);
        await(m_context->commandBoard().restore());
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().first().toString().startsWith("Commands not loaded: "),
                 qPrintable(notices.first().first().toString()));
        QVERIFY(m_context->commands().groups().isEmpty()); // not seeded over it either

        m_context->commands().addGroup(std::make_shared<CommandGroup>("g2", "New"));
        // Gives the store time to queue the new group, then checks that the stored bytes were not
        // overwritten by the board that failed to load.
        QTest::qWait(50);
        await(m_context->commandBoard().lastWrite());
        QCOMPARE(await(m_context->database().commandBoardDao().load()),
                 std::optional<QByteArray>("[{\"groupId\": 7}]"));
    }

    void failedWriteIsReported()
    {
        settle();
        sqlite3* db = nullptr;
        // Dropping the board's table makes the next delayed write fail.
        const QString file = QDir(m_home->documents()).filePath(AppDatabase::fileName);
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "DROP TABLE command_board", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);

        QSignalSpy notices(&m_context->notices(), &FailureNotices::announced);
        m_context->commands().groups().first()->renameGroup("Renamed");
        // The write runs after a delay, so the notice is polled for.
        QTRY_COMPARE(notices.size(), 1);
        QVERIFY2(notices.first().first().toString().startsWith("Commands not saved: "),
                 qPrintable(notices.first().first().toString()));
    }

private:
    void startApp()
    {
        m_context = std::make_unique<AppContext>();
        await(m_context->commandBoard().restore());
    }
    void restartApp()
    {
        // The old context ends before the new one opens the same database.
        m_context.reset();
        startApp();
    }
    // Lets the store queue the last change and waits until it is written.
    void settle()
    {
        QTest::qWait(20);
        await(m_context->commandBoard().lastWrite());
    }
    // Group names in board order, the form most checks compare.
    QStringList names() const
    {
        QStringList list;
        for (const auto& group : m_context->commands().groups())
            list << group->groupName();
        return list;
    }

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<AppContext> m_context;
};

QTEST_MAIN(TestCommandBoard)
#include "tst_command_board.moc"
