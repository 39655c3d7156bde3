#pragma once

#include "home/recent_item.h"
#include "home_page_callbacks.h"
#include "main_screen_state.h"
#include "page.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;
class QMenuBar;

namespace benchloft {

class AppContext;
class NavigationPill;
class PillButton;

// The one top-level screen: the page of the selected tab filling the window, the floating
// navigation pill over it, the menus with their shortcuts, the saved-item popover and the notices
// of failed data operations. Only the selected page exists; switching tabs discards it and builds
// the next one afresh, a view on the documents of the application context, which outlive it.
// Every cross-page jump is a call into this screen.
class MainScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int pillTop = 14;
    static constexpr int popoverTop = 80; // below the pill

    // Pages come from one factory per tab; tests hand in their own.
    explicit MainScreen(AppContext& context, QWidget* parent = nullptr,
                        PageFactories pageFactories = defaultPageFactories());

    const MainScreenState& state() const { return m_state; }
    Page* currentPage() const { return m_page; }
    // What the floating chrome covers of a page filling the screen.
    SafeArea pageSafeArea() const;

    // The page for a tab index (anything outside 0..3 builds Home).
    Page* buildPage(int index);
    // One tab of the pill; a click selects index.
    PillButton* buildTab(int index, const QString& label);
    // Opens the saved-item popover for the current tab: saved Markdown files on the Markdown tab,
    // saved canvases on every other.
    void showTimelineList();
    // Selects a tab; the documents stay as they are.
    void selectTab(int index);
    // "Recenter": only while the Canvas tab is shown.
    void recenter();

    // The callbacks handed to the home page.
    HomePageCallbacks homePageCallbacks();
    // Shows the Canvas tab with this saved canvas (none: a new one), and the Markdown tab with this
    // document (none: a new one): the home page's and the popovers' choices.
    void openCanvas(std::optional<qint64> canvasId);
    void openMarkdown(std::optional<QString> path);
    // "Open Canvas…": asks for a .blcanvas file, then opens it.
    void chooseCanvasFile();
    // Imports a .blcanvas file as a new saved canvas and shows it on the Canvas tab (also for
    // bundles dropped on the window); a file that cannot be opened is reported and changes nothing.
    QFuture<qint64> openCanvasFile(const QString& path);

    // Adds the application, "Navigation" and "Canvas" menus to menuBar. Where it is not the
    // desktop's global menu bar, it is hidden and the same menus open from a button in the pill;
    // the shortcuts work either way.
    void installMenus(QMenuBar* menuBar);
    QList<QMenu*> menus() const { return m_menus; }

signals:
    // A page was built for index (on every tab switch).
    void pageBuilt(int index, benchloft::Page* page);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void createMenus();
    void showAbout();
    void layoutChildren();
    void styleTabs();
    // Tabs show their icons only (names in tool tips) where the window is too narrow for labels.
    void setCompactTabs(bool compact);
    // The right end of the room the pill has: before the window's own buttons, where drawn.
    int chromeRight() const;

    void showNotice(const QString& text);

    AppContext& m_context;
    PageFactories m_pageFactories;
    MainScreenState m_state;
    QPointer<Page> m_page;
    NavigationPill* m_pill = nullptr;
    PillButton* m_menuButton = nullptr;
    QList<PillButton*> m_tabs;
    QStringList m_tabLabels;
    bool m_compactTabs = false;
    // The pill's width with labelled tabs, known whenever it was last laid out that way.
    int m_widePillWidth = 0;
    QList<QMenu*> m_menus;
    HomeMemory m_homeMemory;
};

} // namespace benchloft
