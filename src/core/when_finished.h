#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <utility>

namespace benchloft {

// Calls handler(future) on receiver's thread once future has finished (with a result, an
// exception or cancelled), only while receiver lives. For receivers that may go before the work
// does (a page left, a preview closed): a continuation given a context that is destroyed before
// its future finishes is an error to Qt, while a watcher owned by the receiver simply goes with it.
template <typename T, typename Handler> void whenFinished(QFuture<T> future, QObject* receiver, Handler handler)
{
    auto* watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, handler = std::move(handler)]() mutable {
                         watcher->deleteLater();
                         handler(watcher->future());
                     });
    watcher->setFuture(std::move(future));
}

} // namespace benchloft
