#pragma once

#include <QObject>
#include <QPointF>
#include <QStringList>

namespace benchloft {

// Where files dropped on the window arrive: the host hands them to the app library, which passes
// them on here, and whatever page takes drops listens while it is shown.
class DroppedFiles : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void deliver(const QStringList& paths, const QPointF& windowPosition);

signals:
    // Local paths of the dropped files; the drop point in window coordinates.
    void filesDropped(const QStringList& paths, const QPointF& windowPosition);
};

} // namespace benchloft
