/*
 * Checks findOnCanvas against a canvas holding each kind of node, comparing its hits as "<node
 * id>: <field>" strings in order. Each data row builds a fresh canvas. On it, two notes, a command
 * group whose first task really ran in a shell, and two pictures are placed so that list order
 * differs from top-to-bottom, left-to-right order. init gives each row a temporary home with a
 * .zshrc and a new AppContext. cleanup drops the nodes before the context and the home.
 */
#include "services/canvas/canvas_search.h"
#include "services/commands/command_group.h"
#include "services/commands/command_session.h"
#include "services/commands/command_task.h"
#include "services/common/app_context.h"
#include "services/terminal/terminal_screen.h"

#include "support/await.h"
#include "support/temp_home.h"

#include <QTest>

using namespace benchloft;
using benchloft::test::await;

// Find on the canvas over every kind of node, with a real shell for task output.
class TestCanvasSearch : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<AppContext> m_context; // ends the shells the tests start
    QList<std::shared_ptr<CanvasNodeModel>> m_nodes;

    // Notes, a command group whose first task has run (its output is on its screen) and pictures,
    // placed so that paint order and reading order differ.
    void buildCanvas()
    {
        // The id is "note " plus the first word of the text, so "lower note: ship the release"
        // becomes "note lower".
        auto note = [](QPointF at, const QString& text) {
            return std::make_shared<CanvasNoteModel>(QString("note " + text.section(" ", 0, 0)), at, QSizeF(300, 200),
                                                     text, false);
        };
        auto group = std::make_shared<CommandGroup>("g", "Deploy Servers");
        // The shell computes 42, so "wave-42" appears only in the task's output and never in its
        // command text; a hit on it can only come from the screen.
        auto ran = std::make_shared<CommandTask>("t1", "Greet", "printf 'wave-%s\\n' $((40+2))");
        group->addTask(ran);
        group->addTask(std::make_shared<CommandTask>("t2", "Build", "make -j2 all"));
        await(group->startTask(ran));
        // Waits up to 10 seconds for the output to reach the terminal screen before searching it.
        QTRY_VERIFY_WITH_TIMEOUT(group->sessionOf(ran)->terminal()->text().contains("wave-42"), 10000);

        // The lower note comes first in the list but lies lowest. The upper note (4000,4000) and
        // the image (4600,4000) share a top edge, so reading order puts them left to right before
        // the note at 5000.
        m_nodes = {
            note({5000, 5000}, "lower note: ship the release"), note({4000, 4000}, "upper note: Release notes"),
            std::make_shared<CanvasCommandModel>(QString("command"), QPointF(4500, 4500), QSizeF(350, 250), group),
            std::make_shared<CanvasImageModel>(QString("image"), QPointF(4600, 4000), QSizeF(100, 100),
                                               "/somewhere/Release-diagram.PNG"),
            std::make_shared<CanvasImageModel>(QString("no file"), QPointF(0, 0), QSizeF(100, 100), std::nullopt)};
    }

private slots:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        QVERIFY(m_home->writeFile(".zshrc"));
        m_context = std::make_unique<AppContext>();
    }
    void cleanup()
    {
        // The nodes hold the group and its shell sessions, so they go before the context that ends
        // the shells.
        m_nodes.clear();
        m_context.reset();
        m_home.reset();
    }

    void findsEachKindInReadingOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // "<node id>: <field>" in order
        QTest::newRow("note text") << "SHIP THE" << QStringList{"note lower: note"};
        QTest::newRow("group name") << "deploy" << QStringList{"command: group name"};
        QTest::newRow("task name") << "build" << QStringList{"command: task name"};
        QTest::newRow("command") << "make -j2" << QStringList{"command: command"};
        QTest::newRow("output of a task that ran") << "wave-42" << QStringList{"command: output of Greet"};
        QTest::newRow("image file name") << "diagram.png" << QStringList{"image: image file name"};
        // The folder part of the picture's path is not searched, only its file name.
        QTest::newRow("a folder is no file name") << "somewhere" << QStringList{};
        QTest::newRow("none") << "nowhere to be found" << QStringList{};
        QTest::newRow("empty text finds nothing") << "" << QStringList{};
        QTest::newRow("many, top to bottom then left to right")
            << "release" << QStringList{"note upper: note", "image: image file name", "note lower: note"};
    }
    void findsEachKindInReadingOrder()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        buildCanvas();
        QStringList found;
        // Each hit is turned into its node id and field name, the form the expected lists use.
        for (const CanvasHit& hit : findOnCanvas(m_nodes, text))
            found << *hit.node->id + ": " + hit.field;
        QCOMPARE(found, expected);
    }
};

QTEST_MAIN(TestCanvasSearch)
#include "tst_canvas_search.moc"
