/*
 * Turns a run's duration and state into the short text that rows and cards show.
 */
#include "command_run.h"

#include <QObject>

namespace benchloft {

QString formatRunDuration(qint64 ms)
{
    // A negative duration shows as "0.0s".
    ms = std::max<qint64>(ms, 0);
    // Below ten seconds one decimal is shown, so 400 ms gives "0.4s"; from there on whole seconds,
    // so 12 500 ms gives "12s".
    if (ms < 10'000)
        return QStringLiteral("%1s").arg(static_cast<double>(ms) / 1000.0, 0, 'f', 1);
    const qint64 seconds = ms / 1000;
    if (seconds < 60)
        return QStringLiteral("%1s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // Hours drop the seconds: 3 720 000 ms is 3720 s, shown as "1h 02m".
    return QStringLiteral("%1h %2m").arg(seconds / 3600).arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'));
}

QString runSummary(const CommandRun& run, qint64 now)
{
    const QString duration = formatRunDuration(run.durationMs(now));
    switch (run.state) {
    case CommandRun::State::None:
        return {};
    case CommandRun::State::Running:
        return QObject::tr("Running · %1").arg(duration);
    case CommandRun::State::Stopped:
        return QObject::tr("Stopped · %1").arg(duration);
    case CommandRun::State::Finished:
        break;
    }
    // A finished run with no reported status shows "ended", and also the ✗ mark, because
    // succeeded() needs a status of 0.
    const QString status = run.exitStatus ? QString::number(*run.exitStatus) : QObject::tr("ended");
    return QStringLiteral("%1 %2 · %3")
        .arg(run.succeeded() ? QStringLiteral("✓") : QStringLiteral("✗"), status, duration);
}

} // namespace benchloft
