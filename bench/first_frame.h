#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

// Installed on the application: quits right after the first paint of a widget (of the one with
// objectName, when given). Start-up benchmarks time their program from spawn to this exit.
class FirstFrame : public QObject {
public:
    explicit FirstFrame(QString objectName = QString()) : m_objectName(std::move(objectName)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint &&
            (m_objectName.isEmpty() || watched->objectName() == m_objectName)) {
            m_done = true;
            // Queued, so the paint itself completes first.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    QString m_objectName;
    bool m_done = false;
};
