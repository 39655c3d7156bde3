/*
 * Builds the share and open dialogs for canvas bundles along one shared path. Each entry point
 * sets its own title, modes and start folder; show then applies the common filter, self-deletion
 * and window modality, and opens the dialog without blocking. A choice records its folder in a
 * process-wide string that later dialogs start from.
 */
#include "canvas_file_dialogs.h"

#include "core/platform_paths.h"
#include "services/canvas/canvas_bundle_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace benchloft::canvas_file_dialogs {

namespace {

// Marked here but translated only in show, so the text follows the language active when each
// dialog opens.
const char* const bundleFilter = QT_TRANSLATE_NOOP("canvas_file_dialogs", "benchLoft canvas (*.blcanvas)");

// The folder the last canvas file was shared to or opened from, for this run.
QString& lastFolder()
{
    // Empty until the first file is chosen; kept for the run only.
    static QString folder;
    return folder;
}

QString startFolder()
{
    // A remembered folder that has since vanished falls back to the documents directory.
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir())
        return lastFolder();
    return documentsDirectory();
}

QFileDialog* show(QFileDialog* dialog, std::function<void(const QString&)> chosen)
{
    // The dialog deletes itself on close, so the returned pointer must not be kept past that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setNameFilter(QCoreApplication::translate("canvas_file_dialogs", bundleFilter));
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen = std::move(chosen)](const QString& path) {
        lastFolder() = QFileInfo(path).absolutePath();
        chosen(path);
    });
    dialog->open();
    return dialog;
}

} // namespace

QFileDialog* showShare(QWidget* parent, const QString& canvasName, std::function<void(const QString&)> chosen)
{
    auto* dialog =
        new QFileDialog(parent, QObject::tr("Share Canvas"), QDir(startFolder()).filePath(bundleFileName(canvasName)));
    dialog->setObjectName(QStringLiteral("shareCanvasDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("blcanvas"));
    return show(dialog, std::move(chosen));
}

QFileDialog* showOpen(QWidget* parent, std::function<void(const QString&)> chosen)
{
    auto* dialog = new QFileDialog(parent, QObject::tr("Open Canvas"), startFolder());
    dialog->setObjectName(QStringLiteral("openCanvasDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return show(dialog, std::move(chosen));
}

bool isBundlePath(const QString& path)
{
    // Example: "Plan.BLCANVAS" counts, "plan.blcanvas.txt" does not.
    return path.endsWith(QLatin1String(".blcanvas"), Qt::CaseInsensitive);
}

} // namespace benchloft::canvas_file_dialogs
