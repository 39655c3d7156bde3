// main() for Google Benchmark programs that need a Qt application object: a QCoreApplication, or
// a QApplication (on the offscreen platform unless told otherwise) for benchmarks of widgets.
#include <benchmark/benchmark.h>

#ifdef BENCHLOFT_BENCH_WIDGETS
#include <QApplication>
using Application = QApplication;
#else
#include <QCoreApplication>
using Application = QCoreApplication;
#endif

int main(int argc, char** argv)
{
#ifdef BENCHLOFT_BENCH_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
