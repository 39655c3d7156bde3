/*
 * Keeps undo and redo stacks of canvas edits. push() adds a step and clears redo; undo() and
 * redo() move the top step to the other stack and return a pointer to it that stays valid until
 * the stacks next change. m_textOpen marks a pushed single-entry text step, so later text steps on
 * the same note merge into it until another kind of step, undo, redo or clear ends the burst.
 */
#include "canvas_history.h"

namespace benchloft {

void CanvasHistory::push(CanvasEdit edit)
{
    m_redo.clear();
    const bool text = edit.kind == CanvasEdit::Kind::Text && edit.entries.size() == 1;
    if (text && m_textOpen && !m_undo.empty() && m_undo.back().kind == CanvasEdit::Kind::Text &&
        m_undo.back().entries.front().node == edit.entries.front().node) {
        // Typing is one step per burst on a note, not one per key.
        m_undo.back().entries.front().textAfter = edit.entries.front().textAfter;
        return;
    }
    m_textOpen = text;
    m_undo.push_back(std::move(edit));
    // Past maxDepth the oldest step is dropped, so the earliest edits can no longer be undone.
    if (qsizetype(m_undo.size()) > maxDepth)
        m_undo.erase(m_undo.begin());
}

const CanvasEdit* CanvasHistory::undo()
{
    m_textOpen = false;
    if (m_undo.empty())
        return nullptr;
    m_redo.push_back(std::move(m_undo.back()));
    m_undo.pop_back();
    return &m_redo.back();
}

const CanvasEdit* CanvasHistory::redo()
{
    m_textOpen = false;
    if (m_redo.empty())
        return nullptr;
    m_undo.push_back(std::move(m_redo.back()));
    m_redo.pop_back();
    return &m_undo.back();
}

void CanvasHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
    m_textOpen = false;
}

} // namespace benchloft
