#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace benchloft {

class AppDatabase;
class CanvasDocument;
class CanvasService;
class CommandBoardStore;
class CommandService;
class DroppedFiles;
class FailureNotices;
class FavoritesService;
class ImageCache;
class MarkdownDocument;

// Everything that lives as long as the application: the database, the services, the command
// registry, the favourites store, where dropped files arrive, how failures reach the user, the
// decoded pictures every page draws, and the open documents. Made once at start-up (tests make their own over a
// temporary home) and handed piece by piece to the pages and components that need it. appDb() and
// CommandService::instance() return this context's database and registry while it lives.
//
// Its end stops what it started: every process the program's sessions run, then the database
// worker (after the jobs already queued). It must go before the application object.
class AppContext : public QObject {
    Q_OBJECT
public:
    // databasePath: empty for the database file in the documents directory.
    explicit AppContext(const QString& databasePath = QString(), QObject* parent = nullptr);
    ~AppContext() override;

    AppDatabase& database() const { return *m_database; }
    CanvasService& canvasService() const { return *m_canvasService; }
    CommandService& commands() const { return *m_commands; }
    // Saves the Commands board; restore() is the application's to call at start-up.
    CommandBoardStore& commandBoard() const { return *m_commandBoard; }
    FavoritesService& favorites() const { return *m_favorites; }
    DroppedFiles& droppedFiles() const { return *m_droppedFiles; }
    FailureNotices& notices() const { return *m_notices; }
    // One cache of decoded pictures for the whole application (canvas and Markdown alike), so its
    // bound holds for all of them together and a picture two pages show is decoded once.
    ImageCache& pictures() const { return *m_pictures; }
    CanvasDocument& canvas() const { return *m_canvas; }
    MarkdownDocument& markdown() const { return *m_markdown; }

private:
    // In order of dependence: each may use the ones above it, and goes before them.
    std::unique_ptr<AppDatabase> m_database;
    std::unique_ptr<CanvasService> m_canvasService;
    std::unique_ptr<CommandService> m_commands;
    std::unique_ptr<FavoritesService> m_favorites;
    std::unique_ptr<DroppedFiles> m_droppedFiles;
    std::unique_ptr<FailureNotices> m_notices;
    std::unique_ptr<ImageCache> m_pictures;
    std::unique_ptr<CommandBoardStore> m_commandBoard;
    std::unique_ptr<CanvasDocument> m_canvas;
    std::unique_ptr<MarkdownDocument> m_markdown;
};

} // namespace benchloft
