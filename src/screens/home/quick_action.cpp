/*
 * Paints a quick-action button: a rounded box filled white, then a low surface colour on hover and
 * a high one on press. It also draws a tinted icon square at the top left and the elided label
 * under it. paintEvent passes a key of glyph, label and state bits to theme::paintKept along with
 * paintAction, which does the drawing.
 */
#include "quick_action.h"

#include "components/keyboard_focus.h"
#include "components/theme.h"

#include <QPainter>

namespace benchloft {

QuickAction::QuickAction(char16_t glyph, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_glyph(glyph), m_keyboardFocus(new KeyboardFocus(this))
{
    setObjectName(QStringLiteral("quickAction"));
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Drawn whole on the page's background (see paintEvent): nothing beneath needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QuickAction::paintEvent(QPaintEvent*)
{
    const QString key =
        QStringList{QStringLiteral("quickAction"), QString::number(m_glyph), text(),
                    QString::number(int(isDown()) + 2 * int(underMouse()) + 4 * int(m_keyboardFocus->ringShown()))}
            .join(QChar(0x1f));
    // The actions lie on the page's own background.
    theme::paintKept(
        *this, key, [this](QPainter& painter) { paintAction(painter); }, theme::background);
}

void QuickAction::paintAction(QPainter& painter) const
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF box(rect());
    // Pressed takes precedence over hover.
    const QColor fill = isDown()       ? theme::surfaceContainerHigh
                        : underMouse() ? theme::surfaceContainerLow
                                       : theme::white;
    const bool ring = m_keyboardFocus->ringShown();
    // While the focus ring shows, it replaces the border: 2 px in the seed colour instead of the 1
    // px divider.
    theme::fillRoundedRect(painter, rect(), theme::cardRadius - 2, fill, ring ? theme::seed : theme::divider,
                           ring ? 2 : 1);

    const QRectF icon(box.left() + 16, box.top() + 16, 36, 36);
    theme::fillRoundedRect(painter, icon.toRect(), theme::tileRadius, theme::primaryContainer);
    theme::paintIcon(painter, icon, m_glyph, 20, theme::seed);

    const QFont font = theme::font(14, QFont::DemiBold);
    const QFontMetrics metrics(font);
    // The label starts 10 px below the icon, at 16 + 36 + 10 = 62 from the top, and spans the
    // width less 16 px on each side.
    const QRectF label(box.left() + 16, icon.bottom() + 10, box.width() - 32, metrics.height());
    painter.setFont(font);
    painter.setPen(theme::onSurface);
    theme::paintLine(painter, label, Qt::AlignLeft | Qt::AlignVCenter, text(), Qt::ElideRight);
}

} // namespace benchloft
