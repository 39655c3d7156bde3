#pragma once

#include "canvas_page_handle.h"
#include "home_page_callbacks.h"
#include "main_screen_state.h"
#include "page.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;
class QMenuBar;

namespace benchloft {

class NavigationPill;
class PillButton;

// The one top-level screen: the page of the selected tab filling the window, the floating
// navigation pill over it, the menus with their shortcuts and the saved-item popover. Only the
// selected page exists; switching tabs discards it and builds the next one afresh with what the
// screen remembers. Every cross-page jump is a call into this screen.
class MainScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int pillTop = 14;
    static constexpr int popoverTop = 80; // below the pill

    // Pages come from one factory per tab; tests hand in their own.
    explicit MainScreen(QWidget* parent = nullptr, PageFactories pageFactories = defaultPageFactories());

    const MainScreenState& state() const { return m_state; }
    Page* currentPage() const { return m_page; }
    CanvasPageHandle& canvasPageHandle() { return m_canvasPageHandle; }

    // The page for a tab index (anything outside 0..3 builds Home), given what the screen remembers.
    Page* buildPage(int index);
    // One tab of the pill; a click selects index.
    PillButton* buildTab(int index, const QString& label);
    // Opens the saved-item popover for the current tab: saved Markdown files on the Markdown tab,
    // saved canvases on every other.
    void showTimelineList();
    // Selects a tab, keeping the remembered canvas and document.
    void selectTab(int index);
    // "Recenter": reaches the live canvas page only while the Canvas tab is shown.
    void recenter();

    // The callbacks handed to the home page.
    HomePageCallbacks homePageCallbacks();
    // The popovers' choices.
    void openCanvas(qint64 canvasId);
    void openMarkdown(const QString& path);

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
    void apply(const MainScreenState& next);
    void createMenus();
    void showAbout();
    void layoutChildren();
    void styleTabs();

    PageFactories m_pageFactories;
    MainScreenState m_state;
    CanvasPageHandle m_canvasPageHandle;
    QPointer<Page> m_page;
    NavigationPill* m_pill = nullptr;
    PillButton* m_menuButton = nullptr;
    QList<PillButton*> m_tabs;
    QList<QMenu*> m_menus;
};

} // namespace benchloft
