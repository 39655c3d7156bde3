#include "dropped_files.h"

namespace benchloft {

DroppedFiles::DroppedFiles(QObject* parent) : QObject(parent)
{
    m_readQueue.setMaxThreadCount(1);
    m_readQueue.setObjectName(QStringLiteral("droppedFileReads"));
}

// Reads still queued are for pages that are gone; the one running is a regular file of bounded
// size, so waiting for it is short.
DroppedFiles::~DroppedFiles()
{
    m_readQueue.clear();
    m_readQueue.waitForDone();
}

void DroppedFiles::deliver(const QStringList& paths, const QPointF& windowPosition)
{
    emit filesDropped(paths, windowPosition);
}

} // namespace benchloft
