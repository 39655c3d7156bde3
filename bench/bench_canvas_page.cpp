// The canvas page on large canvases, each measure against its limit: the same number of plain
// painted rectangles with one line of text in a bare QGraphicsScene, measured alternately in one
// run. Scene build, one frame with every node in view (software raster, 1200 × 800), and one drag
// step (pointer move → model change → autosave request → repaint of the area the node left and
// entered, as the view repaints it), all at zoom 0.1 where cards are drawn plainly; then at zoom
// 1.0, where cards show their details: a frame with 50 detailed notes in view, a drag step among
// them, a pan step of the shown window (scroll and repaint, as the window system gets it), and the
// first paint and a repaint of a 1 MB note.
#include "db/app_database.h"
#include "screens/canvas/canvas_geometry.h"
#include "screens/canvas/canvas_page.h"
#include "screens/canvas/canvas_view.h"
#include "screens/canvas/image_node_item.h"
#include "screens/canvas/note_node_item.h"
#include "services/canvas/canvas_document.h"
#include "services/canvas/canvas_service.h"
#include "services/commands/command_group.h"
#include "services/commands/command_task.h"
#include "services/common/app_context.h"
#include "services/common/dropped_files.h"
#include "services/common/image_cache.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace benchloft;

namespace {

const QSize window(1200, 800);

QString screenfulOfMarkdown()
{
    QString text = QStringLiteral("# Release checklist\n\nEverything that has to happen before a **release**.\n\n");
    for (int i = 0; i < 6; ++i)
        text += QStringLiteral("- [ ] step %1: run `make check` and read the *output*\n").arg(i);
    text += QStringLiteral("\n| area | owner |\n|---|---|\n| build | dev |\n| docs | team |\n\n> Ship it.\n");
    return text;
}

// Positions on a grid that fits the square seen at the smallest zoom.
QPointF gridPosition(int index, int count)
{
    const int columns = int(std::ceil(std::sqrt(count * 1.5)));
    const int rows = (count + columns - 1) / columns;
    return QPointF(index % columns * (11500.0 / columns), index / columns * (7500.0 / rows));
}

QList<std::shared_ptr<CanvasNodeModel>> mixedNodes(int count, const QString& picture)
{
    const QString markdown = screenfulOfMarkdown();
    QList<std::shared_ptr<CanvasNodeModel>> nodes;
    for (int i = 0; i < count; ++i) {
        const QPointF at = gridPosition(i, count);
        switch (i % 3) {
        case 0:
            nodes.append(std::make_shared<CanvasNoteModel>(std::nullopt, at, QSizeF(400, 300), markdown, false));
            break;
        case 1: {
            auto group = std::make_shared<CommandGroup>(QString::number(i), QStringLiteral("Dev servers"));
            group->addTask(std::make_shared<CommandTask>("a", "web", "npm run dev"));
            group->addTask(std::make_shared<CommandTask>("b", "api", "cargo run"));
            nodes.append(std::make_shared<CanvasCommandModel>(std::nullopt, at, QSizeF(350, 250), group));
            break;
        }
        default:
            nodes.append(std::make_shared<CanvasImageModel>(std::nullopt, at, QSizeF(400, 300), picture));
        }
    }
    return nodes;
}

// The limit's item: a white rectangle with one line of text.
class PlainItem : public QGraphicsItem {
public:
    explicit PlainItem(QSizeF size) : m_size(size) {}
    QRectF boundingRect() const override { return QRectF(QPointF(), m_size); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->fillRect(boundingRect(), Qt::white);
        painter->drawText(QPointF(12, 24), QStringLiteral("Release checklist"));
    }

private:
    QSizeF m_size;
};

struct Limit {
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    QList<PlainItem*> items;

    void build(int count)
    {
        // No index: the cheapest for plain rectangles that move and are all drawn, so the stricter
        // limit (the page keeps a tree index for the few items a zoomed-in view asks for).
        scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        for (int i = 0; i < count; ++i) {
            auto* item = new PlainItem(QSizeF(400, 300));
            item->setPos(gridPosition(i, count));
            scene.addItem(item);
            items.append(item);
        }
    }
};

Viewport everythingInView()
{
    return Viewport{0, 0, canvas_geometry::minZoom};
}

void showLimit(Limit& limit)
{
    limit.view.setFrameShape(QFrame::NoFrame);
    limit.view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    limit.view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    limit.view.resize(window);
    limit.view.setSceneRect(0, 0, 12000, 8000);
    limit.view.setTransform(QTransform::fromScale(canvas_geometry::minZoom, canvas_geometry::minZoom));
    limit.view.centerOn(6000, 4000);
}

double renderMs(QGraphicsView* view, QImage& target)
{
    QElapsedTimer timer;
    timer.start();
    QPainter painter(&target);
    view->render(&painter);
    painter.end();
    return timer.nsecsElapsed() / 1e6;
}

// What a view repaints after one item moved: the part of the view its old and new boxes cover.
double redrawMs(QGraphicsView* view, QImage& target, const QRectF& sceneArea)
{
    QElapsedTimer timer;
    timer.start();
    const QRect area = view->mapFromScene(sceneArea).boundingRect().adjusted(-2, -2, 2, 2);
    QPainter painter(&target);
    painter.setClipRect(area);
    view->render(&painter, QRectF(area), area);
    painter.end();
    return timer.nsecsElapsed() / 1e6;
}

struct PageFixture {
    QTemporaryDir dir;
    std::unique_ptr<AppContext> context;
    AppDatabase* database = nullptr;
    CanvasService* service = nullptr;
    std::unique_ptr<CanvasPage> page;
    QString picture;

    PageFixture()
    {
        context = std::make_unique<AppContext>(dir.filePath("bench.sqlite"));
        database = &context->database();
        service = &context->canvasService();
        picture = dir.filePath("shot.png");
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(QColor(0x21, 0x96, 0xF3));
        image.save(picture);
    }

    // A page showing a saved (empty) canvas, so that changes are saved.
    CanvasPage& open()
    {
        CanvasSaveRequest request;
        request.name = QStringLiteral("Bench");
        const qint64 id = service->saveCanvas(request).result();
        page = std::make_unique<CanvasPage>(context->canvas(), context->droppedFiles(), context->pictures());
        page->openCanvas(id);
        page->resize(window);
        page->show();
        (void)QTest::qWaitFor([this] { return !page->document().isLoading(); }, 10000);
        return *page;
    }

    void waitForPictures()
    {
        (void)QTest::qWaitFor(
            [this] {
                for (QGraphicsItem* item : page->scene()->items()) {
                    if (auto* image = qgraphicsitem_cast<ImageNodeItem*>(item); image && !image->showsPicture())
                        return false;
                }
                return true;
            },
            10000);
    }

    void settleSaves()
    {
        (void)QTest::qWaitFor([this] { return database->backlog() == 0; }, 60000);
        QCoreApplication::processEvents();
    }
};

// Per-round times of the page and its limit. Medians, as a round the host took the processor
// from would otherwise weigh on the sums.
struct Rounds {
    std::vector<double> page, limit;

    int count() const { return int(page.size()); }
    void add(double pageMs, double limitMs)
    {
        page.push_back(pageMs);
        limit.push_back(limitMs);
    }
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

void report(benchmark::State& state, const Rounds& rounds)
{
    const double page = median(rounds.page), limit = median(rounds.limit);
    state.counters["page_ms"] = page;
    state.counters["limit_ms"] = limit;
    state.counters["ratio"] = page / limit;
}

void BM_SceneBuild(benchmark::State& state)
{
    const int count = int(state.range(0));
    Rounds rounds;
    for (auto _ : state) {
        PageFixture fixture;
        CanvasPage& page = fixture.open();
        auto nodes = mixedNodes(count, fixture.picture);
        Limit limit;
        QElapsedTimer timer;
        double pageMs = 0, limitMs = 0;
        const auto buildPage = [&] {
            timer.start();
            page.document().setNodes(nodes);
            pageMs = timer.nsecsElapsed() / 1e6;
        };
        const auto buildLimit = [&] {
            timer.start();
            limit.build(count);
            limitMs = timer.nsecsElapsed() / 1e6;
        };
        // Whichever goes second finds the heap grown by the first: they take turns.
        if (rounds.count() % 2) {
            buildLimit();
            buildPage();
        } else {
            buildPage();
            buildLimit();
        }
        rounds.add(pageMs, limitMs);
        state.SetIterationTime(pageMs / 1e3);
    }
    report(state, rounds);
}

// A page with count nodes and its limit, both showing every node, and a frame to render into.
struct AllInView {
    PageFixture fixture;
    CanvasPage& page;
    Limit limit;
    QImage target{window, QImage::Format_ARGB32_Premultiplied};

    explicit AllInView(int count) : page(fixture.open())
    {
        page.document().setNodes(mixedNodes(count, fixture.picture));
        page.setViewport(everythingInView());
        fixture.waitForPictures();
        limit.build(count);
        showLimit(limit);
    }
};

void BM_FrameAllInView(benchmark::State& state)
{
    AllInView scene(int(state.range(0)));
    CanvasPage& page = scene.page;
    Limit& limit = scene.limit;
    QImage& target = scene.target;
    renderMs(page.view(), target); // the first frames lay out and cache
    renderMs(page.view(), target);
    renderMs(&limit.view, target);
    Rounds rounds;
    for (auto _ : state) {
        const double ms = renderMs(page.view(), target);
        rounds.add(ms, renderMs(&limit.view, target));
        state.SetIterationTime(ms / 1e3);
    }
    report(state, rounds);
}

// Presses on the first node's card, then moves the pointer a pixel at a time; the limit's first
// rectangle moves as far.
template <typename Scene> void measureDrag(benchmark::State& state, Scene& scene)
{
    PageFixture& fixture = scene.fixture;
    CanvasPage& page = scene.page;
    Limit& limit = scene.limit;
    QImage& target = scene.target;

    QWidget* viewport = page.view()->viewport();
    const QPointF onCard = page.document().nodes().first()->position + QPointF(50, 50);
    const QPoint start = canvas_geometry::toView(page.viewport(), onCard).toPoint();
    const double step = 1 / page.viewport().scale; // one pixel, in canvas units
    const auto send = [viewport](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    fixture.settleSaves();
    QGraphicsItem* dragged = page.itemFor(page.document().nodes().last().get()); // raised by the press
    PlainItem* limitDragged = limit.items.first();
    renderMs(page.view(), target);
    renderMs(page.view(), target); // the first frames lay out and cache
    renderMs(&limit.view, target);
    int saveRequests = 0;
    QObject::connect(&page.document(), &CanvasDocument::saveRequested, [&saveRequests] { ++saveRequests; });
    Rounds rounds;
    std::vector<double> movesMs;
    QElapsedTimer timer;
    for (auto _ : state) {
        const bool back = rounds.count() % 2;
        const QPoint at = start + QPoint(back ? 0 : 1, 0);
        QRectF before = dragged->sceneBoundingRect();
        timer.start();
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        const double moveMs = timer.nsecsElapsed() / 1e6;
        movesMs.push_back(moveMs);
        const double ms = moveMs + redrawMs(page.view(), target, before | dragged->sceneBoundingRect());

        before = limitDragged->sceneBoundingRect();
        timer.start();
        limitDragged->moveBy(back ? -step : step, 0);
        const double limitMoveMs = timer.nsecsElapsed() / 1e6;
        rounds.add(ms, limitMoveMs + redrawMs(&limit.view, target, before | limitDragged->sceneBoundingRect()));
        state.SetIterationTime(ms / 1e3);
        state.PauseTiming();
        // Saves coalesce; let the worker catch up now and then so memory stays flat.
        if (rounds.count() % 20 == 0)
            fixture.settleSaves();
        state.ResumeTiming();
    }
    send(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    fixture.settleSaves();
    report(state, rounds);
    state.counters["move_and_save_request_ms"] = median(movesMs);
    state.counters["saves_per_step"] = double(saveRequests) / rounds.count(); // proves the steps moved the node
}

void BM_DragStep(benchmark::State& state)
{
    AllInView scene(int(state.range(0)));
    measureDrag(state, scene);
}

// 50 notes of a screenful of Markdown each, overlapping in a 10 × 5 grid that fits the window at
// zoom 1, and their limit at the same places.
struct DetailedInView {
    PageFixture fixture;
    CanvasPage& page;
    Limit limit;
    QImage target{window, QImage::Format_ARGB32_Premultiplied};

    explicit DetailedInView(int count) : page(fixture.open())
    {
        const QString markdown = screenfulOfMarkdown();
        QList<std::shared_ptr<CanvasNodeModel>> nodes;
        for (int i = 0; i < count; ++i) {
            const QPointF at(100 + i % 10 * 90, 100 + i / 10 % 5 * 90);
            nodes.append(std::make_shared<CanvasNoteModel>(std::nullopt, at, QSizeF(400, 300), markdown, false));
        }
        page.document().setNodes(nodes);
        page.setViewport(Viewport{0, 0, 1.0});
        for (int i = 0; i < count; ++i) {
            auto* item = new PlainItem(QSizeF(400, 300));
            item->setPos(nodes[i]->position);
            limit.scene.addItem(item);
            limit.items.append(item);
        }
        limit.scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        limit.view.setFrameShape(QFrame::NoFrame);
        limit.view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        limit.view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        limit.view.resize(window);
        limit.view.setSceneRect(0, 0, 1200, 800);
        limit.view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
};

// A drag step at zoom 1 among 50 overlapping detailed notes.
void BM_DragStepDetailed(benchmark::State& state)
{
    DetailedInView scene(int(state.range(0)));
    measureDrag(state, scene);
}

void BM_FrameDetailedNotes(benchmark::State& state)
{
    DetailedInView scene(int(state.range(0)));
    QElapsedTimer first;
    first.start();
    renderMs(scene.page.view(), scene.target); // the first frame lays every note out
    const double firstMs = first.nsecsElapsed() / 1e6;
    const double secondMs = renderMs(scene.page.view(), scene.target); // and the second caches it
    renderMs(&scene.limit.view, scene.target);
    Rounds rounds;
    for (auto _ : state) {
        const double ms = renderMs(scene.page.view(), scene.target);
        rounds.add(ms, renderMs(&scene.limit.view, scene.target));
        state.SetIterationTime(ms / 1e3);
    }
    report(state, rounds);
    state.counters["first_frame_ms"] = firstMs;
    state.counters["second_frame_ms"] = secondMs;
}

// Pans the shown window by 10 pixels and lets it repaint, as a pointer drag on empty canvas does;
// count nodes fill the square at zoom 1.
void BM_PanStep(benchmark::State& state)
{
    const int count = int(state.range(0));
    PageFixture fixture;
    CanvasPage& page = fixture.open();
    QList<std::shared_ptr<CanvasNodeModel>> nodes = mixedNodes(count, fixture.picture);
    page.document().setNodes(nodes);
    page.setViewport(Viewport{-3000, -2000, 1.0});
    fixture.waitForPictures();
    Limit limit;
    limit.build(count);
    showLimit(limit);
    limit.view.setTransform(QTransform());
    limit.view.show();
    (void)QTest::qWaitForWindowExposed(&limit.view);
    (void)QTest::qWaitForWindowExposed(&page);
    const auto settle = [](QWidget* widget) {
        QCoreApplication::sendPostedEvents(widget->window(), QEvent::UpdateRequest);
    };
    settle(&page);
    settle(&limit.view);
    Rounds rounds;
    QElapsedTimer timer;
    for (auto _ : state) {
        const double dx = rounds.count() % 2 ? 10 : -10;
        timer.start();
        const Viewport now = page.viewport();
        page.setViewport(Viewport{now.x + dx, now.y, now.scale});
        settle(&page);
        const double ms = timer.nsecsElapsed() / 1e6;
        timer.start();
        limit.view.horizontalScrollBar()->setValue(limit.view.horizontalScrollBar()->value() - int(dx));
        settle(&limit.view);
        rounds.add(ms, timer.nsecsElapsed() / 1e6);
        state.SetIterationTime(ms / 1e3);
    }
    report(state, rounds);
}

// A note of about kilobytes KB of Markdown, alone on the page and in view at zoom 1.
std::shared_ptr<CanvasNoteModel> showLargeNote(CanvasPage& page, int kilobytes)
{
    QString text;
    const QString markdown = screenfulOfMarkdown();
    while (text.size() < kilobytes * 1024)
        text += markdown;
    auto note = std::make_shared<CanvasNoteModel>(std::nullopt, QPointF(100, 100), QSizeF(600, 500), text, false);
    page.document().setNodes({note});
    page.setViewport(Viewport{0, 0, 1.0});
    return note;
}

// A note of 100 KB or 1 MB of Markdown in view at zoom 1: the UI thread's part of its first paint,
// the time until its preview is laid out (off the UI thread), and then a repaint from scratch.
void BM_LargeNote(benchmark::State& state)
{
    PageFixture fixture;
    CanvasPage& page = fixture.open();
    const std::shared_ptr<CanvasNoteModel> note = showLargeNote(page, int(state.range(0)));
    QImage target(window, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer ready;
    ready.start();
    const double firstMs = renderMs(page.view(), target); // the UI thread's part of the first paint
    auto* item = qgraphicsitem_cast<NoteNodeItem*>(page.itemFor(note.get()));
    (void)QTest::qWaitFor([item] { return item->previewHeight() > 0; }, 120000);
    const double readyMs = ready.nsecsElapsed() / 1e6;
    renderMs(page.view(), target);
    double repaintMs = 0;
    int rounds = 0;
    for (auto _ : state) {
        item->update(); // drawn again from scratch, as after a change of its own
        const double ms = renderMs(page.view(), target);
        repaintMs += ms;
        ++rounds;
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["first_paint_ms"] = firstMs;
    state.counters["preview_ready_ms"] = readyMs;
    state.counters["repaint_ms"] = repaintMs / rounds;
    state.counters["frame_limit_ms"] = 16.7;
    state.counters["ratio"] = repaintMs / rounds / 16.7;
}

// A keystroke in a note of 100 KB or 1 MB being edited at zoom 1: the key (the editor's change,
// the model's, the undo step and the autosave request) and the repaint that shows it, against a
// frame at 60 Hz; and the time until the preview shows the edited text once the note is shown
// rendered again.
void BM_LargeNoteKeystroke(benchmark::State& state)
{
    PageFixture fixture;
    CanvasPage& page = fixture.open();
    const std::shared_ptr<CanvasNoteModel> note = showLargeNote(page, int(state.range(0)));
    const qsizetype typedInto = note->content.size();
    QImage target(window, QImage::Format_ARGB32_Premultiplied);
    auto* item = qgraphicsitem_cast<NoteNodeItem*>(page.itemFor(note.get()));
    renderMs(page.view(), target); // the preview, laid out once
    (void)QTest::qWaitFor([item] { return item->previewHeight() > 0; }, 120000);
    item->showEditor();
    item->focusEditor();
    renderMs(page.view(), target);
    renderMs(page.view(), target);
    fixture.settleSaves();
    QWidget* viewport = page.view()->viewport();
    double keyMs = 0, totalMs = 0;
    int rounds = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        QTest::keyClick(viewport, rounds % 2 ? Qt::Key_Backspace : Qt::Key_X);
        const double key = timer.nsecsElapsed() / 1e6;
        const double ms = key + renderMs(page.view(), target);
        keyMs += key;
        totalMs += ms;
        ++rounds;
        state.SetIterationTime(ms / 1e3);
        state.PauseTiming();
        if (rounds % 10 == 0)
            fixture.settleSaves();
        state.ResumeTiming();
    }
    fixture.settleSaves();
    state.counters["key_ms"] = keyMs / rounds;
    state.counters["key_and_repaint_ms"] = totalMs / rounds;
    state.counters["frame_limit_ms"] = 16.7;
    state.counters["ratio"] = totalMs / rounds / 16.7;
    state.counters["text_kept"] = note->content.size() == typedInto ? 1 : 0; // the keys went into the note

    // Back to the rendered note, with one character more: its preview of the edited text lays out
    // only the block that changed.
    QTest::keyClick(viewport, Qt::Key_X);
    QElapsedTimer ready;
    ready.start();
    item->showPreview();
    renderMs(page.view(), target);
    (void)QTest::qWaitFor([item] { return item->previewBlocksLaidOut() == 1; }, 120000);
    state.counters["edited_preview_ready_ms"] = ready.nsecsElapsed() / 1e6;
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Resident memory once 200 pictures of 2048 × 2048 (small files) are dropped, shown and drawn,
// against 400 MB.
void BM_DroppedPictures(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        PageFixture fixture;
        CanvasPage& page = fixture.open();
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            QImage image(2048, 2048, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i % 360, 160, 200));
            paths << fixture.dir.filePath(QStringLiteral("big%1.png").arg(i));
            image.save(paths.last());
        }
        const double before = residentMb();
        QElapsedTimer timer;
        timer.start();
        auto dropped = page.processDroppedFiles(paths, QPointF(100, 100));
        (void)QTest::qWaitFor([&] { return dropped.isFinished(); }, 600000);
        fixture.waitForPictures();
        QImage target(window, QImage::Format_ARGB32_Premultiplied);
        page.setViewport(everythingInView());
        renderMs(page.view(), target);
        page.setViewport(Viewport{0, 0, 1.0});
        renderMs(page.view(), target);
        fixture.settleSaves();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        state.counters["resident_mb"] = residentMb();
        state.counters["resident_before_mb"] = before;
        state.counters["limit_mb"] = 400;
        state.counters["ratio"] = residentMb() / 400;
        state.counters["cache_mb"] = page.imageCache()->bytes() / 1048576.0;
    }
}

} // namespace

BENCHMARK(BM_DroppedPictures)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameDetailedNotes)->Arg(50)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanStep)->Arg(1000)->Arg(10000)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeNote)->Arg(100)->Arg(1024)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeNoteKeystroke)->Arg(100)->Arg(1024)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneBuild)->Arg(1000)->Arg(3000)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAllInView)->Arg(1000)->Arg(3000)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStep)->Arg(1000)->Arg(3000)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStepDetailed)->Arg(50)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);
