#include "command_service.h"

#include "command_group.h"
#include "pty_process.h"

namespace benchloft {

CommandService& CommandService::instance()
{
    // Never destroyed: groups hold sessions whose notifiers must not outlive the application object.
    static CommandService* service = new CommandService;
    return *service;
}

void CommandService::addGroup(std::shared_ptr<CommandGroup> group)
{
    connect(group.get(), &CommandGroup::runningChanged, this, &CommandService::runningChanged);
    m_groups.append(std::move(group));
    emit changed();
}

void CommandService::removeGroup(const std::shared_ptr<CommandGroup>& group)
{
    // dispose() stops the tasks without a word from the group, so the registry says it.
    const bool wasRunning = group->isRunning();
    disconnect(group.get(), &CommandGroup::runningChanged, this, &CommandService::runningChanged);
    group->dispose();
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
