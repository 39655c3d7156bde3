#pragma once

#include <QList>
#include <QObject>

#include <memory>

namespace benchloft {

class CommandGroup;

// The process-wide registry of the commands board's groups, in creation order. A change notifier:
// changed() is emitted after every add and remove. runningChanged() is emitted whenever a task of
// a registered group starts or stops (a shell that ends by itself included), and when a group
// removed while running takes its tasks down with it. Never persisted; created on first use.
class CommandService : public QObject {
    Q_OBJECT

public:
    static CommandService& instance();

    const QList<std::shared_ptr<CommandGroup>>& groups() const { return m_groups; }
    void addGroup(std::shared_ptr<CommandGroup> group);
    // Disposes the group (which stops its running tasks), removes it and notifies once.
    void removeGroup(const std::shared_ptr<CommandGroup>& group);

    // Ends every process any session of this program started, and waits (briefly) until they are
    // gone. Also runs by itself when the application is about to quit; safe to call more than once.
    static void shutdown();

signals:
    void changed();
    void runningChanged();

private:
    CommandService() = default;

    QList<std::shared_ptr<CommandGroup>> m_groups;
};

} // namespace benchloft
