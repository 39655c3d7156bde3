#include "saved_canvases_watch.h"

#include "app_database.h"
#include "canvas_dao.h"
#include "core/error.h"

namespace benchloft {

SavedCanvasesWatch::SavedCanvasesWatch(AppDatabase& database, QObject* parent) : QObject(parent), m_database(database)
{
    connect(&database, &AppDatabase::tablesChanged, this, [this](const QSet<QByteArray>& tables) {
        if (tables.contains(schema::savedCanvases.name))
            refresh();
    });
    // Queued: when the query finishes before its continuation is attached, Qt runs the
    // continuation at once, and the first list would go out before anyone could connect.
    QMetaObject::invokeMethod(this, &SavedCanvasesWatch::refresh, Qt::QueuedConnection);
}

void SavedCanvasesWatch::refresh()
{
    // The worker answers in order, so the lists arrive in the order the changes happened.
    m_database.canvasDao()
        .getAllCanvases()
        .then(this, [this](const QList<SavedCanvas>& canvases) { emit canvasesChanged(canvases); })
        .onFailed(this, [this](const std::exception& error) {
            logError("Error watching canvases: ", error);
            emit queryFailed(QString::fromUtf8(error.what()));
        });
}

} // namespace benchloft
