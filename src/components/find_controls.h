#pragma once

#include <QString>

class QKeyEvent;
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

// What a key pressed in a find field asks of its bar: Escape closes it, Shift+Return goes to the
// previous match (Return alone is the field's own).
enum class FieldKey { Other, Close, Previous };
FieldKey fieldKey(const QKeyEvent& key);

} // namespace find_controls
} // namespace benchloft
