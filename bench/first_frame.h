#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

// Installed on the application: quits right after the first frame that paints a widget (the one
// with objectName or anything inside it, when a name is given: a screen covered by opaque pages
// gets no paint event of its own), ending the process there. Start-up benchmarks time their
// program from spawn to this exit.
class FirstFrame : public QObject {
public:
    explicit FirstFrame(QString objectName = QString()) : m_objectName(std::move(objectName)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint && (m_objectName.isEmpty() || isWithinNamed(watched))) {
            m_done = true;
            // Queued, so the frame completes first. Ends the process at once: the time measured is
            // the time to the first frame, not the teardown (nor work queued for after the frame,
            // such as pictures decoding on the thread pool, which a normal exit would wait for).
            QTimer::singleShot(0, qApp, [] { std::_Exit(0); });
        }
        return false;
    }

private:
    bool isWithinNamed(QObject* object) const
    {
        auto* widget = qobject_cast<QWidget*>(object);
        for (; widget; widget = widget->parentWidget())
            if (widget->objectName() == m_objectName)
                return true;
        return false;
    }

    QString m_objectName;
    bool m_done = false;
};
