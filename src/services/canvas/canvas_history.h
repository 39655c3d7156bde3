#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

namespace benchloft {

class CanvasNodeModel;

// One step the user can undo: what a node list looked like around one action. Nodes are held by
// pointer, so a step undone and redone brings back the very nodes (and running command groups)
// it took away.
struct CanvasEdit {
    enum class Kind { Add, Remove, Frame, Raise, Text };
    struct Frame {
        QPointF position;
        QSizeF size;
        bool operator==(const Frame&) const = default;
    };
    struct Entry {
        std::shared_ptr<CanvasNodeModel> node;
        qsizetype index = 0; // Add/Remove: where the node sits in paint order; Raise: where it was
        Frame before;        // Frame
        Frame after;
        QString textBefore; // Text
        QString textAfter;
    };

    Kind kind = Kind::Add;
    std::vector<Entry> entries; // Remove: by ascending index
};

// The undo and redo stacks of the open canvas, bounded in depth. A new step clears what could be
// redone. Consecutive text edits of one note merge into one step until something else happens.
class CanvasHistory {
public:
    static constexpr qsizetype maxDepth = 200;

    void push(CanvasEdit edit);
    // The step to undo (moved to the redo stack), or nullptr.
    const CanvasEdit* undo();
    const CanvasEdit* redo();
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    void clear();
    // Ends the running text edit: the next one starts a new step.
    void closeText() { m_textOpen = false; }

private:
    std::vector<CanvasEdit> m_undo;
    std::vector<CanvasEdit> m_redo;
    bool m_textOpen = false;
};

} // namespace benchloft
