#pragma once

#include "favorite_item.h"

#include <QByteArrayView>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>

#include <memory>
#include <vector>

namespace benchloft {

// The user's starred items, from "benchLoft_favorites.json" in the documents directory: read once
// per store (the first initialize), then served from memory; never written. A change notifier:
// changed() is emitted once, when the first initialize completes. UI thread only.
class FavoritesService : public QObject {
    Q_OBJECT

public:
    static constexpr const char* fileName = "benchLoft_favorites.json";

    explicit FavoritesService(QObject* parent = nullptr);

    bool isInitialized() const { return m_initialized; }
    // In the file's order; empty until initialised, and when the file is missing or broken.
    const QList<FavoriteItem>& favorites() const { return m_favorites; }

    // Reads the file off the UI thread, keeps its items when the whole file is well-formed (any
    // fault leaves the list empty, silently), marks the store initialised and notifies. Once
    // initialised, completes at once without reading or notifying; a call while a read is under
    // way waits for that read. Fails only when the documents directory cannot be determined
    // (the store then stays uninitialised).
    QFuture<void> initialize();

    // The whole file's items; throws FavoritesFormatError unless json is a UTF-8 JSON array of
    // well-formed favourite objects.
    static QList<FavoriteItem> parse(QByteArrayView json);

signals:
    void changed();

private:
    // Callers of the read under way, each with a future of its own (a QFuture takes one
    // continuation only).
    std::vector<std::shared_ptr<QPromise<void>>> m_waiters;
    QList<FavoriteItem> m_favorites;
    bool m_initialized = false;
};

} // namespace benchloft
