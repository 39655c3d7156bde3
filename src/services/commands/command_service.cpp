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
    m_groups.append(std::move(group));
    emit changed();
}

void CommandService::removeGroup(const std::shared_ptr<CommandGroup>& group)
{
    group->dispose();
    m_groups.removeIf([&](const std::shared_ptr<CommandGroup>& g) { return g == group; });
    emit changed();
}

void CommandService::shutdown()
{
    PtyProcess::terminateAll();
}

} // namespace benchloft
