// Start-up to the first painted frame of the main screen, as whole processes: with an existing
// database of 1,000 and of 10,000 saved canvases, and on a first run that imports the welcome
// canvas, against
// two yardsticks started the same way in the same rounds: a bare Qt window, and the same window
// showing one label in the app's fonts ("x_label_*" and "x_bare_*" are the ratios of medians).
#include "db/app_database.h"
#include "db/canvas_dao.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

using namespace benchloft;

namespace {

// Seconds one run of a program took: from spawn to exit, and on the processor (user + system,
// all threads), which a busy machine disturbs far less than the wall clock.
struct RunTime {
    double wall = 0;
    double cpu = 0;
};

// Runs program once with HOME at home.
RunTime runProgram(const char* program, const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_CACHE_HOME"})
        environment.remove(QString::fromLatin1(name));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    std::vector<QByteArray> entries;
    for (const QString& entry : environment.toStringList())
        entries.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program), nullptr};

    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data()) != 0)
        throw std::runtime_error(std::string(program) + " did not start");
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(std::string(program) + " failed");
    RunTime time;
    time.wall = timer.nsecsElapsed() / 1e9;
    time.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return time;
}

// Fills home's documents directory with a database of count saved canvases.
void addCanvases(const QTemporaryDir& home, int count)
{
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
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The runs of one contender.
struct Runs {
    std::vector<double> wall, cpu;
    void add(const RunTime& time)
    {
        wall.push_back(time.wall);
        cpu.push_back(time.cpu);
    }
};

} // namespace

// The contenders run in turn, round after round, so a change in the machine's load reaches every
// one of them alike; the ratios compare medians of the same rounds, of wall-clock time ("x_") and
// of processor time ("cpu_x_").
static void BM_StartUp(benchmark::State& state)
{
    const int rounds = int(state.range(0));
    QTemporaryDir thousand, tenThousand;
    addCanvases(thousand, 1000);
    addCanvases(tenThousand, 10000);
    QTemporaryDir quietHome;
    Runs bare, label, withCanvases, withManyCanvases, firstRun;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            bare.add(runProgram(BENCHLOFT_BARE_WINDOW, quietHome.path()));
            label.add(runProgram(BENCHLOFT_LABEL_WINDOW, quietHome.path()));
            withCanvases.add(runProgram(BENCHLOFT_STARTUP_PROBE, thousand.path()));
            withManyCanvases.add(runProgram(BENCHLOFT_STARTUP_PROBE, tenThousand.path()));
            QTemporaryDir fresh; // an empty home each time: the first run imports the welcome canvas
            firstRun.add(runProgram(BENCHLOFT_STARTUP_PROBE, fresh.path()));
        }
    }
    const double bareMs = median(bare.wall) * 1e3, labelMs = median(label.wall) * 1e3;
    const double canvasesMs = median(withCanvases.wall) * 1e3, firstRunMs = median(firstRun.wall) * 1e3;
    state.counters["bare_ms"] = bareMs;
    state.counters["label_ms"] = labelMs;
    const double manyCanvasesMs = median(withManyCanvases.wall) * 1e3;
    state.counters["canvases1000_ms"] = canvasesMs;
    state.counters["canvases10000_ms"] = manyCanvasesMs;
    state.counters["x_label_10000"] = manyCanvasesMs / labelMs;
    state.counters["cpu_x_label_10000"] = median(withManyCanvases.cpu) / median(label.cpu);
    state.counters["welcome_ms"] = firstRunMs;
    state.counters["x_label_1000"] = canvasesMs / labelMs;
    state.counters["x_label_welcome"] = firstRunMs / labelMs;
    state.counters["x_bare_1000"] = canvasesMs / bareMs;
    state.counters["x_bare_welcome"] = firstRunMs / bareMs;
    const double labelCpu = median(label.cpu);
    state.counters["cpu_x_label_1000"] = median(withCanvases.cpu) / labelCpu;
    state.counters["cpu_x_label_welcome"] = median(firstRun.cpu) / labelCpu;
}
BENCHMARK(BM_StartUp)->Arg(15)->Iterations(1)->Unit(benchmark::kMillisecond);
