#pragma once

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

namespace benchloft {

// The file dialogs of sharing and opening canvases. Both are window-modal and never block: chosen
// runs with the path once the user picks one, and not at all when the dialog is cancelled. Each
// starts in the folder last used for canvas files (the documents directory at first).
namespace canvas_file_dialogs {

// "Share Canvas": where to save a bundle, suggesting a name made from canvasName.
QFileDialog* showShare(QWidget* parent, const QString& canvasName, std::function<void(const QString&)> chosen);
// "Open Canvas": a .blcanvas file to open.
QFileDialog* showOpen(QWidget* parent, std::function<void(const QString&)> chosen);

// Whether a dropped or chosen path names a canvas bundle (by its extension, in any case).
bool isBundlePath(const QString& path);

} // namespace canvas_file_dialogs
} // namespace benchloft
