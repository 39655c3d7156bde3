/*
 * Keeps a process-wide pointer to the registry and a list of shared command groups. Adding a group
 * connects its running and run-report signals to the registry's own before storing it; removing it
 * disconnects them, disposes the group, drops it and then notifies. setInstance must come before
 * instance(), which throws otherwise.
 */
#include "command_service.h"

#include "command_group.h"
#include "pty_process.h"

#include "core/error.h"

#include <algorithm>

namespace benchloft {

namespace {
CommandService* applicationRegistry = nullptr;
} // namespace

CommandService& CommandService::instance()
{
    if (!applicationRegistry)
        throw Error(QStringLiteral("the command registry is not open"));
    return *applicationRegistry;
}

void CommandService::setInstance(CommandService* registry)
{
    applicationRegistry = registry;
}

void CommandService::addGroup(std::shared_ptr<CommandGroup> group)
{
    // An index equal to the current size appends the group.
    insertGroup(m_groups.size(), std::move(group));
}

void CommandService::insertGroup(qsizetype index, std::shared_ptr<CommandGroup> group)
{
    connect(group.get(), &CommandGroup::runningChanged, this, &CommandService::runningChanged);
    connect(group.get(), &CommandGroup::runReported, this, &CommandService::runReported);
    // With four groups, index 10 becomes 4 (appended) and index -3 becomes 0.
    m_groups.insert(std::clamp<qsizetype>(index, 0, m_groups.size()), std::move(group));
    emit changed();
}

void CommandService::removeGroup(const std::shared_ptr<CommandGroup>& group)
{
    // dispose() stops the tasks without a word from the group, so the registry says it.
    const bool wasRunning = group->isRunning();
    disconnect(group.get(), &CommandGroup::runningChanged, this, &CommandService::runningChanged);
    disconnect(group.get(), &CommandGroup::runReported, this, &CommandService::runReported);
    group->dispose();
    // Removes every entry holding this pointer, so a group added twice leaves entirely.
    m_groups.removeIf([&](const std::shared_ptr<CommandGroup>& g) { return g == group; });
    if (wasRunning)
        emit runningChanged();
    emit changed();
}

void CommandService::shutdown()
{
    PtyProcess::terminateAll();
}

} // namespace benchloft
