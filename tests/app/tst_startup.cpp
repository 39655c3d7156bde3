/*
 * Tests seeding the welcome canvas into an empty database and starting the app window. Each test
 * gets a fresh temporary home and AppDatabase from init(), and cleanup() drops both. The seeding
 * tests await seedWelcomeCanvas() directly. The start-up tests go through startBenchLoft() and the
 * global appDb().
 */
#include "app/benchloft_app.h"
#include "app/startup.h"
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "db/canvas_item_dao.h"

#include "support/await.h"
#include "support/bundle_builder.h"
#include "support/temp_home.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QTest>

using namespace benchloft;
using benchloft::test::await;

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        m_db = std::make_unique<AppDatabase>();
    }
    void cleanup()
    {
        // The database is released before the temporary home is removed.
        m_db.reset();
        m_home.reset();
    }

    void emptyDatabaseSeedsTheWelcomeCanvasOnce()
    {
        // Seeding twice must still leave a single canvas.
        await(seedWelcomeCanvas(*m_db, welcomeBundleAsset));
        await(seedWelcomeCanvas(*m_db, welcomeBundleAsset));
        const QList<SavedCanvas> canvases = await(m_db->canvasDao().getAllCanvases());
        QCOMPARE(canvases.size(), 1);
        QCOMPARE(canvases[0].name, QString("Welcome to benchLoft"));

        const QList<CanvasItem> items = await(m_db->canvasItemDao().getItemsForCanvas(canvases[0].id));
        QStringList types;
        for (const CanvasItem& item : items) {
            types << item.itemType;
            if (item.itemType == "image")
                QVERIFY(!QImage::fromData(item.packedData.value_or(QByteArray())).isNull());
            if (item.itemType == "command") {
                // A command item's sourcePath holds a JSON group with a non-empty name and two
                // tasks.
                const QJsonObject group = QJsonDocument::fromJson(item.sourcePath->toUtf8()).object();
                QVERIFY(!group.value("groupName").toString().isEmpty());
                QCOMPARE(group.value("tasks").toArray().size(), 2);
            }
        }
        QCOMPARE(types.count("note"), 2);
        QCOMPARE(types.count("command"), 1);
        QCOMPARE(types.count("image"), 1);
    }

    void databaseWithACanvasReadsNoAsset()
    {
        SavedCanvasesCompanion canvas;
        canvas.name = "Mine";
        canvas.createdAt = canvas.updatedAt = 1;
        await(m_db->canvasDao().insertCanvas(canvas));
        // Any warning about a failed seed fails the test, which shows the missing asset is not
        // read once a canvas exists.
        QTest::failOnWarning(QRegularExpression("Failed to seed"));
        await(seedWelcomeCanvas(*m_db, m_home->path() + "/no-such.blcanvas"));
        QCOMPARE(await(m_db->canvasDao().getAllCanvases()).size(), 1);
    }

    void failedSeedLogsOneLineAndTheNextStartRetries_data()
    {
        QTest::addColumn<QByteArray>("assetBytes"); // empty: the asset file is missing
        QTest::addColumn<QString>("reason");        // what the logged line must say
        QTest::newRow("robustness: missing asset") << QByteArray() << "cannot read";
        QTest::newRow("robustness: not a bundle") << QByteArray("garbage") << "not a ZIP archive";
        // The first item in this manifest is complete; the second lacks positionX.
        QTest::newRow("robustness: item without position")
            << test::BundleBuilder()
                   .manifest("{\"items\":[{\"positionX\":1,\"positionY\":1,\"width\":1,\"height\":1},"
                             "{\"positionY\":1,\"width\":1,\"height\":1}]}")
                   .build()
            << "\"positionX\" is required";
    }

    void failedSeedLogsOneLineAndTheNextStartRetries()
    {
        QFETCH(QByteArray, assetBytes);
        QFETCH(QString, reason);
        const QString asset = m_home->path() + "/welcome.blcanvas";
        // When the row gives no bytes, no file is written, so the asset is missing.
        if (!assetBytes.isEmpty()) {
            QFile file(asset);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(assetBytes);
        }
        // The test fails unless a warning with this prefix and this row's reason is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to seed default canvas: .*" +
                                                              QRegularExpression::escape(reason)));
        await(seedWelcomeCanvas(*m_db, asset));
        // No canvas is left behind, not even for a manifest whose first item is valid.
        QCOMPARE(await(m_db->canvasDao().getAllCanvases()).size(), 0);

        // A later seed with the bundled asset succeeds, so a failure leaves nothing that blocks
        // the retry.
        await(seedWelcomeCanvas(*m_db, welcomeBundleAsset));
        QCOMPARE(await(m_db->canvasDao().getAllCanvases()).size(), 1);
    }

    void entryShowsTheRootAfterSeeding()
    {
        QMainWindow window;
        startBenchLoft(window);
        QCOMPARE(QApplication::applicationDisplayName(), QString("benchLoft"));
        // QTRY_VERIFY polls, because the root may be placed only after seeding finishes.
        QTRY_VERIFY(qobject_cast<BenchLoftApp*>(window.centralWidget()));
        QVERIFY(QFile::exists(QDir(m_home->documents()).filePath("benchloft_canvases.sqlite")));
        QCOMPARE(await(appDb().canvasDao().getAllCanvases()).size(), 1);
    }

    // Seeding that ends while the window is made leaves nothing to wait for: the first frame is
    // the root's, never an empty window's.
    void seedingBegunEarlyPutsTheRootInTheWindowAtOnce()
    {
        beginStartUp();
        QTRY_VERIFY(pendingSeeding().isFinished());
        QMainWindow window;
        startBenchLoft(window);
        // A plain QVERIFY is used here: with seeding already finished, the root must be in place
        // as soon as startBenchLoft returns.
        QVERIFY(qobject_cast<BenchLoftApp*>(window.centralWidget()));
        QCOMPARE(await(appDb().canvasDao().getAllCanvases()).size(), 1);
    }

private:
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<AppDatabase> m_db;
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
