#pragma once

#include <QString>

class QWidget;

namespace benchloft {

// Shows a transient notification (a dark rounded strip of text) at the bottom centre of
// anchor's window for durationMs, over whatever is there; it ignores the pointer and goes away by
// itself. A newer notification replaces one still shown.
void showSnackbar(QWidget* anchor, const QString& text, int durationMs = 4000);

} // namespace benchloft
