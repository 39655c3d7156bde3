#include "canvas_service.h"

#include "canvas_bundle.h"
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "db/canvas_item_dao.h"

#include <QDateTime>

namespace benchloft {

CanvasService::CanvasService(AppDatabase& database) : m_database(database) {}

QFuture<qint64> CanvasService::importFromBlcanvasBytes(const QByteArray& bytes)
{
    return m_database.runInTransaction([bytes](SqliteConnection& connection) {
        CanvasBundle bundle = CanvasBundle::fromBytes(bytes);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        bundle.canvas.createdAt = now;
        bundle.canvas.updatedAt = now;
        const qint64 canvasId = CanvasDao::insertCanvas(connection, bundle.canvas);
        for (CanvasItemsCompanion& item : bundle.items) {
            item.canvasId = canvasId;
            CanvasItemDao::upsertItem(connection, item);
        }
        return canvasId;
    });
}

} // namespace benchloft
