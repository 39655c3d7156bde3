#pragma once

#include "benchloft.h"

#include <QFuture>
#include <QPointF>
#include <QString>
#include <QStringList>

class QMainWindow;
class QObject;

namespace benchloft {

class AppDatabase;

inline constexpr const char* welcomeBundleAsset = ":/assets/welcome.blcanvas";

// Imports the welcome bundle at assetPath when the database holds no canvas yet. A missing,
// unreadable or rejected bundle is logged as "Failed to seed default canvas: …" and leaves the
// database as it was, so the next start tries again. The future fails only when the canvas list
// itself cannot be read. The future finishes on a worker thread: continue with a context object.
QFuture<void> seedWelcomeCanvas(AppDatabase& database, const QString& assetPath);

// The seeding beginStartUp set going, until startBenchLoft takes it (an empty future when none is
// pending).
QFuture<void> pendingSeeding();

} // namespace benchloft
