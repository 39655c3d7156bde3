/*
 * Shows every saved canvas in the shared popover panel and keeps the list up to date while the
 * panel is open. The panel subscribes to a watch from the canvas DAO, and each canvasesChanged
 * emission rebuilds all the entries in the order given. Tapping an entry passes the canvas id to
 * onSelect and then calls onClose. A queryFailed emission switches the panel to its failure page
 * with the reason.
 */
#include "popover_timeline_list.h"

#include "date_format.h"
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "db/saved_canvases_watch.h"
#include "theme.h"

namespace benchloft {

PopoverTimelineList::PopoverTimelineList(std::function<void()> onClose, std::function<void(qint64)> onSelect,
                                         AppDatabase& database, QWidget* parent)
    : PopoverPanel(tr("Saved Canvases"), tr("No canvases saved yet."), theme::glyph::canvas, onClose, parent)
{
    SavedCanvasesWatch* watch = database.canvasDao().watchAllCanvases(this);
    // With this as the receiver context, both connections end when the panel is destroyed.
    connect(watch, &SavedCanvasesWatch::canvasesChanged, this,
            [this, onClose, onSelect](const QList<SavedCanvas>& canvases) {
                QList<Entry> entries;
                entries.reserve(canvases.size());
                for (const SavedCanvas& canvas : canvases) {
                    // The id is copied, so each entry's closure stays valid after the canvases
                    // list is gone.
                    const qint64 id = canvas.id;
                    entries.append(
                        {canvas.name, tr("Last updated: ") + formatEpochMs(canvas.updatedAt), [onClose, onSelect, id] {
                             // Either callback may be empty; each one is checked before it is
                             // called.
                             if (onSelect)
                                 onSelect(id);
                             if (onClose)
                                 onClose();
                         }});
                }
                showEntries(entries);
            });
    connect(watch, &SavedCanvasesWatch::queryFailed, this, [this](const QString& reason) {
        // The reason reported by the watch fills %1 in the translated message.
        showFailure(tr("The canvas database could not be opened: %1").arg(reason));
    });
}

} // namespace benchloft
