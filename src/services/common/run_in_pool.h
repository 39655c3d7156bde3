#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent>

#include <type_traits>

namespace benchloft {

// Runs work() on pool (Qt's global thread pool unless given) and returns its result as a future. Unlike plain
// QtConcurrent::run, which wraps every exception that is not a QException in
// QUnhandledException, the future carries the original exception, so callers see our Error
// types and their messages.
template <typename Work> auto runInPool(QThreadPool* pool, Work work)
{
    using Result = std::invoke_result_t<Work>;
    return QtConcurrent::run(pool, [work = std::move(work)](QPromise<Result>& promise) {
        try {
            promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

template <typename Work> auto runInPool(Work work)
{
    return runInPool(QThreadPool::globalInstance(), std::move(work));
}

} // namespace benchloft
