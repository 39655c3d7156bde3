/*
 * Tests CanvasService::saveCanvas against a fresh AppDatabase in a temporary home. It checks that
 * a save with no id creates a canvas, that later saves replace its items, that repack stores the
 * bytes of existing picture files, and that a failed save rolls back. The service, database and
 * home are rebuilt for each slot and torn down in reverse order. The last tests fire many saves
 * without awaiting them to check that saves run one at a time. They also check that requests
 * queued behind a running save collapse into one commit whose result every caller receives.
 */
#include "core/error.h"
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "db/canvas_item_dao.h"
#include "db/saved_canvases_watch.h"
#include "services/canvas/canvas_service.h"

#include "support/await.h"
#include "support/temp_home.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <future>

using namespace benchloft;
using benchloft::test::await;

namespace {

// Builds an item input at y 20 with size 300 by 200; x and id vary per test, and a missing id
// leaves the save to generate one.
CanvasItemInput node(const QString& type, std::optional<QString> source, double x = 0,
                     std::optional<QString> id = std::nullopt)
{
    return CanvasItemInput{id, type, source, x, 20, 300, 200};
}

// Builds a save request named Board with its viewport at -100, -200 and scale 1.5; an empty
// canvasId asks for a new canvas.
CanvasSaveRequest request(std::optional<qint64> canvasId, QList<CanvasItemInput> items, bool repack = false)
{
    CanvasSaveRequest r;
    r.canvasId = canvasId;
    r.items = items;
    r.name = QStringLiteral("Board");
    r.repack = repack;
    r.viewportX = -100;
    r.viewportY = -200;
    r.viewportScale = 1.5;
    return r;
}

} // namespace

class TestCanvasSave : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        m_db = std::make_unique<AppDatabase>();
        m_service = std::make_unique<CanvasService>(*m_db);
    }
    void cleanup()
    {
        m_service.reset();
        m_db.reset();
        m_home.reset();
    }

    // The first save inserts a row with createdAt equal to updatedAt. The second, under the same
    // id, keeps createdAt, advances updatedAt and stores each item's list position as its zIndex:
    // 0, 1, 2.
    void firstAndSecondSave()
    {
        const qint64 id = await(m_service->saveCanvas(request(std::nullopt, {})));
        const SavedCanvas first = *await(m_db->canvasDao().getCanvas(id));
        QCOMPARE(first.createdAt, first.updatedAt);
        QCOMPARE(first.viewportScale, 1.5);
        QCOMPARE(await(m_db->canvasItemDao().getItemsForCanvas(id)).size(), 0);

        QTest::qWait(5); // let the clock move on
        const QList<CanvasItemInput> nodes = {node("note", "# a"), node("image", "/x.png", 1, "kept-id"),
                                              node("command", "{}", 2)};
        QCOMPARE(await(m_service->saveCanvas(request(id, nodes))), id);
        const SavedCanvas second = *await(m_db->canvasDao().getCanvas(id));
        QCOMPARE(second.createdAt, first.createdAt);
        QVERIFY(second.updatedAt > first.updatedAt);

        const QList<CanvasItem> items = await(m_db->canvasItemDao().getItemsForCanvas(id));
        QCOMPARE(items.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(items[i].zIndex, i);
            QCOMPARE(items[i].itemType, nodes[i].itemType);
            QCOMPARE(items[i].positionX, nodes[i].positionX);
        }
        QCOMPARE(items[1].id, QString("kept-id"));
        // An item without id gets a generated one 36 characters long, while kept-id is stored as
        // given.
        QCOMPARE(items[0].id.size(), 36);

        // A later save replaces every item.
        await(m_service->saveCanvas(request(id, {node("note", "only")})));
        QCOMPARE(await(m_db->canvasItemDao().getItemsForCanvas(id)).size(), 1);
    }

    // Only the image whose file exists gets packed bytes. A missing file, notes (even one whose
    // text is /) and an image with no source all store nullopt.
    void repackStoresBytesOfExistingFilesOnly()
    {
        // Larger than the chunks it is streamed in, and not a multiple of them.
        QByteArray bytes;
        // Appends numbered pieces until the data reaches at least (5 << 19) + 7 = 2621447 bytes.
        for (int i = 0; bytes.size() < (5 << 19) + 7; ++i)
            bytes += "picture-bytes-" + QByteArray::number(i);
        const QString picture = m_home->path() + "/picture.png";
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        const qint64 id = await(m_service->saveCanvas(
            request(std::nullopt,
                    {node("image", picture), node("image", m_home->path() + "/gone.png"), node("note", "# Plain text"),
                     node("note", "/"), node("image", std::nullopt)},
                    true)));
        const QList<CanvasItem> items = await(m_db->canvasItemDao().getItemsForCanvas(id));
        QCOMPARE(items.size(), 5);
        QVERIFY(items[0].packedData == bytes);
        for (int i = 1; i < 5; ++i)
            QCOMPARE(items[i].packedData, std::nullopt);

        // A save without repack drops the bytes again.
        await(m_service->saveCanvas(request(id, {node("image", picture)})));
        QCOMPARE(await(m_db->canvasItemDao().getItemsForCanvas(id))[0].packedData, std::nullopt);
    }

    // The third item's NaN x makes the write throw DatabaseError. The rename and the new items
    // must then be rolled back, leaving items and canvas row equal to the first save.
    void failedSaveLeavesThePreviousSave()
    {
        const qint64 id = await(m_service->saveCanvas(request(std::nullopt, {node("note", "a"), node("note", "b")})));
        const QList<CanvasItem> before = await(m_db->canvasItemDao().getItemsForCanvas(id));
        const SavedCanvas canvasBefore = *await(m_db->canvasDao().getCanvas(id));

        CanvasSaveRequest broken = request(id, {node("note", "c"), node("note", "d"), node("note", "e", std::nan(""))});
        broken.name = "Renamed";
        QVERIFY_THROWS_EXCEPTION(DatabaseError, await(m_service->saveCanvas(broken)));
        QCOMPARE(await(m_db->canvasItemDao().getItemsForCanvas(id)), before);
        QCOMPARE(*await(m_db->canvasDao().getCanvas(id)), canvasBefore);
    }

    // A file of 1100 << 20 = 1153433600 bytes is packed with repack on. The error must name the
    // file's path, and the items of the previous save must stay.
    void pictureTooLargeForARowFailsNamingItAndKeepsThePreviousSave()
    {
        const qint64 id = await(m_service->saveCanvas(request(std::nullopt, {node("note", "a")})));
        const QList<CanvasItem> before = await(m_db->canvasItemDao().getItemsForCanvas(id));
        // Sparse: past SQLite's one-value limit (a billion bytes) without using the disk.
        const QString huge = m_home->path() + "/huge.png";
        QFile file(huge);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(1100) << 20));
        file.close();
        try {
            await(m_service->saveCanvas(request(id, {node("image", huge)}, true)));
            QFAIL("the picture was packed");
        } catch (const Error& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(huge), error.what());
        }
        QCOMPARE(await(m_db->canvasItemDao().getItemsForCanvas(id)), before);
    }

    // A canvas deleted while open: the save fails, and no item is written under the missing row.
    void saveUnderAnIdWithoutRowFailsAndWritesNothing()
    {
        // Id 42 has no canvas row, so the save throws CanvasGoneError and must neither create the
        // canvas nor leave items with canvasId 42.
        QVERIFY_THROWS_EXCEPTION(CanvasGoneError, await(m_service->saveCanvas(request(42, {node("note", "x")}))));
        QCOMPARE(await(m_db->canvasDao().getCanvas(42)), std::nullopt);
        QCOMPARE(await(m_db->canvasItemDao().getItemsForCanvas(42)).size(), 0);
    }

    // Rows the program could not read stay exactly as stored through every save.
    void keptItemsSurviveSavesUnchanged()
    {
        // The extra row is written straight through CanvasItemDao, so it carries a type and
        // contents that no save request produces.
        const qint64 id = await(m_service->saveCanvas(request(std::nullopt, {})));
        CanvasItem future{
            "from-a-newer-version", id, "sticker", "{\"shape\":\"star\"}", QByteArray("packed"), 1, 2, 3, 4, 7};
        await(m_db->run([future](SqliteConnection& c) { CanvasItemDao::upsertItems(c, {future}); }));
        CanvasSaveRequest save = request(id, {node("note", "a"), node("note", "b")});
        // Listing its id in keptItemIds keeps that row through two saves. The canvas ends with the
        // two notes plus the row, still equal to what was written.
        save.keptItemIds = {future.id};
        await(m_service->saveCanvas(save));
        await(m_service->saveCanvas(save));
        const QList<CanvasItem> items = await(m_db->canvasItemDao().getItemsForCanvas(id));
        QCOMPARE(items.size(), 3);
        QVERIFY(items.contains(future));
        // Without the list, a save replaces everything, as it always did.
        await(m_service->saveCanvas(request(id, {node("note", "a")})));
        QCOMPARE(await(m_db->canvasItemDao().getItemsForCanvas(id)).size(), 1);
    }

    // Requests 500 saves back to back. The stored items must match the last list exactly, and the
    // canvas watch must emit once for its first list plus once per tablesChanged commit.
    void burstsOfSavesNeverInterleave()
    {
        const qint64 id = await(m_service->saveCanvas(request(std::nullopt, {})));
        QSignalSpy committed(m_db.get(), &AppDatabase::tablesChanged);
        SavedCanvasesWatch* watch = m_db->canvasDao().watchAllCanvases(this);
        QSignalSpy lists(watch, &SavedCanvasesWatch::canvasesChanged);

        const QList<CanvasItemInput> last = fireSaves(id, 500);
        const QList<CanvasItem> items = await(m_db->canvasItemDao().getItemsForCanvas(id));
        QCOMPARE(items.size(), last.size()); // nodes without id: an interleaved save would duplicate them
        for (qsizetype i = 0; i < items.size(); ++i)
            QCOMPARE(items[i].sourcePath, last[i].sourcePath);
        QTRY_VERIFY(committed.size() >= 1);
        QTRY_COMPARE(lists.size(), 1 + committed.size()); // the first list, then one per committed save
        delete watch;
    }

    void requestsWaitingBehindASaveCoalesce()
    {
        const qint64 id = await(m_service->saveCanvas(request(std::nullopt, {})));
        // Hold the worker so that every request arrives while the first one still waits.
        std::promise<void> gate;
        // Queues a job that blocks the database worker until gate is set.
        m_db->run([opened = gate.get_future().share()](SqliteConnection&) { opened.wait(); });
        QSignalSpy committed(m_db.get(), &AppDatabase::tablesChanged);
        QList<QFuture<qint64>> futures;
        QList<CanvasItemInput> last;
        for (int i = 0; i < 100; ++i) {
            last = {node("note", QString("request %1").arg(i))};
            futures.append(m_service->saveCanvas(request(id, last)));
        }
        // Releasing the worker lets the queued requests run; exactly one commit must follow,
        // storing the node of the last request.
        gate.set_value();
        for (const QFuture<qint64>& future : futures)
            QCOMPARE(await(future), id); // replaced requests get the result of the save that replaced them
        // QTRY_COMPARE polls because the commit signal may arrive after the futures have finished.
        QTRY_COMPARE(committed.size(), 1);
        QCOMPARE(await(m_db->canvasItemDao().getItemsForCanvas(id))[0].sourcePath, last[0].sourcePath);
    }

private:
    // Requests saves of changing node lists without awaiting any, then awaits them all; returns
    // the last list requested.
    QList<CanvasItemInput> fireSaves(qint64 id, int count)
    {
        QList<QFuture<qint64>> futures;
        QList<CanvasItemInput> last;
        for (int i = 0; i < count; ++i) {
            QList<CanvasItemInput> nodes;
            // The node count cycles through 1 to 7 with i % 7, so consecutive lists differ in
            // length and an interleaved save would show up as a wrong count.
            for (int n = 0; n < 1 + i % 7; ++n)
                nodes.append(node("note", QString("request %1 node %2").arg(i).arg(n), n));
            futures.append(m_service->saveCanvas(request(id, nodes)));
            last = nodes;
        }
        // QCOMPARE returns void on failure, which cannot compile in a helper that returns a list,
        // so a wrong id aborts with qFatal instead.
        for (const QFuture<qint64>& future : futures)
            if (await(future) != id)
                qFatal("a save answered with another canvas id");
        return last;
    }

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<AppDatabase> m_db;
    // Built from the database in init and reset first in cleanup, before the database it was
    // given.
    std::unique_ptr<CanvasService> m_service;
};

// Runs the tests with a console-only application object.
QTEST_GUILESS_MAIN(TestCanvasSave)
#include "tst_canvas_save.moc"
