/*
 * Tests the canvas codec and the viewport transform helpers with no database behind them.
 * encodeNode turns note, image and command models into CanvasItemInput rows, and a command group
 * travels as JSON text in sourcePath. decodeItem turns stored CanvasItem rows back into models, or
 * returns null and logs a warning for a row it cannot read. The viewport cases build a 4x4 matrix
 * from a Viewport, check its scale and translation cells, and round-trip it through a QTransform.
 */
#include "db/canvas_item.h"
#include "services/canvas/canvas_codec.h"
#include "services/canvas/viewport_transform.h"
#include "services/commands/command_group.h"
#include "services/commands/command_task.h"

#include <QTest>
#include <QTransform>

using namespace benchloft;

namespace {

// Builds a stored row with id "item-1", canvas 3 and frame 10,20 300x200; only type and source
// vary between rows. The byte field is filled, but no decoded value is compared against it.
CanvasItem stored(const QString& type, std::optional<QString> source)
{
    return CanvasItem{"item-1", 3, type, source, QByteArray("ignored bytes"), 10, 20, 300, 200, 0};
}

} // namespace

class TestCanvasCodec : public QObject {
    Q_OBJECT

private slots:
    void encodesEachKind()
    {
        // A note with no id and empty text whose last flag is true; encoding must keep the empty
        // text as an empty string rather than dropping it.
        const CanvasNoteModel emptyNote(std::nullopt, {1, 2}, {3, 4}, QString(), true);
        const CanvasItemInput note = canvas_codec::encodeNode(emptyNote);
        // Expected row: no id, type "note", source "", position 1,2 and size 3,4 copied straight
        // from the model.
        QCOMPARE(note, (CanvasItemInput{std::nullopt, "note", QString(""), 1, 2, 3, 4}));
        QVERIFY(note.sourcePath.has_value()); // empty text, not absent

        // An image with an id but no path encodes with an absent sourcePath, unlike the empty note
        // above.
        const CanvasImageModel noPath(QString("img"), {5, 6}, {7, 8}, std::nullopt);
        QCOMPARE(canvas_codec::encodeNode(noPath),
                 (CanvasItemInput{QString("img"), "image", std::nullopt, 5, 6, 7, 8}));

        auto group = std::make_shared<CommandGroup>("g1", "Servers");
        group->addTask(std::make_shared<CommandTask>("t1", "web", "echo \"hi\"", "/"));
        // The expected JSON fixes the key order groupId, groupName, tasks and shows the task's
        // inner quotes escaped inside the string.
        const CanvasCommandModel command(std::nullopt, {0, 0}, {350, 250}, group);
        QCOMPARE(canvas_codec::encodeNode(command).sourcePath,
                 QString("{\"groupId\":\"g1\",\"groupName\":\"Servers\",\"tasks\":[{\"id\":\"t1\",\"name\":\"web\","
                         "\"command\":\"echo \\\"hi\\\"\",\"workingDirectory\":\"/\"}]}"));
    }

    // Each row gives a stored item, the expected kind (or -1 when decodeItem must return null),
    // the value checked for that kind, and whether a warning is expected.
    void decodesStoredItems_data()
    {
        QTest::addColumn<CanvasItem>("item");
        QTest::addColumn<int>("kind"); // -1: skipped
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("logged");

        const QString group = "{\"groupId\":\"g\",\"groupName\":\"G\",\"tasks\":[{\"id\":\"t\",\"name\":\"n\","
                              "\"command\":\"ls\",\"workingDirectory\":\"/\"}]}";
        QTest::newRow("nominal: note") << stored("note", "# Hi") << int(CanvasNodeModel::Kind::Note) << "# Hi" << false;
        QTest::newRow("nominal: note without text")
            << stored("note", std::nullopt) << int(CanvasNodeModel::Kind::Note) << "" << false;
        QTest::newRow("nominal: image") << stored("image", "/p.png") << int(CanvasNodeModel::Kind::Image) << "/p.png"
                                        << false;
        QTest::newRow("nominal: image without path")
            << stored("image", std::nullopt) << int(CanvasNodeModel::Kind::Image) << "<none>" << false;
        // An unknown type yields null plus a warning; keeping the row is up to whoever called the
        // decoder.
        QTest::newRow("robustness: unknown type (a newer version's) is left to the caller")
            << stored("sticker", "/s.png") << -1 << "" << true;
        QTest::newRow("nominal: command group")
            << stored("command", group) << int(CanvasNodeModel::Kind::Command) << "G" << false;
        QTest::newRow("robustness: command without JSON") << stored("command", std::nullopt) << -1 << "" << true;
        QTest::newRow("robustness: command with broken JSON") << stored("command", "{\"groupId\":") << -1 << "" << true;
        QTest::newRow("robustness: command JSON not an object") << stored("command", "[1,2]") << -1 << "" << true;
        // One task missing workingDirectory makes the whole group fail to decode, not just that
        // task.
        QTest::newRow("robustness: task without workingDirectory")
            << stored("command", "{\"groupId\":\"g\",\"groupName\":\"G\",\"tasks\":[{\"id\":\"t\",\"name\":\"n\","
                                 "\"command\":\"ls\"}]}")
            << -1 << "" << true;
    }

    void decodesStoredItems()
    {
        QFETCH(CanvasItem, item);
        QFETCH(int, kind);
        QFETCH(QString, payload);
        QFETCH(bool, logged);
        // The expected warning must be registered before the call that logs it; the pattern
        // accepts both the command-node and the generic item message.
        if (logged)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error decoding (command node|canvas item): .+"));
        const std::shared_ptr<CanvasNodeModel> node = canvas_codec::decodeItem(item);
        if (kind < 0) {
            QVERIFY(!node);
            return;
        }
        QVERIFY(node);
        // Every decoded kind carries over id, position 10,20 and size 300x200 from the stored row.
        QCOMPARE(int(node->kind()), kind);
        QCOMPARE(node->id, std::optional<QString>("item-1"));
        QCOMPARE(node->position, QPointF(10, 20));
        QCOMPARE(node->size, QSizeF(300, 200));
        switch (node->kind()) {
        case CanvasNodeModel::Kind::Note: {
            const auto& note = static_cast<const CanvasNoteModel&>(*node);
            QCOMPARE(note.content, payload);
            QVERIFY(!note.isEditing); // loaded notes open in preview
            break;
        }
        case CanvasNodeModel::Kind::Image:
            QCOMPARE(static_cast<const CanvasImageModel&>(*node).imagePath.value_or("<none>"), payload);
            break;
        case CanvasNodeModel::Kind::Command: {
            // For command rows the payload column holds the group name, and the stored JSON has
            // exactly one task.
            const auto& group = *static_cast<const CanvasCommandModel&>(*node).group;
            QCOMPARE(group.groupName(), payload);
            QCOMPARE(group.tasks().size(), 1);
            break;
        }
        }
    }

    void viewportRoundTrips_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("scale");
        QTest::newRow("nominal: default view") << -4500.0 << -4500.0 << 1.0;
        QTest::newRow("nominal: zoomed in") << 10.0 << 20.0 << 2.0;
        QTest::newRow("nominal: zoomed out") << -1234.5 << 99.0 << 0.25;
    }

    void viewportRoundTrips()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, scale);
        const Viewport viewport{x, y, scale};
        // The matrix holds the scale in cells 0, 5 and 10, the translation in cells 12 and 13, 0
        // in cell 14 and 1 in cell 15.
        const Matrix4 m = transformFromViewport(viewport);
        QCOMPARE(m[0], scale);
        QCOMPARE(m[5], scale);
        QCOMPARE(m[10], scale);
        QCOMPARE(m[12], x);
        QCOMPARE(m[13], y);
        QCOMPARE(m[14], 0.0);
        QCOMPARE(m[15], 1.0);
        QCOMPARE(viewportFromTransform(m), viewport);

        // Through the view's QTransform and back.
        const QTransform view = toQTransform(m);
        // Mapping (1,1) gives scale plus translation, e.g. the zoomed-in row gives 2+10=12 and
        // 2+20=22.
        QCOMPARE(view.map(QPointF(1, 1)), QPointF(scale + x, scale + y));
        QCOMPARE(viewportFromTransform(fromQTransform(view)), viewport);
    }
};

QTEST_GUILESS_MAIN(TestCanvasCodec)
#include "tst_canvas_codec.moc"
