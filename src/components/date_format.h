#pragma once

#include <QDateTime>
#include <QString>

namespace benchloft {

// A moment as the interface shows it, in US English local time: "Mar 5, 2025 - 4:07 PM".
QString formatDateTime(const QDateTime& moment);
// The same for milliseconds since the Unix epoch.
QString formatEpochMs(qint64 milliseconds);
// A day as a heading, in US English: "Monday, March 3".
QString formatDayHeading(const QDate& day);

} // namespace benchloft
