// Importing bundles of 1,000, 10,000 and 60,000 image items with as many picture entries: the
// time per item must stay flat as the bundle grows (picture lookup in one pass, not one scan of
// the entries per item). Sizes alternate round by round; decoding alone and the whole import
// (decoding, then one write transaction) are reported per item, with the ratio of the largest to
// the smallest bundle.
#include "db/app_database.h"
#include "services/canvas/canvas_bundle.h"
#include "services/canvas/canvas_service.h"

#include "support/await.h"
#include "support/bundle_builder.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace benchloft;

namespace {

QByteArray bundleWithPictures(int count)
{
    test::BundleBuilder builder;
    QByteArrayList items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QByteArray id = "00000000-0000-4000-8000-" + QByteArray::number(i).rightJustified(12, '0');
        items.append(R"({"id":")" + id + R"(","itemType":"image","positionX":1,"positionY":2,"width":3,"height":4})");
        builder.add(QStringLiteral("assets/%1.png").arg(QString::fromLatin1(id)), "png-" + id,
                    test::BundleBuilder::Compression::Stored);
    }
    return builder.manifest(R"({"name":"Many pictures","items":[)" + items.join(',') + "]}").build();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_ImportManyPictures(benchmark::State& state)
{
    const std::vector<int> sizes{1000, 10000, 60000};
    std::map<int, QByteArray> bundles;
    for (int size : sizes)
        bundles[size] = bundleWithPictures(size);
    std::map<int, std::vector<double>> decodeUs;
    std::map<int, std::vector<double>> importUs;
    QTemporaryDir directory;
    AppDatabase database(directory.filePath(QStringLiteral("import.sqlite")));
    CanvasService service(database);
    for (auto _ : state) {
        for (int size : sizes) {
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(CanvasBundle::fromBytes(bundles[size]));
            decodeUs[size].push_back(double(timer.nsecsElapsed()) / 1000.0 / size);
            timer.restart();
            test::await(service.importFromBlcanvasBytes(bundles[size]));
            importUs[size].push_back(double(timer.nsecsElapsed()) / 1000.0 / size);
        }
    }
    for (int size : sizes) {
        state.counters["decode_us_per_item_" + std::to_string(size)] = median(decodeUs[size]);
        state.counters["import_us_per_item_" + std::to_string(size)] = median(importUs[size]);
    }
    state.counters["decode_x_60000_vs_1000"] = median(decodeUs[60000]) / median(decodeUs[1000]);
    state.counters["import_x_60000_vs_1000"] = median(importUs[60000]) / median(importUs[1000]);
}
BENCHMARK(BM_ImportManyPictures)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
