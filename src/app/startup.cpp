#include "startup.h"

#include "benchloft_app.h"
#include "components/font_preload.h"
#include "components/theme.h"
#include "components/window_controls.h"
#include "core/error.h"
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "services/canvas/canvas_service.h"
#include "services/commands/command_board_store.h"
#include "services/common/app_context.h"
#include "services/common/dropped_files.h"
#include "shutdown_signals.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>

#include <optional>
#include <utility>

namespace benchloft {

namespace {

// The running application's context, for the host's drops; owned by the window's root.
QPointer<AppContext> runningContext;

// What beginStartUp set going, until startBenchLoft takes it. The context belongs to the
// application until then.
struct BegunStart {
    QPointer<AppContext> context;
    QFuture<void> seeded;
};
BegunStart begunStart;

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
    // meanwhile prepares the theme and fonts. A new database file is known to have no canvas as
    // soon as it is opened: the bundle is then decoded while the worker writes the file's schema.
    const auto decode = [assetPath] { return CanvasBundle::fromBytes(readAsset(assetPath)); };
    const QFuture<std::optional<CanvasBundle>> early =
        database.createsSchema().then(QtFuture::Launch::Async, [decode](bool created) -> std::optional<CanvasBundle> {
            if (!created)
                return std::nullopt;
            return decode();
        });
    return database.canvasDao()
        .hasAnyCanvas()
        .then(QtFuture::Launch::Sync,
              [&database, early, decode](bool anyCanvas) -> QFuture<void> {
                  if (anyCanvas)
                      return QtFuture::makeReadyFuture();
                  // On the pool, not on the database worker that runs this step: when the file was not
                  // new, the decoding begins only now.
                  QFuture<std::optional<CanvasBundle>> pending = early;
                  QFuture<CanvasBundle> decoded =
                      pending.then(QtFuture::Launch::Async, [decode](std::optional<CanvasBundle> bundle) {
                          return bundle ? std::move(*bundle) : decode();
                      });
                  return CanvasService(database)
                      .importDecoded(decoded)
                      .then([](qint64) {})
                      .onFailed(
                          [](const std::exception& error) { logError("Failed to seed default canvas: ", error); });
              })
        .unwrap();
}

void beginStartUp()
{
    if (begunStart.context)
        return;
    // The welcome check goes out first, so the database opens on its worker while the theme, the
    // fonts and the window get ready here.
    auto* context = new AppContext(QString(), qApp);
    begunStart = {context, seedWelcomeCanvas(context->database(), QString::fromUtf8(welcomeBundleAsset))};
    // The theme's font before the window's first widgets measure anything: otherwise they load the
    // toolkit's default font as well, a font of its own to find and load.
    prepareApplication();
}

QFuture<void> pendingSeeding()
{
    return begunStart.seeded;
}

void startBenchLoft(QMainWindow& window)
{
    beginStartUp();
    BegunStart begun = std::exchange(begunStart, {});
    // Held by the window until the root takes it; the root lets its screens go first, then the
    // context, so no page outlives the services it shows, and all of it goes before the
    // application object.
    AppContext* context = begun.context;
    context->setParent(&window);
    runningContext = context;
    QPointer<QMainWindow> target(&window);
    auto showRoot = [target, context] {
        if (target) {
            auto* root = new BenchLoftApp(*context);
            root->installIn(*target);
            context->setParent(root);
        }
        // Queued behind the first frame's paint: the window system can wait for its icon.
        QMetaObject::invokeMethod(
            qApp, [] { QApplication::setWindowIcon(theme::windowIcon()); }, Qt::QueuedConnection);
    };
    const auto openedWithout = [showRoot](const std::exception& error) {
        // Without a readable database the app still opens; its pages report what they cannot load.
        logError("Failed to open the canvas database: ", error);
        showRoot();
    };
    context->commandBoard().restore();
    if (!begun.seeded.isFinished()) {
        begun.seeded.then(&window, showRoot).onFailed(&window, openedWithout);
        return;
    }
    // Seeded while the window was made: the first frame shows the root, not an empty window.
    try {
        begun.seeded.waitForFinished();
    } catch (const std::exception& error) {
        openedWithout(error);
        return;
    }
    showRoot();
}

void deliverDroppedFiles(const QStringList& paths, const QPointF& windowPosition)
{
    if (runningContext)
        runningContext->droppedFiles().deliver(paths, windowPosition);
}

void closeOnShutdownSignals(QWidget& window)
{
    QPointer<QWidget> target(&window);
    new ShutdownSignals(
        [target] {
            if (target)
                target->close();
        },
        &window);
}

void preloadFonts()
{
    theme::preloadFontConfiguration();
}

QWidget* installWindowControls(QWidget& window)
{
    return new WindowControls(&window);
}

} // namespace benchloft
