/*
 * Builds the shared pieces of the find bars: a themed line edit, a grey pill button and a mapping
 * from key presses to bar actions. Each builder sets the same string as both tool tip and
 * accessible name, or placeholder and accessible name, so screen readers hear what sighted users
 * see.
 */
#include "find_controls.h"

#include "pill_button.h"
#include "theme.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace benchloft::find_controls {

QLineEdit* field(const QString& objectName, const QString& placeholder, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setAccessibleName(placeholder);
    edit->setPlaceholderText(placeholder);
    edit->setFont(theme::font(13));
    edit->setMinimumHeight(30);
    // While focused, the border grows to 2px and the padding shrinks to 7px, so the text does not
    // shift.
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 0 8px;"
                                       " background: white; color: %2; }"
                                       "QLineEdit:focus { border: 2px solid %3; padding: 0 7px; }")
                            .arg(theme::outlineVariant.name(), theme::onSurface.name(), theme::seed.name()));
    return edit;
}

PillButton* button(char16_t glyph, const QString& label, const QString& objectName, const QString& toolTip,
                   QWidget* parent)
{
    auto* pill = new PillButton(glyph, label, parent);
    pill->setObjectName(objectName);
    pill->setToolTip(toolTip);
    pill->setAccessibleName(toolTip);
    pill->setForeground(theme::textGrey);
    pill->setLabelFont(theme::font(13, QFont::Medium));
    // With an empty label the first padding value drops from 10 to 0, leaving the icon alone.
    pill->setPadding(label.isEmpty() ? 0 : 10, 30);
    pill->setIconSize(20);
    return pill;
}

FieldKey fieldKey(const QKeyEvent& key)
{
    // Escape closes whatever modifiers are held.
    if (key.key() == Qt::Key_Escape)
        return FieldKey::Close;
    // Only a Shift-modified Return or keypad Enter means Previous; plain Return falls to Other and
    // is left to the field itself.
    if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && key.modifiers() & Qt::ShiftModifier)
        return FieldKey::Previous;
    return FieldKey::Other;
}

} // namespace benchloft::find_controls
