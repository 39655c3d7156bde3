// Keystroke to laid-out preview on 10 KB, 100 KB, 1 MB and 5 MB documents (prose, lists, tables,
// code): our preview (the blocks around the edit parsed off the UI thread, only changed blocks laid
// out, a whole parse checking it afterwards) against md4c's bare parse of the edited block and of the
// whole document (nothing can be shown sooner than the text is parsed) and Qt's own setMarkdown plus
// layout of the whole document (the naive peer), in one run; the UI thread's work to open a 5 MB
// document; then the longest stretch the UI
// thread is busy while a user types into the Markdown page at 30 characters a second; and opening
// and typing into documents of deeply nested quotes and lists, beside md4c's bare parse of them.
#include "components/markdown_preview.h"
#include "screens/markdown/markdown_page.h"
#include "services/common/app_context.h"
#include "support/temp_home.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <md4c.h>

#include <algorithm>
#include <ctime>

using namespace benchloft;

namespace {

QString section(int n)
{
    return QStringLiteral(
               "## Section %1\n\n"
               "The build of release %1 keeps the **UI thread** free: parsing runs on a worker, and only the "
               "blocks that changed are laid out again. See www.example.com/notes/%1 for ~~old~~ details.\n\n"
               "- [x] write the renderer for %1\n- [ ] measure it\n- plain item with `code`\n\n"
               "| Step | Owner | Time |\n|---|---|---:|\n| parse | worker | %1 ms |\n| layout | ui | 2 ms |\n\n"
               "```cpp\nint answer%1() { return %1 * 42; }\n```\n\n"
               "> A quote about section %1.\n\n")
        .arg(n);
}

QString document(qsizetype bytes)
{
    QString text;
    for (int n = 0; text.size() < bytes; ++n)
        text += section(n);
    return text;
}

double md4cParseMs(const QByteArray& utf8)
{
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = [](MD_BLOCKTYPE, void*, void*) { return 0; };
    parser.leave_block = [](MD_BLOCKTYPE, void*, void*) { return 0; };
    parser.enter_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.leave_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.text = [](MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*) { return 0; };
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, nullptr);
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    return best;
}

double qtSetMarkdownMs(const QString& text)
{
    QElapsedTimer clock;
    clock.start();
    QTextDocument document;
    document.setMarkdown(text);
    document.setTextWidth(560);
    benchmark::DoNotOptimize(document.size());
    return clock.nsecsElapsed() / 1e6;
}

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Sleeps in the event loop until done() holds (QCoreApplication::processEvents with a time limit
// never sleeps: it would spin and take the second core from the render worker).
bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer wakeUp; // so a timeout is noticed even when no event comes
    wakeUp.start(100);
    while (!done()) {
        if (clock.elapsed() > 60000)
            return false;
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The paragraph around offset at: from the blank line before it to the blank line after it.
QString blockAround(const QString& text, qsizetype at)
{
    const qsizetype from = text.lastIndexOf(QStringLiteral("\n\n"), at);
    const qsizetype to = text.indexOf(QStringLiteral("\n\n"), at);
    return text.mid(from < 0 ? 0 : from + 2, (to < 0 ? text.size() : to) - (from < 0 ? 0 : from + 2));
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One keystroke in the middle of the document, until the preview shows it laid out; each after
// the whole parse that checks the one before has settled.
void BM_KeystrokeToPreview(benchmark::State& state)
{
    QString text = document(state.range(0));
    MarkdownPreview preview;
    preview.resize(600, 800);
    preview.show();
    preview.setMarkdown(text);
    waitUntil([&] { return !preview.isRendering() && !preview.isVerifying(); });
    preview.toPlainText(); // every block laid out, as after the idle slices

    qsizetype at = text.size() / 2;
    at = text.indexOf(QStringLiteral("parsing"), at) + 1;
    std::vector<double> shown;
    std::vector<double> verified;
    for (auto _ : state) {
        text.insert(at++, QLatin1Char('x'));
        QElapsedTimer clock;
        clock.start();
        preview.setMarkdown(text);
        waitUntil([&] { return !preview.isRendering(); });
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        shown.push_back(clock.nsecsElapsed() / 1e6);
        waitUntil([&] { return !preview.isVerifying(); });
        verified.push_back(clock.nsecsElapsed() / 1e6);
    }
    const double blockMs = md4cParseMs(blockAround(text, at).toUtf8());
    state.counters["median_ms"] = medianOf(shown);
    state.counters["md4c_block_ms"] = blockMs;
    state.counters["ratio_to_block"] = medianOf(shown) / blockMs;
    state.counters["md4c_whole_ms"] = md4cParseMs(text.toUtf8());
    state.counters["verified_ms"] = medianOf(verified);
    // Qt's peer takes 40 s at 1 MB already and grows faster than the text.
    if (text.size() <= 1024 * 1024)
        state.counters["qt_ms"] = qtSetMarkdownMs(text);
    state.SetLabel(QStringLiteral("%1 KB").arg(text.toUtf8().size() / 1024).toStdString());
}

// The UI thread's work (its CPU time) from handing a long document to the preview until it is shown
// and the layout that follows while idle is done: only the neighbourhood of the view is laid out.
void BM_OpenLongDocumentUiWork(benchmark::State& state)
{
    const QString text = document(state.range(0));
    for (auto _ : state) {
        MarkdownPreview preview;
        preview.resize(600, 800);
        preview.show();
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuBefore = threadCpuNs();
        preview.setMarkdown(text);
        waitUntil([&] { return !preview.isRendering(); });
        const double shownMs = clock.nsecsElapsed() / 1e6;
        // Idle slices run until none is left: the layout count stops moving.
        qint64 layouts = -1;
        while (layouts != preview.layoutCount()) {
            layouts = preview.layoutCount();
            QElapsedTimer pause;
            pause.start();
            waitUntil([&] { return pause.elapsed() >= 200; });
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.counters["ui_cpu_ms"] = (threadCpuNs() - cpuBefore) / 1e6;
        state.counters["shown_ms"] = shownMs;
        state.counters["blocks_laid_out"] = double(preview.layoutCount());
        state.counters["blocks"] = preview.blockCount();
    }
    state.SetLabel(QStringLiteral("%1 KB").arg(text.toUtf8().size() / 1024).toStdString());
}

// A user typing into the page at 30 characters a second: the longest time the UI thread spent
// on one event (a keystroke, a render result, a slice of layout) while 60 characters arrive.
void BM_TypingBurstLongestBlock(benchmark::State& state)
{
    test::TempHome home;
    const AppContext context;
    const QString text = document(state.range(0));
    for (auto _ : state) {
        QWidget window;
        window.resize(1200, 800);
        auto* page = new MarkdownPage(context.markdown(), context.pictures(), &window);
        page->resize(window.size());
        window.show();
        page->editor()->setPlainText(text);
        waitUntil([&] { return !page->preview()->isRendering(); });
        page->preview()->toPlainText();
        QTextCursor cursor = page->editor()->textCursor();
        cursor.setPosition(int(text.size() / 2));
        page->editor()->setTextCursor(cursor);

        // Between two turns of a zero timer lies exactly one stretch of other work. Its wall time
        // also counts time the thread waited for a core (other processes share this machine);
        // the thread's CPU time counts only what it did.
        qint64 longestWallNs = 0;
        qint64 longestCpuNs = 0;
        QElapsedTimer sinceLast;
        qint64 lastCpuNs = threadCpuNs();
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestWallNs = std::max(longestWallNs, sinceLast.nsecsElapsed());
            sinceLast.restart();
            const qint64 cpu = threadCpuNs();
            longestCpuNs = std::max(longestCpuNs, cpu - lastCpuNs);
            lastCpuNs = cpu;
        });
        int typed = 0;
        QTimer typist;
        typist.setInterval(33);
        QObject::connect(&typist, &QTimer::timeout, [&] {
            if (typed++ < 60)
                page->editor()->insertPlainText(QStringLiteral("x"));
        });
        QElapsedTimer clock;
        clock.start();
        sinceLast.start();
        ticker.start();
        typist.start();
        waitUntil([&] { return typed > 60 && !page->preview()->isRendering(); });
        ticker.stop();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.counters["longest_ui_cpu_ms"] = longestCpuNs / 1e6;
        state.counters["longest_ui_wall_ms"] = longestWallNs / 1e6;
    }
    state.SetLabel(QStringLiteral("%1 KB").arg(text.toUtf8().size() / 1024).toStdString());
}

// Documents written to hurt a renderer: nesting that layouts handle in time growing with the square
// of the depth.
QString hostileDocument(int kind, QString* name)
{
    switch (kind) {
    case 0:
        *name = QStringLiteral("10,000 nested quotes");
        return QStringLiteral("> ").repeated(10000) + QStringLiteral("deep");
    case 1:
        *name = QStringLiteral("10,000 nested bullets");
        return QStringLiteral("- ").repeated(10000) + QStringLiteral("deep");
    case 2:
        *name = QStringLiteral("2,000 nested quotes");
        return QStringLiteral("> ").repeated(2000) + QStringLiteral("deep");
    case 3:
        *name = QStringLiteral("a 5 MB line");
        return QStringLiteral("word ").repeated(1024 * 1024);
    case 4:
        *name = QStringLiteral("400 KB of brackets");
        return QStringLiteral("[(").repeated(100 * 1024) + QStringLiteral(")]").repeated(100 * 1024);
    default: {
        // Every definition is global: an edit anywhere is rendered by a whole parse.
        *name = QStringLiteral("100,000 link references");
        QString text;
        for (int i = 0; i < 100000; ++i)
            text += QStringLiteral("[r%1]: https://example.com/%1\nSee [r%1].\n\n").arg(i);
        return text;
    }
    }
}

// Opening a hostile document, and one keystroke at its end, until the preview has laid it out.
void BM_HostileDocument(benchmark::State& state)
{
    QString name;
    QString text = hostileDocument(int(state.range(0)), &name);
    double openMs = 0;
    for (auto _ : state) {
        MarkdownPreview preview;
        preview.resize(600, 800);
        preview.show();
        QElapsedTimer clock;
        clock.start();
        preview.setMarkdown(text);
        waitUntil([&] { return !preview.isRendering(); }); // what is in view is laid out
        openMs = clock.nsecsElapsed() / 1e6;

        text += QLatin1Char('x');
        clock.restart();
        preview.setMarkdown(text);
        waitUntil([&] { return !preview.isRendering(); });
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.counters["open_ms"] = openMs;
    state.counters["md4c_ms"] = md4cParseMs(text.toUtf8());
    state.SetLabel(name.toStdString());
}

} // namespace

BENCHMARK(BM_HostileDocument)->DenseRange(0, 5)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KeystrokeToPreview)
    ->Arg(10 * 1024)
    ->Arg(100 * 1024)
    ->Arg(1024 * 1024)
    ->Arg(5 * 1024 * 1024)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_OpenLongDocumentUiWork)
    ->Arg(5 * 1024 * 1024)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_TypingBurstLongestBlock)
    ->Arg(10 * 1024)
    ->Arg(100 * 1024)
    ->Arg(1024 * 1024)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
