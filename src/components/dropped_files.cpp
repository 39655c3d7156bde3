/*
 * One process-wide hub, made on first use, that re-emits dropped paths and their window position
 * as filesDropped.
 */
#include "dropped_files.h"

namespace benchloft {

DroppedFiles& DroppedFiles::instance()
{
    static DroppedFiles hub;
    return hub;
}

void DroppedFiles::deliver(const QStringList& paths, const QPointF& windowPosition)
{
    emit filesDropped(paths, windowPosition);
}

} // namespace benchloft
