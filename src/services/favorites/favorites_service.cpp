/*
 * Loads the favourites store. A worker-thread read turns the documents file into an optional item
 * list, and parse validates the whole JSON array. initialize merges overlapping callers into one
 * read whose result is applied on the service's thread. The waiter list and the initialised flag
 * carry state between calls: the first call starts the read, and calls made before it finishes
 * only add a waiter.
 */
#include "favorites_service.h"

#include "core/platform_paths.h"
#include "favorites_error.h"
#include "services/common/run_in_pool.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <optional>

namespace benchloft {

namespace {

using Json = nlohmann::ordered_json;

// What the file held: nothing usable (missing, unreadable or malformed: all the same to the
// store), or its items.
std::optional<QList<FavoriteItem>> readFavoritesFile()
{
    // Throws when there is no documents directory: the one failure the caller hears of.
    QFile file(documentsFilePath(QString::fromLatin1(FavoritesService::fileName)));
    // A missing or unopenable file counts as having no favourites, not as an error.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // One malformed element discards the whole file: parse throws, and the store keeps its empty
    // list.
    try {
        return FavoritesService::parse(bytes);
    } catch (const FavoritesFormatError&) {
        return std::nullopt;
    }
}

} // namespace

FavoritesService::FavoritesService(QObject* parent) : QObject(parent) {}

QList<FavoriteItem> FavoritesService::parse(QByteArrayView json)
{
    Json root;
    try {
        root = Json::parse(json.begin(), json.end());
    } catch (const Json::exception& e) {
        throw FavoritesFormatError(QStringLiteral("favourites are not JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!root.is_array())
        throw FavoritesFormatError(QStringLiteral("favourites are not a JSON array"));
    QList<FavoriteItem> items;
    items.reserve(qsizetype(root.size()));
    for (const Json& element : root)
        items.append(FavoriteItem::fromJson(element));
    return items;
}

QFuture<void> FavoritesService::initialize()
{
    if (m_initialized)
        return QtFuture::makeReadyFuture();
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    m_waiters.push_back(waiter);
    // Only the first waiter starts the read; later ones finish when that read's continuation runs.
    if (m_waiters.size() > 1)
        return waiter->future();

    runInPool(&readFavoritesFile).then(this, [this](QFuture<std::optional<QList<FavoriteItem>>> read) {
        std::exception_ptr error;
        try {
            if (auto items = read.result())
                m_favorites = std::move(*items);
            m_initialized = true;
        } catch (...) {
            error = std::current_exception();
        }
        // The list is emptied before anyone is signalled, so an initialize called from a changed()
        // handler or after a failure does not join this finished batch.
        const auto waiters = std::exchange(m_waiters, {});
        if (m_initialized)
            emit changed();
        for (const auto& w : waiters) {
            // Every waiter gets the same exception; m_initialized stays false, so a later call
            // reads again.
            if (error)
                w->setException(error);
            w->finish();
        }
    });
    return waiter->future();
}

} // namespace benchloft
