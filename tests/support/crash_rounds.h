#pragma once

#include "services/canvas/canvas_item_input.h"

#include <QList>

namespace benchloft::test {

// The node list that round n of the crash driver saves: its size and content vary with n, and
// the nodes carry no ids, so a save that interleaved with another would leave duplicates.
inline QList<CanvasItemInput> nodesForRound(int round)
{
    QList<CanvasItemInput> nodes;
    for (int i = 0; i < (round * 7) % 23; ++i)
        nodes.append(CanvasItemInput{std::nullopt, QStringLiteral("note"),
                                     QStringLiteral("round %1 node %2").arg(round).arg(i), double(i), double(round),
                                     300, 200});
    return nodes;
}

} // namespace benchloft::test
