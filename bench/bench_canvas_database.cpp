// Round trips through the database worker: the latency every page sees for one query, and the
// cost of importing a bundle of N items in one transaction.
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "services/canvas/canvas_service.h"

#include "support/bundle_builder.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace benchloft;

static void BM_QueryRoundTrip(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDatabase db(dir.filePath("bench.sqlite"));
    for (int i = 0; i < 20; ++i) {
        SavedCanvasesCompanion canvas;
        canvas.name = QStringLiteral("canvas %1").arg(i);
        canvas.createdAt = canvas.updatedAt = i;
        // Each insert is awaited so that all 20 canvases exist before timing starts.
        db.canvasDao().insertCanvas(canvas).waitForFinished();
    }
    // Each round blocks on result(), so it times one full query round trip rather than only
    // queuing the request.
    for (auto _ : state)
        benchmark::DoNotOptimize(db.canvasDao().getAllCanvases().result());
}
// Wall-clock time, since the query runs off the benchmark thread while that thread only waits.
BENCHMARK(BM_QueryRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

static void BM_ImportBundle(benchmark::State& state)
{
    QByteArray items;
    // Builds N note items, comma-separated after the first, with zIndex equal to the index; for N
    // = 2 that is "{…},{…}".
    for (int i = 0; i < state.range(0); ++i)
        items += QByteArray(i ? "," : "") + "{\"itemType\":\"note\",\"sourcePath\":\"# Note " + QByteArray::number(i) +
                 "\",\"positionX\":1,\"positionY\":2,\"width\":300,\"height\":200,\"zIndex\":" + QByteArray::number(i) +
                 "}";
    const QByteArray bundle = test::BundleBuilder().manifest("{\"items\":[" + items + "]}").build();
    QTemporaryDir dir;
    AppDatabase db(dir.filePath("bench.sqlite"));
    CanvasService service(db);
    // Imports the same bundle every round into the same database.
    for (auto _ : state)
        benchmark::DoNotOptimize(service.importFromBlcanvasBytes(bundle).result());
    // Reports throughput per note: with N = 100 and 5 iterations, 500 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImportBundle)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
