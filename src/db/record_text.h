#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Builders for the diagnostic text forms of rows and partial rows: "Name(field: value, …)".
namespace benchloft::record_text {

QString value(qint64 v);
QString value(double v);
QString value(const QString& v);
QString value(const QByteArray& v);
template <typename T> QString value(const std::optional<T>& v)
{
    return v ? value(*v) : QStringLiteral("null");
}

// A partial-row field: "Value(…)" when present, "absent" otherwise.
template <typename T> QString field(const std::optional<T>& v)
{
    return v ? QStringLiteral("Value(%1)").arg(value(*v)) : QStringLiteral("absent");
}

QString join(const char* recordName, const QStringList& fields);

} // namespace benchloft::record_text
