/*
 * Builds the home screen: a scrolling left dashboard (logo, title, date, quick actions, then the
 * data sections) and a right banner of pictures and quotes. Only the sections are rebuilt: active
 * command groups from m_runningGroups, recent canvases and documents from m_recentItems, and
 * favorites from the favorites service. Data loading waits for the first paint, which queues
 * initData; that method waits for favorites, connects the change signals, then loads recent items
 * in the background. An optional HomeMemory keeps the recent list between visits, so the page
 * shows it at once and skips a redraw when the reload finds no change. A one-second timer
 * refreshes the Active Processes subtitles in place.
 */
#include "home_page.h"

#include "banner_quotes.h"
#include "components/accessibility.h"
#include "components/busy_indicator.h"
#include "components/date_format.h"
#include "components/heading_label.h"
#include "components/picture_label.h"
#include "components/theme.h"
#include "components/thin_scroll_bar_style.h"
#include "core/error.h"
#include "core/when_finished.h"
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "quick_action.h"
#include "services/commands/command_group.h"
#include "services/commands/command_run.h"
#include "services/commands/command_service.h"
#include "services/commands/command_task.h"
#include "services/common/run_in_pool.h"
#include "services/favorites/favorites_service.h"
#include "services/markdown/markdown_service.h"
#include "side_banner.h"
#include "tile_list.h"
#include "wrap_row.h"

#include <QDate>
#include <QDateTime>
#include <QHBoxLayout>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace benchloft {

namespace {

// Between the chrome at the top and the content.
constexpr int topGap = 22;
// Used as the outer row's right and bottom margin and, with 8 added, as the left column's left
// margin.
constexpr int sideMargin = 32;

// Headings are drawn from the body font scaled, so the first screen loads fewer fonts.
HeadingLabel* headingLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent,
                           const QColor& colour = theme::onSurface)
{
    return new HeadingLabel(text, pixelSize, weight, colour, parent);
}

int runningTaskCount(const CommandGroup& group)
{
    // Counts the tasks the group itself reports as running.
    return int(std::count_if(group.tasks().begin(), group.tasks().end(),
                             [&group](const std::shared_ptr<CommandTask>& t) { return group.isTaskRunning(t); }));
}

// "Running 2 task(s) — api: Running · 12s, build: ✓ 0 · 3s": each running task's last run, so a
// command that ended in a shell still open shows how it went.
QString activeGroupText(const CommandGroup& group, qint64 now)
{
    // Only running tasks whose last run has a non-empty summary appear in the list.
    QStringList runs;
    for (const auto& task : group.tasks()) {
        if (group.isTaskRunning(task))
            if (const QString summary = runSummary(group.lastRunOf(task), now); !summary.isEmpty())
                runs << QStringLiteral("%1: %2").arg(task->name, summary);
    }
    const QString count = QObject::tr("Running %1 task(s)").arg(runningTaskCount(group));
    // E.g. two running tasks, one with a summary, give "Running 2 task(s) — api: Running · 12s";
    // with no summaries only the count remains.
    return runs.isEmpty() ? count : count + QStringLiteral(" — ") + runs.join(QStringLiteral(", "));
}

} // namespace

HomePage::HomePage(HomePageCallbacks callbacks, AppDatabase& database, FavoritesService& favorites,
                   CommandService& commands, HomeMemory* memory, QWidget* parent)
    : Page(parent), m_callbacks(std::move(callbacks)), m_database(database), m_favorites(favorites),
      m_commands(commands), m_memory(memory)
{
    // A remembered list is used at once, and running groups are gathered now, so the first build
    // already shows the Active Processes section.
    if (m_memory && m_memory->recentItems) {
        m_recentItems = *m_memory->recentItems;
        m_remembered = true;
        updateRunningCommands();
    }
    setObjectName(QStringLiteral("homePage"));
    setAutoFillBackground(true);
    // The timer starts now but tickActiveTiles does nothing until an Active Processes section
    // exists.
    auto* tick = new QTimer(this);
    connect(tick, &QTimer::timeout, this, &HomePage::tickActiveTiles);
    tick->start(1000);
    QPalette page = palette();
    page.setColor(QPalette::Window, theme::background);
    setPalette(page);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, sideMargin, sideMargin);
    row->setSpacing(8);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("leftDashboard"));
    setAccessibleRole(m_scroll, QAccessible::Pane);
    m_scroll->setAccessibleName(tr("Overview"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // buildLeftDashboard sets m_leftColumn, and m_rightColumn is set just below; safeAreaChanged
    // uses both, so it must come last.
    m_scroll->setWidget(buildLeftDashboard());
    row->addWidget(m_scroll, 7);

    auto* right = new QVBoxLayout;
    right->addWidget(buildRightBanner());
    row->addLayout(right, 3);
    m_rightColumn = right;
    safeAreaChanged();
}

void HomePage::safeAreaChanged()
{
    const int top = safeArea().margins.top() + topGap;
    m_leftColumn->setContentsMargins(sideMargin + 8, top, sideMargin, 24);
    // The bar starts below the chrome, which the content scrolls under.
    ThinScrollBarStyle::apply(m_scroll->verticalScrollBar(), safeArea().margins.top());
    m_rightColumn->setContentsMargins(0, top, 0, 0);
}

void HomePage::paintEvent(QPaintEvent* event)
{
    // The loading starts after the first frame, so that its threads (a directory of documents to
    // list) do not compete with building and painting what is already known.
    if (!m_started) {
        m_started = true;
        // Queued, so initData runs only after this paint has finished.
        QMetaObject::invokeMethod(this, &HomePage::initData, Qt::QueuedConnection);
    }
    Page::paintEvent(event);
}

HomePage::~HomePage() = default;

void HomePage::initData()
{
    // Connected with the page as context: the links go with the page.
    whenFinished(m_favorites.initialize(), this, [this](QFuture<void> initialized) {
        // A failed favorites start is logged, and the page still connects its signals and loads
        // the rest.
        runLoggingErrors("Error loading favorites: ", [&] { initialized.waitForFinished(); });
        // The change signals are connected only after favorites are ready, so no rebuild runs
        // against uninitialized favorites.
        connect(&m_favorites, &FavoritesService::changed, this, &HomePage::onDataChanged);
        connect(&m_commands, &CommandService::changed, this, &HomePage::onDataChanged);
        connect(&m_commands, &CommandService::runningChanged, this, &HomePage::onDataChanged);
        connect(&m_commands, &CommandService::runReported, this, &HomePage::onDataChanged);
        loadData();
    });
}

void HomePage::loadData()
{
    // Only the newest few canvases leave the database; meanwhile the documents are listed and
    // sorted on the thread pool. The UI thread receives just the items it shows. The page may be
    // left meanwhile.
    QFuture<QList<MarkdownFile>> files = runInPool([] { return MarkdownService::listFilesSync(recentLimit); });
    // The canvases arrive first, then this waits for the listing; both results are combined only
    // when both are done.
    whenFinished(m_database.canvasDao().getNewestCanvases(recentLimit), this,
                 [this, files](QFuture<QList<SavedCanvas>> canvases) {
                     whenFinished(files, this, [this, canvases](QFuture<QList<MarkdownFile>> listed) {
                         runLoggingErrors("Error loading recent items: ", [&] {
                             QList<RecentItem> fresh =
                                 newestRecentItems(canvases.result(), listed.result(), recentLimit);
                             if (m_memory)
                                 m_memory->recentItems = fresh;
                             // A visit that showed the remembered list redraws only when something
                             // changed.
                             const bool changed = !m_remembered || fresh != m_recentItems;
                             m_recentItems = std::move(fresh);
                             if (changed) {
                                 updateRunningCommands();
                                 rebuild();
                             }
                         });
                         // Set and emitted even when loading threw, because these lines sit
                         // outside runLoggingErrors.
                         m_loaded = true;
                         emit loaded();
                     });
                 });
}

void HomePage::updateRunningCommands()
{
    // The list is recomputed from the registry each time, in registry order.
    m_runningGroups.clear();
    for (const auto& group : m_commands.groups()) {
        if (group->isRunning())
            m_runningGroups.append(group);
    }
}

void HomePage::onDataChanged()
{
    runLoggingErrors("Error updating home: ", [this] {
        updateRunningCommands();
        rebuild();
    });
}

void HomePage::tickActiveTiles()
{
    // The running times count up in place; nothing else of the page is rebuilt for them.
    if (!m_activeList)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Index i matches the i-th entry because m_activeGroups holds the groups in the order their
    // entries were added.
    for (int i = 0; i < m_activeGroups.size(); ++i)
        m_activeList->setSubtitle(i, activeGroupText(*m_activeGroups[i], now));
}

void HomePage::rebuild()
{
    // The heading, date and quick actions stay; only the sections built from the stores are
    // replaced. The old ones may hold the entry whose click led here: they go once control has
    // left it.
    QWidget* old = m_sections;
    m_sections = buildSections();
    // replaceWidget hands back the old layout item, which the caller must delete; the old widget
    // itself is hidden and deleted later.
    delete old->parentWidget()->layout()->replaceWidget(old, m_sections); // the old item is ours
    old->hide();
    old->deleteLater();
    // The new sections are shown explicitly after being put in place.
    m_sections->show();
}

QWidget* HomePage::buildLeftDashboard()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("dashboardContent"));
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    m_leftColumn = column;
    column->setSpacing(0);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(14);
    auto* logo = new PictureLabel(theme::logo(44), content);
    logo->setObjectName(QStringLiteral("logo"));
    heading->addWidget(logo);
    auto* title = headingLabel(tr("Overview"), 34, QFont::Black, content);
    title->setObjectName(QStringLiteral("overviewTitle"));
    heading->addWidget(title);
    heading->addStretch(1);
    column->addLayout(heading);
    column->addSpacing(4);

    HeadingLabel* date =
        headingLabel(formatDayHeading(QDate::currentDate()), 14, QFont::Normal, content, theme::textMuted);
    date->setObjectName(QStringLiteral("dateLabel"));
    column->addWidget(date);
    column->addSpacing(28);

    auto* getStarted = new QWidget(content);
    getStarted->setObjectName(QStringLiteral("getStartedSection"));
    auto* getStartedColumn = new QVBoxLayout(getStarted);
    getStartedColumn->setContentsMargins(0, 0, 0, 0);
    getStartedColumn->setSpacing(12);
    getStartedColumn->addWidget(headingLabel(tr("Get Started"), 17, QFont::Bold, getStarted));
    auto* actions = new WrapRow(12, getStarted);
    actions->addWidget(buildQuickAction(theme::glyph::canvas, tr("New Canvas"), m_callbacks.onNewCanvas, actions));
    actions->addWidget(
        buildQuickAction(theme::glyph::document, tr("New Document"), m_callbacks.onNewDocument, actions));
    actions->addWidget(buildQuickAction(theme::glyph::command, tr("New Command"), m_callbacks.onOpenCommands, actions));
    getStartedColumn->addWidget(actions);
    column->addWidget(getStarted);

    // buildSections returns a widget without a parent, so it is given the dashboard content here.
    m_sections = buildSections();
    m_sections->setParent(content);
    column->addWidget(m_sections);
    // The content keeps to the top. Not by aligning the column: an aligned layout is given only
    // its size hint, which leaves out the quick actions' second row in a narrow window, and the
    // sections below them were squeezed.
    column->addStretch(1);
    return content;
}

QWidget* HomePage::buildSections()
{
    auto* sections = new QWidget;
    sections->setObjectName(QStringLiteral("dashboardSections"));
    auto* column = new QVBoxLayout(sections);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Cleared on each build so the timer never writes into a list from an earlier build.
    m_activeList = nullptr;
    m_activeGroups.clear();
    if (!m_runningGroups.isEmpty()) {
        auto* list = new TileList(tr("Active Processes"), sections);
        list->setObjectName(QStringLiteral("activeProcessesSection"));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (const auto& group : std::as_const(m_runningGroups)) {
            auto* spinner = new BusyIndicator;
            spinner->setFixedSize(20, 20);
            // The spinner's track is the note colour at alpha 0x30, about 19% opacity.
            QColor track = theme::note;
            track.setAlpha(0x30);
            spinner->setColors(theme::note, track);
            TileEntry entry;
            entry.glyph = theme::glyph::command;
            entry.color = theme::note;
            entry.title = group->groupName();
            entry.subtitle = activeGroupText(*group, now);
            entry.onTap = entryAction(m_callbacks.onOpenCommands);
            list->addEntry(std::move(entry), spinner);
        }
        m_activeList = list;
        // A snapshot of the groups in entry order, which tickActiveTiles walks by index.
        m_activeGroups = m_runningGroups;
        column->addWidget(list);
    }

    if (!m_recentItems.isEmpty()) {
        auto* list = new TileList(tr("Jump Back In"), sections);
        list->setObjectName(QStringLiteral("jumpBackInSection"));
        // At most recentLimit items are shown even if the stored list holds more.
        for (const RecentItem& item : m_recentItems.mid(0, recentLimit)) {
            const bool canvas = item.type == ActivityType::canvas;
            TileEntry entry;
            entry.glyph = canvas ? theme::glyph::canvas : theme::glyph::document;
            entry.color = theme::textGrey;
            entry.title = item.title;
            entry.trailingText = timeAgo(item.time);
            entry.onTap =
                entryAction([open = canvas ? m_callbacks.onOpenCanvas : m_callbacks.onOpenMarkdown, id = item.id] {
                    if (open)
                        open(id);
                });
            list->addEntry(std::move(entry));
        }
        column->addWidget(list);
    }

    if (!m_favorites.favorites().isEmpty()) {
        auto* list = new TileList(tr("Starred"), sections);
        list->setObjectName(QStringLiteral("starredSection"));
        for (const FavoriteItem& favorite : m_favorites.favorites()) {
            TileEntry entry;
            // Type "canvas" gets the canvas glyph, "md" the document glyph, and any other type the
            // command glyph.
            entry.glyph = favorite.type == QLatin1String("canvas") ? theme::glyph::canvas
                          : favorite.type == QLatin1String("md")   ? theme::glyph::document
                                                                   : theme::glyph::command;
            entry.color = theme::starred;
            entry.title = favorite.title;
            entry.subtitle = favorite.subtitle;
            entry.trailingGlyph = theme::glyph::star;
            entry.trailingGlyphColor = theme::starred;
            entry.onTap = entryAction([this, favorite] { openFavorite(favorite); });
            list->addEntry(std::move(entry));
        }
        column->addWidget(list);
    }
    return sections;
}

QWidget* HomePage::buildQuickAction(char16_t glyph, const QString& text, const std::function<void()>& action,
                                    QWidget* parent)
{
    auto* button = new QuickAction(glyph, text, parent);
    connect(button, &QAbstractButton::clicked, this,
            [action] { runLoggingErrors("Error running quick action: ", action); });
    return button;
}

std::function<void()> HomePage::entryAction(std::function<void()> onTap)
{
    // Every tile tap runs inside runLoggingErrors, so a failing open is logged instead of
    // escaping.
    return [onTap = std::move(onTap)] { runLoggingErrors("Error opening entry: ", onTap); };
}

QWidget* HomePage::buildRightBanner()
{
    // A random picture to start on, and four quotes drawn at random (repeats allowed), one per
    // picture.
    QRandomGenerator& random = *QRandomGenerator::global();
    // The starting picture is drawn from 0 to pageCount minus one.
    const int currentPicture = int(random.bounded(SideBanner::pageCount));
    QStringList quotes;
    for (int i = 0; i < SideBanner::pageCount; ++i)
        quotes << bannerQuote(int(random.bounded(bannerQuoteCount())));
    return new SideBanner(currentPicture, quotes, m_memory, this);
}

void HomePage::openFavorite(const FavoriteItem& favorite) const
{
    // The favorite's type picks which callback gets its id; the Commands page opens without one.
    if (favorite.type == QLatin1String("canvas")) {
        if (m_callbacks.onOpenCanvas)
            m_callbacks.onOpenCanvas(favorite.id);
    } else if (favorite.type == QLatin1String("md")) {
        if (m_callbacks.onOpenMarkdown)
            m_callbacks.onOpenMarkdown(favorite.id);
    } else if (favorite.type == QLatin1String("command")) {
        if (m_callbacks.onOpenCommands)
            m_callbacks.onOpenCommands();
    }
    // Any other type is listed but opens nothing.
}

} // namespace benchloft
