#pragma once

#include <QList>
#include <QObject>

#include <memory>

namespace benchloft {

class CommandGroup;

// The registry of the commands board's groups, in creation order; the application context owns it. A change notifier:
// changed() is emitted after every add and remove. runningChanged() is emitted whenever a task of
// a registered group starts or stops (a shell that ends by itself included), and when a group
// removed while running takes its tasks down with it. CommandBoardStore saves and restores it.
class CommandService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The application's registry: the one the application context made and registered. Throws
    // Error while no context is alive.
    static CommandService& instance();
    // Called by the application context only: registry becomes (or, null, stops being) instance().
    static void setInstance(CommandService* registry);

    const QList<std::shared_ptr<CommandGroup>>& groups() const { return m_groups; }
    void addGroup(std::shared_ptr<CommandGroup> group);
    // Adds the group at index (clamped to the list) and notifies.
    void insertGroup(qsizetype index, std::shared_ptr<CommandGroup> group);
    // Disposes the group (which stops its running tasks), removes it and notifies once.
    void removeGroup(const std::shared_ptr<CommandGroup>& group);

    // Ends every process any session of this program started, and waits (briefly) until they are
    // gone. Also runs by itself when the application is about to quit; safe to call more than once.
    static void shutdown();

signals:
    void changed();
    void runningChanged();
    // Forwards every registered group's CommandGroup::runReported.
    void runReported();

private:
    QList<std::shared_ptr<CommandGroup>> m_groups;
};

} // namespace benchloft
