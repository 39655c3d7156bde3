#pragma once

#include <QString>

namespace benchloft {

// The user's documents directory as the platform reports it (on Linux $HOME/Documents unless the
// XDG user-dirs say otherwise). Created when missing, so files can be opened in it right away.
// Throws Error when the platform reports none.
QString documentsDirectory();

// documentsDirectory() joined with fileName.
QString documentsFilePath(const QString& fileName);

} // namespace benchloft
