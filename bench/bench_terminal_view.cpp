// Paint cost of the terminal view (the modal's 768 × 528 area): a frame painted while a coloured
// log floods the screen against a frame of a static screen of the same size, in one run; the
// area repainted per frame against the whole view (a flood scrolls every row, a progress line
// rewrites one); then a real flood from another thread for a second with the UI thread's event
// loop running: frames a second and the longest time one paint held the UI thread.
#include "components/terminal_view.h"
#include "services/terminal/log_search.h"
#include "services/terminal/terminal_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace benchloft;

namespace {

constexpr QSize viewSize(768, 528);

// Records how long each paint takes and how much of the view it covers.
class TimedView : public TerminalView {
public:
    using TerminalView::TerminalView;
    qint64 paintNs = 0;
    qint64 longestPaintNs = 0;
    qint64 paintedPixels = 0;
    int frames = 0;

    void reset() { paintNs = longestPaintNs = paintedPixels = frames = 0; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QElapsedTimer clock;
        clock.start();
        TerminalView::paintEvent(event);
        const qint64 ns = clock.nsecsElapsed();
        paintNs += ns;
        longestPaintNs = std::max(longestPaintNs, ns);
        for (const QRect& r : event->region())
            paintedPixels += qint64(r.width()) * r.height();
        ++frames;
    }
};

QByteArray logLine(int n)
{
    return QStringLiteral("\x1b[90m2026-12-15 22:%1:%2.%3\x1b[0m \x1b[32mINFO\x1b[0m \x1b[36mservice.worker-%4\x1b[0m "
                          "request %5 handled in \x1b[1;33m%6 ms\x1b[0m \x1b[41;97m!\x1b[0m\r\n")
        .arg(n / 3600 % 60, 2, 10, QLatin1Char('0'))
        .arg(n / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(n % 1000, 3, 10, QLatin1Char('0'))
        .arg(n % 8)
        .arg(n)
        .arg(n * 7 % 500)
        .toUtf8();
}

struct Fixture {
    TerminalScreen screen;
    TimedView view{&screen};
    Fixture()
    {
        view.resize(viewSize);
        view.show();
        QApplication::processEvents();
        QByteArray full;
        for (int i = 0; i < 200; ++i)
            full += logLine(i);
        screen.feedOutputUtf8(full);
        QApplication::processEvents();
        view.reset();
    }
    double wholeView() const { return double(view.width()) * view.height(); }
};

double staticFrameNs = 0;

void BM_StaticFrame(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        f.view.update();
        QApplication::processEvents();
    }
    staticFrameNs = double(f.view.paintNs) / std::max(1, f.view.frames);
    state.counters["frame_ms"] = staticFrameNs / 1e6;
    state.counters["area_of_view"] = f.view.paintedPixels / f.wholeView() / std::max(1, f.view.frames);
}

// Each frame: the output of one 60 Hz frame of a flood (`lines` log lines) or of a progress
// line rewritten in place, then the paint it causes.
void frameAfterOutput(benchmark::State& state, bool progress)
{
    Fixture f;
    int n = 1000;
    QByteArray chunk;
    for (auto _ : state) {
        chunk.clear();
        if (progress) {
            chunk = "\r\x1b[32mbuilding\x1b[0m " + QByteArray::number(n++ % 100) + "% \x1b[K";
        } else {
            for (int i = 0; i < state.range(0); ++i)
                chunk += logLine(n++);
        }
        f.screen.feedOutputUtf8(chunk);
        QApplication::processEvents();
    }
    const double frame = double(f.view.paintNs) / std::max(1, f.view.frames);
    state.counters["frame_ms"] = frame / 1e6;
    state.counters["frame_vs_static"] = staticFrameNs > 0 ? frame / staticFrameNs : 0;
    state.counters["area_of_view"] = f.view.paintedPixels / f.wholeView() / std::max(1, f.view.frames);
}

void BM_FloodFrame(benchmark::State& state)
{
    frameAfterOutput(state, false);
}

void BM_ProgressLineFrame(benchmark::State& state)
{
    frameAfterOutput(state, true);
}

// A writer thread floods as fast as it can for a second while the UI thread runs its loop.
void BM_RealFlood(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            for (int n = 0; !stop; ++n) {
                const QByteArray line = logLine(n);
                f.screen.receiveOutput(line.constData(), size_t(line.size()));
            }
        });
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        stop = true;
        writer.join();
        QApplication::processEvents();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.counters["frames_per_s"] = f.view.frames / (state.iterations() * 1.0);
    state.counters["longest_paint_ms"] = f.view.longestPaintNs / 1e6;
    state.counters["mean_paint_ms"] = double(f.view.paintNs) / std::max(1, f.view.frames) / 1e6;
}

// A width change re-wraps the whole 10,000-line history (log lines of about 110 columns,
// alternately cut at 80 and joined again at 120): one resize of the screen per iteration.
void BM_ReWrapFullHistory(benchmark::State& state)
{
    TerminalScreen screen;
    screen.resize(120, 30);
    for (int n = 0; n < TerminalScreen::maxLines; ++n)
        screen.feedOutputUtf8(logLine(n));
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        screen.resize(narrow ? 80 : 120, 30);
    }
    state.counters["history_lines"] = screen.historyLines();
}

// Find in a 100 MB log: to the first match near its start, and a whole pass (the match at the end).
void BM_FindInLog(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("task.log"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray block;
        for (int n = 0; block.size() < (1 << 20); ++n)
            block += logLine(n);
        for (qint64 written = 0; written < 100ll * 1024 * 1024; written += block.size())
            file.write(block);
        file.write("the last line: NEEDLE-AT-THE-END\n");
    }
    const bool whole = state.range(0) == 1;
    for (auto _ : state) {
        const LogSearch::Result result =
            LogSearch::find(path, whole ? QStringLiteral("needle-at-the-end") : QStringLiteral("request 1234"), -1, 1);
        benchmark::DoNotOptimize(result.matches.size());
    }
    state.SetLabel(whole ? "whole 100 MB pass" : "first match");
}

} // namespace

BENCHMARK(BM_ReWrapFullHistory)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FindInLog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StaticFrame)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_FloodFrame)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_ProgressLineFrame)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_RealFlood)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
