/*
 * Installs itself as an event filter on the widget that is also its parent. On each FocusIn it
 * records whether Tab or Shift+Tab brought the focus, and clears that on FocusOut; ringShown also
 * requires the widget to hold focus now.
 */
#include "keyboard_focus.h"

#include <QFocusEvent>
#include <QWidget>

namespace benchloft {

KeyboardFocus::KeyboardFocus(QWidget* widget) : QObject(widget), m_widget(widget)
{
    widget->installEventFilter(this);
}

bool KeyboardFocus::ringShown() const
{
    return m_fromKeyboard && m_widget->hasFocus();
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        m_fromKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    } else if (event->type() == QEvent::FocusOut) {
        m_fromKeyboard = false;
    }
    // Events are only observed and are passed on unchanged.
    return QObject::eventFilter(watched, event);
}

} // namespace benchloft
