/*
 * Routes SIGTERM, SIGINT and SIGHUP into the event loop. The handler writes one byte into a
 * non-blocking pipe, a socket notifier wakes the loop, and `readSignals` drains the pipe and runs
 * the callback. The pipe is file-global, so only one instance may live at a time.
 */
#include "shutdown_signals.h"

#include "core/error.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace benchloft {

namespace {

constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe the handler writes into: [0] read by the event loop, [1] written by the handler.
int signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    // `errno` is saved and restored so that code interrupted by the signal sees its own value
    // unchanged.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // Async-signal-safe; a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

ShutdownSignals::ShutdownSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    // An open read end means another instance is alive.
    if (signalPipe[0] >= 0)
        throw Error(QStringLiteral("shutdown signals are already handled"));
    // `O_NONBLOCK` makes a write into a full pipe fail instead of blocking the handler, and lets
    // the read loop end once the pipe is empty; `O_CLOEXEC` keeps the descriptors out of child
    // processes.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Error(QStringLiteral("cannot create the signal pipe"));
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readSignals(); });
    struct sigaction action {};
    action.sa_handler = benchloft::onSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by a handled signal are restarted rather than failing with `EINTR`.
    action.sa_flags = SA_RESTART;
    for (const int signal : handledSignals)
        ::sigaction(signal, &action, nullptr);
}

ShutdownSignals::~ShutdownSignals()
{
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    // Default actions are restored before the pipe closes, so the handler never writes to a closed
    // descriptor.
    for (const int signal : handledSignals)
        ::sigaction(signal, &defaults, nullptr);
    m_notifier.reset();
    for (int& fd : signalPipe) {
        ::close(fd);
        fd = -1;
    }
}

void ShutdownSignals::readSignals()
{
    unsigned char buffer[64];
    bool any = false;
    // Several queued signals collapse into a single callback.
    while (::read(signalPipe[0], buffer, sizeof buffer) > 0)
        any = true;
    if (any && m_onSignal)
        runLoggingErrors("Error shutting down on a signal: ", m_onSignal);
}

} // namespace benchloft
