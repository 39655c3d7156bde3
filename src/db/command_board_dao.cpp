/*
 * Loads and saves the Commands board's one row through the database worker; each call returns a
 * future that completes once its job has run there. save upserts row 1, so every save replaces the
 * same row.
 */
#include "command_board_dao.h"

#include "app_database.h"
#include "sqlite_connection.h"

namespace benchloft {

QFuture<std::optional<QByteArray>> CommandBoardDao::load()
{
    return m_database.run([](SqliteConnection& connection) -> std::optional<QByteArray> {
        // Preparing the SELECT below would throw on a file without the board's table, so its
        // absence is checked first and answered with nothing.
        SqliteStatement table = connection.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
        table.bindText(1, QString::fromUtf8(schema::commandBoard.name));
        if (!table.step())
            return std::nullopt;
        SqliteStatement query = connection.prepare("SELECT \"groups_json\" FROM \"command_board\" WHERE \"id\" = 1");
        if (!query.step())
            return std::nullopt;
        return query.text(0).toUtf8();
    });
}

QFuture<void> CommandBoardDao::save(const QByteArray& groupsJson, qint64 updatedAt)
{
    return m_database.run([groupsJson, updatedAt](SqliteConnection& connection) {
        connection
            .prepare("INSERT INTO \"command_board\" (\"id\", \"groups_json\", \"updated_at\") VALUES (1, ?, ?) "
                     "ON CONFLICT (\"id\") DO UPDATE SET \"groups_json\" = excluded.\"groups_json\", "
                     "\"updated_at\" = excluded.\"updated_at\"")
            .bindText(1, QString::fromUtf8(groupsJson))
            .bindInt64(2, updatedAt)
            .execute();
    });
}

} // namespace benchloft
