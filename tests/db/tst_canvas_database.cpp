/*
 * Tests the canvas database end to end through its DAOs, whose calls return futures that await
 * blocks on. Each test gets a fresh temporary home and a fresh AppDatabase from init. The file's
 * real contents are checked through rawQuery, a second SQLite connection that goes around the app.
 * The cases cover schema creation and migration from version 1, refusal of files this build cannot
 * use, read-only folders, waiting on another writer's lock, validation of missing or NaN columns,
 * list ordering, issue order of unawaited operations, worker wake modes, upserts and the canvas
 * watch signal.
 */
#include "core/error.h"
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "db/canvas_item_dao.h"
#include "db/command_board_dao.h"
#include "db/saved_canvases_watch.h"

#include "support/await.h"
#include "support/temp_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <cmath>

#include <unistd.h>

using namespace benchloft;
using benchloft::test::await;

namespace {

// Rows of a query run through a separate raw connection, each row's columns joined with "|".
QStringList rawQuery(const QString& file, const char* sql)
{
    sqlite3* db = nullptr;
    // Read-write without SQLITE_OPEN_CREATE, so a missing file is not created here. A failed open
    // surfaces through the prepare step below as an "error: " row.
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* statement = nullptr;
    QStringList rows;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            // A NULL cell becomes the text "NULL". For example, the autoindex row has no sql and
            // reads "index|sqlite_autoindex_canvas_items_1|NULL".
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                columns << (text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
            }
            rows << columns.join(QLatin1Char('|'));
        }
    } else {
        // A failure yields one row holding SQLite's message instead of throwing, so a comparison
        // against expected rows fails and prints the reason.
        rows << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
    }
    // Finalizing a null statement is a no-op in SQLite, so this also runs when prepare failed.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Sets only the three canvas fields the insert requires and leaves every other column absent, so
// inserts fall back to the column defaults. updatedAt varies so listsAreOrdered can drive the
// order.
SavedCanvasesCompanion minimalCanvas(const QString& name = QStringLiteral("Canvas"), qint64 updatedAt = 1000)
{
    SavedCanvasesCompanion canvas;
    canvas.name = name;
    canvas.createdAt = 1000;
    canvas.updatedAt = updatedAt;
    return canvas;
}

// Sets the six required item columns. itemType, sourcePath, packedData and zIndex stay absent, so
// their defaults apply.
CanvasItemsCompanion minimalItem(const QString& id, qint64 canvasId)
{
    CanvasItemsCompanion item;
    item.id = id;
    item.canvasId = canvasId;
    item.positionX = 1;
    item.positionY = 2;
    item.width = 30;
    item.height = 40;
    return item;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // An unreadable file yields an empty array. It is used to compare a file's bytes before and
    // after a refused open.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes a folder impossible to write to for its lifetime: by permissions, and where they do not
// bind (root) by the file system's immutable attribute.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : m_path(path)
    {
        // Owner read and execute only: the folder can still be listed and its files read, but
        // nothing can be created in it.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (::geteuid() == 0)
            m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path}) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        // Restores owner write access so the folder can be written to and removed again after the
        // test.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // For a non-root user the permissions alone are taken to bind. For root only a successful
    // chattr counts.
    bool isReadOnly() const { return ::geteuid() != 0 || m_immutable; }

private:
    QString m_path;
    bool m_immutable = false;
};

} // namespace

class TestCanvasDatabase : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        m_db = std::make_unique<AppDatabase>();
    }
    // The database goes first so its connection is closed before the temporary home is removed.
    void cleanup()
    {
        m_db.reset();
        m_home.reset();
    }

    void firstOpenCreatesExactlyTheSchema()
    {
        const QString file = QDir(m_home->documents()).filePath("benchloft_canvases.sqlite");
        QVERIFY(!QFile::exists(file)); // creating the database object touches no disk
        // The first query is what opens the database and creates the file.
        QCOMPARE(await(m_db->canvasDao().getAllCanvases()).size(), 0);
        QVERIFY(QFile::exists(file));

        // The exact sqlite_master contents in creation order. sqlite_sequence is made by SQLite
        // for AUTOINCREMENT, and the text primary key gets an automatic index with no sql. Any
        // schema change must update this list and the version checked below.
        const QStringList expected = {
            "table|saved_canvases|CREATE TABLE \"saved_canvases\" (\"id\" INTEGER NOT NULL PRIMARY KEY "
            "AUTOINCREMENT, \"name\" TEXT NOT NULL, \"created_at\" INTEGER NOT NULL, \"updated_at\" INTEGER "
            "NOT NULL, \"canvas_width\" REAL NOT NULL DEFAULT 10000.0, \"canvas_height\" REAL NOT NULL "
            "DEFAULT 10000.0, \"viewport_x\" REAL NOT NULL DEFAULT -4500.0, \"viewport_y\" REAL NOT NULL "
            "DEFAULT -4500.0, \"viewport_scale\" REAL NOT NULL DEFAULT 1.0)",
            "table|sqlite_sequence|CREATE TABLE sqlite_sequence(name,seq)",
            "table|canvas_items|CREATE TABLE \"canvas_items\" (\"id\" TEXT NOT NULL, \"canvas_id\" INTEGER NOT "
            "NULL, \"item_type\" TEXT NOT NULL DEFAULT 'image', \"source_path\" TEXT NULL, \"packed_data\" BLOB "
            "NULL, \"position_x\" REAL NOT NULL, \"position_y\" REAL NOT NULL, \"width\" REAL NOT NULL, "
            "\"height\" REAL NOT NULL, \"z_index\" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (\"id\"))",
            "index|sqlite_autoindex_canvas_items_1|NULL",
            "table|command_board|CREATE TABLE \"command_board\" (\"id\" INTEGER NOT NULL PRIMARY KEY CHECK "
            "(\"id\" = 1), \"groups_json\" TEXT NOT NULL, \"updated_at\" INTEGER NOT NULL)",
            "index|saved_canvases_updated_at|CREATE INDEX \"saved_canvases_updated_at\" ON \"saved_canvases\" "
            "(\"updated_at\")",
        };
        // rowid order follows creation order, so the list also pins down the order in which tables
        // are created.
        const char* master = "SELECT type, name, sql FROM sqlite_master ORDER BY rowid";
        QCOMPARE(rawQuery(file, master), expected);
        // The stored user_version must match the build's schemaVersion, here both 2.
        QCOMPARE(rawQuery(file, "PRAGMA user_version"), QStringList{"2"});
        QCOMPARE(AppDatabase::schemaVersion, 2);
        // The newest canvases come from the index, never from sorting the whole history.
        const QStringList plan = rawQuery(file, "EXPLAIN QUERY PLAN SELECT * FROM saved_canvases ORDER BY "
                                                "updated_at DESC LIMIT 5");
        // On failure the whole plan is printed as the message.
        QVERIFY2(plan.join(" ").contains("INDEX saved_canvases_updated_at"), qPrintable(plan.join(" ")));

        // A file at the current version opens unchanged.
        m_db.reset();
        // Reopens an existing version-2 file. The insert forces the open, and the schema must come
        // out the same, with nothing created twice.
        m_db = std::make_unique<AppDatabase>();
        await(m_db->canvasDao().insertCanvas(minimalCanvas()));
        QCOMPARE(rawQuery(file, master), expected);
    }

    void versionOneFileGainsTheBoardTableAndKeepsItsCanvases()
    {
        // A file as the first release wrote it, with a canvas and an item in it.
        const QString file = QDir(m_home->documents()).filePath("benchloft_canvases.sqlite");
        {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
            // Builds a version-1 file from the app's own create statements for just these two
            // tables: no command_board table and no updated_at index, with user_version 1.
            const QByteArray setup = QByteArray(schema::savedCanvases.createSql) + ";" + schema::canvasItems.createSql +
                                     ";INSERT INTO saved_canvases (name, created_at, updated_at) VALUES ('Old', 5, 6);"
                                     "INSERT INTO canvas_items (id, canvas_id, position_x, position_y, width, height) "
                                     "VALUES ('n1', 1, 1, 2, 3, 4);"
                                     "PRAGMA user_version = 1";
            QCOMPARE(sqlite3_exec(db, setup.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        // This first query is what migrates the old file.
        const QList<SavedCanvas> canvases = await(m_db->canvasDao().getAllCanvases());
        QCOMPARE(canvases.size(), 1);
        QCOMPARE(canvases[0].name, QString("Old"));
        // Migration raises the version to 2 and keeps the item row below.
        QCOMPARE(rawQuery(file, "PRAGMA user_version"), QStringList{"2"});
        QCOMPARE(rawQuery(file, "SELECT id, canvas_id FROM canvas_items"), QStringList{"n1|1"});
        QVERIFY(!await(m_db->commandBoardDao().load()).has_value()); // never saved
        // The new board table takes a save and returns the same bytes on load.
        await(m_db->commandBoardDao().save("[]", 7));
        QCOMPARE(await(m_db->commandBoardDao().load()), std::optional<QByteArray>("[]"));
    }

    void filesThisBuildCannotUseAreRefusedUntouched_data()
    {
        QTest::addColumn<QByteArrayList>("setup"); // statements run on the file first; empty: garbage bytes
        QTest::addColumn<QString>("message");
        // The file claims version 3, newer than this build's 2, and the refusal must mention that
        // version.
        QTest::newRow("robustness: newer schema") << QByteArrayList{"PRAGMA user_version = 3"} << "version 3";
        QTest::newRow("robustness: not a database") << QByteArrayList() << "file is not a database";
        // user_version stays 0 and the table has our name but lacks columns. The file is refused
        // with the missing column named, not altered.
        QTest::newRow("robustness: unversioned table of our name lacking columns")
            << QByteArrayList{"CREATE TABLE saved_canvases (id INTEGER PRIMARY KEY, name TEXT)",
                              "INSERT INTO saved_canvases VALUES (1, 'theirs')"}
            << "table \"saved_canvases\" has no column \"created_at\"";
    }

    void filesThisBuildCannotUseAreRefusedUntouched()
    {
        QFETCH(QByteArrayList, setup);
        QFETCH(QString, message);
        const QString file = QDir(m_home->documents()).filePath("benchloft_canvases.sqlite");
        // 8192 'x' bytes carry no SQLite header, so opening it reports "file is not a database".
        if (setup.isEmpty()) {
            QFile garbage(file);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray(8192, 'x'));
        } else {
            sqlite3* db = nullptr;
            sqlite3_open(file.toUtf8().constData(), &db);
            for (const QByteArray& statement : setup)
                QCOMPARE(sqlite3_exec(db, statement.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        // Snapshot before any open attempt, compared after the database is closed.
        const QByteArray before = readAll(file);
        // Two attempts: a failed open must fail again the same way on the next query.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                await(m_db->canvasDao().getAllCanvases());
                QFAIL("the file was opened");
            } catch (const DatabaseError& error) {
                QVERIFY2(QString::fromUtf8(error.what()).contains(message), error.what());
            }
        }
        // Closing the database first means the byte comparison sees everything it might have
        // written.
        m_db.reset();
        QCOMPARE(readAll(file), before);
    }

    void readOnlyFolderStillListsCanvases()
    {
        // Creates the file with one canvas while the folder is still writable, then closes it.
        await(m_db->canvasDao().insertCanvas(minimalCanvas(QStringLiteral("Kept"))));
        m_db.reset();
        ReadOnlyFolder folder(m_home->documents());
        if (!folder.isReadOnly())
            QSKIP("cannot make a folder read-only here (root without chattr)");
        // A fresh database opened on the read-only folder must still serve reads.
        AppDatabase database;
        const QList<SavedCanvas> canvases = await(database.canvasDao().getAllCanvases());
        QCOMPARE(canvases.size(), 1);
        QCOMPARE(canvases[0].name, QString("Kept"));
        try {
            // A write must fail with an error whose text mentions "readonly".
            await(database.canvasDao().insertCanvas(minimalCanvas()));
            QFAIL("a read-only database took a write");
        } catch (const DatabaseError& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains("readonly"), error.what());
        }
    }

    void writeWaitsForAnotherWritersLock()
    {
        const QString file = QDir(m_home->documents()).filePath("benchloft_canvases.sqlite");
        // Creates the file and schema before the other connection takes its lock.
        await(m_db->canvasDao().getAllCanvases());
        sqlite3* other = nullptr;
        sqlite3_open(file.toUtf8().constData(), &other);
        // BEGIN IMMEDIATE takes the write lock on the file and holds it until the commit.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // The commit runs from the event loop after 300 ms, so the insert can only finish if the
        // event loop runs while it is awaited.
        QTimer::singleShot(300, [other] { sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr); });
        QFuture<qint64> insert = m_db->canvasDao().insertCanvas(minimalCanvas());
        // The insert is still pending while the lock is held.
        QVERIFY(!insert.isFinished());
        // After the commit it completes with a positive id, so the write waited rather than
        // failing.
        QVERIFY(await(insert) > 0);
        sqlite3_close(other);
    }

    void unopenableFileFailsEveryQuery()
    {
        // The parent directory does not exist, so the file can never be created.
        AppDatabase broken(m_home->path() + "/missing-directory/x.sqlite");
        // Every query throws, including the second one.
        for (int attempt = 0; attempt < 2; ++attempt)
            QVERIFY_THROWS_EXCEPTION(DatabaseError, await(broken.canvasDao().getAllCanvases()));
    }

    void insertsFillColumnDefaults()
    {
        const qint64 id = await(m_db->canvasDao().insertCanvas(minimalCanvas("Plain")));
        // Absent columns take the schema defaults: 10000 for the size, -4500 for the viewport and
        // a scale of 1.
        const SavedCanvas expected{id, "Plain", 1000, 1000, 10000.0, 10000.0, -4500.0, -4500.0, 1.0};
        QCOMPARE(await(m_db->canvasDao().getCanvas(id)), std::optional(expected));

        await(m_db->canvasItemDao().upsertItem(minimalItem("a", 999))); // no such canvas: accepted
        const QList<CanvasItem> items = await(m_db->canvasItemDao().getItemsForCanvas(999));
        QCOMPARE(items.size(), 1);
        // Item defaults: type "image", z 0, and both optional columns stored as NULL.
        QCOMPARE(items[0].itemType, QString("image"));
        QCOMPARE(items[0].zIndex, 0);
        QCOMPARE(items[0].sourcePath, std::nullopt);
        QCOMPARE(items[0].packedData, std::nullopt);
    }

    void insertValidationNamesTheColumnAndWritesNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("column");
        // Each row removes one required field or sets a NaN, and names the column the error must
        // mention.
        QTest::newRow("robustness: canvas without name") << "canvas"
                                                         << "name"
                                                         << "saved_canvases.name";
        QTest::newRow("robustness: canvas without createdAt") << "canvas"
                                                              << "createdAt"
                                                              << "saved_canvases.created_at";
        QTest::newRow("robustness: canvas without updatedAt") << "canvas"
                                                              << "updatedAt"
                                                              << "saved_canvases.updated_at";
        QTest::newRow("robustness: canvas with NaN viewportX") << "canvas"
                                                               << "viewportX=NaN"
                                                               << "saved_canvases.viewport_x";
        QTest::newRow("robustness: item without id") << "item"
                                                     << "id"
                                                     << "canvas_items.id";
        QTest::newRow("robustness: item without canvasId") << "item"
                                                           << "canvasId"
                                                           << "canvas_items.canvas_id";
        QTest::newRow("robustness: item without positionX") << "item"
                                                            << "positionX"
                                                            << "canvas_items.position_x";
        QTest::newRow("robustness: item without positionY") << "item"
                                                            << "positionY"
                                                            << "canvas_items.position_y";
        QTest::newRow("robustness: item without width") << "item"
                                                        << "width"
                                                        << "canvas_items.width";
        QTest::newRow("robustness: item without height") << "item"
                                                         << "height"
                                                         << "canvas_items.height";
        QTest::newRow("robustness: item with NaN height") << "item"
                                                          << "height=NaN"
                                                          << "canvas_items.height";
    }

    void insertValidationNamesTheColumnAndWritesNothing()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, column);
        // The NaN cases expect the same column-naming ValidationError as the missing fields.
        const double nan = std::nan("");
        QFuture<void> write;
        if (table == "canvas") {
            SavedCanvasesCompanion canvas = minimalCanvas();
            if (field == "name")
                canvas.name.reset();
            if (field == "createdAt")
                canvas.createdAt.reset();
            if (field == "updatedAt")
                canvas.updatedAt.reset();
            if (field == "viewportX=NaN")
                canvas.viewportX = nan;
            // The id is dropped so both branches give a QFuture<void>.
            write = m_db->canvasDao().insertCanvas(canvas).then([](qint64) {});
        } else {
            CanvasItemsCompanion item = minimalItem("item", 1);
            if (field == "id")
                item.id.reset();
            if (field == "canvasId")
                item.canvasId.reset();
            if (field == "positionX")
                item.positionX.reset();
            if (field == "positionY")
                item.positionY.reset();
            if (field == "width")
                item.width.reset();
            if (field == "height")
                item.height.reset();
            if (field == "height=NaN")
                item.height = nan;
            write = m_db->canvasItemDao().upsertItem(item);
        }
        try {
            // Only a ValidationError passes. Any other exception escapes the test.
            await(write);
            QFAIL("the invalid row was accepted");
        } catch (const ValidationError& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(column), error.what());
        }
        // Nothing was written: there is no canvas and no item for canvas 1.
        QCOMPARE(await(m_db->canvasDao().getAllCanvases()).size(), 0);
        QCOMPARE(await(m_db->canvasItemDao().getItemsForCanvas(1)).size(), 0);
    }

    void recordsCompareHashAndDescribeThemselves()
    {
        // Positional fields: id, canvasId, itemType, sourcePath, packedData, then five numbers
        // ending with zIndex 5.
        CanvasItem a{"i", 1, "image", std::nullopt, QByteArray("abc"), 1, 2, 3, 4, 5};
        CanvasItem b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        b.packedData = QByteArray("abd");
        QVERIFY(a != b);
        b.packedData = QByteArray();
        // An empty blob differs from "abc" as well.
        QVERIFY(a != b);
        a.packedData.reset();
        b.packedData.reset();
        QCOMPARE(a, b);
        b.packedData = QByteArray(); // an empty blob is not NULL
        QVERIFY(a != b);

        // Whole-number doubles print without a fractional part, so 10000.0 shows as 10000.
        QCOMPARE(SavedCanvas({7, "Plan", 1, 2, 10000, 10000, -4500, -4500, 1}).toString(),
                 QString("SavedCanvas(id: 7, name: Plan, createdAt: 1, updatedAt: 2, canvasWidth: 10000, "
                         "canvasHeight: 10000, viewportX: -4500, viewportY: -4500, viewportScale: 1)"));
        QVERIFY(a.toString().startsWith("CanvasItem(id: i, canvasId: 1, itemType: image, sourcePath: null"));
        SavedCanvasesCompanion partial;
        partial.name = "Plan";
        // Companions print absent fields as "absent" and present ones wrapped in Value(...).
        QVERIFY(partial.toString().startsWith("SavedCanvasesCompanion(id: absent, name: Value(Plan), "));
        // A companion also prints a rowid field, which stays absent here.
        QVERIFY(minimalItem("x", 1).toString().endsWith("zIndex: absent, rowid: absent)"));
        // The JSON form keeps zIndex as an integer, 5.
        QCOMPARE(a.toJson().value("zIndex").toInteger(), 5);
    }

    void listsAreOrdered()
    {
        // Inserted as 100, 300, 200. The list comes back newest updatedAt first.
        for (qint64 updatedAt : {100, 300, 200})
            await(m_db->canvasDao().insertCanvas(minimalCanvas(QString::number(updatedAt), updatedAt)));
        QStringList names;
        for (const SavedCanvas& canvas : await(m_db->canvasDao().getAllCanvases()))
            names << canvas.name;
        QCOMPARE(names, QStringList({"300", "200", "100"}));

        // Inserted with z 2, 0, 1. Items come back in ascending zIndex.
        for (qint64 z : {2, 0, 1}) {
            CanvasItemsCompanion item = minimalItem(QString::number(z), 5);
            item.zIndex = z;
            await(m_db->canvasItemDao().upsertItem(item));
        }
        QStringList ids;
        for (const CanvasItem& item : await(m_db->canvasItemDao().getItemsForCanvas(5)))
            ids << item.id;
        QCOMPARE(ids, QStringList({"0", "1", "2"}));
    }

    void operationsRunInIssueOrder()
    {
        // Nothing awaited in between: each statement still sees the ones issued before it.
        QFuture<qint64> inserted = m_db->canvasDao().insertCanvas(minimalCanvas("first"));
        SavedCanvasesCompanion rename;
        // A fresh file gives the first insert id 1, so the rename can target it without waiting.
        rename.id = 1;
        rename.name = "renamed";
        // Only the name is present, so only that column is written.
        QFuture<int> updated = m_db->canvasDao().updateCanvas(rename);
        QFuture<std::optional<SavedCanvas>> read = m_db->canvasDao().getCanvas(1);
        QCOMPARE(await(inserted), 1);
        QCOMPARE(await(updated), 1);
        QCOMPARE(await(read)->name, QString("renamed"));
        QCOMPARE(await(read)->createdAt, 1000); // absent fields keep their values
        // An unknown id gives an empty optional, not an error.
        QCOMPARE(await(m_db->canvasDao().getCanvas(42)), std::nullopt);
        // A companion without an id cannot be used for an update and is refused.
        QVERIFY_THROWS_EXCEPTION(ValidationError, await(m_db->canvasDao().updateCanvas(minimalCanvas())));
    }

    // A job run Soon is taken by a worker still awake from its last job without a wake, and wakes
    // a worker that has gone to sleep: it runs either way, in the order issued.
    void jobsRunSoonRunWhetherTheWorkerIsAwakeOrAsleep()
    {
        // Jobs are awaited one at a time, so the list never gets two appends at once.
        QList<int> order;
        const auto job = [&order](int n) { return [&order, n](SqliteConnection&) { order << n; }; };
        // The first job leaves the worker awake.
        await(m_db->run(job(1)));
        QElapsedTimer awake;
        awake.start();
        // Issued right after job 1, the job must be done well within 400 ms, and the await gives
        // up after 1000 ms.
        await(m_db->run(job(2), AppDatabase::Wake::Soon), 1000);
        QVERIFY(awake.elapsed() < 400);

        // Waits past the awake time plus four poll intervals so the worker is asleep before job 3.
        QTest::qWait(int((DatabaseWorker::awakeAfterJob + 4 * DatabaseWorker::pollInterval).count()));
        await(m_db->run(job(3), AppDatabase::Wake::Soon), 1000);
        QCOMPARE(order, QList<int>({1, 2, 3}));
    }

    void upsertOverwritesAnItemOfAnyCanvas()
    {
        // The first write sets sourcePath and zIndex, which the second write leaves out.
        CanvasItemsCompanion first = minimalItem("shared", 1);
        first.sourcePath = QString("note text");
        first.zIndex = 4;
        await(m_db->canvasItemDao().upsertItem(first));
        // The same id under canvas 2 moves the row instead of adding one.
        CanvasItemsCompanion second = minimalItem("shared", 2);
        second.positionX = 99;
        await(m_db->canvasItemDao().upsertItem(second));

        QCOMPARE(await(m_db->canvasItemDao().getItemsForCanvas(1)).size(), 0);
        const QList<CanvasItem> moved = await(m_db->canvasItemDao().getItemsForCanvas(2));
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved[0].positionX, 99.0);
        // Columns the second write left out keep their stored values.
        QCOMPARE(moved[0].sourcePath, std::optional<QString>("note text"));
        QCOMPARE(moved[0].zIndex, 4);
        // Deleting canvas 2's items removes the one moved row.
        QCOMPARE(await(m_db->canvasItemDao().deleteItemsForCanvas(2)), 1);
    }

    void watchEmitsAfterCanvasChangesOnly()
    {
        // The watch is parented to this test object.
        SavedCanvasesWatch* watch = m_db->canvasDao().watchAllCanvases(this);
        QSignalSpy lists(watch, &SavedCanvasesWatch::canvasesChanged);
        // The watch emits the current list, empty here, without any change.
        QVERIFY(lists.wait());
        QCOMPARE(lists.takeFirst().at(0).value<QList<SavedCanvas>>().size(), 0);

        const qint64 id = await(m_db->canvasDao().insertCanvas(minimalCanvas("one")));
        // Waits until the insert's list arrives.
        QTRY_COMPARE(lists.size(), 1);
        QCOMPARE(lists.takeFirst().at(0).value<QList<SavedCanvas>>().first().name, QString("one"));

        // Item-only changes, then a canvas update: exactly one more list, the updated one.
        await(m_db->canvasItemDao().upsertItem(minimalItem("x", id)));
        await(m_db->canvasItemDao().deleteItemsForCanvas(id));
        SavedCanvasesCompanion rename;
        rename.id = id;
        rename.name = "two";
        await(m_db->canvasDao().updateCanvas(rename));
        // Only the rename produces a new list; the item changes before it do not.
        QTRY_COMPARE(lists.size(), 1);
        QCOMPARE(lists.takeFirst().at(0).value<QList<SavedCanvas>>().first().name, QString("two"));

        delete watch; // the watch stops with its owner
        await(m_db->canvasDao().insertCanvas(minimalCanvas("three")));
        // Gives any late delivery for the deleted watch time to arrive before the test ends.
        QTest::qWait(50);
    }

private:
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<AppDatabase> m_db;
};

// Runs without a GUI application, since only the database is tested.
QTEST_GUILESS_MAIN(TestCanvasDatabase)
#include "tst_canvas_database.moc"
