/*
 * Draws a TerminalScreen and turns keyboard, mouse and wheel input into terminal input. Each
 * changed signal from the screen goes through m_viewport.follow, then scheduleRepaint, which syncs
 * the scroll bar and invalidates only the rows that changed. paintEvent copies the dirty rows into
 * a snapshot under the screen's lock, then draws each row's backgrounds, text runs, find
 * highlights and selection. m_viewport holds the scroll offset and the selection; the scroll bar,
 * the Shift paging keys, the wheel and jumpToPrompt all move it. Mouse input is either reported to
 * the program, when it asks for that and Shift is not held, or used here for selection, with the
 * primary selection published and pasted where the platform has one.
 */
#include "terminal_view.h"

#include "accessibility.h"

#include "core/error.h"
#include "services/terminal/terminal_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace benchloft {

namespace {

using Key = TerminalScreen::Key;

// Covers only the keys with a terminal meaning of their own; anything else yields nullopt and
// keyPressEvent sends it as a character or text. Backtab becomes Tab, with Shift carried in the
// modifiers.
std::optional<Key> terminalKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Key::Enter;
    case Qt::Key_Backspace:
        return Key::Backspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return Key::Tab;
    case Qt::Key_Escape:
        return Key::Escape;
    case Qt::Key_Up:
        return Key::Up;
    case Qt::Key_Down:
        return Key::Down;
    case Qt::Key_Left:
        return Key::Left;
    case Qt::Key_Right:
        return Key::Right;
    case Qt::Key_Home:
        return Key::Home;
    case Qt::Key_End:
        return Key::End;
    case Qt::Key_PageUp:
        return Key::PageUp;
    case Qt::Key_PageDown:
        return Key::PageDown;
    case Qt::Key_Insert:
        return Key::Insert;
    case Qt::Key_Delete:
        return Key::Delete;
    default:
        break;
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
    setAccessibleRole(this, QAccessible::Terminal);
    setAccessibleName(tr("Terminal"));
    // Click focus only, so Tab never moves focus into the view; the modal focuses it directly when
    // it opens.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true); // motion reports for programs that ask for all motion
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setObjectName(QStringLiteral("terminalScrollBar"));
    m_scrollBar->setAccessibleName(tr("Terminal history"));
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    m_scrollBar->setCursor(Qt::ArrowCursor);
    m_scrollBar->setStyleSheet(QStringLiteral("QScrollBar { background: transparent; width: %1px; margin: 0; }"
                                              "QScrollBar::handle { background: rgba(255, 255, 255, 70); "
                                              "border-radius: 3px; min-height: 24px; margin: 0 1px; }"
                                              "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                                              "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                                   .arg(scrollBarWidth));
    m_scrollBar->hide();
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) { scrollBarMoved(value); });
    const QFontMetricsF metrics(m_font);
    // The grid's column width is the advance of 'M' in this fixed-pitch font; every cell is placed
    // at a multiple of it.
    m_cellWidth = metrics.horizontalAdvance(QLatin1Char('M'));
    // Centres the font's height inside lineHeight. For example, lineHeight 18, height 16 and
    // ascent 13 give a baseline at 1 + 13 = 14.
    m_baseline = (lineHeight - metrics.height()) / 2 + metrics.ascent();
    if (m_screen) {
        // Aligns the viewport with the screen's current state before the first paint, not only on
        // later changes.
        m_viewport.follow(*m_screen);
        connect(m_screen, &TerminalScreen::changed, this, [this] {
            m_viewport.follow(*m_screen);
            scheduleRepaint();
        });
    }
}

TerminalView::~TerminalView()
{
    // Tells the screen this view is gone, so the screen stops taking this view's size into
    // account.
    if (m_screen)
        m_screen->removeView(this);
}

// The scroll bar's value runs opposite to the offset: its maximum is the bottom. With 500 history
// lines, offset 0 gives value 500 and offset 120 gives 380. The signal blocker keeps these updates
// from coming back through scrollBarMoved.
void TerminalView::syncScrollBar()
{
    if (!m_screen)
        return;
    const int history = m_screen->historyLines();
    const QSignalBlocker blocker(m_scrollBar);
    m_scrollBar->setRange(0, history);
    m_scrollBar->setPageStep(std::max(1, m_screen->rows()));
    m_scrollBar->setValue(history - std::min(m_viewport.scrollOffset(), history));
    m_scrollBar->setVisible(history > 0);
}

void TerminalView::scrollBarMoved(int value)
{
    // The inverse of syncScrollBar's mapping: a positive by means the bar moved up into the
    // history.
    const int offset = m_scrollBar->maximum() - value;
    const int by = offset - m_viewport.scrollOffset();
    if ((by > 0 && m_viewport.scrollUp(*m_screen, by)) || (by < 0 && m_viewport.scrollDown(-by)))
        scheduleRepaint();
}

void TerminalView::scheduleRepaint()
{
    syncScrollBar();
    // The cursor's previous row and its current row are both marked, so the old cursor cell is
    // erased and the new one drawn.
    std::vector<bool> rows = m_viewport.takeChangedRows(*m_screen);
    // The cursor is painted over its cell: its old row loses it, its new row gains it.
    const int cursorRow = m_screen->cursorVisible(m_viewport) ? m_screen->cursorPosition().y() : -1;
    for (const int row : {std::exchange(m_cursorRow, cursorRow), cursorRow}) {
        if (row >= 0 && row < int(rows.size()))
            rows[size_t(row)] = true;
    }
    // When every row changed, a single full update is enough.
    if (std::all_of(rows.begin(), rows.end(), [](bool changed) { return changed; }))
        return update();
    // Runs of changed rows become rectangles; update() merges them until the next paint.
    for (size_t row = 0; row < rows.size();) {
        if (!rows[row]) {
            ++row;
            continue;
        }
        size_t end = row;
        while (end < rows.size() && rows[end])
            ++end;
        // floor and ceil cover fractional row heights. Rows 2 to 4 (end 5) at lineHeight 17.5 give
        // top 35 and bottom ceil(87.5) = 88.
        const int top = int(std::floor(double(row) * lineHeight));
        const int bottom = int(std::ceil(double(end) * lineHeight));
        update(QRect(0, top, width(), bottom - top));
        row = end;
    }
}

QFont TerminalView::terminalFont()
{
    QFont font;
    // The order sets the fallback: glyphs missing from the earlier monospace families come from
    // the CJK, emoji and symbol families further down.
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
    if (!m_screen)
        return;
    // A selection made at another size would point at other text.
    m_viewport.clearSelection();
    m_scrollBar->setGeometry(width() - scrollBarWidth, 0, scrollBarWidth, height());
    // Whole cells only: integer truncation leaves any partial column or row at the right or bottom
    // unused. The columns do not include the scroll bar's strip.
    m_screen->setViewSize(this, int((width() - scrollBarWidth) / m_cellWidth), int(height() / lineHeight));
    scheduleRepaint();
}

const QFont& TerminalView::styledFont(uint16_t flags)
{
    // A 4-bit index into the font cache; bold with underline, for example, is 1 | 4 = 5. Each
    // combination is built the first time it is asked for.
    const int key = ((flags & TerminalScreen::BoldStyle) ? 1 : 0) | ((flags & TerminalScreen::ItalicStyle) ? 2 : 0) |
                    ((flags & TerminalScreen::UnderlineStyle) ? 4 : 0) |
                    ((flags & TerminalScreen::StrikeOutStyle) ? 8 : 0);
    std::optional<QFont>& font = m_styledFonts[size_t(key)];
    if (!font) {
        font = m_font;
        font->setBold(key & 1);
        font->setItalic(key & 2);
        font->setUnderline(key & 4);
        font->setStrikeOut(key & 8);
    }
    return *font;
}

void TerminalView::paintEvent(QPaintEvent* event)
{
    if (!m_screen)
        return;
    QPainter painter(this);
    const QRect dirty = event->rect();
    const int first = std::max(0, int(std::floor(dirty.top() / lineHeight)));
    // dirty.bottom() is inclusive, so last is the row holding the rect's final pixel row.
    const int last = int(std::floor(dirty.bottom() / lineHeight));
    // Everything this paint shows, copied under one short lock: the I/O thread waits at most for
    // that copy, never for the drawing.
    m_screen->snapshot(m_viewport, first, last, m_snapshot);
    // paintRow adds the view row to this line number to get the absolute line it compares with the
    // find highlights.
    m_paintLine = m_snapshot.firstLine;
    const QRegion& region = event->region();
    for (int i = 0; i < m_snapshot.rowCount; ++i) {
        const int row = m_snapshot.firstRow + i;
        // The box is one pixel taller than the ceiling of the row height, so fractional rows are
        // not missed; rows outside the exposed region are skipped.
        const QRect box(0, int(std::floor(row * lineHeight)), width(), int(std::ceil(lineHeight)) + 1);
        if (!region.intersects(box))
            continue;
        // Swapping lends the snapshot's row to m_row without copying it. Swapping back returns the
        // buffers to the snapshot so their storage is reused on the next paint.
        std::swap(m_row, m_snapshot.rows[size_t(i)]);
        paintRow(painter, row);
        std::swap(m_row, m_snapshot.rows[size_t(i)]);
    }
    // The cursor is drawn last, as a filled cell over whatever text is under it.
    if (m_snapshot.cursorVisible) {
        const QPoint cursor = m_snapshot.cursor;
        painter.fillRect(QRectF(cursor.x() * m_cellWidth, cursor.y() * lineHeight, m_cellWidth, lineHeight),
                         argb(TerminalScreen::cursorColor));
    }
}

void TerminalView::paintRow(QPainter& painter, int row)
{
    const qreal top = row * lineHeight;
    const std::vector<TerminalScreen::RowCell>& cells = m_row.cells;
    const int count = int(cells.size());
    // Colours are resolved once per style of the row, not per cell.
    thread_local std::vector<QRgb> foregrounds, backgrounds;
    foregrounds.clear();
    backgrounds.clear();
    for (const TerminalScreen::CellStyle& style : m_row.styles) {
        foregrounds.push_back(TerminalScreen::foregroundOf(style));
        backgrounds.push_back(TerminalScreen::backgroundOf(style));
    }

    // Backgrounds in runs of one colour; the view has none of its own, so the default shows through.
    for (int x = 0; x < count;) {
        // Cells hold a style index; backgrounds[] was resolved per style above, so this is a
        // lookup, not a colour computation.
        const QRgb background = backgrounds[cells[size_t(x)].style];
        int end = x + 1;
        while (end < count && backgrounds[cells[size_t(end)].style] == background)
            ++end;
        if (background != TerminalScreen::defaultBackground)
            painter.fillRect(QRectF(x * m_cellWidth, top, (end - x) * m_cellWidth, lineHeight), argb(background));
        x = end;
    }

    // Text in runs of one style. Latin characters share the grid's advance and go out as one
    // string; anything else (wide, combining, other scripts that may come from a fallback font)
    // is placed cell by cell so the grid never drifts.
    thread_local QString run;
    // Code points below 0x250 (Latin up to Extended-B). A run goes on while the style stays the
    // same, the width stays 1 and the characters stay simple.
    auto simple = [](uint32_t content) { return content < 0x250; };
    for (int x = 0; x < count;) {
        const TerminalScreen::RowCell& cell = cells[size_t(x)];
        // Nothing to draw for these: width 0 is the right half of a wide character, and empty or
        // space cells show only the background already filled.
        if (cell.width == 0 || cell.content == 0 || cell.content == ' ') {
            ++x;
            continue;
        }
        const TerminalScreen::CellStyle& style = m_row.styles[cell.style];
        const QFont& font = styledFont(style.flags);
        if (painter.font() != font)
            painter.setFont(font);
        QColor foreground = argb(foregrounds[cell.style]);
        // Dim text is drawn at 60 % of its colour's alpha.
        if (style.flags & TerminalScreen::DimStyle)
            foreground.setAlphaF(foreground.alphaF() * 0.6f);
        painter.setPen(foreground);
        run.clear();
        int end = x;
        if (simple(cell.content)) {
            while (end < count && cells[size_t(end)].style == cell.style && cells[size_t(end)].width == 1 &&
                   simple(cells[size_t(end)].content)) {
                // An empty cell inside a run becomes a space, so the characters after it keep
                // their columns.
                run += cells[size_t(end)].content == 0 ? QLatin1Char(' ') : QChar(char16_t(cells[size_t(end)].content));
                ++end;
            }
        } else {
            // With the flag set, the rest of the value indexes the row's cluster strings, which
            // hold several code points for one cell.
            if (cell.content & TerminalScreen::clusterFlag) {
                run = m_row.clusters[cell.content & ~TerminalScreen::clusterFlag];
            } else {
                const auto code = char32_t(cell.content);
                run = QString::fromUcs4(&code, 1);
            }
            end = x + 1;
        }
        painter.drawText(QPointF(x * m_cellWidth, top + m_baseline), run);
        x = end;
    }

    // The highlights must be sorted by line for lower_bound. A match whose index equals
    // m_currentHighlight is filled orange; the others are filled a fainter yellow.
    if (!m_highlights.empty()) {
        const uint64_t line = m_paintLine + uint64_t(row);
        auto match = std::lower_bound(m_highlights.begin(), m_highlights.end(), line,
                                      [](const TerminalScreen::Match& m, uint64_t l) { return m.line < l; });
        for (; match != m_highlights.end() && match->line == line; ++match) {
            const bool current = match - m_highlights.begin() == m_currentHighlight;
            painter.fillRect(QRectF(match->column * m_cellWidth, top, match->length * m_cellWidth, lineHeight),
                             current ? QColor(0xFF, 0x98, 0x00, 0xB0) : QColor(0xFF, 0xEB, 0x3B, 0x60));
        }
    }

    // The selection is filled last, over the text and the highlights, in runs of selected cells.
    for (int x = 0; x < count;) {
        if (!cells[size_t(x)].selected) {
            ++x;
            continue;
        }
        int end = x + 1;
        while (end < count && cells[size_t(end)].selected)
            ++end;
        painter.fillRect(QRectF(x * m_cellWidth, top, (end - x) * m_cellWidth, lineHeight),
                         argb(TerminalScreen::selectionColor));
        x = end;
    }
}

// The matches are expected sorted by line, and current indexes into them (-1 for none). A full
// update redraws the old and the new highlights alike.
void TerminalView::setHighlights(std::vector<TerminalScreen::Match> matches, int current)
{
    m_highlights = std::move(matches);
    m_currentHighlight = current;
    update();
}

void TerminalView::showLine(uint64_t line)
{
    if (!m_screen)
        return;
    // update() follows even when nothing scrolled, so highlights on rows already in view are
    // redrawn.
    if (m_viewport.scrollTo(*m_screen, m_screen->scrollOffsetShowing(line)))
        scheduleRepaint();
    update();
}

bool TerminalView::jumpToPrompt(int direction)
{
    if (!m_screen)
        return false;
    // The prompt lines are searched with binary search, so they must be ascending.
    const std::vector<uint64_t> prompts = m_screen->promptLines();
    const uint64_t top = m_screen->lineAt(m_viewport, 0);
    std::optional<uint64_t> target;
    if (direction < 0) {
        // Backward: the last prompt strictly above the top row. Forward, below: the first prompt
        // strictly after it.
        const auto before = std::lower_bound(prompts.begin(), prompts.end(), top);
        if (before != prompts.begin())
            target = *std::prev(before);
    } else {
        const auto after = std::upper_bound(prompts.begin(), prompts.end(), top);
        if (after != prompts.end())
            target = *after;
    }
    // The prompt goes to the top row; one already on the live screen means the bottom.
    const int history = m_screen->historyLines();
    const int offset =
        target ? std::clamp(history - int(*target - m_screen->firstLine()), 0, history) : (direction < 0 ? -1 : 0);
    if (offset < 0)
        return false;
    const bool moved = m_viewport.scrollTo(*m_screen, offset);
    if (moved)
        scheduleRepaint();
    update();
    return moved;
}

QPoint TerminalView::cellAt(const QPointF& position) const
{
    // floor, not truncation, so positions left of or above the widget give negative cells.
    return QPoint(int(std::floor(position.x() / m_cellWidth)), int(std::floor(position.y() / lineHeight)));
}

// Decides, during ShortcutOverride, which keys the terminal keeps. The platform's Quit keys are
// swallowed, and so is everything else except Control+Shift chords without Alt, which reach
// shortcuts such as the modal's find and close. Among those chords, only C, V and Q are kept here.
// The keypad modifier is dropped so keypad keys compare like the others.
bool TerminalView::wantsKey(int key, Qt::KeyboardModifiers modifiers)
{
    const QKeySequence pressed(QKeyCombination(modifiers & ~Qt::KeypadModifier, Qt::Key(key)));
    for (const QKeySequence& quit : QKeySequence::keyBindings(QKeySequence::Quit)) {
        if (quit.matches(pressed) == QKeySequence::ExactMatch)
            return true; // nothing typed into a terminal quits the application
    }
    const bool control = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = modifiers & Qt::ShiftModifier;
    if (control && shift && !(modifiers & Qt::AltModifier))
        return key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_Q;
    return true;
}

bool TerminalView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (wantsKey(key->key(), key->modifiers())) {
            event->accept(); // delivered as a key press, before any shortcut
            return true;
        }
    }
    return QWidget::event(event);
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
        // Shift+Insert pastes as well, as it does in other terminals.
        if ((control && shift && event->key() == Qt::Key_V) || (shift && event->key() == Qt::Key_Insert))
            return pasteClipboard();
        // Shift with the paging keys moves through the history instead of reaching the program.
        if (shift && !control && !(modifiers & Qt::AltModifier)) {
            // A page is one row less than the screen, so one line stays in view: 24 rows scroll by
            // 23.
            const int page = std::max(1, m_screen->rows() - 1);
            bool moved = false;
            switch (event->key()) {
            case Qt::Key_PageUp:
                moved = m_viewport.scrollUp(*m_screen, page);
                break;
            case Qt::Key_PageDown:
                moved = m_viewport.scrollDown(page);
                break;
            case Qt::Key_Home:
                moved = m_viewport.scrollUp(*m_screen, m_screen->historyLines());
                break;
            case Qt::Key_End:
                moved = m_viewport.scrollToBottom();
                break;
            case Qt::Key_Up:
                moved = jumpToPrompt(-1);
                break;
            case Qt::Key_Down:
                moved = jumpToPrompt(1);
                break;
            default:
                // Other Shift combinations are not paging; they go on as ordinary input.
                goto notPaging;
            }
            if (moved)
                scheduleRepaint();
            return;
        }
    notPaging:
        // A modifier pressed alone is no input: holding Shift for the next Shift+PgUp or Shift+Up
        // must not lose the place in the history.
        switch (event->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return;
        default:
            break;
        }
        // Any input brings the view back to the bottom, where the program answers.
        if (m_viewport.scrollToBottom())
            scheduleRepaint();
        if (const std::optional<Key> key = terminalKey(event->key())) {
            m_screen->sendKey(*key, terminalModifiers(modifiers));
            return;
        }
        // Control or Alt with a character: the key itself, not the text the platform composed.
        if ((control || (modifiers & Qt::AltModifier)) && event->key() >= Qt::Key_Space &&
            event->key() <= Qt::Key_AsciiTilde) {
            char32_t character = char32_t(event->key());
            if (character >= 'A' && character <= 'Z' && !shift)
                character += 'a' - 'A';
            // Control with a key that has no control character (Control+1, Control+9): the key.
            if (!m_screen->sendCharacter(character, terminalModifiers(modifiers)))
                m_screen->sendCharacter(character, terminalModifiers(modifiers & ~Qt::ControlModifier));
            return;
        }
        // What is left, such as plain letters or dead-key results, is sent as the text the
        // platform composed.
        if (!event->text().isEmpty())
            m_screen->sendText(event->text());
    });
    event->accept();
}

bool TerminalView::focusNextPrevChild(bool)
{
    return false; // Tab belongs to the shell
}

namespace {

TerminalScreen::MouseButton mouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return TerminalScreen::MouseButton::Left;
    case Qt::MiddleButton:
        return TerminalScreen::MouseButton::Middle;
    case Qt::RightButton:
        return TerminalScreen::MouseButton::Right;
    default:
        return TerminalScreen::MouseButton::None;
    }
}

// Characters a double click takes as part of a word: letters, digits and those of paths and links.
bool wordCharacter(uint32_t content)
{
    // Cluster cells and code points beyond the 16-bit range always count as part of a word; an
    // empty cell never does.
    if (content == 0 || (content & TerminalScreen::clusterFlag))
        return content != 0;
    if (content > 0xFFFF)
        return true;
    const QChar c{char16_t(content)};
    return c.isLetterOrNumber() || QStringView(u"_-.~/:@+%#=?&").contains(c);
}

} // namespace

bool TerminalView::reportsMouse(Qt::KeyboardModifiers modifiers) const
{
    // Holding Shift overrides reporting, so text can still be selected while a program takes the
    // mouse.
    return m_screen && !(modifiers & Qt::ShiftModifier) && m_screen->mouseReporting();
}

void TerminalView::selectWordAt(const QPoint& cell)
{
    // m_row is filled for this row; if it cannot be read, nothing is selected.
    if (!m_screen->readRow(m_viewport, cell.y(), m_row))
        return;
    const auto& cells = m_row.cells;
    const int count = int(cells.size());
    int x = std::clamp(cell.x(), 0, count - 1);
    // The right half of a wide character moves to its left half, so the character is looked at as
    // a whole.
    if (cells[size_t(x)].width == 0 && x > 0)
        --x; // the right half of a wide character
    // Width-0 cells count as word parts, so a wide character is never split at either end.
    auto part = [&](int i) { return cells[size_t(i)].width == 0 || wordCharacter(cells[size_t(i)].content); };
    int from = x, to = x;
    // Clicking a non-word character selects that single cell.
    if (part(x)) {
        while (from > 0 && part(from - 1))
            --from;
        while (to + 1 < count && part(to + 1))
            ++to;
    }
    m_viewport.startSelection(*m_screen, from, cell.y());
    m_viewport.extendSelection(*m_screen, to, cell.y());
    scheduleRepaint();
    publishSelection();
}

void TerminalView::selectLineAt(int row)
{
    m_viewport.startSelection(*m_screen, 0, row);
    // The whole row, from the first column to the last.
    m_viewport.extendSelection(*m_screen, m_screen->columns() - 1, row);
    scheduleRepaint();
    publishSelection();
}

void TerminalView::publishSelection()
{
    QClipboard* clipboard = QApplication::clipboard();
    // Only platforms with a primary selection get one; elsewhere only copySelection reaches the
    // clipboard.
    if (clipboard->supportsSelection() && m_viewport.hasSelection())
        clipboard->setText(m_screen->selectedText(m_viewport), QClipboard::Selection);
}

void TerminalView::pastePrimarySelection()
{
    QClipboard* clipboard = QApplication::clipboard();
    // Without a primary selection, a middle click pastes the regular clipboard.
    const QString text =
        clipboard->text(clipboard->supportsSelection() ? QClipboard::Selection : QClipboard::Clipboard);
    if (text.isEmpty())
        return;
    if (m_viewport.scrollToBottom())
        scheduleRepaint();
    m_screen->paste(text);
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_screen)
        return;
    const QPoint cell = cellAt(event->position());
    // When the program takes the mouse, or for other buttons, the second click is handled as
    // another press.
    if (reportsMouse(event->modifiers()) || event->button() != Qt::LeftButton)
        return mousePressEvent(event); // a second press for the program
    m_selecting = false;
    selectWordAt(cell);
    // The timer and the cell let a third click in time on the same row select the whole line.
    m_doubleClicked.start();
    m_doubleClickCell = cell;
}

void TerminalView::mousePressEvent(QMouseEvent* event)
{
    if (!m_screen)
        return QWidget::mousePressEvent(event);
    const QPoint cell = cellAt(event->position());
    if (reportsMouse(event->modifiers())) {
        setFocus(Qt::MouseFocusReason);
        m_reportedButton = event->button();
        m_reportedCell = cell;
        m_screen->sendMouse(TerminalScreen::MouseAction::Press, mouseButton(event->button()), cell.x(), cell.y(),
                            terminalModifiers(event->modifiers()));
        return;
    }
    if (event->button() == Qt::MiddleButton)
        return pastePrimarySelection();
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A third click within the double-click interval on the same row selects the line. The timer
    // is invalidated so a fourth click starts over.
    if (m_doubleClicked.isValid() && m_doubleClicked.elapsed() < QApplication::doubleClickInterval() &&
        cell.y() == m_doubleClickCell.y()) {
        m_doubleClicked.invalidate();
        return selectLineAt(cell.y());
    }
    // A click while text is selected only clears the selection; the next click starts a new one.
    if (m_viewport.clearSelection()) {
        scheduleRepaint();
        return;
    }
    m_viewport.startSelection(*m_screen, cell.x(), cell.y());
    m_selecting = true;
    scheduleRepaint();
}

void TerminalView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_screen)
        return;
    if (reportsMouse(event->modifiers()) && !m_selecting) {
        const QPoint cell = cellAt(event->position());
        // Motion is reported once per cell; m_reportedButton is NoButton when motion comes with no
        // reported press.
        if (cell == m_reportedCell)
            return; // one report a cell
        m_reportedCell = cell;
        m_screen->sendMouse(TerminalScreen::MouseAction::Move, mouseButton(m_reportedButton), cell.x(), cell.y(),
                            terminalModifiers(event->modifiers()));
        return;
    }
    if (!m_selecting)
        return;
    const QPoint cell = cellAt(event->position());
    m_viewport.extendSelection(*m_screen, cell.x(), cell.y());
    scheduleRepaint();
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the release of the button whose press was reported is sent, and that button is then
    // forgotten.
    if (m_screen && m_reportedButton != Qt::NoButton && event->button() == m_reportedButton) {
        const QPoint cell = cellAt(event->position());
        m_screen->sendMouse(TerminalScreen::MouseAction::Release, mouseButton(m_reportedButton), cell.x(), cell.y(),
                            terminalModifiers(event->modifiers()));
        m_reportedButton = Qt::NoButton;
        return;
    }
    if (!m_screen || !m_selecting)
        return QWidget::mouseReleaseEvent(event);
    m_selecting = false;
    // A click without a drag selects nothing.
    if (m_screen->selectedText(m_viewport).isEmpty() && m_viewport.clearSelection())
        scheduleRepaint();
    publishSelection();
}

void TerminalView::wheelEvent(QWheelEvent* event)
{
    if (!m_screen)
        return;
    event->accept();
    if (reportsMouse(event->modifiers())) {
        // One report a notch, where the pointer is.
        m_wheelReportRemainder += event->angleDelta().y();
        const QPoint cell = cellAt(event->position());
        for (; m_wheelReportRemainder >= 120; m_wheelReportRemainder -= 120)
            m_screen->sendMouse(TerminalScreen::MouseAction::WheelUp, TerminalScreen::MouseButton::None, cell.x(),
                                cell.y(), terminalModifiers(event->modifiers()));
        for (; m_wheelReportRemainder <= -120; m_wheelReportRemainder += 120)
            m_screen->sendMouse(TerminalScreen::MouseAction::WheelDown, TerminalScreen::MouseButton::None, cell.x(),
                                cell.y(), terminalModifiers(event->modifiers()));
        return;
    }
    // Three lines a notch; trackpads send fractions of a notch.
    m_wheelRemainder += event->angleDelta().y() / 120.0 * 3;
    const int lines = int(m_wheelRemainder);
    m_wheelRemainder -= lines;
    if (m_screen->wheelSendsCursorKeys()) {
        // Full-screen programs (less, vim) scroll by the cursor keys, as with xterm's alternate scroll.
        for (int i = 0; i < std::abs(lines); ++i)
            m_screen->sendKey(lines > 0 ? Key::Up : Key::Down);
        return;
    }
    if ((lines > 0 && m_viewport.scrollUp(*m_screen, lines)) || (lines < 0 && m_viewport.scrollDown(-lines)))
        scheduleRepaint();
}

void TerminalView::copySelection()
{
    if (m_viewport.hasSelection())
        QApplication::clipboard()->setText(m_screen->selectedText(m_viewport));
}

void TerminalView::pasteClipboard()
{
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // Pasting brings the view back to the bottom first, as typed input does.
    if (m_viewport.scrollToBottom())
        scheduleRepaint();
    m_screen->paste(text);
}

} // namespace benchloft
