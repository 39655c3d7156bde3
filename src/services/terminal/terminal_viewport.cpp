/*
 * Tracks one view's scroll offset and selection over a TerminalScreen buffer, both counted from
 * the buffer's last line. The scroll calls and follow() change the offset, and follow() also moves
 * the selection up as lines are pushed. Each change sets m_moved, which the next takeChangedRows()
 * turns into a full repaint before clearing it.
 */
#include "terminal_viewport.h"

#include "terminal_screen.h"

#include <algorithm>
#include <utility>

namespace benchloft {

bool TerminalViewport::scrollUp(const TerminalScreen& screen, int lines)
{
    // Scrolling up is capped by the history above the view: with 100 history lines and offset 98,
    // a request for 5 moves 2.
    const int step = std::min(lines, screen.historyLines() - m_scrollOffset);
    if (step <= 0)
        return false;
    m_scrollOffset += step;
    m_moved = true;
    return true;
}

bool TerminalViewport::scrollDown(int lines)
{
    const int step = std::min(lines, m_scrollOffset);
    if (step <= 0)
        return false;
    m_scrollOffset -= step;
    m_moved = true;
    return true;
}

bool TerminalViewport::scrollTo(const TerminalScreen& screen, int offset)
{
    // A zero difference goes to scrollDown(0), which returns false.
    const int by = offset - m_scrollOffset;
    return by > 0 ? scrollUp(screen, by) : scrollDown(-by);
}

bool TerminalViewport::scrollToBottom()
{
    return scrollDown(m_scrollOffset);
}

void TerminalViewport::follow(const TerminalScreen& screen)
{
    const uint64_t pushed = screen.linesPushed();
    // These are the lines pushed since the last call, capped at maxLines so the unsigned
    // difference fits in an int.
    const int moved = static_cast<int>(std::min<uint64_t>(pushed - m_seenPushed, TerminalScreen::maxLines));
    m_seenPushed = pushed;
    // The history may also have been cleared: never point above its oldest line.
    const int history = screen.historyLines();
    // A view at the bottom stays there. A scrolled one moves up by the new lines so it keeps its
    // content: offset 5 with 3 new lines becomes 8, unless the history is shorter.
    const int offset = m_scrollOffset > 0 ? std::min(m_scrollOffset + moved, history) : 0;
    if (offset != m_scrollOffset) {
        m_scrollOffset = offset;
        m_moved = true;
    }
    // The selection shifts even when the view is at the bottom, so it stays on its text as that
    // text scrolls up.
    if (m_hasSelection && moved > 0) {
        m_start.fromBottom += moved;
        m_end.fromBottom += moved;
        m_moved = true;
    }
}

TerminalViewport::Point TerminalViewport::pointAt(const TerminalScreen& screen, int column, int row) const
{
    const int rows = screen.rows();
    row = std::clamp(row, 0, rows - 1);
    // Row 0 is the top: with 24 rows and offset 0, row 23 maps to fromBottom 0 and row 0 maps to
    // 23.
    return {std::clamp(column, 0, screen.columns() - 1), rows - 1 - row + m_scrollOffset};
}

void TerminalViewport::startSelection(const TerminalScreen& screen, int column, int row)
{
    m_start = m_end = pointAt(screen, column, row);
    m_hasSelection = true;
    m_moved = true;
}

void TerminalViewport::extendSelection(const TerminalScreen& screen, int column, int row)
{
    if (!m_hasSelection)
        return;
    m_end = pointAt(screen, column, row);
    m_moved = true;
}

bool TerminalViewport::clearSelection()
{
    if (!m_hasSelection)
        return false;
    m_hasSelection = false;
    m_moved = true;
    return true;
}

TerminalViewport::Point TerminalViewport::selectionFirst() const
{
    // A larger fromBottom is higher up, so it comes earlier; when both ends are equal, the start
    // counts as first.
    const bool startFirst = m_start.fromBottom > m_end.fromBottom ||
                            (m_start.fromBottom == m_end.fromBottom && m_start.column <= m_end.column);
    return startFirst ? m_start : m_end;
}

TerminalViewport::Point TerminalViewport::selectionLast() const
{
    const Point first = selectionFirst();
    return (first.fromBottom == m_start.fromBottom && first.column == m_start.column) ? m_end : m_start;
}

std::vector<bool> TerminalViewport::takeChangedRows(const TerminalScreen& screen)
{
    std::vector<bool> rows;
    // m_moved starts true, so the first call marks every row.
    const bool all = std::exchange(m_moved, false);
    // A scrolled view shows other lines than the screen's rows; any change repaints it whole.
    screen.changedRowsSince(m_paintedGeneration, rows);
    if (all || (m_scrollOffset > 0 && std::find(rows.begin(), rows.end(), true) != rows.end()))
        std::fill(rows.begin(), rows.end(), true);
    // This is recorded after reading, so the next call reports only later changes.
    m_paintedGeneration = screen.generation();
    return rows;
}

} // namespace benchloft
