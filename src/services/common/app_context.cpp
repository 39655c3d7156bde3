#include "app_context.h"

#include "db/app_database.h"
#include "dropped_files.h"
#include "failure_notices.h"
#include "image_cache.h"
#include "services/canvas/canvas_document.h"
#include "services/canvas/canvas_service.h"
#include "services/commands/command_board_store.h"
#include "services/commands/command_service.h"
#include "services/commands/pty_process.h"
#include "services/favorites/favorites_service.h"
#include "services/markdown/markdown_document.h"

#include <QThreadPool>

namespace benchloft {

AppContext::AppContext(const QString& databasePath, QObject* parent)
    : QObject(parent), m_database(std::make_unique<AppDatabase>(databasePath)),
      m_canvasService(std::make_unique<CanvasService>(*m_database)), m_commands(std::make_unique<CommandService>()),
      m_favorites(std::make_unique<FavoritesService>()), m_droppedFiles(std::make_unique<DroppedFiles>()),
      m_notices(std::make_unique<FailureNotices>()), m_pictures(std::make_unique<ImageCache>()),
      m_commandBoard(std::make_unique<CommandBoardStore>(m_database->commandBoardDao(), *m_commands, *m_notices)),
      m_canvas(std::make_unique<CanvasDocument>(*m_canvasService, *m_notices)),
      m_markdown(std::make_unique<MarkdownDocument>(*m_notices))
{
    setAppDb(m_database.get());
    CommandService::setInstance(m_commands.get());
}

AppContext::~AppContext()
{
    CommandService::setInstance(nullptr);
    setAppDb(nullptr);
    // No shell outlives the application: groups on the board and on canvases alike.
    PtyProcess::terminateAll();
    // Work in flight hops between the thread pool and the database worker (a bundle decoded on
    // the pool, then written; a canvas read, then its pictures restored and their paths stored):
    // let it settle before the database goes.
    QThreadPool* pool = QThreadPool::globalInstance();
    do {
        pool->waitForDone();
        m_database->waitUntilIdle();
    } while (pool->activeThreadCount() > 0);
    m_markdown.reset();
    m_canvas.reset();
    m_commandBoard.reset();
    m_pictures.reset();
    m_notices.reset();
    m_droppedFiles.reset();
    m_favorites.reset();
    m_commands.reset();
    m_canvasService.reset();
    m_database.reset(); // drains the queued jobs, then stops the worker
}

} // namespace benchloft
