#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace benchloft {

class PillButton;

// The pieces of the app's find bars (the Markdown source's, the canvas's), so they look alike.
namespace find_controls {

// A rounded text field with a placeholder, outlined in the accent colour while focused.
QLineEdit* field(const QString& objectName, const QString& placeholder, QWidget* parent);
// A small grey button: an icon (glyph, or none when 0) and an optional label.
PillButton* button(char16_t glyph, const QString& label, const QString& objectName, const QString& toolTip,
                   QWidget* parent);

} // namespace find_controls
} // namespace benchloft
