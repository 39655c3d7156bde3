/*
 * Tests sharing the open canvas as a .blcanvas bundle and opening one, through the document,
 * service and database of an AppContext in a temporary home. describe turns a canvas into text
 * lines holding its name, viewport and each item's type, geometry and payload, so an original and
 * its reopened copy compare as equal lists. Pictures are described by a hash of their bytes, since
 * opening stores them under new names or packed in the row. Other tests cover cleaning bundle file
 * names, pictures missing at export, replacing an existing file only with a finished bundle, and
 * refusing malformed bundles with one notice and no new canvas.
 */
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "db/canvas_item_dao.h"
#include "services/canvas/canvas_bundle_writer.h"
#include "services/canvas/canvas_document.h"
#include "services/canvas/canvas_service.h"
#include "services/commands/command_group.h"
#include "services/commands/command_task.h"
#include "services/common/app_context.h"
#include "services/common/failure_notices.h"

#include "support/await.h"
#include "support/bundle_builder.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <QSignalSpy>
#include <QTest>

using namespace benchloft;
using benchloft::test::await;
using benchloft::test::BundleBuilder;

namespace {

// One picture's bytes: not a real PNG, which the bundle does not care about.
QByteArray pictureBytes(const QString& name)
{
    // Starts with the PNG signature and repeats the name 1000 times, so "shot.png" gives 8 header
    // bytes plus 8000 bytes, and each name gives distinct bytes.
    return "\x89PNG\r\n\x1a\n" + name.toUtf8().repeated(1000);
}

// Serializes a one-group, one-task board; it serves as the payload of a command item.
QString commandJson()
{
    CommandGroup group(QStringLiteral("group-1"), QStringLiteral("Build"));
    group.addTask(std::make_shared<CommandTask>(QStringLiteral("task-1"), QStringLiteral("Compile"),
                                                QStringLiteral("make -j2"), QStringLiteral("/tmp")));
    return QString::fromUtf8(group.toJson());
}

} // namespace

// Sharing a canvas as a .blcanvas file and opening one, against the real database in a temporary
// home: what is written comes back as the same canvas, and bad files leave nothing behind.
class TestCanvasShare : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<AppContext> m_context;

    CanvasDocument& document() const { return m_context->canvas(); }
    AppDatabase& database() const { return m_context->database(); }
    QString bundlePath(const QString& name = "shared.blcanvas") const { return m_home->path() + "/" + name; }
    // Counts every canvas in the database; a refused bundle must leave this at zero.
    int canvasCount() const { return int(await(database().canvasDao().getAllCanvases()).size()); }

    // Opening loads asynchronously, so this waits for loading to end and checks that the document
    // shows the requested id.
    void openAndWait(qint64 id)
    {
        document().open(id);
        QTRY_VERIFY(!document().isLoading());
        QCOMPARE(document().id(), id);
    }

    // A canvas as the user sees it: name, viewport, and each item in paint order with its
    // payload; a picture by its bytes: from its file, or from its row until the file is written.
    QStringList describe(qint64 id)
    {
        const std::optional<SavedCanvas> canvas = await(database().canvasDao().getCanvas(id));
        // The first line reads like "Notes @ -1234.5,-987 x1".
        QStringList lines{QStringLiteral("%1 @ %2,%3 x%4")
                              .arg(canvas->name)
                              .arg(canvas->viewportX)
                              .arg(canvas->viewportY)
                              .arg(canvas->viewportScale)};
        for (const CanvasItem& item : await(database().canvasItemDao().getItemsForCanvas(id))) {
            QString payload = item.sourcePath.value_or("<none>");
            if (item.itemType == "image") {
                // Packed bytes win over the file, so a picture is compared by content wherever it
                // is kept.
                const QByteArray bytes = item.packedData ? *item.packedData : test::contentOf(payload);
                // Opening writes a picture into the copied-images folder under a name of its own.
                payload = QString::number(qHash(bytes));
            }
            lines << QStringLiteral("%1 %2,%3 %4x%5 %6")
                         .arg(item.itemType)
                         .arg(item.positionX)
                         .arg(item.positionY)
                         .arg(item.width)
                         .arg(item.height)
                         .arg(payload);
        }
        return lines;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        m_context = std::make_unique<AppContext>();
    }
    void cleanup()
    {
        m_context.reset();
        m_home.reset();
    }

    void fileNamesAreSafe_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Sprint board"
                               << "Sprint board.blcanvas";
        QTest::newRow("separators and reserved") << "a/b\\c: d*e?\"f\"<g>|h"
                                                 << "a_b_c_ d_e__f__g__h.blcanvas";
        QTest::newRow("control characters") << "one\ntwo\tthree"
                                            << "one_two_three.blcanvas";
        // Leading dots are dropped so the file is not hidden.
        QTest::newRow("hidden") << "..config"
                                << "config.blcanvas";
        // A name of only spaces falls back to "Untitled".
        QTest::newRow("empty") << "  "
                               << "Untitled.blcanvas";
        // A 300-character name is cut to 200 before the extension.
        QTest::newRow("long") << QString(300, 'x') << QString(200, 'x') + ".blcanvas";
    }
    void fileNamesAreSafe()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(bundleFileName(name), expected);
    }

    // Each row: the items of a canvas ("note:<text>", "command", "image:<file name>"), its name and
    // viewport. The canvas is shared and opened again; the new canvas must show the same.
    void roundTrip_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("scale");
        QTest::newRow("empty") << QStringList{} << "Nothing yet" << 1.0;
        QTest::newRow("notes") << QStringList{"note:# Plan\n\n- ship ✓", "note:", "note:\"quoted\" \\ back"} << "Notes"
                               << 1.0;
        QTest::newRow("command groups") << QStringList{"command", "command"} << "Runs" << 1.0;
        QTest::newRow("pictures") << QStringList{"image:shot.png", "image:photo.JPG", "image:noextension"} << "Pictures"
                                  << 1.0;
        QTest::newRow("mixed, zoomed") << QStringList{"image:under.png", "note:over", "command"} << "Mixed" << 2.5;
        // The name holds path separators, quotes and a newline, so the round trip must pass
        // through the cleaned file name.
        QTest::newRow("unsafe name") << QStringList{"note:x"} << "../../etc/passwd: \"boom\"\n" << 0.25;
    }
    void roundTrip()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, name);
        QFETCH(double, scale);
        CanvasSaveRequest request;
        request.name = name;
        request.viewportX = -1234.5;
        request.viewportY = -987;
        request.viewportScale = scale;
        for (qsizetype i = 0; i < items.size(); ++i) {
            // section(':', 1) keeps everything after the first colon, so "note:" gives empty text
            // and note text may contain colons.
            const QString kind = items[i].section(':', 0, 0);
            const QString value = items[i].section(':', 1);
            // Each item is offset by its index, so order errors show up as wrong positions; item 2
            // sits at 4620, 4702.5.
            CanvasItemInput input{std::nullopt, kind, value, 4600.0 + 10 * i, 4700.5 + i, 300, 200};
            if (kind == "command")
                input.sourcePath = commandJson();
            if (kind == "image") {
                // A picture item points at an absolute file written under pictures/, holding bytes
                // derived from its name.
                input.sourcePath = m_home->path() + "/pictures/" + value;
                QVERIFY(test::writeFileAt(*input.sourcePath, pictureBytes(value)));
            }
            request.items.append(input);
        }
        const qint64 original = await(m_context->canvasService().saveCanvas(request));
        openAndWait(original);

        const QString path = bundlePath(bundleFileName(name));
        const CanvasExportResult written = await(document().exportTo(path));
        QVERIFY(written.skippedPictures.isEmpty());
        const qint64 opened = await(document().openBundle(path));
        // Opening always creates a new canvas and never reuses the one that was shared.
        QVERIFY(opened != original);
        // The rows already match before the document has switched to the new canvas.
        QCOMPARE(describe(opened), describe(original));
        // Opening shows the new canvas, and what it shows is what was shared.
        QTRY_COMPARE(document().id(), opened);
        QTRY_VERIFY(!document().isLoading());
        // One node per item, none lost or duplicated while loading.
        QCOMPARE(document().nodes().size(), items.size());
        QCOMPARE(describe(opened), describe(original));
    }

    void welcomeCanvasSurvivesARoundTrip()
    {
        const QByteArray welcome = test::contentOf(QStringLiteral(WELCOME_BUNDLE_PATH));
        // Imports the bundle's bytes through the service instead of opening a file, so the welcome
        // canvas starts in the database without the document.
        const qint64 imported = await(m_context->canvasService().importFromBlcanvasBytes(welcome));
        const QStringList before = describe(imported);
        openAndWait(imported);
        QVERIFY(await(document().exportTo(bundlePath())).skippedPictures.isEmpty());
        const qint64 opened = await(document().openBundle(bundlePath()));
        QCOMPARE(describe(opened), before);
        // The canvas shared still holds its own items: opening took none of them.
        QCOMPARE(describe(imported), before);
    }

    void vanishedPictureIsLeftOutAndReported()
    {
        const QString kept = m_home->path() + "/kept.png";
        const QString gone = m_home->path() + "/gone.png";
        QVERIFY(test::writeFileAt(kept, pictureBytes("kept")));
        QVERIFY(test::writeFileAt(gone, pictureBytes("gone")));
        CanvasSaveRequest request;
        request.name = "Board";
        // The picture that will vanish comes first, so the items after it must still keep their
        // order and content.
        request.items = {CanvasItemInput{std::nullopt, "image", gone, 1, 2, 3, 4},
                         CanvasItemInput{std::nullopt, "image", kept, 5, 6, 7, 8},
                         CanvasItemInput{std::nullopt, "note", "still here", 9, 10, 11, 12}};
        openAndWait(await(m_context->canvasService().saveCanvas(request)));
        // Removed after the save and open, so export meets a row whose file is gone.
        QVERIFY(QFile::remove(gone));

        QSignalSpy notices(&m_context->notices(), &FailureNotices::announced);
        const CanvasExportResult written = await(document().exportTo(bundlePath()));
        QCOMPARE(written.skippedPictures, QStringList{"gone.png: file not found"});
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0][0].toString().contains("gone.png: file not found"), qPrintable(notices[0][0].toString()));

        const QList<CanvasItem> items =
            await(database().canvasItemDao().getItemsForCanvas(await(document().openBundle(bundlePath()))));
        QCOMPARE(items.size(), 3);
        // The missing picture still comes back as an item, only without packed bytes, while the
        // kept one carries its bytes.
        QCOMPARE(items[0].packedData, std::nullopt);
        QCOMPARE(items[1].packedData, pictureBytes("kept"));
        QCOMPARE(items[2].sourcePath, "still here");
    }

    void exportReplacesAFileOnlyWhenComplete()
    {
        // An older file sits at the target, so the export has to replace it.
        QVERIFY(test::writeFileAt(bundlePath(), "an older bundle"));
        document().appendNode(
            std::make_shared<CanvasNoteModel>(std::nullopt, QPointF(1, 2), QSizeF(3, 4), "hi", false));
        await(document().exportTo(bundlePath()));
        // ZIP archives begin with "PK", so the old text was replaced by a whole bundle.
        QVERIFY(test::contentOf(bundlePath()).startsWith("PK"));
        // Only the bundle itself matches the name, so no second file beginning with it is left
        // beside the result.
        QCOMPARE(QDir(m_home->path()).entryList({"shared.blcanvas*"}, QDir::Files | QDir::Hidden),
                 QStringList{"shared.blcanvas"});

        // A place that cannot be written fails as a whole, told once to the user.
        QSignalSpy notices(&m_context->notices(), &FailureNotices::announced);
        // The missing folders make the export throw instead of writing part of a bundle.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 await(document().exportTo(m_home->path() + "/no/such/dir/x.blcanvas")));
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices[0][0].toString().startsWith("Canvas not shared: "));
    }

    void badFilesOpenNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a zip") << QByteArray("just some text") << "not a ZIP archive";
        QTest::newRow("no manifest") << BundleBuilder().add("readme.txt", "hi").build() << "missing manifest.json";
        // Only the prefix is checked, because the text after it comes from the JSON parser.
        QTest::newRow("manifest not JSON") << BundleBuilder().manifest("{nope").build() << "manifest.json: ";
        QTest::newRow("manifest not an object")
            << BundleBuilder().manifest("[1]").build() << "manifest.json must hold a JSON object";
        QTest::newRow("name of the wrong type")
            << BundleBuilder().manifest("{\"name\":5}").build() << "\"name\" must be a string";
        QTest::newRow("item without position")
            << BundleBuilder().manifest("{\"items\":[{\"width\":1,\"height\":1,\"positionY\":1}]}").build()
            << "item 0: \"positionX\" is required";
        const QByteArray picture = BundleBuilder()
                                       .manifest("{\"items\":[{\"id\":\"p\",\"positionX\":1,\"positionY\":1,"
                                                 "\"width\":1,\"height\":1}]}")
                                       .add("assets/p.png", pictureBytes("p"))
                                       .build();
        // withDeclaredSize overwrites the size the archive declares for the picture: 10 bytes is
        // smaller than what it inflates to, and 1 << 20 is larger.
        QTest::newRow("picture larger than it declares")
            << test::withDeclaredSize(picture, 10) << "assets/p.png does not inflate to the size it declares";
        QTest::newRow("picture smaller than it declares")
            << test::withDeclaredSize(picture, 1 << 20) << "cannot read assets/p.png: it ended early";
        // Empty content means no file is written at all, so the path does not exist.
        QTest::newRow("no such file") << QByteArray() << "file not found";
        QTest::newRow("a directory") << QByteArray() << "not a regular file";
    }
    void badFilesOpenNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString path = bundlePath("bad.blcanvas");
        // The directory row makes a folder at the bundle's path; other rows with content write it
        // as a file.
        if (reason == "not a regular file")
            QVERIFY(QDir().mkpath(path));
        else if (!content.isEmpty())
            QVERIFY(test::writeFileAt(path, content));
        QSignalSpy notices(&m_context->notices(), &FailureNotices::announced);
        try {
            await(document().openBundle(path));
            QFAIL("the bundle was opened");
        } catch (const std::exception& error) {
            const QString text = QString::fromUtf8(error.what());
            // The error names the file first, then the reason from the row.
            QVERIFY2(text.startsWith("bad.blcanvas: ") && text.contains(reason), qPrintable(text));
        }
        // A refused bundle must leave no canvas row, raise exactly one notice, and leave the
        // document closed.
        QCOMPARE(canvasCount(), 0);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0][0].toString().startsWith("Canvas not opened: bad.blcanvas: "),
                 qPrintable(notices[0][0].toString()));
        QCOMPARE(document().id(), std::nullopt);
    }
};

QTEST_MAIN(TestCanvasShare)
#include "tst_canvas_share.moc"
