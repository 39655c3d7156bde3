#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <exception>

namespace benchloft {

// The one way the user hears that a data operation failed (a save, a load, an import, a database
// that cannot be written). Every failure writes its diagnostic line; the user is told once per
// cause: the same failure of the same operation is not announced again until that operation has
// succeeded once (an autosave into a read-only database says so once, not on every change).
class FailureNotices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // operation names what failed for the user ("Canvas not saved"); logPrefix is the diagnostic
    // line's prefix (ending in ": "). Announces "<operation>: <reason>" unless it is the cause
    // already announced for that operation.
    void failed(const QString& operation, const char* logPrefix, const std::exception& error);
    void failed(const QString& operation, const char* logPrefix, const std::exception_ptr& error);
    // The operation worked: its next failure is announced again.
    void succeeded(const QString& operation);

signals:
    // A notice for the user: "<operation>: <reason>".
    void announced(const QString& text);

private:
    QHash<QString, QString> m_lastReason; // per operation, the reason last announced
};

// The text of an exception carried in a future's failure, for messages.
QString errorText(const std::exception_ptr& error);

} // namespace benchloft
