/*
 * Keeps a label's text on one line and cut to its width. setFullText stores the given text and a
 * copy with line breaks turned to spaces, and elide() picks what QLabel shows. Until the first
 * resize the whole line is shown; after that, each resize or font change cuts it again to the
 * contents width. The size hint measures the whole one-line text, and the minimum leaves room for
 * only a letter and the ellipsis.
 */
#include "elided_label.h"

#include <QEvent>

namespace benchloft {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_fullText = text;
    m_oneLine = text;
    // "\r" and "\n" are replaced separately, so a "\r\n" pair becomes two spaces.
    m_oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    setAccessibleName(text);
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return QSize(metrics.horizontalAdvance(m_oneLine) + margins.left() + margins.right() + 1,
                 metrics.height() + margins.top() + margins.bottom());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    // Room for a letter and the ellipsis: the layout decides the rest.
    return QSize(metrics.horizontalAdvance(QStringLiteral("W…")) + margins.left() + margins.right(),
                 metrics.height() + margins.top() + margins.bottom());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    m_sized = true;
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        elide();
    }
}

void ElidedLabel::elide()
{
    // Until a layout gives it its width the label holds its whole text.
    if (!m_sized) {
        QLabel::setText(m_oneLine);
        return;
    }
    const QString shown = fontMetrics().elidedText(m_oneLine, Qt::ElideRight, contentsRect().width());
    // Setting the text only when the cut result differs skips a needless QLabel::setText on
    // resizes that change nothing.
    if (shown != text())
        QLabel::setText(shown);
    // The tool tip holds the full text only while something is cut off; the empty string clears it
    // once the text fits again.
    setToolTip(shown != m_oneLine ? m_fullText : QString());
}

} // namespace benchloft
