/*
 * Turns a failed data operation into a log line and, at most once per distinct cause, a notice for
 * the user. failed() logs every time, then compares the reason with the one last announced for
 * that operation and emits announced() only when it differs. succeeded() forgets that reason.
 */
#include "failure_notices.h"

#include "core/error.h"

namespace benchloft {

QString errorText(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QObject::tr("unknown error");
}

void FailureNotices::failed(const QString& operation, const char* logPrefix, const std::exception& error)
{
    logError(logPrefix, error);
    const QString reason = QString::fromUtf8(error.what());
    // Two saves failing with the same reason announce once; a later failure with another reason
    // announces again.
    auto last = m_lastReason.find(operation);
    if (last != m_lastReason.end() && *last == reason)
        return;
    m_lastReason.insert(operation, reason);
    emit announced(QStringLiteral("%1: %2").arg(operation, reason));
}

void FailureNotices::failed(const QString& operation, const char* logPrefix, const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
        // A null pointer lands here, inside the try, and is reported as "unknown error", like a
        // non-standard exception.
        failed(operation, logPrefix, Error(tr("unknown error")));
    } catch (const std::exception& e) {
        failed(operation, logPrefix, e);
    } catch (...) {
        failed(operation, logPrefix, Error(tr("unknown error")));
    }
}

void FailureNotices::succeeded(const QString& operation)
{
    m_lastReason.remove(operation);
}

} // namespace benchloft
