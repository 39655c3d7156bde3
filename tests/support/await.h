#pragma once

#include <QFuture>
#include <QTest>

namespace benchloft::test {

// Waits for a future while the event loop runs (continuations posted to this thread need it),
// then returns its result or rethrows its exception.
template <typename T> T await(QFuture<T> future, int timeoutMs = 10000)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs))
        throw std::runtime_error("timed out waiting for a future");
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

} // namespace benchloft::test
