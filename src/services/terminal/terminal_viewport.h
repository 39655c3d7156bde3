#pragma once

#include <cstdint>
#include <vector>

namespace benchloft {

class TerminalScreen;

// What one view of a terminal shows: how far it is scrolled up from the bottom, its selection,
// and which of its rows it still has to repaint. Each view owns one, so several views of one
// session scroll and select independently; the screen only reads it and never moves it.
//
// Positions are counted from the last line of the buffer ("from the bottom"), so they hold while
// the screen is unchanged; follow() moves them with new output so a scrolled view keeps showing
// the lines it showed and a selection stays on its text. UI thread only.
class TerminalViewport {
public:
    struct Point {
        int column = 0;
        int fromBottom = 0; // 0 is the last line of the buffer
    };

    int scrollOffset() const { return m_scrollOffset; }
    // Each returns whether the view moved; scrolling up stops at the oldest line of the history.
    bool scrollUp(const TerminalScreen& screen, int lines);
    bool scrollDown(int lines);
    bool scrollToBottom();
    // To this many lines above the bottom (within the history).
    bool scrollTo(const TerminalScreen& screen, int offset);
    // Takes in output that arrived since the last call (call it on every TerminalScreen::changed).
    void follow(const TerminalScreen& screen);

    // Selection in view coordinates (column, row); the view may scroll between start and extend.
    void startSelection(const TerminalScreen& screen, int column, int row);
    void extendSelection(const TerminalScreen& screen, int column, int row);
    bool clearSelection();
    bool hasSelection() const { return m_hasSelection; }
    // Ends of the selection, the earlier one first.
    Point selectionFirst() const;
    Point selectionLast() const;

    // Rows of the view whose content changed since the last call: all of them after the view
    // scrolled, its selection changed, the screen was resized or output moved a scrolled view.
    // Sized to the screen's rows.
    std::vector<bool> takeChangedRows(const TerminalScreen& screen);

private:
    Point pointAt(const TerminalScreen& screen, int column, int row) const;

    int m_scrollOffset = 0;
    bool m_hasSelection = false;
    Point m_start, m_end;
    uint64_t m_seenPushed = 0;
    uint64_t m_paintedGeneration = 0;
    bool m_moved = true;
};

} // namespace benchloft
