/*
 * Tests CanvasDocument, the open canvas, against a real AppContext built over a temporary home
 * with a .zshrc written into it. The helpers save canvases directly through CanvasService, open
 * them and wait for loading to end, and wait for the database backlog to drain before reading
 * rows. shown() and stored() render the document's nodes and the stored rows in one "x,y wxh text"
 * format, so a single string comparison checks that what is shown is what was written. The cases
 * cover failed loads, undo and redo, clamping of absurd stored values, vanished rows, failure
 * notices, unreadable rows kept through saves, reattaching running command groups, and saves that
 * finish after the document has moved on.
 */
#include "core/error.h"
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "db/canvas_item_dao.h"
#include "db/sqlite_connection.h"
#include "services/canvas/canvas_document.h"
#include "services/canvas/canvas_service.h"
#include "services/commands/command_group.h"
#include "services/commands/command_service.h"
#include "services/commands/command_task.h"
#include "services/common/app_context.h"
#include "services/common/failure_notices.h"

#include "support/await.h"
#include "support/temp_home.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <utility>

using namespace benchloft;
using benchloft::test::await;

namespace {

// A note row with no id at 4600,4600 sized 300x200; the text goes into sourcePath, which stored()
// reads back as the note's text.
CanvasItemInput noteInput(const QString& text)
{
    return CanvasItemInput{std::nullopt, QStringLiteral("note"), text, 4600, 4600, 300, 200};
}

// A command row whose sourcePath is the group's toJson output, sized 350x250 at the same spot as
// the notes.
CanvasItemInput commandInput(const CommandGroup& group)
{
    return CanvasItemInput{std::nullopt, QStringLiteral("command"), QString::fromUtf8(group.toJson()), 4600, 4600, 350,
                           250};
}

} // namespace

// The open canvas without widgets: loads and saves against the real database, command groups with
// a real zsh in a temporary home.
class TestCanvasDocument : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> m_home;
    // Rebuilt in init and destroyed in cleanup before m_home, so each test starts from a fresh
    // context.
    std::unique_ptr<AppContext> m_context;

    CanvasDocument& document() const { return m_context->canvas(); }
    AppDatabase& database() const { return m_context->database(); }

    // Saves straight through CanvasService, bypassing the document; the request carries no
    // canvasId, and the awaited result is used as the id of the canvas it created.
    qint64 saveDirectly(const QList<CanvasItemInput>& items, const QString& name = "Board")
    {
        CanvasSaveRequest request;
        request.items = items;
        request.name = name;
        return await(m_context->canvasService().saveCanvas(request));
    }

    // Opening is asynchronous; QTRY_VERIFY spins the event loop until isLoading turns false and
    // fails the test if it never does.
    void openAndWait(qint64 id)
    {
        document().open(id);
        QTRY_VERIFY(!document().isLoading());
    }

    QList<CanvasItem> storedItems(qint64 id) { return await(database().canvasItemDao().getItemsForCanvas(id)); }

    // Waits until the database has no queued work, so saves the document queued have reached the
    // rows before they are read back.
    void settle() { QTRY_COMPARE(database().backlog(), 0); }

    // The nodes in paint order, as "x,y wxh text" lines: of the document, and as stored.
    QString shown() const
    {
        QStringList lines;
        for (const auto& node : document().nodes()) {
            // Nodes other than notes print "-", so only frames and note text take part in the
            // comparison.
            const QString text =
                node->kind() == CanvasNodeModel::Kind::Note ? static_cast<CanvasNoteModel&>(*node).content : "-";
            lines << QStringLiteral("%1,%2 %3x%4 %5")
                         .arg(node->position.x())
                         .arg(node->position.y())
                         .arg(node->size.width())
                         .arg(node->size.height())
                         .arg(text);
        }
        // Three default notes come out as "4600,4600 300x200 a|4600,4600 300x200 b|4600,4600
        // 300x200 c".
        return lines.join('|');
    }
    QString stored(qint64 id)
    {
        QStringList lines;
        for (const CanvasItem& item : storedItems(id)) {
            // Mirrors shown() for stored rows: a note's text is its sourcePath, and an absent one
            // counts as empty.
            const QString text = item.itemType == "note" ? item.sourcePath.value_or(QString()) : "-";
            lines << QStringLiteral("%1,%2 %3x%4 %5")
                         .arg(item.positionX)
                         .arg(item.positionY)
                         .arg(item.width)
                         .arg(item.height)
                         .arg(text);
        }
        return lines.join('|');
    }

private slots:
    void init()
    {
        // The home is prepared before the context is created, and a failed write of .zshrc stops
        // the test there.
        m_home = std::make_unique<test::TempHome>();
        QVERIFY(m_home->writeFile(".zshrc"));
        m_context = std::make_unique<AppContext>();
    }
    void cleanup()
    {
        // The context goes before the home it was built over.
        m_context.reset(); // ends every shell the test started
        m_home.reset();
    }

    // A canvas that cannot be read is not adopted: the document keeps what it showed and says why,
    // and nothing is saved under the id it could not open.
    void aFailedLoadLeavesTheDocumentAsItWas_data()
    {
        QTest::addColumn<bool>("fromSavedCanvas");
        QTest::newRow("robustness: over a saved canvas") << true;
        QTest::newRow("robustness: over a new canvas") << false;
    }
    void aFailedLoadLeavesTheDocumentAsItWas()
    {
        QFETCH(bool, fromSavedCanvas);
        // A canvas is saved in every row, but only opened when fromSavedCanvas; otherwise the
        // document stays on its new unsaved canvas.
        const qint64 shown = saveDirectly({noteInput("kept")});
        if (fromSavedCanvas)
            openAndWait(shown);
        const std::optional<qint64> before = document().id();
        const qsizetype nodes = document().nodes().size();
        QSignalSpy announced(&m_context->notices(), &FailureNotices::announced);
        // Registered before the load so the expected warning does not fail the test.
        QTest::ignoreMessage(QtWarningMsg, "Error loading canvas: This canvas no longer exists");
        // 4242 is a canvas id this test never saved.
        openAndWait(4242);
        QCOMPARE(document().id(), before);
        QCOMPARE(document().nodes().size(), nodes);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced[0][0].toString(), QString("Canvas not opened: This canvas no longer exists"));

        QSignalSpy requested(&document(), &CanvasDocument::saveRequested);
        document().appendNode(
            std::make_shared<CanvasNoteModel>(std::nullopt, QPointF(1, 1), QSizeF(300, 200), "x", true));
        settle();
        // An edit after the failed load autosaves the canvas the document kept: one request for a
        // saved canvas, none for an unsaved one, and never any rows under 4242.
        QCOMPARE(requested.count(), fromSavedCanvas ? 1 : 0);
        QCOMPARE(storedItems(4242).size(), 0);
    }

    // Every step the user takes can be undone and redone, and each result is what is stored.
    void undoAndRedo_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("nominal: add") << "add";
        QTest::newRow("nominal: delete") << "delete";
        QTest::newRow("nominal: delete two at once") << "delete two";
        QTest::newRow("nominal: move two together (raising the dragged one)") << "move";
        QTest::newRow("nominal: resize") << "resize";
        QTest::newRow("nominal: bring to front") << "front";
        QTest::newRow("nominal: a burst of typing is one step") << "type";
    }
    void undoAndRedo()
    {
        QFETCH(QString, action);
        // Three notes with the same frame, so shown() tells them apart only by text and order.
        const qint64 id = saveDirectly({noteInput("a"), noteInput("b"), noteInput("c")});
        openAndWait(id);
        CanvasDocument& doc = document();
        const auto nodes = doc.nodes();
        const QString before = shown();
        if (action == "add") {
            doc.appendNode(std::make_shared<CanvasNoteModel>(std::nullopt, QPointF(1, 2), QSizeF(300, 200), "d", true));
        } else if (action == "delete") {
            doc.removeNode(*nodes[1]);
        } else if (action == "delete two") {
            // The two nodes are passed out of paint order, yet undo must restore both at their
            // places.
            doc.removeNodes({nodes[2].get(), nodes[0].get()});
        } else if (action == "move") {
            // The frames from before the gesture are what framesChanged receives, which turns the
            // whole drag into one undoable step.
            const CanvasEdit::Frame frame0{nodes[0]->position, nodes[0]->size};
            const CanvasEdit::Frame frame1{nodes[1]->position, nodes[1]->size};
            // The node is raised without recording a step; the returned index goes into
            // framesChanged so undo can put it back, while -1 marks the node that was not raised.
            const qsizetype from = doc.bringToFront(*nodes[0], false);
            // Each drag step autosaves through nodeChanged, but none of them is a separate undo
            // step.
            for (int step = 0; step < 3; ++step) { // drag steps, each saved
                nodes[0]->position += QPointF(10, 5);
                nodes[1]->position += QPointF(10, 5);
                doc.nodeChanged(*nodes[0]);
                doc.nodeChanged(*nodes[1]);
            }
            doc.framesChanged({{nodes[0].get(), frame0, from}, {nodes[1].get(), frame1, -1}});
        } else if (action == "resize") {
            const CanvasEdit::Frame frame{nodes[2]->position, nodes[2]->size};
            // Resizing from the top-left corner changes both the size and the position.
            nodes[2]->size = QSizeF(500, 400);
            nodes[2]->position -= QPointF(20, 20);
            doc.nodeChanged(*nodes[2]);
            doc.framesChanged({{nodes[2].get(), frame, -1}});
        } else if (action == "front") {
            doc.bringToFront(*nodes[0]);
        } else {
            // Three keystrokes, each reporting the previous text; one undo must bring back "b".
            auto& note = static_cast<CanvasNoteModel&>(*nodes[1]);
            for (const char* text : {"b1", "b12", "b123"}) {
                const QString old = std::exchange(note.content, text);
                doc.noteTextChanged(note, old);
            }
        }
        settle();
        const QString after = shown();
        QVERIFY(after != before);
        QCOMPARE(stored(id), after);
        QVERIFY(doc.canUndo());

        // A single undo returns exactly to the starting state for every action, which is how the
        // drag and the typing burst are shown to be one step each.
        doc.undo();
        QCOMPARE(shown(), before);
        settle();
        QCOMPARE(stored(id), before);
        QVERIFY(!doc.canUndo());
        QVERIFY(doc.canRedo());

        doc.redo();
        QCOMPARE(shown(), after);
        settle();
        QCOMPARE(stored(id), after);
        QVERIFY(!doc.canRedo());
        // The very nodes come back (a command group's running tasks with them).
        for (const auto& node : nodes) {
            // After a redone delete the removed nodes are gone again, so the identity check only
            // runs for the other actions.
            if (action.startsWith("delete"))
                break;
            // contains compares the shared pointers, so the very same node objects must be back,
            // not equal copies.
            QVERIFY(doc.nodes().contains(node));
        }
    }

    void aNewStepClearsRedoAndALoadClearsBoth()
    {
        const qint64 id = saveDirectly({noteInput("a")});
        openAndWait(id);
        CanvasDocument& doc = document();
        doc.removeNode(*doc.nodes()[0]);
        doc.undo();
        QVERIFY(doc.canRedo());
        // A new step after an undo discards the redo stack but is itself undoable.
        doc.appendNode(std::make_shared<CanvasNoteModel>(std::nullopt, QPointF(), QSizeF(300, 200), "n", false));
        QVERIFY(!doc.canRedo());
        QVERIFY(doc.canUndo());
        // Starting a new canvas clears the undo stack as well.
        doc.newCanvas();
        QVERIFY(!doc.canUndo());
    }

    // Absurd stored values (edited by hand, written by a broken build) load as values the canvas
    // can draw, recenter and save.
    void absurdStoredValuesLoadAndSave_data()
    {
        QTest::addColumn<QString>("canvasSql"); // SET clause for saved_canvases
        QTest::addColumn<QString>("itemSql");   // SET clause for canvas_items
        QTest::addColumn<double>("scale");      // the scale loaded
        // Zero, negative and infinite scales load as 1.0, while finite scales outside the zoom
        // range are clamped to its ends, 10 and 0.1.
        QTest::newRow("robustness: zero scale") << "viewport_scale = 0"
                                                << "" << 1.0;
        QTest::newRow("robustness: negative scale") << "viewport_scale = -3"
                                                    << "" << 1.0;
        QTest::newRow("robustness: infinite scale") << "viewport_scale = 9e999"
                                                    << "" << 1.0;
        QTest::newRow("robustness: scale above the zoom range") << "viewport_scale = 1e6"
                                                                << "" << 10.0;
        QTest::newRow("robustness: scale below the zoom range") << "viewport_scale = 1e-9"
                                                                << "" << 0.1;
        QTest::newRow("robustness: infinite translation") << "viewport_x = 9e999, viewport_y = -9e999"
                                                          << "" << 1.0;
        QTest::newRow("robustness: huge translation") << "viewport_x = 1e300, viewport_y = 1e300"
                                                      << "" << 1.0;
        QTest::newRow("robustness: infinite node position") << ""
                                                            << "position_x = 9e999, position_y = -9e999" << 1.0;
        QTest::newRow("robustness: infinite and zero node size") << ""
                                                                 << "width = 9e999, height = 0" << 1.0;
        QTest::newRow("robustness: negative node size") << ""
                                                        << "width = -5, height = -1e300" << 1.0;
        QTest::newRow("robustness: node far outside the square") << ""
                                                                 << "position_x = 1e300, position_y = -1e300" << 1.0;
    }
    void absurdStoredValuesLoadAndSave()
    {
        QFETCH(QString, canvasSql);
        QFETCH(QString, itemSql);
        QFETCH(double, scale);
        const qint64 id = saveDirectly({noteInput("n")});
        // The SET clauses carry no WHERE, so they change every row of the table, including the
        // canvas just saved.
        await(database().run([&](SqliteConnection& c) {
            if (!canvasSql.isEmpty())
                c.execute(("UPDATE saved_canvases SET " + canvasSql).toUtf8().constData());
            if (!itemSql.isEmpty())
                c.execute(("UPDATE canvas_items SET " + itemSql).toUtf8().constData());
        }));
        openAndWait(id);
        // The canvas is adopted despite its values rather than refused as a failed load.
        QCOMPARE(document().id(), std::optional<qint64>(id));
        const Viewport view = document().viewport();
        QCOMPARE(view.scale, scale);
        QVERIFY(std::isfinite(view.x) && std::isfinite(view.y));
        // The view's top-left corner is within a square of the square.
        QVERIFY(-view.x / view.scale >= -10000 && -view.x / view.scale <= 20000);
        const CanvasNodeModel& node = *document().nodes()[0];
        QVERIFY(node.size.width() >= 1 && node.size.width() <= 10000);
        QVERIFY(node.size.height() >= 1 && node.size.height() <= 10000);
        // Some of it is inside the square, so it can be grabbed.
        QVERIFY(QRectF(node.position, node.size).intersects(QRectF(0, 0, 10000, 10000)));

        QSignalSpy announced(&m_context->notices(), &FailureNotices::announced);
        QSignalSpy saved(&document(), &CanvasDocument::saved);
        // Saving the corrected values must succeed once without any failure notice.
        document().autoSave();
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(announced.count(), 0);
        const std::optional<SavedCanvas> stored = await(database().canvasDao().getCanvas(id));
        // The stored scale is the clamped value that was loaded, not the absurd one written by
        // hand.
        QCOMPARE(stored->viewportScale, scale);
        QCOMPARE(storedItems(id)[0].width, node.size.width());
    }

    // A view that is not finite is never taken.
    void aViewportThatIsNotFiniteIsRefused()
    {
        const Viewport before = document().viewport();
        document().setViewport(Viewport{std::nan(""), 0, 1});
        document().setViewport(Viewport{0, 0, std::numeric_limits<double>::infinity()});
        // A zero scale is refused along with NaN and infinity.
        document().setViewport(Viewport{0, 0, 0});
        QCOMPARE(document().viewport(), before);
    }

    // The row went away while the canvas was open (another window, a restored backup): the save
    // fails, says so once, writes no orphan items, and the next save makes a new canvas.
    void anUpdateOfAVanishedCanvasFailsAndSavingAgainMakesANewOne()
    {
        const qint64 id = saveDirectly({noteInput("a")});
        openAndWait(id);
        // Removes the row and its items from under the open document, on the database worker.
        await(database().run([id](SqliteConnection& connection) {
            SqliteStatement remove = connection.prepare("DELETE FROM saved_canvases WHERE id = ?");
            remove.bindInt64(1, id);
            remove.execute();
            CanvasItemDao::deleteItemsForCanvas(connection, id);
        }));
        QSignalSpy announced(&m_context->notices(), &FailureNotices::announced);
        QSignalSpy vanished(&document(), &CanvasDocument::vanished);
        QSignalSpy saved(&document(), &CanvasDocument::saved);
        QTest::ignoreMessage(QtWarningMsg, "Error saving canvas: This canvas no longer exists");
        // Appending a node triggers an autosave, which finds the row gone.
        document().appendNode(
            std::make_shared<CanvasNoteModel>(std::nullopt, QPointF(1, 1), QSizeF(300, 200), "b", true));
        QTRY_COMPARE(vanished.count(), 1);
        QCOMPARE(saved.count(), 0);
        // The document drops the id but keeps both nodes, so the user's work stays on screen.
        QVERIFY(!document().id());
        QCOMPARE(document().nodes().size(), 2);
        QCOMPARE(storedItems(id).size(), 0);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced[0][0].toString(), QString("Canvas not saved: This canvas no longer exists"));

        // An explicit save then creates a new canvas that holds both nodes.
        document().save("Rescued", false, true);
        QTRY_COMPARE(saved.count(), 1);
        const qint64 rescued = *document().id();
        QVERIFY(rescued != id);
        QCOMPARE(await(database().canvasDao().getCanvas(rescued))->name, QString("Rescued"));
        QCOMPARE(storedItems(rescued).size(), 2);
    }

    // Every autosave into a database that refuses writes fails; the user hears of it once, and
    // again only after a save has worked in between.
    void aFailingAutosaveIsAnnouncedOncePerCause()
    {
        const qint64 id = saveDirectly({noteInput("a")});
        openAndWait(id);
        // The trigger aborts every UPDATE of saved_canvases with a read-only error; dropping it
        // lets writes through again.
        auto refuseWrites = [this](bool refuse) {
            await(database().run([refuse](SqliteConnection& connection) {
                connection.execute(refuse ? "CREATE TRIGGER refuse BEFORE UPDATE ON saved_canvases "
                                            "BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END"
                                          : "DROP TRIGGER refuse");
            }));
        };
        QSignalSpy announced(&m_context->notices(), &FailureNotices::announced);
        // One edit: mark the first node changed, let the queued save run, then process events so
        // its failure reaches the notices.
        const auto change = [this] {
            document().nodeChanged(*document().nodes().first());
            settle();
            QCoreApplication::processEvents();
        };
        // Each of the three failing saves logs its own warning, so three are registered.
        refuseWrites(true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error saving canvas: .*readonly"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error saving canvas: .*readonly"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error saving canvas: .*readonly"));
        change();
        change();
        change();
        // Three failures in a row raise a single notice.
        QCOMPARE(announced.count(), 1);
        QVERIFY(announced[0][0].toString().startsWith("Canvas not saved: "));
        // A refused write keeps the id; only a vanished row makes the document forget it.
        QCOMPARE(document().id(), std::optional<qint64>(id)); // a failure that is not a vanished row

        // One successful save in between resets the notice, so the next failure is announced
        // again, bringing the count to 2.
        refuseWrites(false);
        change();
        refuseWrites(true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error saving canvas: .*readonly"));
        change();
        QCOMPARE(announced.count(), 2);
    }

    // Rows written by a newer version, or damaged, are neither shown nor lost.
    void unreadableRowsSurviveAutosavesUnchanged()
    {
        CommandGroup group("g", "Build");
        group.addTask(std::make_shared<CommandTask>("t", "make", "make"));
        const qint64 id = saveDirectly({noteInput("a"), noteInput("b"), commandInput(group),
                                        CanvasItemInput{std::nullopt, "image", "/pictures/p.png", 0, 0, 20, 20}});
        // Two rows the document cannot decode, an unknown type and a command with cut-off JSON,
        // written straight to the table without going through encoding.
        const QList<CanvasItem> unreadable{
            CanvasItem{"sticker-1", id, "sticker", "{\"shape\":\"star\"}", QByteArray("bytes"), 5, 6, 7, 8, 10},
            CanvasItem{"broken-1", id, "command", "{\"groupId\":", std::nullopt, 1, 2, 3, 4, 11},
        };
        await(database().run([unreadable](SqliteConnection& c) { CanvasItemDao::upsertItems(c, unreadable); }));
        // Four saved items plus the two written by hand.
        QCOMPARE(storedItems(id).size(), 6);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error decoding canvas item: unknown item type"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error decoding command node: "));
        openAndWait(id);
        // Only four rows decode; keptItemIds lists the other two in stored order.
        QCOMPARE(document().nodes().size(), 4);
        QCOMPARE(document().keptItemIds(), (QStringList{"sticker-1", "broken-1"}));

        document().nodeChanged(*document().nodes().first());
        document().appendNode(
            std::make_shared<CanvasNoteModel>(std::nullopt, QPointF(1, 1), QSizeF(300, 200), "c", true));
        settle();
        const QList<CanvasItem> items = storedItems(id);
        // The six earlier rows plus the new note, with the unreadable rows unchanged field for
        // field.
        QCOMPARE(items.size(), 7);
        for (const CanvasItem& row : unreadable)
            QVERIFY2(items.contains(row), qPrintable(row.id));
    }

    // Running tasks stay reachable: leaving a canvas for another and coming back shows the same
    // group with its shell still running, which then stops for good.
    void runningGroupsAreReattachedWhenTheirCanvasLoadsAgain()
    {
        CommandGroup stored("g-live", "Servers");
        // The task prints and then sleeps, so it keeps running for the rest of the test.
        stored.addTask(std::make_shared<CommandTask>("t-live", "serve", "echo ready-$((6*7)); sleep 1000"));
        const qint64 withTask = saveDirectly({commandInput(stored)}, "Servers");
        // Another canvas holding a group of the same id (a bundle imported twice) keeps its own.
        CommandGroup twin("g-live", "Servers elsewhere");
        const qint64 other = saveDirectly({commandInput(twin)}, "Other");

        openAndWait(withTask);
        const auto& node = static_cast<const CanvasCommandModel&>(*document().nodes().first());
        const std::shared_ptr<CommandGroup> live = node.group;
        const std::shared_ptr<CommandTask> task = live->tasks().first();
        await(live->startTask(task));
        QVERIFY(live->isTaskRunning(task));

        openAndWait(other);
        // Switching canvases leaves the shell running.
        QVERIFY(live->isTaskRunning(task)); // leaving stops nothing
        // The other canvas gets its own group built from its stored form, even though the id is
        // the same.
        QVERIFY(static_cast<const CanvasCommandModel&>(*document().nodes().first()).group != live);
        openAndWait(withTask);
        const auto& again = static_cast<const CanvasCommandModel&>(*document().nodes().first());
        // Coming back hands out the very same group object, with its session still attached.
        QCOMPARE(again.group, live);
        QVERIFY(again.group->isTaskRunning(task));
        QVERIFY(again.group->sessionOf(task));

        // A group that has stopped is not kept aside: a later load builds it from its stored form.
        again.group->stopTask(task);
        QTRY_VERIFY(!live->isTaskRunning(task));
        openAndWait(other);
        openAndWait(withTask);
        // Once stopped, the group is rebuilt from storage, so the pointer differs.
        QVERIFY(static_cast<const CanvasCommandModel&>(*document().nodes().first()).group != live);
    }

    void aSaveOfACanvasLeftBehindDoesNotPullTheDocumentBack()
    {
        const qint64 first = saveDirectly({noteInput("a")}, "First");
        openAndWait(first);
        QSignalSpy saved(&document(), &CanvasDocument::saved);
        // The worker waits until the document has moved on, so the save cannot finish first.
        std::promise<void> gate;
        // The worker blocks on the shared future, so the save queued next cannot run until the
        // gate opens.
        database().run([held = gate.get_future().share()](SqliteConnection&) { held.wait(); });
        document().save("First", false, false);
        // The document moves to a new canvas while the save of the first one is still queued.
        document().newCanvas();
        gate.set_value();
        settle();
        QCoreApplication::processEvents();
        // The late save leaves the new canvas unsaved and named "Untitled" and emits no saved
        // signal.
        QVERIFY(!document().id());
        QCOMPARE(document().name(), QString("Untitled"));
        QCOMPARE(saved.count(), 0);
    }
};

QTEST_MAIN(TestCanvasDocument)
#include "tst_canvas_document.moc"
