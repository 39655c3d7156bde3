// Saving a canvas of N items: CanvasService against the limit (the same rows written by a bare
// prepared-statement loop in one transaction, same connection settings), measured alternately in
// one run; then a 120 Hz drag of autosave requests; then the load path.
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "db/canvas_item_dao.h"
#include "services/canvas/canvas_codec.h"
#include "services/canvas/canvas_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

using namespace benchloft;

namespace {

// Builds count items that cycle through note, command and image by i % 3, all at y = 10 with x =
// i. Ids come only from i, so two calls with the same count give the same ids. For example, count
// 4 gives a note, a command, an image and a note, with ids ending 000000000000 to 000000000003.
QList<CanvasItemInput> mixedNodes(int count)
{
    const QString note =
        QStringLiteral("# Release checklist\n\n- [ ] bump the version\n- [ ] tag\n- [ ] write notes\n");
    const QString group = QStringLiteral(
        R"({"groupId":"9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b03","groupName":"Dev servers","tasks":[)"
        R"({"id":"e1f2a3b4-c5d6-4e7f-8a9b-0c1d2e3f4a04","name":"web","command":"npm run dev","workingDirectory":"/"},)"
        R"({"id":"f5e4d3c2-b1a0-4f9e-8d7c-6b5a4f3e2d05","name":"api","command":"cargo run","workingDirectory":"/"}]})");
    QList<CanvasItemInput> nodes;
    for (int i = 0; i < count; ++i) {
        // Pads i to 12 digits, so i = 7 gives an id ending "000000000007". Ids stay distinct for
        // every i below 10^12.
        const QString id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        // Ten items split into 4 notes (0, 3, 6, 9), 3 commands and 3 images.
        switch (i % 3) {
        case 0:
            nodes.append({id, "note", note, double(i), 10, 300, 200});
            break;
        case 1:
            nodes.append({id, "command", group, double(i), 10, 350, 250});
            break;
        default:
            nodes.append(
                {id, "image", QStringLiteral("/home/dev/Pictures/shot-%1.png").arg(i), double(i), 10, 400, 300});
        }
    }
    return nodes;
}

// The fastest way to write the same rows: statements prepared once, one transaction.
class BareWriter {
public:
    explicit BareWriter(const QString& file)
    {
        sqlite3_open(file.toUtf8().constData(), &m_db);
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        // Canvas size is a literal. Only name, time, viewport and id are bound each save.
        sqlite3_prepare_v2(
            m_db,
            "UPDATE saved_canvases SET name = ?, updated_at = ?, canvas_width = 10000.0, canvas_height = "
            "10000.0, viewport_x = ?, viewport_y = ?, viewport_scale = ? WHERE id = ?",
            -1, &m_update, nullptr);
        sqlite3_prepare_v2(m_db, "DELETE FROM canvas_items WHERE canvas_id = ?", -1, &m_delete, nullptr);
        // packed_data is a literal NULL, so rows carry only their source path.
        sqlite3_prepare_v2(m_db,
                           "INSERT INTO canvas_items (id, canvas_id, item_type, source_path, packed_data, position_x, "
                           "position_y, width, height, z_index) VALUES (?, ?, ?, ?, NULL, ?, ?, ?, ?, ?)",
                           -1, &m_insert, nullptr);
    }
    ~BareWriter()
    {
        sqlite3_finalize(m_update);
        sqlite3_finalize(m_delete);
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }
    // Out of line, so that an instruction profile shows it as one entry beside writeCanvas.
    __attribute__((noinline)) void save(qint64 canvasId, const QList<CanvasItemInput>& nodes)
    {
        // IMMEDIATE takes the write lock at once. The update, the delete and every insert then
        // share a single commit, so no per-row commit cost enters the limit.
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(m_update, 1, "Board", -1, SQLITE_STATIC);
        sqlite3_bind_int64(m_update, 2, QDateTime::currentMSecsSinceEpoch());
        sqlite3_bind_double(m_update, 3, -4500);
        sqlite3_bind_double(m_update, 4, -4500);
        sqlite3_bind_double(m_update, 5, 1);
        sqlite3_bind_int64(m_update, 6, canvasId);
        sqlite3_step(m_update);
        // A reset is needed before the same statement can step again. Old bindings stay until they
        // are overwritten.
        sqlite3_reset(m_update);
        sqlite3_bind_int64(m_delete, 1, canvasId);
        sqlite3_step(m_delete);
        sqlite3_reset(m_delete);
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            const CanvasItemInput& n = nodes[i];
            // Dereferences both optionals without checking them. mixedNodes always sets both, so
            // the nodes must come from it or carry both values. SQLITE_TRANSIENT makes SQLite copy
            // these bytes, so the temporaries may die after the bind.
            const QByteArray id = n.id->toUtf8(), type = n.itemType.toUtf8(), source = n.sourcePath->toUtf8();
            sqlite3_bind_text(m_insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(m_insert, 2, canvasId);
            sqlite3_bind_text(m_insert, 3, type.constData(), int(type.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(m_insert, 4, source.constData(), int(source.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(m_insert, 5, n.positionX);
            sqlite3_bind_double(m_insert, 6, n.positionY);
            sqlite3_bind_double(m_insert, 7, n.width);
            sqlite3_bind_double(m_insert, 8, n.height);
            // z_index is the item's position in the list, counting from 0.
            sqlite3_bind_int64(m_insert, 9, i);
            sqlite3_step(m_insert);
            sqlite3_reset(m_insert);
        }
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_update = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    sqlite3_stmt* m_insert = nullptr;
};

// A nullopt id asks the service to create a canvas. A given id saves over that canvas.
CanvasSaveRequest requestFor(std::optional<qint64> id, const QList<CanvasItemInput>& nodes)
{
    CanvasSaveRequest request;
    request.canvasId = id;
    request.items = nodes;
    request.name = QStringLiteral("Board");
    return request;
}

} // namespace

// The service's canvas is created once outside the loop. Its id is reused, so every timed save
// replaces an existing canvas, like the bare writer does.
static void BM_SaveVsLimit(benchmark::State& state)
{
    QTemporaryDir dir;
    const QList<CanvasItemInput> nodes = mixedNodes(int(state.range(0)));
    AppDatabase ours(dir.filePath("ours.sqlite"));
    CanvasService service(ours);
    const qint64 id = service.saveCanvas(requestFor(std::nullopt, nodes)).result();
    {
        AppDatabase schemaOnly(dir.filePath("bare.sqlite"));
        SavedCanvasesCompanion canvas;
        canvas.name = QStringLiteral("Board");
        canvas.createdAt = canvas.updatedAt = 1;
        schemaOnly.canvasDao().insertCanvas(canvas).result();
    }
    BareWriter bare(dir.filePath("bare.sqlite"));

    // Both writers run within each iteration, one after the other, so passing load hits both
    // alike. Totals are in nanoseconds: 5 iterations totalling 40e6 ns give save_ms = 8.
    double oursTotal = 0, bareTotal = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        service.saveCanvas(requestFor(id, nodes)).result();
        oursTotal += timer.nsecsElapsed();
        timer.start();
        bare.save(1, nodes);
        bareTotal += timer.nsecsElapsed();
    }
    const double n = double(state.iterations());
    state.counters["save_ms"] = oursTotal / n / 1e6;
    state.counters["limit_ms"] = bareTotal / n / 1e6;
    // A ratio above 1 means the service is slower than the bare loop by that factor.
    state.counters["ratio"] = oursTotal / bareTotal;
}
BENCHMARK(BM_SaveVsLimit)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 240 move steps at 120 per second, each an autosave request that nobody awaits.
static void BM_DragAutosave(benchmark::State& state)
{
    QTemporaryDir dir;
    QList<CanvasItemInput> nodes = mixedNodes(int(state.range(0)));
    AppDatabase db(dir.filePath("drag.sqlite"));
    CanvasService service(db);
    const qint64 id = service.saveCanvas(requestFor(std::nullopt, nodes)).result();
    int savesRun = 0;
    // Each tablesChanged signal counts as a save that ran. saves_run then shows how many of the
    // 240 requests reached the tables.
    QObject::connect(&db, &AppDatabase::tablesChanged, [&] { ++savesRun; });

    // A single awaited save is the yardstick for settle_ratio.
    QElapsedTimer oneSave;
    oneSave.start();
    service.saveCanvas(requestFor(id, nodes)).result();
    const double oneSaveMs = oneSave.nsecsElapsed() / 1e6;

    for (auto _ : state) {
        // Drains events left from the setup saves before counting starts.
        QCoreApplication::processEvents();
        savesRun = 0;
        int mostWaiting = 0;         // saves queued behind the running one
        double slowestRequestUs = 0; // time the UI thread spends issuing one request
        QFuture<qint64> last;
        QElapsedTimer clock;
        clock.start();
        for (int step = 0; step < 240; ++step) {
            // Moves the first node one unit per step, so every request carries different data.
            nodes[0].positionX += 1;
            QElapsedTimer request;
            request.start();
            // Only the issuing is timed, not the save itself. last keeps just the newest future.
            last = service.saveCanvas(requestFor(id, nodes));
            slowestRequestUs = std::max(slowestRequestUs, request.nsecsElapsed() / 1e3);
            // Subtracts the save in progress, so 0 means nothing waits behind it.
            mostWaiting = std::max(mostWaiting, db.backlog() - 1);
            // Step 0 is due at 1e9/120 ≈ 8.33 ms and step 239 at 2 s. The loop keeps processing
            // events while it paces, so queued signals are still delivered.
            const qint64 due = qint64((step + 1) * 1e9 / 120);
            while (clock.nsecsElapsed() < due) {
                QCoreApplication::processEvents();
                QThread::usleep(200);
            }
        }
        QElapsedTimer settle;
        settle.start();
        // Waits on the final request only: settle_ms is the time from the end of the drag until
        // the last save is done.
        last.waitForFinished();
        const double settleMs = settle.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
        state.counters["settle_ms"] = settleMs;
        state.counters["one_save_ms"] = oneSaveMs;
        state.counters["settle_ratio"] = settleMs / oneSaveMs;
        state.counters["max_waiting"] = mostWaiting;
        state.counters["slowest_request_us"] = slowestRequestUs;
        state.counters["saves_run"] = savesRun;
    }
}
// One iteration already holds 2 s of pacing, so more would only repeat it.
BENCHMARK(BM_DragAutosave)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loading a canvas: the row, then its items, each decoded into a node.
static void BM_LoadCanvas(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDatabase db(dir.filePath("load.sqlite"));
    CanvasService service(db);
    // Saves once outside the loop. Each iteration then times only the reads and decoding.
    const qint64 id = service.saveCanvas(requestFor(std::nullopt, mixedNodes(int(state.range(0))))).result();
    for (auto _ : state) {
        // DoNotOptimize keeps the fetched row and decoded nodes from being optimised away.
        benchmark::DoNotOptimize(db.canvasDao().getCanvas(id).result());
        std::vector<std::shared_ptr<CanvasNodeModel>> nodes;
        for (const CanvasItem& item : db.canvasItemDao().getItemsForCanvas(id).result())
            nodes.push_back(canvas_codec::decodeItem(item));
        benchmark::DoNotOptimize(nodes);
    }
}
BENCHMARK(BM_LoadCanvas)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
