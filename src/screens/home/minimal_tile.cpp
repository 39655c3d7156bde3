/*
 * Paints one dashboard row as a button with pressed, hover and keyboard-ring states, a tinted icon
 * square, an elided title with an optional subtitle, and a trailing widget or grey text at the
 * right edge. paintEvent builds a key from every input the picture depends on and hands that key
 * and paintTile to theme::paintKept. The setters change state and request a repaint, and
 * resizeEvent keeps a trailing widget pinned to the right.
 */
#include "minimal_tile.h"

#include "components/keyboard_focus.h"
#include "components/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace benchloft {

namespace {

constexpr int padding = 14;
constexpr int iconBox = 36;
constexpr int gap = 12;

QFont titleFont()
{
    return theme::font(14, QFont::DemiBold);
}

QFont subtitleFont()
{
    return theme::font(12);
}

} // namespace

MinimalTile::MinimalTile(char16_t glyph, const QColor& color, const QString& title, QWidget* parent)
    : QAbstractButton(parent), m_glyph(glyph), m_color(color), m_keyboardFocus(new KeyboardFocus(this))
{
    setObjectName(QStringLiteral("minimalTile"));
    setText(title);
    setToolTip(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // With a fixed vertical policy the row takes the height from sizeHint: 56 px, or 64 px with a
    // subtitle.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MinimalTile::setSubtitle(const QString& subtitle)
{
    m_subtitle = subtitle;
    // The height hint depends on whether a subtitle exists, so the layout has to ask again.
    updateGeometry();
    update();
}

void MinimalTile::setTrailing(QWidget* trailing)
{
    // Any previous trailing widget is deleted. Passing null only clears it.
    delete m_trailing;
    m_trailing = trailing;
    if (m_trailing) {
        m_trailing->setParent(this);
        // Clicks on it belong to the row.
        m_trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_trailing->show();
    }
    placeTrailing();
    update();
}

void MinimalTile::setTrailingText(const QString& text)
{
    m_trailingText = text;
    update();
}

// The width kept free at the right. A trailing widget takes precedence over trailing text, and
// with neither the result is 0, so the text runs to the padding.
int MinimalTile::trailingWidth() const
{
    if (m_trailing)
        return m_trailing->width();
    if (!m_trailingText.isEmpty())
        return QFontMetrics(subtitleFont()).horizontalAdvance(m_trailingText);
    return 0;
}

QSize MinimalTile::sizeHint() const
{
    return {360, m_subtitle.isEmpty() ? 56 : 64};
}

QSize MinimalTile::minimumSizeHint() const
{
    return {160, sizeHint().height()};
}

void MinimalTile::resizeEvent(QResizeEvent*)
{
    placeTrailing();
}

void MinimalTile::placeTrailing()
{
    if (m_trailing)
        m_trailing->move(width() - padding - m_trailing->width(), (height() - m_trailing->height()) / 2);
}

void MinimalTile::paintEvent(QPaintEvent*)
{
    const QChar separator(0x1f);
    // Each input paintTile reads goes into the key. The state packs pressed as 1, hover as 2 and
    // ring as 4, so a hovered row with a ring gives 6. The width is -1 without a widget, so a
    // widget row never shares a key with a text-only row.
    const QString key =
        QStringList{QStringLiteral("tile"),
                    QString::number(m_glyph),
                    QString::number(m_color.rgba()),
                    text(),
                    m_subtitle,
                    m_trailingText,
                    QString::number(m_trailing ? trailingWidth() : -1),
                    QString::number(int(isDown()) + 2 * int(underMouse()) + 4 * int(m_keyboardFocus->ringShown()))}
            .join(separator);
    // Tiles lie on their list's white card.
    theme::paintKept(
        *this, key, [this](QPainter& painter) { paintTile(painter); }, theme::white);
}

void MinimalTile::paintTile(QPainter& painter) const
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Rounded, so the highlight stays inside the container's rounded corners.
    QPainterPath row;
    row.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::tileRadius, theme::tileRadius);
    if (isDown())
        painter.fillPath(row, theme::pressOverlay);
    else if (underMouse())
        painter.fillPath(row, theme::hoverOverlay);
    if (m_keyboardFocus->ringShown())
        painter.strokePath(row, QPen(theme::seed, 1.5));

    // The icon square is centred vertically: in a 56 px row its top is at 10.
    const QRectF icon(padding, (height() - iconBox) / 2.0, iconBox, iconBox);
    QPainterPath square;
    square.addRoundedRect(icon, theme::tileRadius, theme::tileRadius);
    QColor tint = m_color;
    // The square uses the entry's colour at low alpha, so the icon in full colour stands out on
    // it.
    tint.setAlpha(0x24);
    painter.fillPath(square, tint);
    theme::paintIcon(painter, icon, m_glyph, 20, m_color);

    const int trailing = trailingWidth();
    const qreal textLeft = icon.right() + gap;
    // The text ends before the trailing item plus a gap. For example, at width 360 with a 40 px
    // trailing item, the text runs from 62 to 294, which is 232 wide.
    const qreal textRight = width() - padding - (trailing > 0 ? trailing + gap : 0);
    const qreal textWidth = std::max<qreal>(0, textRight - textLeft);
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics subtitleMetrics(subtitleFont());
    // The title, a 2 px gap and the subtitle are centred as one block.
    const qreal blockHeight = titleMetrics.height() + (m_subtitle.isEmpty() ? 0 : 2 + subtitleMetrics.height());
    const qreal top = (height() - blockHeight) / 2;
    painter.setFont(titleFont());
    painter.setPen(theme::onSurface);
    theme::paintLine(painter, QRectF(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text(), Qt::ElideRight);
    if (!m_subtitle.isEmpty()) {
        painter.setFont(subtitleFont());
        painter.setPen(theme::textMuted);
        theme::paintLine(painter,
                         QRectF(textLeft, top + titleMetrics.height() + 2, textWidth, subtitleMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_subtitle, Qt::ElideRight);
    }
    // The text is drawn only when there is no widget, matching trailingWidth's precedence. It is
    // not elided, and it gets exactly its measured width.
    if (!m_trailing && !m_trailingText.isEmpty()) {
        painter.setFont(subtitleFont());
        painter.setPen(theme::textMuted);
        theme::paintLine(painter, QRectF(width() - padding - trailing, 0, trailing, height()),
                         Qt::AlignRight | Qt::AlignVCenter, m_trailingText);
    }
}

} // namespace benchloft
