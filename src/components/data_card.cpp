/*
 * Paints the card of one timeline entry and runs its onTap through activate(). A left press
 * followed by a release on the card activates it, and so do Return, Enter or Space. m_pressed
 * drives both the press overlay and that press-then-release rule; leaving the card clears it.
 * KeyboardFocus decides when the focus ring is drawn. buildDataCard sets a TimelineGutter to the
 * left of the card in a row where the card takes all the stretch.
 */
#include "data_card.h"

#include "accessibility.h"
#include "core/error.h"
#include "keyboard_focus.h"
#include "theme.h"
#include "timeline_gutter.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace benchloft {

DataCard::DataCard(char16_t glyph, const QString& title, const QString& subtitle, std::function<void()> onTap,
                   QWidget* parent)
    : QWidget(parent), m_glyph(glyph), m_title(title), m_subtitle(subtitle), m_onTap(std::move(onTap)),
      m_keyboardFocus(new KeyboardFocus(this))
{
    setAccessibleRole(this, QAccessible::Button);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setObjectName(QStringLiteral("dataCard"));
    setCursor(Qt::PointingHandCursor);
    // TabFocus lets only the keyboard give the card the focus; a click does not.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(68);
    setToolTip(title);
}

void DataCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Inset by 4 pixels at top and bottom, so a 68-pixel row paints a 60-pixel card and stacked
    // rows show an 8-pixel gap.
    const QRectF box = QRectF(rect()).adjusted(0, 4, 0, -4);
    QPainterPath card;
    card.addRoundedRect(box, theme::cardRadius - 2, theme::cardRadius - 2);
    painter.fillPath(card, theme::white);
    // A press overlay takes the place of the hover fill, so pressing shows even while the pointer
    // hovers.
    if (m_pressed)
        painter.fillPath(card, theme::pressOverlay);
    else if (underMouse())
        painter.fillPath(card, theme::surfaceContainerLow);
    if (m_keyboardFocus->ringShown()) {
        painter.setPen(QPen(theme::seed, 1.5));
        painter.drawPath(card);
    }

    // A 40-by-40 tile, 12 pixels in from the card's left edge and centred on its middle.
    const QRectF tile(box.left() + 12, box.center().y() - 20, 40, 40);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, theme::tileRadius, theme::tileRadius);
    painter.fillPath(tilePath, theme::primaryContainer);
    theme::paintIcon(painter, tile, m_glyph, 22, theme::seed);

    const qreal textLeft = tile.right() + 12;
    // For a card 300 wide starting at 0: the tile ends at 52, the text starts at 64, and the text
    // width is 300 - 12 - 64 = 224.
    const qreal textWidth = box.right() - 12 - textLeft;
    const QFont titleFont = theme::font(15, QFont::Bold);
    const QFont subtitleFont = theme::font(12);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    // Title, a 2-pixel gap and subtitle form one block, which is centred vertically on the card.
    const qreal blockHeight = titleMetrics.height() + 2 + subtitleMetrics.height();
    const qreal top = box.center().y() - blockHeight / 2;
    painter.setFont(titleFont);
    painter.setPen(theme::onSurface);
    painter.drawText(QRectF(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, int(textWidth)));
    painter.setFont(subtitleFont);
    painter.setPen(theme::textMuted);
    painter.drawText(QRectF(textLeft, top + titleMetrics.height() + 2, textWidth, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, int(textWidth)));
}

void DataCard::leaveEvent(QEvent* event)
{
    // Leaving clears a pending press, so a release that comes back over the card does not activate
    // it.
    m_pressed = false;
    QWidget::leaveEvent(event);
}

void DataCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void DataCard::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    // Activation needs a left press on the card and a release inside its rectangle; m_pressed is
    // reset first, so an outside release only clears the overlay.
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
}

void DataCard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        return activate();
    QWidget::keyPressEvent(event);
}

void DataCard::activate()
{
    // onTap runs through runLoggingErrors with this message prefix.
    runLoggingErrors("Error opening entry: ", m_onTap);
}

QWidget* buildDataCard(const QString& subtitle, bool isFirst, bool isLast, std::function<void()> onTap,
                       const QString& title, char16_t glyph, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("dataCardRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new TimelineGutter(isFirst, isLast, row));
    // The gutter keeps its own width; the card's stretch of 1 takes the rest of the row.
    layout->addWidget(new DataCard(glyph, title, subtitle, std::move(onTap), row), 1);
    return row;
}

} // namespace benchloft
