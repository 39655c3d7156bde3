#pragma once

#include <QAccessible>

class QWidget;

namespace benchloft {

// Gives a widget of our own (a page, an overlay, a painted card) the role assistive technology
// announces it with; its name is its accessible name.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

} // namespace benchloft
