#pragma once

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
// itself cannot be read. Continuations run on context's thread.
QFuture<void> seedWelcomeCanvas(AppDatabase& database, const QString& assetPath, QObject* context);

// The app library's entry: prepares the application (theme, locale, names), seeds the welcome
// canvas, then shows the root BenchLoftApp in the window. Returns at once; the root appears when
// seeding has finished or failed.
void startBenchLoft(QMainWindow& window);

// The host's file-drop receiver calls this with the local paths of the files dropped on the window
// and the drop point in window coordinates; the page that takes drops receives them.
void deliverDroppedFiles(const QStringList& paths, const QPointF& windowPosition);

} // namespace benchloft
