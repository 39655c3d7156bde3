// Sharing a canvas of 1,000 notes and 100 pictures of 1 MB as a .blcanvas bundle and opening the
// bundle again, against a plain `zip` of the same files (the manifest and the pictures as the
// bundle holds them) as the yardstick, both as it comes (x_zip) and storing only (x_zip_store, the
// stricter: the bundle stores pictures as they are). Each round runs the zips, the export and the
// import in turn, so the ratios compare runs under the same load. Reported: the median time of
// each, per item (1,100 items), the ratios of export + import to zip, and the peak resident memory
// each phase adds over what the process held before it (sampled every millisecond), also as a
// multiple of one picture.
#include "db/app_database.h"
#include "services/canvas/canvas_bundle_writer.h"
#include "services/canvas/canvas_service.h"

#include "support/await.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace benchloft;

namespace {

constexpr int noteCount = 1000;
constexpr int pictureCount = 100;
constexpr qint64 pictureBytes = 1 << 20;

long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLong() * sysconf(_SC_PAGESIZE);
}

// The largest resident size seen while it lives, over the size when it started.
class PeakSampler {
public:
    PeakSampler() : m_start(residentBytes()), m_peak(m_start)
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                m_peak = std::max(m_peak.load(), residentBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    // Bytes added at the peak.
    long stop()
    {
        m_stop = true;
        m_thread.join();
        m_peak = std::max(m_peak.load(), residentBytes());
        return m_peak - m_start;
    }

private:
    long m_start;
    std::atomic<long> m_peak;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// Pictures that do not compress (as real photographs do not), each 1 MB.
CanvasExportRequest writeCanvas(const QString& folder)
{
    CanvasExportRequest request{QStringLiteral("Benchmark canvas"), {}, {}};
    QDir().mkpath(folder);
    QRandomGenerator random(42);
    for (int i = 0; i < pictureCount; ++i) {
        const QString path = QStringLiteral("%1/picture-%2.png").arg(folder).arg(i);
        QByteArray bytes(pictureBytes, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        request.items.append({QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("image"), path,
                              double(i * 420), 0, 400, 300});
    }
    for (int i = 0; i < noteCount; ++i)
        request.items.append({QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("note"),
                              QStringLiteral("# Note %1\n\nSome text of a note, with a list:\n- one\n- two\n").arg(i),
                              double(i % 40) * 420, 400.0 + (i / 40) * 320, 400, 300});
    return request;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_ShareAndOpenAgainstZip(benchmark::State& state)
{
    QTemporaryDir directory;
    const CanvasExportRequest request = writeCanvas(directory.filePath(QStringLiteral("pictures")));
    const QString bundle = directory.filePath(QStringLiteral("shared.blcanvas"));
    // The yardstick's input: the very files of the bundle, unpacked.
    const QString plain = directory.filePath(QStringLiteral("plain"));
    writeCanvasBundle(request, bundle);
    QDir().mkpath(plain);
    if (QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-q"), bundle, QStringLiteral("-d"), plain}) != 0)
        qFatal("unzip failed");
    AppDatabase database(directory.filePath(QStringLiteral("share.sqlite")));
    CanvasService service(database);
    test::await(service.saveCanvas({std::nullopt, {}, QStringLiteral("warm-up")}));

    std::vector<double> zipMs, zipStoreMs, exportMs, importMs;
    long exportPeak = 0, importPeak = 0;
    for (auto _ : state) {
        // zip as it comes (deflating every file), and storing only (-0), as the bundle stores
        // already-compressed pictures.
        for (auto& [times, level] :
             {std::pair{&zipMs, QStringLiteral("-6")}, std::pair{&zipStoreMs, QStringLiteral("-0")}}) {
            QFile::remove(directory.filePath(QStringLiteral("plain.zip")));
            QElapsedTimer timer;
            timer.start();
            QProcess zip;
            zip.setWorkingDirectory(plain);
            zip.start(QStringLiteral("zip"),
                      {QStringLiteral("-q"), level, QStringLiteral("-r"), QStringLiteral("../plain.zip"),
                       QStringLiteral("manifest.json"), QStringLiteral("assets")});
            if (!zip.waitForFinished(-1) || zip.exitCode() != 0)
                qFatal("zip failed");
            times->push_back(timer.nsecsElapsed() / 1e6);
        }
        QElapsedTimer timer;

        PeakSampler exporting;
        timer.start();
        writeCanvasBundle(request, bundle);
        exportMs.push_back(timer.nsecsElapsed() / 1e6);
        exportPeak = std::max(exportPeak, exporting.stop());

        PeakSampler importing;
        timer.restart();
        test::await(service.openBlcanvasFile(bundle), 600000);
        importMs.push_back(timer.nsecsElapsed() / 1e6);
        importPeak = std::max(importPeak, importing.stop());
        state.SetIterationTime((exportMs.back() + importMs.back()) / 1e3);
    }
    const double items = noteCount + pictureCount;
    state.counters["zip_ms"] = median(zipMs);
    state.counters["export_ms"] = median(exportMs);
    state.counters["import_ms"] = median(importMs);
    state.counters["export_us_per_item"] = median(exportMs) * 1e3 / items;
    state.counters["import_us_per_item"] = median(importMs) * 1e3 / items;
    state.counters["x_zip"] = (median(exportMs) + median(importMs)) / median(zipMs);
    state.counters["export_x_zip"] = median(exportMs) / median(zipMs);
    state.counters["zip_store_ms"] = median(zipStoreMs);
    state.counters["x_zip_store"] = (median(exportMs) + median(importMs)) / median(zipStoreMs);
    state.counters["export_x_zip_store"] = median(exportMs) / median(zipStoreMs);
    state.counters["export_peak_mb"] = double(exportPeak) / (1 << 20);
    state.counters["import_peak_mb"] = double(importPeak) / (1 << 20);
    state.counters["export_peak_x_picture"] = double(exportPeak) / pictureBytes;
    state.counters["import_peak_x_picture"] = double(importPeak) / pictureBytes;
}

} // namespace

BENCHMARK(BM_ShareAndOpenAgainstZip)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
