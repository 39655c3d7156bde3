/*
 * Checks the popover lists and the small components they are built from, driving real widgets
 * against a fresh temporary home and canvas database that init creates and cleanup removes. The
 * canvas list is fed through the database DAO and the markdown list through files written into the
 * markdown service's directory. Both lists are read back through the DataCard children they create
 * and the shared PopoverPanel state. Lists load asynchronously, so results are awaited with QTRY
 * macros rather than read at once. Date formatting, the timeline gutter's line span and the tail's
 * painted pixels are checked directly, without a popover.
 */
#include "components/data_card.h"
#include "components/date_format.h"
#include "components/popover_markdown_list.h"
#include "components/popover_timeline_list.h"
#include "components/tail_painter.h"
#include "components/timeline_gutter.h"
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "services/markdown/markdown_service.h"

#include "support/await.h"
#include "support/temp_home.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <memory>

using namespace benchloft;
using benchloft::test::await;

namespace {

// The tests compare this list with an expected newest-first order, so they rely on findChildren
// listing the cards in the order the list built them.
QStringList cardTitles(const QWidget* popover)
{
    QStringList titles;
    for (const DataCard* card : popover->findChildren<DataCard*>())
        titles << card->title();
    return titles;
}

// The modification time set here is what orders the markdown entries, since the newer file becomes
// the first card. A failing QVERIFY here returns only from this helper, so the failure is recorded
// but the caller carries on.
void writeMarkdown(const QString& path, const QDateTime& modified)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# text");
    file.flush(); // closing must not write after the time is set
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

// Registers the panel state with the meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(benchloft::PopoverPanel::State)

class TestPopovers : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Each test gets its own temporary home, so the database file inside it starts with no
        // canvases.
        m_home = std::make_unique<test::TempHome>();
        m_db = std::make_unique<AppDatabase>(QDir(m_home->path()).filePath("canvases.sqlite"));
        // Looked up once the temporary home is in place, because tests write files into this
        // directory or replace it with a regular file.
        m_markdownDir = MarkdownService::dirSync();
    }
    void cleanup()
    {
        // The database is released while the temporary home that holds its file still exists.
        m_db.reset();
        m_home.reset();
    }

    void canvasListFollowsTheDatabaseWhileOpen()
    {
        const qint64 first = insertCanvas("First", 1000);
        PopoverTimelineList popover({}, {}, *m_db);
        // Right after construction the first list has not arrived yet, hence the QTRY wait on the
        // titles that follows.
        QCOMPARE(popover.state(), PopoverPanel::State::Loading);
        QTRY_COMPARE(cardTitles(&popover), QStringList({"First"}));

        // A canvas added while the popover is open appears without reopening it, ordered by update
        // time: 2000 sorts above 1000.
        insertCanvas("Second", 2000);
        QTRY_COMPARE(cardTitles(&popover), QStringList({"Second", "First"}));

        // An automatic save of the older canvas moves it to the top at once.
        SavedCanvasesCompanion save;
        // The companion carries just the id and the new update time of 3000, which is above
        // Second's 2000.
        save.id = first;
        save.updatedAt = 3000;
        await(m_db->canvasDao().updateCanvas(save));
        QTRY_COMPARE(cardTitles(&popover), QStringList({"First", "Second"}));
        // The subtitle is a fixed label followed by formatEpochMs of the new update time.
        QCOMPARE(popover.findChildren<DataCard*>().first()->subtitle(), "Last updated: " + formatEpochMs(3000));
    }

    void emptyAndFailedListsSayWhy_data()
    {
        using State = PopoverPanel::State;
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("text");
        // Each row names which list to build, whether its source should fail, and the state and
        // text prefix the empty label must show.
        QTest::newRow("nominal: no saved canvases") << "canvas" << false << State::Empty << "No canvases saved yet.";
        QTest::newRow("nominal: no markdown files")
            << "markdown" << false << State::Empty << "No markdown files saved yet.";
        // The canvas failure text is matched only as a prefix because the message goes on after
        // the colon.
        QTest::newRow("robustness: canvas database cannot be opened")
            << "canvas" << true << State::Failed << "The canvas database could not be opened: cannot open ";
        // A failing markdown listing ends as an empty list rather than a failure, with only a
        // logged warning to tell them apart.
        QTest::newRow("robustness: markdown listing fails")
            << "markdown" << true << State::Empty << "No markdown files saved yet.";
    }
    void emptyAndFailedListsSayWhy()
    {
        QFETCH(QString, kind);
        QFETCH(bool, failing);
        QFETCH(PopoverPanel::State, state);
        QFETCH(QString, text);
        std::unique_ptr<AppDatabase> brokenDb;
        std::unique_ptr<PopoverPanel> popover;
        if (kind == "canvas") {
            if (failing) {
                // A database file under a regular file can never be opened.
                QFile blocker(QDir(m_home->path()).filePath("blocker"));
                QVERIFY(blocker.open(QIODevice::WriteOnly));
                // The database path lies below a regular file, so it cannot be opened; the blocker
                // file stays on disk after the QFile goes out of scope.
                brokenDb = std::make_unique<AppDatabase>(blocker.fileName() + "/canvases.sqlite");
                // The expected warning is registered before the popover is built so it is matched
                // when emitted; if it never appears, the test fails.
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error watching canvases: "));
            }
            popover = std::make_unique<PopoverTimelineList>(std::function<void()>(), std::function<void(qint64)>(),
                                                            failing ? *brokenDb : *m_db);
        } else {
            if (failing) {
                // The markdown directory is swapped for a regular file of the same name, so
                // listing it fails.
                QVERIFY(QDir(m_markdownDir).removeRecursively());
                QFile blocker(m_markdownDir);
                QVERIFY(blocker.open(QIODevice::WriteOnly));
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error listing markdown files: "));
            }
            popover = std::make_unique<PopoverMarkdownList>(
                std::function<void()>(), std::function<void(const QString&)>(), std::make_shared<MarkdownService>());
        }
        // The final state is reached asynchronously after loading, so it is polled rather than
        // read once.
        QTRY_COMPARE(popover->state(), state);
        auto* empty = popover->findChild<QLabel*>("emptyText");
        // isVisibleTo judges visibility relative to the popover, which works although the popover
        // itself is never shown here.
        QVERIFY(empty && empty->isVisibleTo(popover.get()));
        QVERIFY2(empty->text().startsWith(text), qPrintable(empty->text()));
        // Neither an empty nor a failed list may leave any cards behind.
        QVERIFY(popover->findChildren<DataCard*>().isEmpty());
    }

    void choosingAnEntrySelectsThenCloses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("nominal: canvas entry") << "canvas";
        QTest::newRow("nominal: markdown entry") << "markdown";
    }
    void choosingAnEntrySelectsThenCloses()
    {
        QFETCH(QString, kind);
        QStringList calls;
        auto onClose = [&calls] { calls << "close"; };
        std::unique_ptr<PopoverPanel> popover;
        QString expectedKey;
        if (kind == "canvas") {
            // The update times differ so that Newer is the first card; its id, as text, is the key
            // the select callback must receive.
            insertCanvas("Older", 1000);
            expectedKey = QString::number(insertCanvas("Newer", 2000));
            popover = std::make_unique<PopoverTimelineList>(
                onClose, [&calls](qint64 id) { calls << "select " + QString::number(id); }, *m_db);
        } else {
            const QDateTime now = QDateTime::currentDateTime();
            // Modification times 60 seconds apart make newer.md the first card; for markdown
            // entries the key passed on is the file's full path.
            writeMarkdown(QDir(m_markdownDir).filePath("older.md"), now.addSecs(-60));
            expectedKey = QDir(m_markdownDir).filePath("newer.md");
            writeMarkdown(expectedKey, now);
            popover = std::make_unique<PopoverMarkdownList>(
                onClose, [&calls](const QString& path) { calls << "select " + path; },
                std::make_shared<MarkdownService>());
        }
        // The popover is shown so the click lands on a visible card.
        popover->show();
        QTRY_COMPARE(popover->findChildren<DataCard*>().size(), 2);
        QTest::mouseClick(popover->findChildren<DataCard*>().first(), Qt::LeftButton);
        // The order matters: the selection callback runs first, then the close callback.
        QCOMPARE(calls, QStringList({"select " + expectedKey, "close"}));
    }

    void gutterLinesJoinIntoOneLine_data()
    {
        QTest::addColumn<bool>("isFirst");
        QTest::addColumn<bool>("isLast");
        QTest::addColumn<bool>("reachesTop");
        QTest::addColumn<bool>("reachesBottom");
        // Each row gives the entry's position and whether the line should touch the top and bottom
        // edges; it reaches toward each side that has a neighbouring entry.
        QTest::newRow("nominal: first of several") << true << false << false << true;
        QTest::newRow("nominal: middle entry") << false << false << true << true;
        QTest::newRow("nominal: last of several") << false << true << true << false;
        QTest::newRow("robustness: the only entry is a short stroke") << true << true << false << false;
    }
    void gutterLinesJoinIntoOneLine()
    {
        QFETCH(bool, isFirst);
        QFETCH(bool, isLast);
        QFETCH(bool, reachesTop);
        QFETCH(bool, reachesBottom);
        std::unique_ptr<QWidget> row(buildDataCard("subtitle", isFirst, isLast, {}, "title", 0));
        // Laid out and shown at a card's size so the gutter has a real height for the span's end
        // to be compared with.
        row->resize(400, 76);
        row->show();
        auto* gutter = row->findChild<TimelineGutter*>();
        QVERIFY(gutter);
        const auto [start, end] = gutter->lineSpan();
        // Even a lone entry keeps a stroke of non-zero length.
        QVERIFY(start < end);
        QCOMPARE(start == 0, reachesTop);
        QCOMPARE(end == gutter->height(), reachesBottom);
    }

    void datesReadInUsEnglish_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("text");
        // Hours use a 12-hour clock with AM or PM: 16:07 reads 4:07 PM, midnight reads 12:00 AM
        // and 12:30 reads 12:30 PM.
        QTest::newRow("nominal: afternoon") << QDateTime(QDate(2025, 3, 5), QTime(16, 7)) << "Mar 5, 2025 - 4:07 PM";
        QTest::newRow("robustness: midnight")
            << QDateTime(QDate(2024, 12, 31), QTime(0, 0)) << "Dec 31, 2024 - 12:00 AM";
        QTest::newRow("robustness: noon") << QDateTime(QDate(2025, 7, 14), QTime(12, 30)) << "Jul 14, 2025 - 12:30 PM";
    }
    void datesReadInUsEnglish()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // the format must not follow it
        QCOMPARE(formatDateTime(moment), text);
        // The epoch-millisecond path must give the same text as the QDateTime path for the same
        // moment.
        QCOMPARE(formatEpochMs(moment.toMSecsSinceEpoch()), text);
        // Restored so later tests do not run under the German default locale.
        QLocale::setDefault(QLocale::c());
    }

    void tailIsAWhiteTrianglePointingDown()
    {
        // The image is exactly the tail's size and starts fully transparent, so any pixel the tail
        // leaves untouched has alpha 0.
        QImage image(TailPainter::size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        TailPainter().paint(painter, QRectF(QPointF(0, 0), TailPainter::size));
        painter.end();
        QCOMPARE(image.pixelColor(10, 1), QColor(Qt::white)); // the base along the top edge
        // A pixel on the very top row near the left corner is at least partly covered.
        QCOMPARE(image.pixelColor(1, 0).alpha() > 0, true);
        QCOMPARE(image.pixelColor(10, 10).alpha() > 128, true); // near the apex
        QCOMPARE(image.pixelColor(2, 10).alpha(), 0);           // beside the apex: empty
        QCOMPARE(image.pixelColor(17, 10).alpha(), 0);
    }

private:
    // Inserts through the DAO and waits for the new id; createdAt is fixed and only updatedAt
    // varies, because that is what the lists order by.
    qint64 insertCanvas(const QString& name, qint64 updatedAt)
    {
        SavedCanvasesCompanion canvas;
        canvas.name = name;
        canvas.createdAt = 1;
        canvas.updatedAt = updatedAt;
        return await(m_db->canvasDao().insertCanvas(canvas));
    }

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<AppDatabase> m_db;
    // Path of the markdown service's directory, fetched afresh in init for each test.
    QString m_markdownDir;
};

QTEST_MAIN(TestPopovers)
#include "tst_popovers.moc"
