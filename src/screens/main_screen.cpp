#include "main_screen.h"

#include "canvas/canvas_file_dialogs.h"
#include "components/modal_overlay.h"
#include "components/notice_pill.h"
#include "components/picture_label.h"
#include "components/pill_button.h"
#include "components/popover_markdown_list.h"
#include "components/popover_timeline_list.h"
#include "components/theme.h"
#include "components/themed_menu.h"
#include "components/window_controls.h"
#include "core/error.h"
#include "navigation_pill.h"
#include "services/canvas/canvas_document.h"
#include "services/common/app_context.h"
#include "services/common/dropped_files.h"
#include "services/common/failure_notices.h"
#include "services/markdown/markdown_service.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace benchloft {

namespace {

// Menus in the theme's colours (a palette, not a style sheet: cheaper to set up at start-up).
// A page can hold many megabytes (a long document's preview, a large canvas's pictures): once it
// is gone, glibc's allocator is asked to hand the freed memory back to the system instead of
// keeping it for later.
void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// The log prefix of anything a menu item or button of the screen throws.
constexpr const char* navigationError = "Error in navigation: ";

QWidget* aboutCard()
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("aboutCard"));
    card->setStyleSheet(
        QStringLiteral("#aboutCard { background: white; border-radius: %1px; }").arg(theme::panelRadius));
    card->setFixedWidth(320);
    theme::addShadow(card, 40, 12, 60, theme::panelRadius);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(8);
    auto* logo = new QLabel(card);
    logo->setPixmap(theme::logo(64));
    logo->setAlignment(Qt::AlignCenter);
    column->addWidget(logo);
    auto* name = new QLabel(QStringLiteral("benchLoft"), card);
    name->setFont(theme::font(22, QFont::Bold));
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    auto* line =
        new QLabel(QObject::tr("Version %1\nA desktop workspace for developers.")
                       .arg(QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral("0.1")
                                                                             : QCoreApplication::applicationVersion()),
                   card);
    line->setAlignment(Qt::AlignCenter);
    line->setFont(theme::font(13));
    theme::setTextColor(line, theme::onSurfaceVariant);
    column->addWidget(line);
    card->adjustSize();
    return card;
}

} // namespace

// Failure notices stand centred just below the navigation pill, clear of every page's own controls
// and of the speech-bubble questions over the floating bar.
constexpr int noticeMs = 8000;
// Space kept between the chrome and what a page shows beside or below it.
constexpr int chromeGap = 12;
// The least space between the pill and the window's sides.
constexpr int pillSideMargin = 12;

// A labelled tab is as wide as its bold (selected) label, so the pill keeps its size when the
// selection moves.
static int labelledTabWidth(const QString& label)
{
    return QFontMetrics(theme::font(14, QFont::Bold)).horizontalAdvance(label) + 2 * 16;
}

MainScreen::MainScreen(AppContext& context, QWidget* parent, PageFactories pageFactories)
    : QWidget(parent), m_context(context), m_pageFactories(std::move(pageFactories))
{
    setObjectName(QStringLiteral("mainScreen"));
    // The page background is the window's own (the application palette's Window colour): filling
    // it again here would cost a whole-window fill on every frame.

    m_pill = new NavigationPill(this);
    QHBoxLayout* row = m_pill->row();

    m_menuButton = new PillButton(theme::glyph::menu, QString(), m_pill);
    m_menuButton->setObjectName(QStringLiteral("menuButton"));
    m_menuButton->setToolTip(tr("Menu"));
    m_menuButton->setPadding(0, 36);
    m_menuButton->setIconSize(20);
    row->addWidget(m_menuButton);

    auto* logo = new PictureLabel(theme::logo(28), m_pill);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedSize(32, 32);
    row->addWidget(logo);

    auto* timeline = new PillButton(theme::glyph::history, QString(), m_pill);
    timeline->setObjectName(QStringLiteral("timelineButton"));
    timeline->setToolTip(tr("Timeline List"));
    timeline->setPadding(0, 36);
    timeline->setIconSize(20);
    timeline->setFill(theme::surfaceContainer);
    timeline->setForeground(theme::onSurfaceVariant);
    connect(timeline, &QAbstractButton::clicked, this,
            [this] { runLoggingErrors(navigationError, [this] { showTimelineList(); }); });
    row->addWidget(timeline);
    row->addSpacing(6);

    m_tabLabels = QStringList{tr("Home"), tr("Canvas"), tr("Commands"), tr("Markdown")};
    for (int i = 0; i < m_tabLabels.size(); ++i) {
        m_tabs.append(buildTab(i, m_tabLabels[i]));
        row->addWidget(m_tabs.last());
    }

    createMenus();
    connect(&m_context.notices(), &FailureNotices::announced, this, &MainScreen::showNotice);
    // A canvas bundle dropped anywhere on the window opens, whichever tab is shown.
    connect(&m_context.droppedFiles(), &DroppedFiles::filesDropped, this, [this](const QStringList& paths) {
        for (const QString& path : paths) {
            if (canvas_file_dialogs::isBundlePath(path))
                openCanvasFile(path);
        }
    });
    m_page = buildPage(m_state.selectedTab);
    styleTabs();
    layoutChildren();
}

Page* MainScreen::buildPage(int index)
{
    if (index < MainScreenState::Home || index > MainScreenState::Markdown)
        index = MainScreenState::Home;
    PageInputs inputs;
    if (index == MainScreenState::Home)
        inputs.homePageCallbacks = homePageCallbacks();
    inputs.homeMemory = &m_homeMemory;
    inputs.context = &m_context;
    Page* page = m_pageFactories[index](inputs, this);
    page->setGeometry(rect());
    page->setSafeArea(pageSafeArea());
    page->show();
    page->lower();
    emit pageBuilt(index, page);
    return page;
}

PillButton* MainScreen::buildTab(int index, const QString& label)
{
    auto* tab = new PillButton(0, label, m_pill);
    tab->setObjectName(QStringLiteral("tab%1").arg(index));
    tab->setAccessibleName(label);
    tab->setPadding(16, 36);
    tab->setMinimumWidth(labelledTabWidth(label));
    connect(tab, &QAbstractButton::clicked, this,
            [this, index] { runLoggingErrors(navigationError, [this, index] { selectTab(index); }); });
    return tab;
}

void MainScreen::styleTabs()
{
    for (int i = 0; i < m_tabs.size(); ++i) {
        PillButton* tab = m_tabs[i];
        const bool selected = i == m_state.selectedTab;
        tab->setFill(selected ? theme::seed : QColor(Qt::transparent));
        tab->setForeground(selected ? theme::white : theme::textGrey);
        tab->setHoverFill(selected ? theme::hoverOnFill : theme::hoverOverlay);
        tab->setLabelFont(theme::font(14, selected ? QFont::Bold : QFont::Medium));
        tab->setAccessibleDescription(selected ? tr("selected") : QString());
    }
}

void MainScreen::setCompactTabs(bool compact)
{
    if (compact == m_compactTabs)
        return;
    m_compactTabs = compact;
    static constexpr char16_t glyphs[] = {theme::glyph::home, theme::glyph::canvas, theme::glyph::command,
                                          theme::glyph::document};
    for (int i = 0; i < m_tabs.size(); ++i) {
        PillButton* tab = m_tabs[i];
        const QString& label = m_tabLabels[i];
        tab->setText(compact ? QString() : label);
        tab->setGlyph(compact ? glyphs[i] : char16_t(0));
        tab->setToolTip(compact ? label : QString());
        tab->setPadding(compact ? 0 : 16, 36);
        tab->setMinimumWidth(compact ? 0 : labelledTabWidth(label));
    }
}

void MainScreen::selectTab(int index)
{
    // Tabs outside 0..3 show Home, as the page builder does.
    if (index < MainScreenState::Home || index > MainScreenState::Markdown)
        index = MainScreenState::Home;
    if (index == m_state.selectedTab && m_page)
        return;
    m_state.selectedTab = index;
    // The shown page goes; what it showed stays in the documents. It may be the caller (a page
    // button's callback), so it is deleted once control has left it.
    if (m_page) {
        // Hiding a page that holds the focus would pass it on as a Tab press does, and the next
        // widget would show a focus ring the keyboard never asked for.
        if (const QWidget* focused = QApplication::focusWidget(); focused && m_page->isAncestorOf(focused))
            setFocus(Qt::OtherFocusReason);
        m_page->hide();
        connect(m_page, &QObject::destroyed, this, &returnFreedMemory);
        m_page->deleteLater();
    }
    m_page = buildPage(m_state.selectedTab);
    styleTabs();
    layoutChildren();
}

void MainScreen::recenter()
{
    if (m_state.selectedTab == MainScreenState::Canvas && m_page)
        m_page->centerCanvas();
}

HomePageCallbacks MainScreen::homePageCallbacks()
{
    const QPointer<MainScreen> self(this);
    HomePageCallbacks callbacks;
    callbacks.onNewCanvas = [self] {
        if (self)
            self->openCanvas(std::nullopt);
    };
    callbacks.onNewDocument = [self] {
        if (self)
            self->openMarkdown(std::nullopt);
    };
    callbacks.onOpenCommands = [self] {
        if (self)
            self->selectTab(MainScreenState::Commands);
    };
    callbacks.onOpenCanvas = [self](const QString& canvasId) {
        bool ok = false;
        const qint64 id = canvasId.toLongLong(&ok);
        if (self)
            self->openCanvas(ok ? std::optional<qint64>(id) : std::nullopt);
    };
    callbacks.onOpenMarkdown = [self](const QString& path) {
        if (self)
            self->openMarkdown(path);
    };
    return callbacks;
}

void MainScreen::openCanvas(std::optional<qint64> canvasId)
{
    selectTab(MainScreenState::Canvas);
    if (m_page)
        m_page->openCanvas(canvasId);
}

void MainScreen::chooseCanvasFile()
{
    const QPointer<MainScreen> self(this);
    canvas_file_dialogs::showOpen(this, [self](const QString& path) {
        if (self)
            self->openCanvasFile(path);
    });
}

QFuture<qint64> MainScreen::openCanvasFile(const QString& path)
{
    // The Canvas tab comes first and shows the canvas once it is imported (the document opens it);
    // a file that cannot be opened is reported by the document.
    selectTab(MainScreenState::Canvas);
    return m_context.canvas().openBundle(path);
}

void MainScreen::openMarkdown(std::optional<QString> path)
{
    selectTab(MainScreenState::Markdown);
    if (m_page)
        m_page->openDocument(std::move(path));
}

void MainScreen::showNotice(const QString& text)
{
    const QMargins margins(0, pillTop + NavigationPill::pillHeight + chromeGap, 0, 0);
    NoticePill* notice = NoticePill::showNotice(this, theme::glyph::errorIcon, theme::error, text, noticeMs, margins,
                                                Qt::AlignTop | Qt::AlignHCenter);
    notice->setToolTip(text);
}

SafeArea MainScreen::pageSafeArea() const
{
    SafeArea area;
    const int pillBottom = pillTop + NavigationPill::pillHeight;
    area.margins = QMargins(0, pillBottom, 0, 0);
    // Beside the pill, up to the window's own buttons where the window draws them in its corner.
    const QRect pill = m_pill->geometry();
    const int right = chromeRight();
    const int left = pill.right() + 1 + chromeGap;
    if (right > left)
        area.topBandFree = QRect(left, pillTop, right - left, NavigationPill::pillHeight);
    return area;
}

void MainScreen::showTimelineList()
{
    if (ModalOverlay::current(this))
        return;
    const QPointer<MainScreen> self(this);
    auto overlay = std::make_shared<QPointer<ModalOverlay>>();
    auto onClose = [overlay] {
        if (*overlay)
            (*overlay)->dismiss();
    };
    QWidget* popover = nullptr;
    if (m_state.selectedTab == MainScreenState::Markdown) {
        popover = new PopoverMarkdownList(
            onClose,
            [self](const QString& path) {
                if (self)
                    self->openMarkdown(path);
            },
            std::make_shared<MarkdownService>());
    } else {
        popover = new PopoverTimelineList(
            onClose,
            [self](qint64 id) {
                if (self)
                    self->openCanvas(id);
            },
            m_context.database());
    }
    *overlay = ModalOverlay::open(this, popover, ModalOverlay::Placement::TopCenter, QMargins(0, popoverTop, 0, 0));
}

void MainScreen::createMenus()
{
    auto makeAction = [this](const QString& objectName, const QString& text, const QKeySequence& shortcut,
                             std::function<void()> run, bool shiftedToo = true) {
        auto* action = new QAction(text, this);
        action->setObjectName(objectName);
        // Control+letter and Control+digit belong to a focused terminal; the same action stays
        // reachable from there with Shift added (unless that form is another action's).
        QList<QKeySequence> keys{shortcut};
        if (shiftedToo && shortcut.count() == 1 && shortcut[0].keyboardModifiers() == Qt::ControlModifier)
            keys << QKeySequence(shortcut[0].keyboardModifiers() | Qt::ShiftModifier | shortcut[0].key());
        action->setShortcuts(keys);
        // Window-wide, so the keys work whether or not a menu bar is visible.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [run = std::move(run)] { runLoggingErrors(navigationError, run); });
        addAction(action);
        return action;
    };

    auto* appMenu = new QMenu(QStringLiteral("benchLoft"), this);
    QAction* about =
        makeAction(QStringLiteral("aboutAction"), tr("About benchLoft"), QKeySequence(), [this] { showAbout(); });
    about->setMenuRole(QAction::AboutRole);
    appMenu->addAction(about);
    appMenu->addSeparator();
    // The platform's Quit keys; desktops that define none get the usual Ctrl+Q (Command+Q on macOS).
    const QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    QAction* quit = makeAction(QStringLiteral("quitAction"), tr("Quit benchLoft"), QKeySequence(),
                               [] { QCoreApplication::quit(); });
    // Quit has no Control+Shift form: nothing typed into a terminal quits the application.
    quit->setShortcut(quitKeys.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Q) : quitKeys.first());
    quit->setMenuRole(QAction::QuitRole);
    appMenu->addAction(quit);

    auto* navigation = new QMenu(tr("Navigation"), this);
    navigation->addAction(makeAction(QStringLiteral("timelineListAction"), tr("Timeline List"),
                                     QKeySequence(Qt::CTRL | Qt::Key_T), [this] { showTimelineList(); }));
    navigation->addSeparator();
    const QStringList names{tr("Home"), tr("Canvas"), tr("Commands"), tr("Markdown")};
    const QStringList ids{QStringLiteral("home"), QStringLiteral("canvas"), QStringLiteral("commands"),
                          QStringLiteral("markdown")};
    for (int i = 0; i < names.size(); ++i) {
        navigation->addAction(makeAction(ids[i] + QStringLiteral("Action"), names[i],
                                         QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), [this, i] { selectTab(i); }));
    }

    auto* canvas = new QMenu(tr("Canvas"), this);
    canvas->addAction(makeAction(QStringLiteral("openCanvasAction"), tr("Open Canvas…"),
                                 QKeySequence(Qt::CTRL | Qt::Key_O), [this] { chooseCanvasFile(); }));
    canvas->addAction(makeAction(QStringLiteral("recenterAction"), tr("Recenter"), QKeySequence(Qt::CTRL | Qt::Key_R),
                                 [this] { recenter(); }));
    canvas->addSeparator();
    // Undo and redo act on the open canvas (the document, so they work after a tab switch too),
    // while its tab is shown; a text field with the keyboard keeps these keys for itself.
    // Control+Shift+Z is Redo's, not Undo's shifted form.
    canvas->addAction(makeAction(
        QStringLiteral("undoAction"), tr("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
        [this] {
            if (m_state.selectedTab == MainScreenState::Canvas)
                m_context.canvas().undo();
        },
        false));
    canvas->addAction(
        makeAction(QStringLiteral("redoAction"), tr("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] {
            if (m_state.selectedTab == MainScreenState::Canvas)
                m_context.canvas().redo();
        }));
    canvas->addSeparator();
    // Control+Shift+letter is the terminal viewer's (its find) and the window's shortcuts' shifted
    // forms: the zooms take Control+Alt.
    const auto zoomAction = [this, &makeAction](const QString& name, const QString& text, const QKeySequence& keys,
                                                CanvasZoom zoom) {
        return makeAction(name, text, keys, [this, zoom] {
            if (m_state.selectedTab == MainScreenState::Canvas && m_page)
                m_page->zoomCanvas(zoom);
        });
    };
    canvas->addAction(zoomAction(QStringLiteral("zoomToFitAction"), tr("Zoom to Fit"),
                                 QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), CanvasZoom::FitAll));
    canvas->addAction(zoomAction(QStringLiteral("zoomToSelectionAction"), tr("Zoom to Selection"),
                                 QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E), CanvasZoom::FitSelection));
    canvas->addAction(zoomAction(QStringLiteral("actualSizeAction"), tr("Actual Size"),
                                 QKeySequence(Qt::CTRL | Qt::Key_0), CanvasZoom::ActualSize));

    m_menus = {appMenu, navigation, canvas};

    // The same menus, opened from the pill where the desktop has no global menu bar.
    auto* windowMenu = new QMenu(this);
    windowMenu->setObjectName(QStringLiteral("windowMenu"));
    for (QMenu* menu : std::as_const(m_menus)) {
        styleAsThemedMenu(menu);
        windowMenu->addMenu(menu);
    }
    styleAsThemedMenu(windowMenu);
    connect(m_menuButton, &QAbstractButton::clicked, this, [this, windowMenu] {
        windowMenu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height() + 10)));
    });
}

void MainScreen::installMenus(QMenuBar* menuBar)
{
    for (QMenu* menu : std::as_const(m_menus))
        menuBar->addMenu(menu);
    const bool native = menuBar->isNativeMenuBar();
    if (!native)
        menuBar->hide();
    m_menuButton->setVisible(!native);
    // The pill's labelled width changes with the button; it is measured again with labels.
    setCompactTabs(false);
    layoutChildren();
}

void MainScreen::showAbout()
{
    if (ModalOverlay::current(this))
        return;
    ModalOverlay::open(this, aboutCard(), ModalOverlay::Placement::Center);
}

int MainScreen::chromeRight() const
{
    int right = width() - 24;
    const QWidget* top = window();
    if (const auto* controls = top ? top->findChild<WindowControls*>() : nullptr; controls && !controls->isHidden()) {
        const QPoint controlsLeft = mapFrom(top, QPoint(top->width() - controls->width() - WindowControls::margin, 0));
        right = qMin(right, controlsLeft.x() - chromeGap);
    }
    return right;
}

void MainScreen::layoutChildren()
{
    // Centred, moved left of the window's buttons where they would meet, and with icon-only tabs
    // where even that leaves too little room.
    const int right = chromeRight();
    const int room = right - pillSideMargin;
    if (!m_compactTabs)
        m_widePillWidth = m_pill->sizeHint().width();
    setCompactTabs(m_widePillWidth > room);
    m_pill->adjustSize();
    const int pillWidth = m_pill->sizeHint().width();
    const int x = qMax(pillSideMargin, qMin((width() - pillWidth) / 2, right - pillWidth));
    m_pill->setGeometry(x, pillTop, pillWidth, NavigationPill::pillHeight);
    m_pill->raise();
    if (m_page) {
        m_page->setGeometry(rect());
        m_page->setSafeArea(pageSafeArea());
    }
}

void MainScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

} // namespace benchloft
