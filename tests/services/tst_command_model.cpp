/*
 * Exercises the command data model without starting any process: CommandGroup's JSON writing and
 * strict parsing, its changed signal and CommandGroupWatcher callbacks, stopping tasks that never
 * ran, dispose, and the CommandService registry's notifications. Each slot builds its own groups
 * from small CommandTask objects. It then checks one of four things: exact bytes, field-by-field
 * equality after a round trip, a thrown CommandFormatError, or the order of notifications recorded
 * by a QSignalSpy or a capturing lambda. Only the last slot touches shared state, the
 * application-wide CommandService instance, and it removes both groups it adds, so the registry
 * ends empty.
 */
#include "services/commands/command_error.h"
#include "services/commands/command_group.h"
#include "services/commands/command_service.h"
#include "services/commands/command_task.h"
#include "services/common/app_context.h"

#include <QSignalSpy>
#include <QTest>

using namespace benchloft;

namespace {

// Builds a task whose name and command are derived from the id, so tests that only care about
// identity need one argument; e.g. "a" gives name "Task a" and command "echo a".
std::shared_ptr<CommandTask> task(const QString& id)
{
    return std::make_shared<CommandTask>(id, QStringLiteral("Task ") + id, QStringLiteral("echo ") + id);
}

} // namespace

class TestCommandModel : public QObject {
    Q_OBJECT

private slots:
    void jsonIsCompactWithKeysInOrder()
    {
        CommandGroup group(QStringLiteral("g1"), QStringLiteral("Servers \"main\""));
        group.addTask(std::make_shared<CommandTask>(QStringLiteral("t1"), QStringLiteral("Wëb"),
                                                    QStringLiteral("npm start\necho done"), QStringLiteral("/srv")));
        // The expected bytes pin the format: no whitespace, keys groupId, groupName, tasks and,
        // per task, id, name, command, workingDirectory in that order; the quotes in the group
        // name and the line break in the command are backslash-escaped, while ë stays as raw UTF-8
        // bytes.
        QCOMPARE(
            group.toJson(),
            QByteArray(
                "{\"groupId\":\"g1\",\"groupName\":\"Servers \\\"main\\\"\",\"tasks\":[{\"id\":\"t1\",\"name\":\"Wëb\","
                "\"command\":\"npm start\\necho done\",\"workingDirectory\":\"/srv\"}]}"));
        // A group without tasks still writes the tasks key, as an empty array.
        QCOMPARE(CommandGroup(QStringLiteral("e"), QStringLiteral("E")).toJson(),
                 QByteArray("{\"groupId\":\"e\",\"groupName\":\"E\",\"tasks\":[]}"));
    }

    // Round trips an empty group and one with three tasks whose commands hold both kinds of quote.
    void jsonRoundTripKeepsEveryField_data()
    {
        QTest::addColumn<int>("taskCount");
        QTest::newRow("nominal: no tasks") << 0;
        QTest::newRow("nominal: three tasks") << 3;
    }
    void jsonRoundTripKeepsEveryField()
    {
        QFETCH(int, taskCount);
        // The tick in the id checks that non-ASCII text survives parsing as well as writing.
        CommandGroup group(QStringLiteral("group-✓"), QStringLiteral("Name"));
        for (int i = 0; i < taskCount; ++i)
            group.addTask(std::make_shared<CommandTask>(QString::number(i), QStringLiteral("n%1").arg(i),
                                                        QStringLiteral("c%1 'q' \"d\"").arg(i),
                                                        QStringLiteral("/w%1").arg(i)));
        const auto copy = CommandGroup::fromJson(group.toJson());
        QCOMPARE(copy->groupId(), group.groupId());
        QCOMPARE(copy->groupName(), group.groupName());
        QCOMPARE(copy->tasks().size(), group.tasks().size());
        for (qsizetype i = 0; i < group.tasks().size(); ++i) {
            QCOMPARE(copy->tasks()[i]->id, group.tasks()[i]->id);
            QCOMPARE(copy->tasks()[i]->name, group.tasks()[i]->name);
            QCOMPARE(copy->tasks()[i]->command, group.tasks()[i]->command);
            QCOMPARE(copy->tasks()[i]->workingDirectory, group.tasks()[i]->workingDirectory);
            // Parsed tasks come back without a session, so a loaded group starts idle.
            QVERIFY(!copy->sessionOf(copy->tasks()[i]));
        }
        // Writing the copy again must give the same bytes, so the round trip is stable and not
        // just field-equal.
        QCOMPARE(copy->toJson(), group.toJson());
    }

    void fromJsonIgnoresExtraKeys()
    {
        // Keys appear out of the written order, with unknown extras at both levels; parsing must
        // look fields up by name and skip the rest.
        const auto group =
            CommandGroup::fromJson("{\"extra\":1,\"groupName\":\"N\",\"groupId\":\"G\",\"tasks\":[{\"x\":[],"
                                   "\"workingDirectory\":\"/\",\"command\":\"c\",\"name\":\"n\",\"id\":\"i\"}]}");
        QCOMPARE(group->groupId(), QStringLiteral("G"));
        QCOMPARE(group->tasks().size(), 1);
        QCOMPARE(group->tasks()[0]->workingDirectory, QStringLiteral("/"));
    }

    void fromJsonRejectsTheWholeGroup_data()
    {
        QTest::addColumn<QByteArray>("json");
        const QByteArray okTask = "{\"id\":\"i\",\"name\":\"n\",\"command\":\"c\",\"workingDirectory\":\"/\"}";
        // The first task here is valid; rejecting the group anyway shows that parsing keeps no
        // partial list of tasks.
        QTest::newRow("robustness: task without workingDirectory")
            << QByteArray("{\"groupId\":\"g\",\"groupName\":\"n\",\"tasks\":[" + okTask +
                          ",{\"id\":\"i\",\"name\":\"n\",\"command\":\"c\"}]}");
        QTest::newRow("robustness: no groupId") << QByteArray("{\"groupName\":\"n\",\"tasks\":[]}");
        QTest::newRow("robustness: groupName not a string")
            << QByteArray("{\"groupId\":\"g\",\"groupName\":5,\"tasks\":[]}");
        QTest::newRow("robustness: groupId null") << QByteArray("{\"groupId\":null,\"groupName\":\"n\",\"tasks\":[]}");
        QTest::newRow("robustness: no tasks") << QByteArray("{\"groupId\":\"g\",\"groupName\":\"n\"}");
        QTest::newRow("robustness: tasks an object")
            << QByteArray("{\"groupId\":\"g\",\"groupName\":\"n\",\"tasks\":{}}");
        QTest::newRow("robustness: task not an object")
            << QByteArray("{\"groupId\":\"g\",\"groupName\":\"n\",\"tasks\":[\"t\"]}");
        QTest::newRow("robustness: task id a number")
            << QByteArray("{\"groupId\":\"g\",\"groupName\":\"n\",\"tasks\":[{\"id\":1,\"name\":\"n\",\"command\":"
                          "\"c\",\"workingDirectory\":\"/\"}]}");
        QTest::newRow("robustness: top level an array") << QByteArray("[]");
        QTest::newRow("robustness: not JSON") << QByteArray("{\"groupId\":\"g\",");
        QTest::newRow("robustness: empty text") << QByteArray();
    }
    void fromJsonRejectsTheWholeGroup()
    {
        QFETCH(QByteArray, json);
        // Every row must throw CommandFormatError itself; returning an empty or partly filled
        // group would fail the check.
        QVERIFY_THROWS_EXCEPTION(CommandFormatError, CommandGroup::fromJson(json));
    }

    void groupNotifiesAfterEachChange()
    {
        CommandGroup group(QStringLiteral("g"), QStringLiteral("G"));
        QStringList seen;
        // Records the group name plus the task count at each notification, so the list shows both
        // the order of signals and the state each one saw.
        connect(&group, &CommandGroup::changed, this,
                [&] { seen << group.groupName() + QString::number(group.tasks().size()); });
        const auto a = task(QStringLiteral("a"));
        group.addTask(a);
        group.renameGroup(QStringLiteral("H"));
        group.renameTask(a, QStringLiteral("renamed"));
        QCOMPARE(a->name, QStringLiteral("renamed"));
        // A distinct task with the same fields is not a member, since removal matches the object;
        // the group still emits changed, which is why a third "H1" is expected.
        group.removeTask(task(QStringLiteral("a"))); // equal fields, other object: not removed
        group.removeTask(a);
        // Trace: addTask gives "G1", renameGroup "H1", renameTask "H1", the non-member removal
        // "H1", removing a "H0".
        QCOMPARE(seen, (QStringList{"G1", "H1", "H1", "H1", "H0"}));
    }

    void stoppingTasksThatNeverRanOnlyNotifies()
    {
        CommandGroup group(QStringLiteral("g"), QStringLiteral("G"));
        for (const char* id : {"1", "2", "3"})
            group.addTask(task(QLatin1String(id)));
        QSignalSpy spy(&group, &CommandGroup::changed);
        group.stopAll();
        // Three tasks that never ran give one notification each when all are stopped, and stopping
        // one alone gives a fourth.
        QCOMPARE(spy.count(), 3);
        group.stopTask(group.tasks()[0]);
        QCOMPARE(spy.count(), 4);
        // Stopping creates no session and leaves the group idle.
        QVERIFY(!group.isRunning());
        QVERIFY(!group.sessionOf(group.tasks()[0]));
    }

    void disposeDropsObserversWithoutNotifying()
    {
        CommandGroup group(QStringLiteral("g"), QStringLiteral("G"));
        group.addTask(task(QStringLiteral("1")));
        QSignalSpy spy(&group, &CommandGroup::changed);
        group.dispose();
        group.renameGroup(QStringLiteral("late"));
        // After dispose the group emits nothing, even for a change that still alters its name.
        QCOMPARE(spy.count(), 0);
    }

    // Watchers hear what the signal announces, in the order they came; one taken off while
    // another is told is not told, and dispose drops them all.
    void watchersAreToldOfChangesUntilTheyStop()
    {
        struct Watcher : CommandGroupWatcher {
            Watcher(QStringList* list, QString label) : heard(list), name(std::move(label)) {}
            virtual ~Watcher() = default;
            QStringList* heard;
            QString name;
            std::function<void()> onChange;
            void groupChanged() override
            {
                *heard << name;
                if (onChange)
                    onChange();
            }
            void runReported() override { *heard << name + "-run"; }
        };
        CommandGroup group(QStringLiteral("g"), QStringLiteral("G"));
        QStringList heard;
        connect(&group, &CommandGroup::changed, this, [&] { heard << "signal"; });
        Watcher first(&heard, "first");
        Watcher second(&heard, "second");
        // The first watcher takes the second off while it is being told, so notifying must cope
        // with the watcher list changing under it.
        first.onChange = [&] { group.unwatch(&second); };
        group.watch(&first);
        group.watch(&second);
        group.addTask(task(QStringLiteral("1")));
        // The signal fires before the watchers; second is missing because first unwatched it.
        QCOMPARE(heard, (QStringList{"signal", "first"}));
        group.unwatch(&first);
        group.renameGroup(QStringLiteral("H"));
        // Only the signal is added for this rename, as no watcher remains.
        QCOMPARE(heard.size(), 3);
        group.watch(&second);
        group.dispose();
        group.renameGroup(QStringLiteral("late"));
        // Dispose silences the signal as well as the re-added watcher, so the rename adds nothing.
        QCOMPARE(heard.size(), 3);
    }

    void registryNotifiesOnAddAndRemove()
    {
        // The application's registry is its context's (the context opens no file until asked).
        const AppContext context;
        CommandService& registry = CommandService::instance();
        // The singleton and the context's registry are the same object, so changes made through
        // either are seen by both.
        QCOMPARE(&registry, &context.commands());
        QSignalSpy spy(&registry, &CommandService::changed);
        auto first = std::make_shared<CommandGroup>(QStringLiteral("1"), QStringLiteral("One"));
        auto second = std::make_shared<CommandGroup>(QStringLiteral("2"), QStringLiteral("Two"));
        registry.addGroup(first);
        registry.addGroup(second);
        QCOMPARE(registry.groups(), (QList<std::shared_ptr<CommandGroup>>{first, second}));
        QSignalSpy groupSpy(first.get(), &CommandGroup::changed);
        registry.removeGroup(first);
        QCOMPARE(registry.groups(), (QList<std::shared_ptr<CommandGroup>>{second}));
        // Two adds and one removal give three registry notifications; groups() keeps insertion
        // order.
        QCOMPARE(spy.count(), 3);
        first->renameGroup(QStringLiteral("disposed"));
        // The registry disposed the group it removed, so renaming it emits nothing.
        QCOMPARE(groupSpy.count(), 0);
        // The second group goes too, leaving the shared instance empty.
        registry.removeGroup(second);
        QVERIFY(registry.groups().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCommandModel)
#include "tst_command_model.moc"
