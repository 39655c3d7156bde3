#pragma once

#include "saved_canvas.h"

#include <QFuture>
#include <QList>

#include <optional>

class QObject;

namespace benchloft {

class AppDatabase;
class SqliteConnection;
class SavedCanvasesWatch;

// Reads and writes saved_canvases. The member operations run on the database worker and complete
// their futures there; the static ones run the same statements on a connection a job already
// holds (for work that must share one transaction).
class CanvasDao {
public:
    explicit CanvasDao(AppDatabase& database) : m_database(database) {}

    // Every canvas, most recently updated first.
    QFuture<QList<SavedCanvas>> getAllCanvases();
    // Whether any canvas is saved: one row looked up, however long the history.
    QFuture<bool> hasAnyCanvas();
    // The limit most recently updated canvases, most recent first: a long history is scanned
    // (SQLite keeps only the best rows while sorting) but never copied out.
    QFuture<QList<SavedCanvas>> getNewestCanvases(int limit);
    // The current list at once, then a fresh list after every change of saved_canvases. The
    // watch belongs to parent and stops with it.
    SavedCanvasesWatch* watchAllCanvases(QObject* parent);
    QFuture<std::optional<SavedCanvas>> getCanvas(qint64 id);
    // Inserts a row; name, createdAt and updatedAt are required. Returns the new id.
    QFuture<qint64> insertCanvas(const SavedCanvasesCompanion& row);
    // Writes the present fields to the row with the companion's id; returns rows changed.
    QFuture<int> updateCanvas(const SavedCanvasesCompanion& row);

    static QList<SavedCanvas> getAllCanvases(SqliteConnection& connection);
    static bool hasAnyCanvas(SqliteConnection& connection);
    static QList<SavedCanvas> getNewestCanvases(SqliteConnection& connection, int limit);
    static std::optional<SavedCanvas> getCanvas(SqliteConnection& connection, qint64 id);
    static qint64 insertCanvas(SqliteConnection& connection, const SavedCanvasesCompanion& row);
    static int updateCanvas(SqliteConnection& connection, const SavedCanvasesCompanion& row);

private:
    AppDatabase& m_database;
};

} // namespace benchloft
