#include "startup.h"

#include "benchloft_app.h"
#include "components/dropped_files.h"
#include "components/theme.h"
#include "components/window_controls.h"
#include "core/error.h"
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "services/canvas/canvas_service.h"
#include "services/common/run_in_pool.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>

namespace benchloft {

namespace {

QByteArray readAsset(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

void prepareApplication()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    QApplication::setApplicationName(QStringLiteral("benchLoft"));
    QApplication::setApplicationDisplayName(QStringLiteral("benchLoft"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    theme::apply(*qApp);
}

} // namespace

QFuture<void> seedWelcomeCanvas(AppDatabase& database, const QString& assetPath)
{
    // The steps follow each other on the worker threads, never waiting for the UI thread, which
    // meanwhile prepares the theme and fonts.
    return database.canvasDao()
        .getAllCanvases()
        .then(QtFuture::Launch::Sync,
              [&database, assetPath](const QList<SavedCanvas>& canvases) -> QFuture<void> {
                  if (!canvases.isEmpty())
                      return QtFuture::makeReadyFuture();
                  return runInPool([assetPath] { return readAsset(assetPath); })
                      .then(QtFuture::Launch::Sync,
                            [&database](const QByteArray& bytes) {
                                return CanvasService(database).importFromBlcanvasBytes(bytes);
                            })
                      .unwrap()
                      .then([](qint64) {})
                      .onFailed(
                          [](const std::exception& error) { logError("Failed to seed default canvas: ", error); });
              })
        .unwrap();
}

void startBenchLoft(QMainWindow& window)
{
    QPointer<QMainWindow> target(&window);
    auto showRoot = [target] {
        prepareApplication(); // done already, unless seeding finished at once
        if (target)
            (new BenchLoftApp)->installIn(*target);
        // Queued behind the first frame's paint: the window system can wait for its icon.
        QMetaObject::invokeMethod(
            qApp, [] { QApplication::setWindowIcon(theme::windowIcon()); }, Qt::QueuedConnection);
    };
    // The query goes out first, so the database opens on its worker while the theme and fonts get
    // ready here.
    QFuture<void> seeded = seedWelcomeCanvas(appDb(), QString::fromUtf8(welcomeBundleAsset));
    prepareApplication();
    seeded.then(&window, showRoot).onFailed(&window, [showRoot](const std::exception& error) {
        // Without a readable database the app still opens; its pages report what they cannot load.
        logError("Failed to open the canvas database: ", error);
        showRoot();
    });
}

void deliverDroppedFiles(const QStringList& paths, const QPointF& windowPosition)
{
    DroppedFiles::instance().deliver(paths, windowPosition);
}

QWidget* installWindowControls(QWidget& window)
{
    return new WindowControls(&window);
}

} // namespace benchloft
