/*
 * Writes each error as one warning line, the prefix then its text; an exception_ptr is rethrown to
 * recover a message, else "unknown error".
 */
#include "error.h"

#include <QDebug>

namespace benchloft {

void logError(const char* prefix, const std::exception& error)
{
    qWarning().noquote() << QString::fromUtf8(prefix) + QString::fromUtf8(error.what());
}

void logError(const char* prefix, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        logError(prefix, e);
    } catch (...) {
        qWarning().noquote() << QString::fromUtf8(prefix) + QStringLiteral("unknown error");
    }
}

} // namespace benchloft
