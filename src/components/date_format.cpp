#include "date_format.h"

#include <QLocale>

namespace benchloft {

QString formatDateTime(const QDateTime& moment)
{
    static const QLocale usEnglish(QLocale::English, QLocale::UnitedStates);
    return usEnglish.toString(moment.toLocalTime(), QStringLiteral("MMM d, yyyy - h:mm AP"));
}

QString formatEpochMs(qint64 milliseconds)
{
    return formatDateTime(QDateTime::fromMSecsSinceEpoch(milliseconds));
}

} // namespace benchloft
