/*
 * Checks how FavoritesService loads the favorites file and how FavoriteItem converts to JSON. init
 * gives each test a fresh TempHome, so every case starts with no favorites file in its documents
 * folder. The table-driven test writes a file, builds a service, spies on changed and awaits
 * initialize(). It expects either every element loaded in file order or an empty list, and exactly
 * one changed in both cases. A second test checks that initialize() reads the file only once,
 * however often or however soon it is called.
 */
#include "services/favorites/favorite_item.h"
#include "services/favorites/favorites_service.h"

#include "support/await.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace benchloft;
using benchloft::test::await;

// Registers the list type so it can be a QTest data column and a QFETCH type.
Q_DECLARE_METATYPE(QList<benchloft::FavoriteItem>)

namespace QTest {
// Lets a failing QCOMPARE of two favorite lists print their items rather than only report a
// mismatch.
template <> char* toString(const QList<benchloft::FavoriteItem>& items)
{
    QStringList parts;
    for (const auto& item : items)
        parts << QStringLiteral("{%1|%2|%3|%4}").arg(item.id, item.type, item.title, item.subtitle);
    // QTest frees the returned string with delete[], so it must be a qstrdup copy; two items print
    // as {7|canvas|Plan|Board},{/d/a.md|md|Notes|Doc}.
    return qstrdup(qPrintable(parts.join(QLatin1Char(','))));
}
} // namespace QTest

class TestFavoritesService : public QObject {
    Q_OBJECT

private:
    // Recreated by init and dropped by cleanup, so no test sees another test's file.
    std::unique_ptr<test::TempHome> m_home;

    // Truncate makes a second call replace the earlier content, which initializeReadsOnce relies
    // on; a failed QVERIFY here returns only from this helper, though the failure is still
    // recorded.
    void writeFavorites(const QByteArray& content)
    {
        QFile file(QDir(m_home->documents()).filePath(QString::fromLatin1(FavoritesService::fileName)));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), content.size());
    }

private slots:
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    // Every robustness row holds at least one element the loader must reject, and expects the
    // whole list empty rather than the good elements kept.
    void initializeLoadsAllOrNothing_data()
    {
        using List = QList<FavoriteItem>;
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<List>("expected");
        QTest::newRow("nominal: no file") << false << QByteArray() << List{};
        // The second element also has an unknown "extra" key, which must not stop it loading.
        QTest::newRow("nominal: items keep the file's order")
            << true
            << QByteArray(R"([{"id":"7","type":"canvas","title":"Plan","subtitle":"Board"},)"
                          R"({"id":"/d/a.md","type":"md","title":"Notes","subtitle":"Doc","extra":1}])")
            << List{{"7", "canvas", "Plan", "Board"}, {"/d/a.md", "md", "Notes", "Doc"}};
        // An absent title and a null title both load as an empty string, and so does the absent
        // subtitle.
        QTest::newRow("nominal: no title or subtitle (absent, null) loads both empty")
            << true << QByteArray(R"([{"id":"1","type":"command"},{"id":"2","type":"x","title":null}])")
            << List{{"1", "command", "", ""}, {"2", "x", "", ""}};
        QTest::newRow("nominal: an empty array") << true << QByteArray("[]") << List{};
        QTest::newRow("nominal: unicode text") << true << QByteArray(R"([{"id":"1","type":"md","title":"Grüße ✓"}])")
                                               << List{{"1", "md", QStringLiteral("Grüße ✓"), ""}};
        // The first element is valid, yet the missing type on the second empties the result.
        QTest::newRow("robustness: one element without \"type\" empties the list")
            << true << QByteArray(R"([{"id":"1","type":"canvas"},{"id":"2"}])") << List{};
        QTest::newRow("robustness: a number as id") << true << QByteArray(R"([{"id":1,"type":"canvas"}])") << List{};
        QTest::newRow("robustness: a null type") << true << QByteArray(R"([{"id":"1","type":null}])") << List{};
        QTest::newRow("robustness: a title that is not text")
            << true << QByteArray(R"([{"id":"1","type":"md","title":["a"]}])") << List{};
        QTest::newRow("robustness: an element that is not an object")
            << true << QByteArray(R"([{"id":"1","type":"md"},"2"])") << List{};
        QTest::newRow("robustness: an object at the top") << true << QByteArray(R"({"id":"1","type":"md"})") << List{};
        QTest::newRow("robustness: broken JSON") << true << QByteArray(R"([{"id":"1","type":"md"})") << List{};
        // The byte 0xff cannot occur in UTF-8, so the file must be rejected.
        QTest::newRow("robustness: invalid UTF-8")
            << true << QByteArray("[{\"id\":\"\xff\",\"type\":\"md\"}]") << List{};
        // A zero-byte file must not parse as an empty array; it ends in the same empty list as a
        // missing file.
        QTest::newRow("robustness: an empty file") << true << QByteArray() << List{};
    }
    void initializeLoadsAllOrNothing()
    {
        QFETCH(bool, fileExists);
        QFETCH(QByteArray, content);
        QFETCH(QList<FavoriteItem>, expected);
        // The "no file" row leaves the documents folder empty.
        if (fileExists)
            writeFavorites(content);
        FavoritesService store;
        QSignalSpy changed(&store, &FavoritesService::changed);
        await(store.initialize());
        QVERIFY(store.isInitialized());
        QCOMPARE(store.favorites(), expected);
        // changed fires once whether the load succeeded, failed or found no file.
        QCOMPARE(changed.count(), 1);
    }

    // The file is read once: later calls, and calls while the read is under way, neither read it
    // again nor notify again.
    void initializeReadsOnce()
    {
        writeFavorites(R"([{"id":"1","type":"canvas","title":"First"}])");
        FavoritesService store;
        QSignalSpy changed(&store, &FavoritesService::changed);
        // The second call comes before the first read can finish; both futures must complete, and
        // only one changed is emitted.
        QFuture<void> first = store.initialize();
        QFuture<void> whileReading = store.initialize();
        await(first);
        await(whileReading);
        QCOMPARE(changed.count(), 1);

        // Replacing the file proves the next call does not read it: the future is already finished
        // and the first content stays.
        writeFavorites(R"([{"id":"2","type":"md","title":"Second"}])");
        QFuture<void> again = store.initialize();
        QVERIFY(again.isFinished());
        // Runs queued events so that any late changed emission would be counted before the check.
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store.favorites(), (QList<FavoriteItem>{{"1", "canvas", "First", ""}}));
    }

    void toJsonKeepsTheKeyOrder()
    {
        const FavoriteItem item{"/d/b.md", "md", "Title", "Sub"};
        // The expected order is id, type, title, subtitle, which is not alphabetical, so this
        // fails if the keys come out sorted.
        QCOMPARE(item.toJson().dump(), std::string(R"({"id":"/d/b.md","type":"md","title":"Title","subtitle":"Sub"})"));
        // Round trip: reading the item's own JSON gives back an equal item.
        QCOMPARE(FavoriteItem::fromJson(item.toJson()), item);
    }
};

// Runs without a GUI application object, since the service needs only an event loop.
QTEST_GUILESS_MAIN(TestFavoritesService)
#include "tst_favorites_service.moc"
