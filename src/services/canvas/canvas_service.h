#pragma once

#include <QByteArray>
#include <QFuture>

namespace benchloft {

class AppDatabase;

// Writes whole canvases to the canvas database.
class CanvasService {
public:
    explicit CanvasService(AppDatabase& database);

    // Imports a .blcanvas bundle as a new saved canvas and returns its id. Decoding and writing run
    // as one job in one transaction on the database worker: a bundle that fails anywhere leaves
    // the database as it was.
    QFuture<qint64> importFromBlcanvasBytes(const QByteArray& bytes);

private:
    AppDatabase& m_database;
};

} // namespace benchloft
