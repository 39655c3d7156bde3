/*
 * Runs a save driver that writes one canvas in a loop, then kills it with SIGKILL at a random
 * point, for each of a number of rounds. The test reads the driver's stdout lines "canvas <id>"
 * and "saved <n>" to learn which canvas it writes and the last round it finished. After the kill,
 * SQLite's integrity check must pass. The canvas's stored items, reduced to their source paths,
 * must also match the inputs of round n or of round n+1.
 */
#include "db/app_database.h"
#include "db/canvas_item_dao.h"

#include "support/await.h"
#include "support/crash_rounds.h"
#include "support/temp_home.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <sqlite3.h>

using namespace benchloft;
using benchloft::test::await;

namespace {

// Opens the file read-write with raw SQLite and returns the first row of the integrity check. If
// prepare or step fails it returns "no answer", so the comparison with "ok" fails instead of the
// test crashing.
QString integrityCheck(const QString& file)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* statement = nullptr;
    QString result = QStringLiteral("no answer");
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

// Reduces rows to their source paths in order, with an empty string where an item has none, so
// stored rows can be compared with the inputs of a round.
QStringList sources(const QList<CanvasItem>& items)
{
    QStringList list;
    for (const CanvasItem& item : items)
        list << item.sourcePath.value_or(QString());
    return list;
}

// The same reduction for save inputs, so both sides of the comparison have one shape.
QStringList sources(const QList<CanvasItemInput>& nodes)
{
    QStringList list;
    for (const CanvasItemInput& node : nodes)
        list << node.sourcePath.value_or(QString());
    return list;
}

} // namespace

// A process that saves a canvas in a loop is killed with SIGKILL at random moments; the file must
// then hold exactly the last completed save or the one in flight, and pass SQLite's integrity check.
class TestCanvasSaveCrash : public QObject {
    Q_OBJECT

private slots:
    void killedSaverLeavesACompleteSave()
    {
        test::TempHome home;
        // An unset, zero or negative BENCHLOFT_CRASH_KILLS falls back to 30 kills.
        const int kills = qEnvironmentVariableIntValue("BENCHLOFT_CRASH_KILLS") > 0
                              ? qEnvironmentVariableIntValue("BENCHLOFT_CRASH_KILLS")
                              : 30;
        // A fixed seed makes the kill moments repeat from run to run.
        QRandomGenerator random(20261215);
        for (int kill = 0; kill < kills; ++kill) {
            const QString file = home.path() + QStringLiteral("/crash-%1.sqlite").arg(kill);
            QProcess driver;
            driver.start(QStringLiteral(SAVE_DRIVER_PATH), {file});
            QVERIFY(driver.waitForStarted());

            // bounded(1, 40) yields 1 to 39 completed saves before the kill.
            const int roundsBeforeKill = random.bounded(1, 40);
            qint64 canvasId = -1;
            int lastSaved = 0;
            QByteArray pending;
            while (lastSaved < roundsBeforeKill) {
                QVERIFY2(driver.waitForReadyRead(10000), "the driver stopped reporting");
                pending += driver.readAllStandardOutput();
                // Output can arrive split mid-line, so an unfinished tail stays in pending until
                // its newline comes; for example "canvas 12" gives mid(7) = "12".
                while (pending.contains('\n')) {
                    const QByteArray line = pending.left(pending.indexOf('\n'));
                    pending.remove(0, line.size() + 1);
                    if (line.startsWith("canvas "))
                        canvasId = line.mid(7).toLongLong();
                    else if (line.startsWith("saved "))
                        lastSaved = line.mid(6).toInt();
                }
            }
            // Sleeps 0 to 2999 microseconds so the kill lands at varied points inside the next
            // save.
            QThread::usleep(random.bounded(0, 3000));
            driver.kill(); // SIGKILL
            QVERIFY(driver.waitForFinished());
            // Lines written before the kill but not yet read may report later saves, so lastSaved
            // is moved to the last one reported.
            pending += driver.readAllStandardOutput();
            for (const QByteArray& line : pending.split('\n'))
                if (line.startsWith("saved "))
                    lastSaved = line.mid(6).toInt();

            QCOMPARE(integrityCheck(file), QString("ok"));
            AppDatabase reopened(file);
            const QStringList stored = sources(await(reopened.canvasItemDao().getItemsForCanvas(canvasId)));
            const QStringList completed = sources(test::nodesForRound(lastSaved));
            // The round after the last reported one may have committed before the kill, so either
            // state is accepted.
            const QStringList inFlight = sources(test::nodesForRound(lastSaved + 1));
            QVERIFY2(stored == completed || stored == inFlight,
                     qPrintable(QStringLiteral("kill %1 after save %2: %3 items stored")
                                    .arg(kill)
                                    .arg(lastSaved)
                                    .arg(stored.size())));
        }
    }
};

QTEST_GUILESS_MAIN(TestCanvasSaveCrash)
#include "tst_canvas_save_crash.moc"
