#include "dropped_files.h"

namespace benchloft {

void DroppedFiles::deliver(const QStringList& paths, const QPointF& windowPosition)
{
    emit filesDropped(paths, windowPosition);
}

} // namespace benchloft
