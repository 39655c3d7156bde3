/*
 * Formats moments and days with a fixed US English locale, whatever the system locale is. Epoch
 * milliseconds are turned into a QDateTime, and every moment is shown in local time.
 */
#include "date_format.h"

#include <QLocale>

namespace benchloft {

namespace {

const QLocale& usEnglish()
{
    // A function-local static, so it is built once, on first use.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

QString formatDateTime(const QDateTime& moment)
{
    // Converted to local time first, so a UTC moment shows the local clock.
    return usEnglish().toString(moment.toLocalTime(), QStringLiteral("MMM d, yyyy - h:mm AP"));
}

QString formatDayHeading(const QDate& day)
{
    return usEnglish().toString(day, QStringLiteral("dddd, MMMM d"));
}

QString formatEpochMs(qint64 milliseconds)
{
    return formatDateTime(QDateTime::fromMSecsSinceEpoch(milliseconds));
}

} // namespace benchloft
