// Start-up to the first painted frame of the main screen, as whole processes: with an existing
// database of 1,000 saved canvases, and on a first run that imports the welcome canvas, each
// against a bare Qt window started the same way in the same run ("x_bare" is the ratio).
#include "db/app_database.h"
#include "db/canvas_dao.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

using namespace benchloft;

namespace {

double bareSeconds = 0;

// Runs program once with HOME at home; returns seconds from spawn to exit.
double runProgram(const char* program, const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_CACHE_HOME"})
        environment.remove(QString::fromLatin1(name));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    probe.start(QString::fromUtf8(program), {});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        throw std::runtime_error(std::string(program) + " failed");
    return timer.nsecsElapsed() / 1e9;
}

// A home whose documents directory holds a database of count saved canvases.
QTemporaryDir& homeWithCanvases(int count)
{
    static QTemporaryDir home;
    static bool filled = false;
    if (!filled) {
        QDir(home.path()).mkpath(QStringLiteral("Documents"));
        AppDatabase database(home.filePath(QStringLiteral("Documents/") + QString::fromLatin1(AppDatabase::fileName)));
        database
            .runInTransaction([count](SqliteConnection& connection) {
                for (int i = 0; i < count; ++i) {
                    SavedCanvasesCompanion canvas;
                    canvas.name = QStringLiteral("Canvas %1").arg(i);
                    canvas.createdAt = canvas.updatedAt = 1700000000000 + i;
                    CanvasDao::insertCanvas(connection, canvas);
                }
            })
            .waitForFinished();
        filled = true;
    }
    return home;
}

void report(benchmark::State& state, double total)
{
    const double mean = total / double(state.iterations());
    if (bareSeconds > 0)
        state.counters["x_bare"] = mean / bareSeconds;
}

} // namespace

static void BM_BareQtWindow(benchmark::State& state)
{
    QTemporaryDir home;
    double total = 0;
    for (auto _ : state) {
        const double seconds = runProgram(BENCHLOFT_BARE_WINDOW, home.path());
        state.SetIterationTime(seconds);
        total += seconds;
    }
    bareSeconds = total / double(state.iterations());
}
BENCHMARK(BM_BareQtWindow)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_StartWithThousandCanvases(benchmark::State& state)
{
    const QString home = homeWithCanvases(1000).path();
    double total = 0;
    for (auto _ : state) {
        const double seconds = runProgram(BENCHLOFT_STARTUP_PROBE, home);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    report(state, total);
}
BENCHMARK(BM_StartWithThousandCanvases)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_StartWithWelcomeImport(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        std::optional<QTemporaryDir> home;
        home.emplace(); // an empty home each time: the first run imports the welcome canvas
        const double seconds = runProgram(BENCHLOFT_STARTUP_PROBE, home->path());
        state.SetIterationTime(seconds);
        total += seconds;
    }
    report(state, total);
}
BENCHMARK(BM_StartWithWelcomeImport)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
