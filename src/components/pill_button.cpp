/*
 * Paints a rounded button from a glyph and a label. Setters that change the size call
 * updateGeometry, so layouts ask for sizeHint again; colour setters only repaint. sizeHint and
 * paintEvent share textWidth, which caches the label width until the text changes or a FontChange
 * clears it. Painting layers the kept fill, the press or hover overlay and the focus ring, then
 * the icon and label centred as one group.
 */
#include "pill_button.h"

#include "keyboard_focus.h"
#include "theme.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace benchloft {

PillButton::PillButton(char16_t glyph, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_glyph(glyph), m_foreground(theme::textGrey), m_hoverFill(theme::hoverOverlay),
      m_keyboardFocus(new KeyboardFocus(this))
{
    setText(label);
    setFont(theme::font(14, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void PillButton::setGlyph(char16_t glyph)
{
    m_glyph = glyph;
    updateGeometry();
    update();
}

void PillButton::setForeground(const QColor& color)
{
    m_foreground = color;
    update();
}

void PillButton::setFill(const QColor& color)
{
    m_fill = color;
    update();
}

void PillButton::setHoverFill(const QColor& color)
{
    m_hoverFill = color;
    update();
}

void PillButton::setIconSize(int pixels)
{
    m_iconSize = pixels;
    updateGeometry();
}

void PillButton::setLabelFont(const QFont& labelFont)
{
    setFont(labelFont);
    updateGeometry();
}

void PillButton::setPadding(int horizontal, int height)
{
    m_horizontalPadding = horizontal;
    m_height = height;
    updateGeometry();
}

QSize PillButton::sizeHint() const
{
    // With no label, the button is square at m_height (34 × 34 by default). With a 50-pixel label
    // and a glyph, the width is 24 + 50 + 18 + 6 = 98.
    if (text().isEmpty())
        return {m_height, m_height};
    int width = 2 * m_horizontalPadding + textWidth();
    if (m_glyph)
        width += m_iconSize + m_spacing;
    return {width, m_height};
}

int PillButton::textWidth() const
{
    // Layouts ask for the size hint many times over: the text is measured once per text and font.
    const QString shown = text();
    // A null m_measuredText forces a new measurement after a font change, even when the text is
    // the same.
    if (m_measuredText.isNull() || m_measuredText != shown) {
        m_textWidth = fontMetrics().horizontalAdvance(shown);
        m_measuredText = shown;
    }
    return m_textWidth;
}

bool PillButton::event(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        m_measuredText = QString();
    // Once a tool tip has supplied the name, later tool tips keep replacing it. A name set before
    // the first tool tip change stops this.
    if (event->type() == QEvent::ToolTipChange && (m_nameFollowsToolTip || accessibleName().isEmpty())) {
        m_nameFollowsToolTip = true;
        setAccessibleName(toolTip());
    }
    return QAbstractButton::event(event);
}

void PillButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF box = rect();
    const auto shape = [&box] {
        QPainterPath path;
        path.addRoundedRect(box, box.height() / 2, box.height() / 2);
        return path;
    };
    // A filled pill (the selected tab) repaints with every page shown beneath it: its antialiased
    // shape is drawn once per colour and size and kept.
    if (m_fill.alpha() > 0) {
        theme::paintKeptPart(painter, *this, rect(), QStringLiteral("pillButton:%1").arg(m_fill.rgba()),
                             [&](QPainter& kept) { theme::paintRoundedShape(kept, rect(), height() / 2.0, m_fill); });
    }
    // Pressed takes precedence over hover, and only one overlay is drawn.
    if (isDown())
        painter.fillPath(shape(), theme::pressOverlay);
    else if (underMouse())
        painter.fillPath(shape(), m_hoverFill);
    if (m_keyboardFocus->ringShown()) {
        painter.setPen(QPen(theme::seed, 1.5));
        painter.drawPath(shape());
    }

    if (text().isEmpty()) {
        theme::paintIcon(painter, box, m_glyph, m_iconSize, m_foreground);
        return;
    }
    const int textWidth = this->textWidth();
    const int contentWidth = textWidth + (m_glyph ? m_iconSize + m_spacing : 0);
    // For a box 120 wide, an 18-pixel icon, a spacing of 6 and text 50 wide, the content is 74, so
    // the icon starts at 23 and the label at 47.
    qreal x = (box.width() - contentWidth) / 2;
    if (m_glyph) {
        theme::paintIcon(painter, QRectF(x, (box.height() - m_iconSize) / 2, m_iconSize, m_iconSize), m_glyph,
                         m_iconSize, m_foreground);
        x += m_iconSize + m_spacing;
    }
    painter.setPen(m_foreground);
    theme::paintLine(painter, QRectF(x, 0, textWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace benchloft
