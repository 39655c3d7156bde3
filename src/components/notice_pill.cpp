/*
 * Shows a short notice over a parent widget. showNotice schedules any notice already on the parent
 * for deletion, builds the new one, shows it, and deletes it after durationMs. The constructor
 * fixes the size from the text's measured width, capped at maxTextWidth, and watches the parent so
 * place() can keep the pill at its aligned edge when the parent is resized. A click deletes the
 * pill early. paintEvent draws the white pill, the icon and the text, elided in the middle when it
 * does not fit.
 */
#include "notice_pill.h"

#include "theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

namespace benchloft {

namespace {

constexpr int pillHeight = 44;
constexpr int iconSize = 20;
constexpr int padding = 16;
constexpr int maxTextWidth = 460;

} // namespace

NoticePill::NoticePill(QWidget* parent, char16_t glyph, const QColor& glyphColor, const QString& text, QMargins margins,
                       Qt::Alignment alignment)
    : QWidget(parent), m_glyph(glyph), m_glyphColor(glyphColor), m_text(text), m_margins(margins),
      m_alignment(alignment)
{
    setObjectName(QStringLiteral("noticePill"));
    setFocusPolicy(Qt::NoFocus);
    theme::addShadow(this, 20, 5, 45);
    const QFontMetrics metrics(theme::font(14, QFont::Bold));
    const int textWidth = qMin(metrics.horizontalAdvance(text), maxTextWidth);
    // For text measuring 100 pixels, the width is 16 + 20 + 8 + 100 + 16 + 4 = 164. paintEvent
    // gives the text the width minus 60, which is the measured width plus 4. Text of 600 pixels is
    // capped to 460.
    setFixedSize(padding + iconSize + 8 + textWidth + padding + 4, pillHeight);
    // Paired with eventFilter: each resize of the parent calls place() again.
    parent->installEventFilter(this);
    place();
}

NoticePill* NoticePill::showNotice(QWidget* parent, char16_t glyph, const QColor& glyphColor, const QString& text,
                                   int durationMs, QMargins margins, Qt::Alignment alignment)
{
    // One notice at a time: a newer one replaces what was shown.
    for (NoticePill* old : parent->findChildren<NoticePill*>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    auto* notice = new NoticePill(parent, glyph, glyphColor, text, margins, alignment);
    notice->QWidget::show();
    notice->raise();
    // The notice is the timer's context, so the timer is dropped if the notice is deleted first by
    // a click or a newer notice.
    QTimer::singleShot(durationMs, notice, &QObject::deleteLater);
    return notice;
}

void NoticePill::place()
{
    const QRect area = parentWidget()->rect().marginsRemoved(m_margins);
    // AlignHCenter is tested before AlignLeft, and anything else means right. For an area whose
    // right edge is 999 and a width of 164, x is 836. Any alignment without AlignTop puts the pill
    // at the bottom.
    const int x = m_alignment & Qt::AlignHCenter ? area.center().x() - width() / 2
                  : m_alignment & Qt::AlignLeft  ? area.left()
                                                 : area.right() + 1 - width();
    const int y = m_alignment & Qt::AlignTop ? area.top() : area.bottom() + 1 - pillHeight;
    move(x, y);
}

bool NoticePill::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void NoticePill::mousePressEvent(QMouseEvent*)
{
    deleteLater();
}

void NoticePill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    theme::fillRoundedRect(painter, rect(), height(), theme::white);
    theme::paintIcon(painter, QRectF(padding, (pillHeight - iconSize) / 2.0, iconSize, iconSize), m_glyph, iconSize,
                     m_glyphColor);
    painter.setFont(theme::font(14, QFont::Bold));
    painter.setPen(theme::onSurface);
    // Starts after the icon and its 8-pixel gap and stops padding short of the right edge.
    const QRect textRect(padding + iconSize + 8, 0, width() - padding - iconSize - 8 - padding, pillHeight);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(m_text, Qt::ElideMiddle, textRect.width()));
}

} // namespace benchloft
