#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace benchloft {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the event loop, so a signal ends the application
// the same way closing its window does (every task's shell and its jobs ended, threads stopped)
// instead of leaving the shells orphaned. The handler only writes the signal's number into a
// pipe; the loop reads it. One at a time; the default actions come back when it goes.
class ShutdownSignals : public QObject {
    Q_OBJECT
public:
    explicit ShutdownSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~ShutdownSignals() override;

private:
    void readSignals();

    std::function<void()> m_onSignal;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace benchloft
