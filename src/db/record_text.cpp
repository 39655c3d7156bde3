/*
 * Formats single values for the diagnostic row text, and join wraps the formatted fields as
 * Name(a, b). Doubles print in their shortest round-tripping form, and byte arrays show only their
 * size.
 */
#include "record_text.h"

#include <QLocale>

namespace benchloft::record_text {

QString value(qint64 v)
{
    return QString::number(v);
}

QString value(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString value(const QString& v)
{
    return v;
}

QString value(const QByteArray& v)
{
    return QStringLiteral("%1 bytes").arg(v.size());
}

QString join(const char* recordName, const QStringList& fields)
{
    return QString::fromUtf8(recordName) + QLatin1Char('(') + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace benchloft::record_text
