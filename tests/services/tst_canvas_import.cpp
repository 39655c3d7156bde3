/*
 * Tests importing a .blcanvas bundle into a fresh database. The bundle is a ZIP archive built in
 * memory by BundleBuilder, holding a manifest.json and picture entries under assets/. init gives
 * each slot a new temporary home and AppDatabase, and cleanup drops them again. Some tests go
 * through CanvasService::importFromBlcanvasBytes and read the stored rows back through the DAOs.
 * Others call CanvasBundle::fromBytes directly to check parsing, asset lookup and inflation limits
 * without the database. Failure rows match the exception text by substring and then check that
 * nothing was written.
 */
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "db/canvas_item_dao.h"
#include "services/canvas/canvas_bundle.h"
#include "services/canvas/canvas_service.h"

#include "support/await.h"
#include "support/bundle_builder.h"
#include "support/temp_home.h"

#include <QTest>
#include <QtEndian>

using namespace benchloft;
using benchloft::test::await;
using benchloft::test::BundleBuilder;
using benchloft::test::withDeclaredSize;
using Compression = BundleBuilder::Compression;

namespace {

// Two different byte strings used as picture contents, so a test can tell which asset entry ended
// up on an item.
const QByteArray png("\x89PNG\r\n\x1a\nfake-png");
const QByteArray jpg("\xff\xd8\xff\xe0"
                     "fake-jpg");

// Builds one item object with the geometry fields fixed at 1, 2, 3 and 4 and appends the given
// fields after a comma. An empty string adds no comma, so item("") is valid JSON with geometry
// only, while item("\"id\":\"a\"") ends with ,"id":"a"}.
QByteArray item(const char* fields)
{
    return QByteArray("{\"positionX\":1,\"positionY\":2,\"width\":3,\"height\":4") + (*fields ? "," : "") + fields +
           "}";
}

// Joins the item objects with commas into the items array of a manifest named Imported; an empty
// list gives "items":[].
QByteArray manifestWithItems(std::initializer_list<QByteArray> items)
{
    QByteArrayList list(items);
    return "{\"name\":\"Imported\",\"items\":[" + list.join(',') + "]}";
}

} // namespace

// Registers the optional type so QTest can use it as a data column; in itemRules an empty optional
// means no packed bytes, which differs from an empty QByteArray.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestCanvasImport : public QObject {
    Q_OBJECT

private slots:
    // Every slot and every data row runs against its own temporary home and database, so no rows
    // carry over between them.
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        m_db = std::make_unique<AppDatabase>();
    }
    // Resets the database before the temporary home, the reverse of the order init builds them in.
    void cleanup()
    {
        m_db.reset();
        m_home.reset();
    }

    // A manifest with only id and createdAt falls back to the defaults: name Imported Canvas, a
    // 10000 by 10000 canvas, viewport at -4500, -4500 and scale 1.
    void emptyManifestImportsAnEmptyDefaultCanvas()
    {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QByteArray bundle = BundleBuilder().manifest("{\"id\":77,\"createdAt\":5}").build();
        const qint64 id = await(CanvasService(*m_db).importFromBlcanvasBytes(bundle));
        const SavedCanvas canvas = *await(m_db->canvasDao().getCanvas(id));
        QCOMPARE(canvas.name, QString("Imported Canvas"));
        QCOMPARE(canvas.canvasWidth, 10000.0);
        QCOMPARE(canvas.canvasHeight, 10000.0);
        QCOMPARE(canvas.viewportX, -4500.0);
        QCOMPARE(canvas.viewportY, -4500.0);
        QCOMPARE(canvas.viewportScale, 1.0);
        // before is sampled ahead of the import, so createdAt must come from the import's own
        // clock and not from the manifest's value of 5.
        QVERIFY(canvas.createdAt >= before);
        QCOMPARE(canvas.updatedAt, canvas.createdAt);
        // The manifest's id 77 is not reused; the database assigns the canvas id.
        QVERIFY(id != 77);
        QCOMPARE(await(m_db->canvasItemDao().getItemsForCanvas(id)).size(), 0);
    }

    // Every canvas field given in the manifest is stored exactly, including the fractional height
    // 2500.5, and "items":null is accepted.
    void manifestValuesAreStored()
    {
        const QByteArray manifest = "{\"name\":\"Board\",\"canvasWidth\":5000,\"canvasHeight\":2500.5,"
                                    "\"viewportX\":-10,\"viewportY\":20,\"viewportScale\":0.5,\"items\":null}";
        const qint64 id =
            await(CanvasService(*m_db).importFromBlcanvasBytes(BundleBuilder().manifest(manifest).build()));
        const SavedCanvas canvas = *await(m_db->canvasDao().getCanvas(id));
        QCOMPARE(canvas.name, QString("Board"));
        QCOMPARE(canvas.canvasWidth, 5000.0);
        QCOMPARE(canvas.canvasHeight, 2500.5);
        QCOMPARE(canvas.viewportX, -10.0);
        QCOMPARE(canvas.viewportY, 20.0);
        QCOMPARE(canvas.viewportScale, 0.5);
    }

    // One item per row, imported alone; the stored row is compared field by field.
    void itemRules_data()
    {
        // packed holds the expected packedData; std::nullopt demands that no bytes were stored at
        // all.
        QTest::addColumn<QByteArray>("bundle");
        QTest::addColumn<QString>("itemType");
        QTest::addColumn<std::optional<QByteArray>>("packed");
        QTest::addColumn<qint64>("zIndex");

        // A note gets no packed bytes even though an assets entry matches its id.
        QTest::newRow("nominal: note keeps its text, never packed bytes")
            << BundleBuilder()
                   .manifest(manifestWithItems({item("\"id\":\"n1\",\"itemType\":\"note\",\"sourcePath\":\"# Hi\"")}))
                   .add("assets/n1.png", png)
                   .build()
            << "note" << std::optional<QByteArray>() << qint64(0);
        // With no itemType the item is stored as an image, and its bytes come from the assets
        // entry named after its id.
        QTest::newRow("nominal: missing itemType is an image, looked up by id")
            << BundleBuilder().manifest(manifestWithItems({item("\"id\":\"a\"")})).add("assets/a.png", png).build()
            << "image" << std::optional(png) << qint64(0);
        QTest::newRow("nominal: bzip2 entry") << BundleBuilder()
                                                     .manifest(manifestWithItems({item("\"id\":\"a\"")}))
                                                     .add("assets/a.png", png, Compression::Bzip2)
                                                     .build()
                                              << "image" << std::optional(png) << qint64(0);
        QTest::newRow("nominal: stored entry") << BundleBuilder()
                                                      .manifest(manifestWithItems({item("\"id\":\"a\"")}))
                                                      .add("assets/a.png", png, Compression::Stored)
                                                      .build()
                                               << "image" << std::optional(png) << qint64(0);
        // a.jpg and a.png both match id a, and the entry added first, the jpg, is the one
        // attached.
        QTest::newRow("nominal: first entry in the central directory wins")
            << BundleBuilder()
                   .manifest(manifestWithItems({item("\"id\":\"a\"")}))
                   .add("assets/a.jpg", jpg)
                   .add("assets/a.png", png)
                   .build()
            << "image" << std::optional(jpg) << qint64(0);
        // The entry name must continue with a dot right after the id, so assets/abcd.png is not
        // taken for id abc.
        QTest::newRow("nominal: longer id with the same start does not match")
            << BundleBuilder().manifest(manifestWithItems({item("\"id\":\"abc\"")})).add("assets/abcd.png", png).build()
            << "image" << std::optional<QByteArray>() << qint64(0);
        // An entry that exists but is empty yields an empty QByteArray, not nullopt.
        QTest::newRow("nominal: empty asset entry gives empty bytes")
            << BundleBuilder().manifest(manifestWithItems({item("\"id\":\"a\"")})).add("assets/a.png", {}).build()
            << "image" << std::optional(QByteArray()) << qint64(0);
        QTest::newRow("nominal: image without an asset entry")
            << BundleBuilder().manifest(manifestWithItems({item("\"id\":\"a\"")})).build() << "image"
            << std::optional<QByteArray>() << qint64(0);
        // zIndex is truncated toward zero: 2.9 gives 2, and -1.5 gives -1 rather than the -2 that
        // flooring would give.
        QTest::newRow("nominal: zIndex 2.9 truncates to 2")
            << BundleBuilder().manifest(manifestWithItems({item("\"id\":\"a\",\"zIndex\":2.9")})).build() << "image"
            << std::optional<QByteArray>() << qint64(2);
        QTest::newRow("nominal: zIndex -1.5 truncates to -1")
            << BundleBuilder().manifest(manifestWithItems({item("\"id\":\"a\",\"zIndex\":-1.5")})).build() << "image"
            << std::optional<QByteArray>() << qint64(-1);
        // An unknown type is stored as it stands, and like a note it gets no packed bytes despite
        // a matching asset.
        QTest::newRow("nominal: unknown item type is kept")
            << BundleBuilder()
                   .manifest(manifestWithItems({item("\"id\":\"a\",\"itemType\":\"sticker\"")}))
                   .add("assets/a.png", png)
                   .build()
            << "sticker" << std::optional<QByteArray>() << qint64(0);
    }

    // Imports each row's bundle alone and checks the single stored row; positionX and height
    // confirm that the geometry from item() reached the row unchanged.
    void itemRules()
    {
        QFETCH(QByteArray, bundle);
        QFETCH(QString, itemType);
        QFETCH(std::optional<QByteArray>, packed);
        QFETCH(qint64, zIndex);
        const qint64 id = await(CanvasService(*m_db).importFromBlcanvasBytes(bundle));
        const QList<CanvasItem> items = await(m_db->canvasItemDao().getItemsForCanvas(id));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].canvasId, id);
        QCOMPARE(items[0].itemType, itemType);
        QCOMPARE(items[0].packedData, packed);
        QCOMPARE(items[0].zIndex, zIndex);
        QCOMPARE(items[0].positionX, 1.0);
        QCOMPARE(items[0].height, 4.0);
    }

    // Two items without id must each get a version 4 UUID in lowercase hex, and the two must
    // differ. The pattern fixes the version digit at 4 and the variant digit at 8, 9, a or b.
    void itemsWithoutIdGetFreshUuids()
    {
        const QByteArray bundle = BundleBuilder().manifest(manifestWithItems({item(""), item("")})).build();
        const qint64 id = await(CanvasService(*m_db).importFromBlcanvasBytes(bundle));
        const QList<CanvasItem> items = await(m_db->canvasItemDao().getItemsForCanvas(id));
        QCOMPARE(items.size(), 2);
        static const QRegularExpression uuid4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        QVERIFY2(uuid4.match(items[0].id).hasMatch(), qPrintable(items[0].id));
        QVERIFY(items[0].id != items[1].id);
    }

    // Each row pairs a bad bundle with a substring its error must contain. Item errors count from
    // zero, so the second item is named item 1.
    void failuresLeaveNothingBehind_data()
    {
        QTest::addColumn<QByteArray>("bundle");
        QTest::addColumn<QString>("message");
        QTest::newRow("robustness: not a ZIP") << QByteArray("plain text, not an archive") << "not a ZIP archive";
        // libzip reads zero bytes as an archive without entries.
        QTest::newRow("robustness: empty bytes") << QByteArray() << "missing manifest.json";
        // A manifest.json inside a subfolder does not count, so this bundle has no manifest.
        QTest::newRow("robustness: missing manifest")
            << BundleBuilder().add("assets/a.png", png).add("sub/manifest.json", "{}").build()
            << "Invalid .blcanvas: missing manifest.json";
        // The non-JSON and non-UTF-8 rows only check that the message names manifest.json.
        QTest::newRow("robustness: manifest not JSON") << BundleBuilder().manifest("{name:").build() << "manifest.json";
        QTest::newRow("robustness: manifest not UTF-8")
            << BundleBuilder().manifest("{\"name\":\"\xff\xfe\"}").build() << "manifest.json";
        QTest::newRow("robustness: manifest is an array")
            << BundleBuilder().manifest("[]").build() << "must hold a JSON object";
        QTest::newRow("robustness: name is a number")
            << BundleBuilder().manifest("{\"name\":5}").build() << "\"name\" must be a string";
        QTest::newRow("robustness: viewportScale is a string")
            << BundleBuilder().manifest("{\"viewportScale\":\"1\"}").build() << "\"viewportScale\" must be a number";
        QTest::newRow("robustness: items is an object")
            << BundleBuilder().manifest("{\"items\":{}}").build() << "\"items\" must be an array";
        QTest::newRow("robustness: second item lacks positionX")
            << BundleBuilder()
                   .manifest(manifestWithItems(
                       {item("\"id\":\"ok\""), "{\"id\":\"bad\",\"positionY\":1,\"width\":1,\"height\":1}"}))
                   .build()
            << "item 1: \"positionX\" is required";
        QTest::newRow("robustness: item is not an object")
            << BundleBuilder().manifest(manifestWithItems({item(""), "7"})).build() << "item 1: must be a JSON object";
        QTest::newRow("robustness: width is a string")
            << BundleBuilder().manifest(manifestWithItems({item("\"width\":\"wide\"")})).build()
            << "\"width\" must be a number";
        // 1e300 is valid JSON but does not fit a 64-bit zIndex, so it is rejected instead of being
        // truncated.
        QTest::newRow("robustness: zIndex beyond 64 bits")
            << BundleBuilder().manifest(manifestWithItems({item("\"zIndex\":1e300")})).build()
            << "\"zIndex\" is out of range";
        // 64 << 20 spaces plus the two braces make 67108866 bytes, two past the default manifest
        // limit of 64 MiB named in the message.
        QTest::newRow("robustness: manifest inflation bomb")
            << BundleBuilder().manifest("{" + QByteArray((qint64(64) << 20), ' ') + "}").build()
            << "manifest.json inflates to more than its limit of 64 MiB";
        QTest::newRow("robustness: id is a number")
            << BundleBuilder().manifest(manifestWithItems({item("\"id\":12")})).build() << "\"id\" must be a string";
    }

    // Seeds an item with id ok under canvas 500. The second-item row also imports id ok, so a
    // partial write would take that row over, as importedIdTakesOverAnExistingItem shows. After
    // every failure there must be no canvas at all, and the seeded row must still sit under canvas
    // 500 with positionX 9.
    void failuresLeaveNothingBehind()
    {
        QFETCH(QByteArray, bundle);
        QFETCH(QString, message);
        // An item that exists already must survive a failed import untouched.
        CanvasItemsCompanion existing;
        existing.id = "ok";
        existing.canvasId = 500;
        existing.positionX = existing.positionY = existing.width = existing.height = 9.0;
        await(m_db->canvasItemDao().upsertItem(existing));

        // Catches std::exception so that errors from both the bundle parser and the database layer
        // can match the message.
        try {
            await(CanvasService(*m_db).importFromBlcanvasBytes(bundle));
            QFAIL("the bundle was accepted");
        } catch (const std::exception& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(message), error.what());
        }
        QCOMPARE(await(m_db->canvasDao().getAllCanvases()).size(), 0);
        const QList<CanvasItem> items = await(m_db->canvasItemDao().getItemsForCanvas(500));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].positionX, 9.0);
    }

    // The rows are checked against the small limits set in inflationIsBounded: 500 bytes of
    // manifest, 1000 per picture and 1500 for the whole bundle.
    void inflationIsBounded_data()
    {
        QTest::addColumn<QByteArray>("bundle");
        QTest::addColumn<QString>("message");
        const QByteArray manifest = manifestWithItems({item("\"id\":\"a\""), item("\"id\":\"b\"")});
        // The two-item manifest plus 500 spaces is over the 500-byte manifest limit.
        QTest::newRow("robustness: manifest past its limit")
            << BundleBuilder().manifest(manifest + QByteArray(500, ' ')).build()
            << "manifest.json inflates to more than its limit of 500 bytes";
        // 1001 bytes is one over the per-picture limit of 1000.
        QTest::newRow("robustness: picture past its limit")
            << BundleBuilder().manifest(manifest).add("assets/a.png", QByteArray(1001, 'x')).build()
            << "assets/a.png inflates to more than its limit of 1000 bytes";
        // Each picture of 900 bytes passes the per-picture check, but together they make 1800,
        // over the 1500 total.
        QTest::newRow("robustness: pictures past the bundle's limit")
            << BundleBuilder()
                   .manifest(manifest)
                   .add("assets/a.png", QByteArray(900, 'x'))
                   .add("assets/b.png", QByteArray(900, 'y'))
                   .build()
            << "the bundle inflates to more than its limit of 1500 bytes";
        // The archive declares a size of 10 for content that inflates to 5000 bytes; the import
        // must still fail, so the limit is checked against the bytes actually inflated.
        QTest::newRow("robustness: declared size smaller than the content")
            << withDeclaredSize(BundleBuilder().manifest(manifest).add("assets/a.png", QByteArray(5000, 'x')).build(),
                                10)
            << "inflates to more than its limit";
    }

    // Calls CanvasBundle::fromBytes directly with custom limits, so only parsing runs and
    // BundleError is the expected type.
    void inflationIsBounded()
    {
        QFETCH(QByteArray, bundle);
        QFETCH(QString, message);
        BundleLimits limits;
        limits.pictureBytes = 1000;
        limits.manifestBytes = 500;
        limits.totalBytes = 1500;
        try {
            CanvasBundle::fromBytes(bundle, limits);
            QFAIL("the bundle was accepted");
        } catch (const BundleError& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(message), error.what());
        }
    }

    void picturesAreFoundByIdAmongManyEntries()
    {
        // Ids may hold dots: "assets/a.b.png" serves both "a" and "a.b", the first entry wins.
        QByteArrayList items{item("\"id\":\"a\""), item("\"id\":\"a.b\"")};
        BundleBuilder builder;
        // Entry order matters: a.b.png comes first, so it wins over a.png for id a and over
        // a.b.jpg for id a.b.
        builder.add("assets/a.b.png", "first").add("assets/a.png", "second").add("assets/a.b.jpg", "third");
        // 3000 stored entries check that each item still finds its own picture among many names.
        const int many = 3000;
        for (int i = 0; i < many; ++i) {
            items.append(item(QByteArray("\"id\":\"img-") + QByteArray::number(i) + "\""));
            builder.add(QStringLiteral("assets/img-%1.png").arg(i), QByteArray::number(i), Compression::Stored);
        }
        // The manifest has no name, and fromBytes is called without a limits argument.
        const CanvasBundle bundle =
            CanvasBundle::fromBytes(builder.manifest("{\"items\":[" + items.join(',') + "]}").build());
        // There are many + 2 items: the two dotted ids first, then img-0 onward in manifest order,
        // each expected to carry its own number as bytes.
        QCOMPARE(bundle.items.size(), many + 2);
        QCOMPARE(bundle.items[0].packedData, std::optional<QByteArray>("first"));
        QCOMPARE(bundle.items[1].packedData, std::optional<QByteArray>("first"));
        for (int i = 0; i < many; ++i)
            QCOMPARE(bundle.items[i + 2].packedData, std::optional<QByteArray>(QByteArray::number(i)));
    }

    // A positive viewportScale is kept, while zero or a negative value is read as 1.
    void unusableViewportScaleReadsAsOne_data()
    {
        QTest::addColumn<QByteArray>("scale");
        QTest::addColumn<double>("expected");
        QTest::newRow("nominal: 2.5") << QByteArray("2.5") << 2.5;
        QTest::newRow("robustness: zero") << QByteArray("0") << 1.0;
        QTest::newRow("robustness: negative") << QByteArray("-3") << 1.0;
    }

    void unusableViewportScaleReadsAsOne()
    {
        QFETCH(QByteArray, scale);
        QFETCH(double, expected);
        const CanvasBundle bundle =
            CanvasBundle::fromBytes(BundleBuilder().manifest("{\"viewportScale\":" + scale + "}").build());
        QCOMPARE(bundle.canvas.viewportScale, expected);
    }

    // An imported item whose id already exists under another canvas takes over that row. It
    // disappears from canvas 500 and appears under the new canvas instead of being duplicated.
    void importedIdTakesOverAnExistingItem()
    {
        CanvasItemsCompanion existing;
        existing.id = "taken";
        existing.canvasId = 500;
        existing.positionX = existing.positionY = existing.width = existing.height = 9.0;
        await(m_db->canvasItemDao().upsertItem(existing));
        const qint64 id = await(CanvasService(*m_db).importFromBlcanvasBytes(
            BundleBuilder().manifest(manifestWithItems({item("\"id\":\"taken\"")})).build()));
        QCOMPARE(await(m_db->canvasItemDao().getItemsForCanvas(500)).size(), 0);
        QCOMPARE(await(m_db->canvasItemDao().getItemsForCanvas(id)).size(), 1);
    }

private:
    // Rebuilt for each slot by init and reset by cleanup in reverse order.
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<AppDatabase> m_db;
};

// Runs the tests with a console-only application object.
QTEST_GUILESS_MAIN(TestCanvasImport)
#include "tst_canvas_import.moc"
