#pragma once

#include "canvas_node_item.h"

#include <QHash>
#include <QList>

namespace benchloft {

// The page's view of each node, found by node. Views are only listed as they are added and
// indexed at the first look-up: a canvas is often opened just to be looked at, and indexing
// thousands of views costs a good part of building them.
class NodeItemIndex {
public:
    void reserve(qsizetype count) { m_unindexed.reserve(count); }
    void add(CanvasNodeItem* item) { m_unindexed.append(item); }
    CanvasNodeItem* value(const CanvasNodeModel* node) const { return index().value(node); }
    CanvasNodeItem* take(const CanvasNodeModel* node) { return index().take(node); }
    QList<const CanvasNodeModel*> nodes() const { return index().keys(); }
    bool isEmpty() const { return m_unindexed.isEmpty() && m_index.isEmpty(); }
    void clear()
    {
        m_unindexed.clear();
        m_index.clear();
    }

    // Calls f with every view, in no particular order.
    template <typename F> void forEach(F f) const
    {
        for (CanvasNodeItem* item : m_unindexed)
            f(item);
        for (CanvasNodeItem* item : m_index)
            f(item);
    }

private:
    // The index, with the views listed since the last look-up in it.
    QHash<const CanvasNodeModel*, CanvasNodeItem*>& index() const
    {
        if (!m_unindexed.isEmpty()) {
            m_index.reserve(m_index.size() + m_unindexed.size());
            for (CanvasNodeItem* item : std::as_const(m_unindexed))
                m_index.insert(&item->model(), item);
            m_unindexed.clear();
        }
        return m_index;
    }

    mutable QList<CanvasNodeItem*> m_unindexed;
    mutable QHash<const CanvasNodeModel*, CanvasNodeItem*> m_index;
};

} // namespace benchloft
