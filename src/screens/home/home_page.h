#pragma once

#include "recent_item.h"
#include "screens/page.h"

#include <QList>
#include <QPointer>

#include <memory>

class QScrollArea;

class QLayout;

namespace benchloft {

class CommandGroup;
class AppDatabase;
class CommandService;
class FavoritesService;
class TileList;
struct FavoriteItem;

// The Home tab: a dashboard on the left (heading, today's date, quick actions, the running command
// groups, the newest canvases and documents, the starred items) beside the banner on the right,
// 7 : 3. It changes no data: every entry asks the main screen for another tab. Recent items load
// once per page, off the UI thread, starting once the page's first frame is painted (which shows
// what the last visit listed, until they arrive); running
// groups and favourites follow their stores' signals for as long as the page exists.
class HomePage : public Page {
    Q_OBJECT
public:
    static constexpr int recentLimit = 5;

    // memory (may be null) holds what the last visit listed: shown at once, then refreshed.
    HomePage(HomePageCallbacks callbacks, AppDatabase& database, FavoritesService& favorites, CommandService& commands,
             HomeMemory* memory = nullptr, QWidget* parent = nullptr);
    ~HomePage() override;

    const QList<RecentItem>& recentItems() const { return m_recentItems; }
    // True once the recent items arrived (or failed to) and the page was rebuilt with them. That
    // may happen inside the constructor, when every step's result is already there.
    bool isLoaded() const { return m_loaded; }
    // True while the page lists recent items: remembered from the last visit, or loaded.
    bool hasRecentItems() const { return m_loaded || m_remembered; }

signals:
    // isLoaded() turned true.
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void safeAreaChanged() override;

private:
    void initData();
    void loadData();
    void updateRunningCommands();
    void tickActiveTiles();
    void onDataChanged();
    void rebuild();

    QWidget* buildLeftDashboard();
    // The sections that follow the stores: running groups, recent items, starred items.
    QWidget* buildSections();
    QWidget* buildQuickAction(char16_t glyph, const QString& label, const std::function<void()>& action,
                              QWidget* parent);
    // onTap as an entry's action: errors are logged, not thrown.
    static std::function<void()> entryAction(std::function<void()> onTap);
    QWidget* buildRightBanner();
    void openFavorite(const FavoriteItem& favorite) const;

    HomePageCallbacks m_callbacks;
    AppDatabase& m_database;
    FavoritesService& m_favorites;
    CommandService& m_commands;
    QList<RecentItem> m_recentItems;
    QList<std::shared_ptr<CommandGroup>> m_runningGroups;
    // The active list and the group of each of its entries, for the running times' ticks.
    QPointer<TileList> m_activeList;
    QList<std::shared_ptr<CommandGroup>> m_activeGroups;
    QScrollArea* m_scroll = nullptr;
    QLayout* m_leftColumn = nullptr;
    QLayout* m_rightColumn = nullptr;
    QWidget* m_sections = nullptr;
    bool m_loaded = false;
    bool m_remembered = false;
    HomeMemory* m_memory;
    bool m_started = false;
};

} // namespace benchloft
