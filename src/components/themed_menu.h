#pragma once

class QMenu;

namespace benchloft {

// Draws a standard menu (and the menus it opens) like the in-window context menus: white card
// with the menu radius, rounded highlight, theme text colours and divider, so pop-ups from the
// window's ☰ button match the rest of the interface.
void styleAsThemedMenu(QMenu* menu);

} // namespace benchloft
