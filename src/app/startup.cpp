#include "startup.h"

#include "benchloft_app.h"
#include "components/dropped_files.h"
#include "components/theme.h"
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "db/error.h"
#include "services/canvas/canvas_service.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QtConcurrent>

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
    QApplication::setApplicationName(QStringLiteral("benchLoft"));
    QApplication::setApplicationDisplayName(QStringLiteral("benchLoft"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/logo.png")));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    theme::apply(*qApp);
}

} // namespace

QFuture<void> seedWelcomeCanvas(AppDatabase& database, const QString& assetPath, QObject* context)
{
    return database.canvasDao()
        .getAllCanvases()
        .then(context,
              [&database, assetPath, context](const QList<SavedCanvas>& canvases) -> QFuture<void> {
                  if (!canvases.isEmpty())
                      return QtFuture::makeReadyFuture();
                  return QtConcurrent::run(readAsset, assetPath)
                      .then(context,
                            [&database](const QByteArray& bytes) {
                                return CanvasService(database).importFromBlcanvasBytes(bytes);
                            })
                      .unwrap()
                      .then([](qint64) {})
                      .onFailed([](const std::exception& error) {
                          logError("Failed to seed default canvas: ", error);
                      });
              })
        .unwrap();
}

void startBenchLoft(QMainWindow& window)
{
    prepareApplication();
    QPointer<QMainWindow> target(&window);
    auto showRoot = [target] {
        if (target)
            (new BenchLoftApp)->installIn(*target);
    };
    seedWelcomeCanvas(appDb(), QString::fromUtf8(welcomeBundleAsset), &window)
        .then(&window, showRoot)
        .onFailed(&window, [showRoot](const std::exception& error) {
            // Without a readable database the app still opens; its pages report what they cannot load.
            logError("Failed to open the canvas database: ", error);
            showRoot();
        });
}

void deliverDroppedFiles(const QStringList& paths, const QPointF& windowPosition)
{
    DroppedFiles::instance().deliver(paths, windowPosition);
}

} // namespace benchloft
