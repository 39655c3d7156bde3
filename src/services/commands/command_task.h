#pragma once

#include <QString>

#include <memory>

namespace benchloft {

class CommandSession;

class CommandGroup;

// One shell command with a display name. Groups hold tasks by shared pointer and match them by
// identity; the session is created on the first start and stays attached for the task's life.
// Only the group reaches the session, so every start and stop goes through its notifications.
struct CommandTask {
    CommandTask(QString taskId, QString taskName, QString taskCommand,
                QString taskWorkingDirectory = QStringLiteral("/"))
        : id(std::move(taskId)), name(std::move(taskName)), command(std::move(taskCommand)),
          workingDirectory(std::move(taskWorkingDirectory))
    {
    }

    const QString id;
    QString name;
    const QString command;
    const QString workingDirectory;

private:
    friend class CommandGroup;
    std::shared_ptr<CommandSession> session;
};

} // namespace benchloft
