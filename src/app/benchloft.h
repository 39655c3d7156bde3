#pragma once

// The app library's public entry points: all that the host may call. Everything else in the
// library is internal to it.

#include <QPointF>
#include <QStringList>
#include <QtGlobal>

class QMainWindow;
class QWidget;

#if defined(BENCHLOFT_APP_LIBRARY)
#define BENCHLOFT_APP_EXPORT Q_DECL_EXPORT
#else
#define BENCHLOFT_APP_EXPORT Q_DECL_IMPORT
#endif

namespace benchloft {

// Starts loading the system's font configuration on a thread of its own, to overlap the rest of
// start-up. Call first thing in main, before the QApplication.
BENCHLOFT_APP_EXPORT void preloadFonts();

// Opens the database and seeds the welcome canvas on their worker threads, so that this overlaps
// the making of the window, and prepares the application (theme, locale, names) for the window's
// widgets. Call right after the QApplication; optional (startBenchLoft begins what was not begun).
BENCHLOFT_APP_EXPORT void beginStartUp();

// Prepares the application (theme, locale, names), seeds the welcome canvas, then shows the root
// BenchLoftApp in the window. The root is in the window on return when seeding has finished by
// then; otherwise it appears once seeding has finished or failed.
BENCHLOFT_APP_EXPORT void startBenchLoft(QMainWindow& window);

// The host's file-drop receiver calls this with the local paths of the files dropped on the window
// and the drop point in window coordinates; the page that takes drops receives them.
BENCHLOFT_APP_EXPORT void deliverDroppedFiles(const QStringList& paths, const QPointF& windowPosition);

// From now on SIGTERM, SIGINT and SIGHUP close the window, which ends the application the way a
// click on its close control does; for as long as the window lives.
BENCHLOFT_APP_EXPORT void closeOnShutdownSignals(QWidget& window);

// Puts the minimise, maximise and close controls over the top-right corner of a frameless window;
// they keep their place as the window changes.
BENCHLOFT_APP_EXPORT QWidget* installWindowControls(QWidget& window);

} // namespace benchloft
