// Selecting the Home tab, to the new page's first painted frame, with an empty history and with
// 1,000 saved canvases and 1,000 Markdown documents, against two yardsticks timed alternately in
// the same rounds: the placeholder page that stands in for unbuilt tabs (logo, title, one line)
// and a page with nothing on it ("x_placeholder" and "x_empty" are the ratios of medians).
// "loaded_ms" is the median time from the selection until the recent items have arrived and the
// page was rebuilt with them (the first frame does not wait for them); "content_ms" until the first
// frame that shows recent items (remembered from the last visit, or loaded), and
// "x_placeholder_content" its ratio to the placeholder page's first frame.
#include "components/theme.h"
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "placeholder_page.h"
#include "screens/home/home_page.h"
#include "screens/main_screen.h"
#include "services/common/app_context.h"
#include "services/markdown/markdown_service.h"

#include "support/temp_home.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace benchloft;

namespace {

// Watches the application for the first paint of a widget with the given name and notes when that
// frame is done: a call posted at its first paint event runs once the whole paint pass (page,
// children, the pill over them) has returned to the event loop, before anything the page itself
// queued during the frame.
class PaintWatch : public QObject {
public:
    PaintWatch(QString name, const QElapsedTimer& clock) : m_name(std::move(name)), m_clock(clock)
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    double paintedAt = -1; // seconds on the clock when the frame was done

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->objectName() == m_name) {
            m_seen = true;
            QMetaObject::invokeMethod(
                this, [this] { paintedAt = m_clock.nsecsElapsed() / 1e9; }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QString m_name;
    const QElapsedTimer& m_clock;
    bool m_seen = false;
};

// Notes when the first frame that paints the home page (or anything on it) while it lists recent
// items is done.
class ContentWatch : public QObject {
public:
    explicit ContentWatch(const QElapsedTimer& clock) : m_clock(clock) { qApp->installEventFilter(this); }
    ~ContentWatch() override { qApp->removeEventFilter(this); }
    double paintedAt = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_seen || event->type() != QEvent::Paint)
            return false;
        for (auto* widget = qobject_cast<QWidget*>(watched); widget; widget = widget->parentWidget()) {
            if (auto* home = qobject_cast<HomePage*>(widget); home && home->hasRecentItems()) {
                m_seen = true;
                QMetaObject::invokeMethod(
                    this, [this] { paintedAt = m_clock.nsecsElapsed() / 1e9; }, Qt::QueuedConnection);
                break;
            }
        }
        return false;
    }

private:
    const QElapsedTimer& m_clock;
    bool m_seen = false;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void seed(int canvases, int documents)
{
    appDb()
        .runInTransaction([canvases](SqliteConnection& connection) {
            for (int i = 0; i < canvases; ++i) {
                SavedCanvasesCompanion canvas;
                canvas.name = QStringLiteral("Canvas %1").arg(i);
                canvas.createdAt = canvas.updatedAt = 1'700'000'000'000 + i * 60'000LL;
                CanvasDao::insertCanvas(connection, canvas);
            }
        })
        .waitForFinished();
    const QDir dir(MarkdownService::dirSync());
    for (int i = 0; i < documents; ++i) {
        QFile file(dir.filePath(QStringLiteral("Document %1.md").arg(i)));
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot seed documents");
        file.write("# Document\n");
    }
}

// Seconds from selecting tab to the first paint of the page named name.
double switchTo(MainScreen& screen, int tab, const QString& name)
{
    QElapsedTimer timer;
    PaintWatch watch(name, timer);
    timer.start();
    screen.selectTab(tab);
    while (watch.paintedAt < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return watch.paintedAt;
}

void BM_SelectHome(benchmark::State& state)
{
    test::TempHome home;
    AppContext context;
    seed(int(state.range(0)), int(state.range(0)));

    PageFactories factories = defaultPageFactories();
    factories[1] = [](const PageInputs&, QWidget* parent) {
        auto* page = new Page(parent);
        page->setObjectName(QStringLiteral("emptyPage"));
        page->setAutoFillBackground(true);
        return page;
    };
    factories[2] = [](const PageInputs& inputs, QWidget* parent) { return PlaceholderPage::commands(inputs, parent); };
    MainScreen screen(context, nullptr, factories);
    screen.resize(1280, 820);
    screen.show();
    if (!QTest::qWaitForWindowExposed(&screen))
        throw std::runtime_error("the window was not exposed");

    std::vector<double> homeTimes, emptyTimes, placeholderTimes, loadedTimes, contentTimes;
    for (auto _ : state) {
        emptyTimes.push_back(switchTo(screen, 1, QStringLiteral("emptyPage")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        placeholderTimes.push_back(switchTo(screen, 2, QStringLiteral("commandsPage")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QElapsedTimer sinceSelect;
        sinceSelect.start();
        ContentWatch content(sinceSelect);
        const double seconds = switchTo(screen, 0, QStringLiteral("homePage"));
        state.SetIterationTime(seconds);
        homeTimes.push_back(seconds);
        // The recent items arrive before the next round (they may have come before the frame).
        auto* page = qobject_cast<HomePage*>(screen.currentPage());
        while (!page->isLoaded())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        loadedTimes.push_back(sinceSelect.nsecsElapsed() / 1e9);
        // Items that change nothing on screen (an empty history) paint nothing: the next frame
        // shows them then.
        if (content.paintedAt < 0)
            page->update();
        while (content.paintedAt < 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        contentTimes.push_back(content.paintedAt);
        // And what the items set off (layout, repaint) settles before the next round starts.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["empty_ms"] = median(emptyTimes) * 1e3;
    state.counters["placeholder_ms"] = median(placeholderTimes) * 1e3;
    state.counters["home_ms"] = median(homeTimes) * 1e3;
    state.counters["loaded_ms"] = median(loadedTimes) * 1e3;
    state.counters["content_ms"] = median(contentTimes) * 1e3;
    state.counters["x_placeholder_content"] = median(contentTimes) / median(placeholderTimes);
    state.counters["x_empty"] = median(homeTimes) / median(emptyTimes);
    state.counters["x_placeholder"] = median(homeTimes) / median(placeholderTimes);
}

} // namespace

BENCHMARK(BM_SelectHome)->Arg(0)->Arg(1000)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    theme::apply(application);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
