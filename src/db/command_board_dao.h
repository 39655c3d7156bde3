#pragma once

#include <QByteArray>
#include <QFuture>

#include <optional>

namespace benchloft {

class AppDatabase;

// Reads and writes the Commands board: one row holding every group and its tasks, in order, as
// the JSON text the command runner writes. No row means the board was never saved (a saved empty
// board is a row with an empty list). Operations run on the database worker, in the order asked.
class CommandBoardDao {
public:
    explicit CommandBoardDao(AppDatabase& database) : m_database(database) {}

    // The saved board's text, or nothing when none was ever saved (also for a file that could
    // only be opened read-only before it had the board's table).
    QFuture<std::optional<QByteArray>> load();
    // Replaces the saved board.
    QFuture<void> save(const QByteArray& groupsJson, qint64 updatedAt);

private:
    AppDatabase& m_database;
};

} // namespace benchloft
