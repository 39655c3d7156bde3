#pragma once

#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QThreadPool>

namespace benchloft {

// Where files dropped on the window arrive: the host hands them to the app library, which passes
// them on here, and whatever page takes drops listens while it is shown. Reading the dropped files
// runs on readQueue(), one file at a time on a thread of its own, so a slow disk or a huge file
// never holds up the shared thread pool (previews, decoding, task start-up).
class DroppedFiles : public QObject {
    Q_OBJECT
public:
    // The largest file read as a picture, checked before reading.
    static constexpr qint64 maxFileBytes = 256ll * 1024 * 1024;

    explicit DroppedFiles(QObject* parent = nullptr);
    ~DroppedFiles() override;

    void deliver(const QStringList& paths, const QPointF& windowPosition);
    QThreadPool* readQueue() { return &m_readQueue; }

signals:
    // Local paths of the dropped files; the drop point in window coordinates.
    void filesDropped(const QStringList& paths, const QPointF& windowPosition);

private:
    QThreadPool m_readQueue;
};

} // namespace benchloft
