#include "terminal_view.h"

#include "core/error.h"
#include "services/commands/terminal_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace benchloft {

namespace {

using Key = TerminalScreen::Key;

std::optional<Key> terminalKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return Key::Enter;
    case Qt::Key_Backspace: return Key::Backspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return Key::Tab;
    case Qt::Key_Escape: return Key::Escape;
    case Qt::Key_Up: return Key::Up;
    case Qt::Key_Down: return Key::Down;
    case Qt::Key_Left: return Key::Left;
    case Qt::Key_Right: return Key::Right;
    case Qt::Key_Home: return Key::Home;
    case Qt::Key_End: return Key::End;
    case Qt::Key_PageUp: return Key::PageUp;
    case Qt::Key_PageDown: return Key::PageDown;
    case Qt::Key_Insert: return Key::Insert;
    case Qt::Key_Delete: return Key::Delete;
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return Key(int(Key::F1) + (key - Qt::Key_F1));
    return std::nullopt;
}

TerminalScreen::Modifiers terminalModifiers(Qt::KeyboardModifiers modifiers)
{
    TerminalScreen::Modifiers result;
    if (modifiers & Qt::ShiftModifier)
        result |= TerminalScreen::Shift;
    // On macOS Qt reports the Control key as Meta; the terminal wants Control either way.
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier))
        result |= TerminalScreen::Control;
    if (modifiers & Qt::AltModifier)
        result |= TerminalScreen::Alt;
    return result;
}

QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

} // namespace

TerminalView::TerminalView(TerminalScreen* screen, QWidget* parent)
    : QWidget(parent), m_screen(screen), m_font(terminalFont())
{
    setObjectName(QStringLiteral("terminalView"));
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_InputMethodEnabled);
    m_cellWidth = QFontMetricsF(m_font).horizontalAdvance(QLatin1Char('M'));
    if (m_screen)
        connect(m_screen, &TerminalScreen::changed, this, qOverload<>(&QWidget::update));
}

QFont TerminalView::terminalFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Courier"), QStringLiteral("Menlo"), QStringLiteral("Monaco"),
                      QStringLiteral("Consolas"), QStringLiteral("Liberation Mono"), QStringLiteral("Courier New"),
                      QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Noto Sans Mono CJK TC"),
                      QStringLiteral("Noto Sans Mono CJK KR"), QStringLiteral("Noto Sans Mono CJK JP"),
                      QStringLiteral("Noto Sans Mono CJK HK"), QStringLiteral("Noto Color Emoji"),
                      QStringLiteral("Noto Sans Symbols"), QStringLiteral("monospace"), QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(14);
    return font;
}

void TerminalView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_screen)
        m_screen->resize(int(width() / m_cellWidth), int(height() / lineHeight));
}

void TerminalView::paintEvent(QPaintEvent* event)
{
    if (!m_screen)
        return;
    QPainter painter(this);
    painter.setFont(m_font);
    const QList<QList<TerminalScreen::Cell>> grid = m_screen->cells();
    const QFontMetricsF metrics(m_font);
    const qreal baseline = (lineHeight - metrics.height()) / 2 + metrics.ascent();
    const QColor defaultBackground = argb(TerminalScreen::defaultBackground);
    const QRect dirty = event->rect();
    for (int row = 0; row < grid.size(); ++row) {
        const qreal top = row * lineHeight;
        if (top > dirty.bottom() || top + lineHeight < dirty.top())
            continue;
        const QList<TerminalScreen::Cell>& cells = grid[row];
        for (int column = 0; column < cells.size(); ++column) {
            const TerminalScreen::Cell& cell = cells[column];
            if (cell.width == 0)
                continue; // covered by the wide character before it
            const QRectF box(column * m_cellWidth, top, m_cellWidth * std::max(1, cell.width), lineHeight);
            const QColor background = argb(cell.background);
            // The view has no background of its own: only colours other than the default show.
            if (background != defaultBackground)
                painter.fillRect(box, background);
            if (!cell.text.isEmpty() && cell.text != QLatin1String(" ")) {
                QFont font = m_font;
                font.setBold(cell.bold);
                font.setItalic(cell.italic);
                font.setUnderline(cell.underline);
                font.setStrikeOut(cell.strikeOut);
                if (font != painter.font())
                    painter.setFont(font);
                QColor foreground = argb(cell.foreground);
                if (cell.dim)
                    foreground.setAlphaF(foreground.alphaF() * 0.6);
                painter.setPen(foreground);
                painter.drawText(QPointF(box.left(), top + baseline), cell.text);
            }
            if (cell.selected)
                painter.fillRect(box, argb(TerminalScreen::selectionColor));
        }
    }
    if (m_screen->cursorVisible()) {
        const QPoint cursor = m_screen->cursorPosition();
        painter.fillRect(QRectF(cursor.x() * m_cellWidth, cursor.y() * lineHeight, m_cellWidth, lineHeight),
                         argb(TerminalScreen::cursorColor));
    }
}

QPoint TerminalView::cellAt(const QPointF& position) const
{
    return QPoint(int(std::floor(position.x() / m_cellWidth)), int(std::floor(position.y() / lineHeight)));
}

void TerminalView::keyPressEvent(QKeyEvent* event)
{
    if (!m_screen)
        return;
    runLoggingErrors("Error sending a key to the terminal: ", [&] {
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        const bool control = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
        const bool shift = modifiers & Qt::ShiftModifier;
        if (control && shift && event->key() == Qt::Key_C)
            return copySelection();
        if ((control && shift && event->key() == Qt::Key_V) || (shift && event->key() == Qt::Key_Insert))
            return pasteClipboard();
        if (const std::optional<Key> key = terminalKey(event->key())) {
            m_screen->sendKey(*key, terminalModifiers(modifiers));
            return;
        }
        // Control or Alt with a character: the key itself, not the text the platform composed.
        if ((control || (modifiers & Qt::AltModifier)) && event->key() >= Qt::Key_Space && event->key() <= Qt::Key_AsciiTilde) {
            char32_t character = char32_t(event->key());
            if (character >= 'A' && character <= 'Z' && !shift)
                character += 'a' - 'A';
            m_screen->sendCharacter(character, terminalModifiers(modifiers));
            return;
        }
        if (!event->text().isEmpty())
            m_screen->sendText(event->text());
    });
    event->accept();
}

bool TerminalView::focusNextPrevChild(bool)
{
    return false; // Tab belongs to the shell
}

void TerminalView::mousePressEvent(QMouseEvent* event)
{
    if (!m_screen || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (m_screen->hasSelection()) {
        m_screen->clearSelection();
        return;
    }
    const QPoint cell = cellAt(event->position());
    m_screen->startSelection(cell.x(), cell.y());
    m_selecting = true;
}

void TerminalView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_screen || !m_selecting)
        return;
    const QPoint cell = cellAt(event->position());
    m_screen->extendSelection(cell.x(), cell.y());
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_screen || !m_selecting)
        return QWidget::mouseReleaseEvent(event);
    m_selecting = false;
    // A click without a drag selects nothing.
    if (m_screen->selectedText().isEmpty())
        m_screen->clearSelection();
}

void TerminalView::wheelEvent(QWheelEvent* event)
{
    if (!m_screen)
        return;
    // Three lines a notch; trackpads send fractions of a notch.
    m_wheelRemainder += event->angleDelta().y() / 120.0 * 3;
    const int lines = int(m_wheelRemainder);
    m_wheelRemainder -= lines;
    if (lines > 0)
        m_screen->scrollUp(lines);
    else if (lines < 0)
        m_screen->scrollDown(-lines);
    event->accept();
}

void TerminalView::copySelection()
{
    if (m_screen->hasSelection())
        QApplication::clipboard()->setText(m_screen->selectedText());
}

void TerminalView::pasteClipboard()
{
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        m_screen->paste(text);
}

} // namespace benchloft
