/*
 * Searches canvas nodes for text, case-insensitively, looking in different fields by node kind.
 * fieldOf names the first field that matches in a node. findOnCanvas keeps one labelled hit per
 * node and orders the hits by each node's top-left corner.
 */
#include "canvas_search.h"

#include "services/commands/command_group.h"
#include "services/commands/command_session.h"
#include "services/commands/command_task.h"
#include "services/terminal/terminal_screen.h"

#include <QFileInfo>

#include <algorithm>

namespace benchloft {

namespace {

bool holds(const QString& haystack, const QString& text)
{
    return haystack.contains(text, Qt::CaseInsensitive);
}

// Where in a command group text is found first, or an empty string.
QString commandField(const CommandGroup& group, const QString& text)
{
    // The order of the checks decides the label: a group name match wins over any task, and within
    // a task its name is checked before its command.
    if (holds(group.groupName(), text))
        return QStringLiteral("group name");
    for (const auto& task : group.tasks()) {
        if (holds(task->name, text))
            return QStringLiteral("task name");
        if (holds(task->command, text))
            return QStringLiteral("command");
    }
    // Output last: the terminal's search walks its whole scroll-back.
    for (const auto& task : group.tasks()) {
        const std::shared_ptr<CommandSession> session = group.sessionOf(task);
        // Tasks without a session or a terminal are skipped; any non-empty result from find counts
        // as a match.
        if (session && session->terminal() && !session->terminal()->find(text, 1).empty())
            return QStringLiteral("output of %1").arg(task->name);
    }
    return {};
}

QString fieldOf(const CanvasNodeModel& node, const QString& text)
{
    switch (node.kind()) {
    case CanvasNodeModel::Kind::Note:
        // The static casts rely on kind() naming the node's actual subclass.
        return holds(static_cast<const CanvasNoteModel&>(node).content, text) ? QStringLiteral("note") : QString();
    case CanvasNodeModel::Kind::Command: {
        const auto& group = static_cast<const CanvasCommandModel&>(node).group;
        // A command node without a group yields no hit.
        return group ? commandField(*group, text) : QString();
    }
    case CanvasNodeModel::Kind::Image: {
        const auto& path = static_cast<const CanvasImageModel&>(node).imagePath;
        // Only the last path segment is searched, so the folders in a path never match.
        return path && holds(QFileInfo(*path).fileName(), text) ? QStringLiteral("image file name") : QString();
    }
    }
    return {};
}

} // namespace

QList<CanvasHit> findOnCanvas(const QList<std::shared_ptr<CanvasNodeModel>>& nodes, const QString& text)
{
    QList<CanvasHit> hits;
    // Empty text returns before any node is examined.
    if (text.isEmpty())
        return hits;
    for (const auto& node : nodes) {
        if (QString field = fieldOf(*node, text); !field.isEmpty())
            hits.append({node, std::move(field)});
    }
    // stable_sort keeps list order among nodes that share the same corner.
    std::stable_sort(hits.begin(), hits.end(), [](const CanvasHit& a, const CanvasHit& b) {
        const QPointF p = a.node->position;
        const QPointF q = b.node->position;
        // A node at (100, 50) comes before one at (0, 80); x decides only when the y values are
        // equal.
        return p.y() != q.y() ? p.y() < q.y() : p.x() < q.x();
    });
    return hits;
}

} // namespace benchloft
