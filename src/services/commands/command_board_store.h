#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QList>
#include <QObject>

#include <memory>

namespace benchloft {

class CommandBoardDao;
class CommandGroup;
class CommandService;
class FailureNotices;

// Keeps the Commands board across runs: restore() puts the saved groups and tasks into the
// registry (or the default group, when no board was ever saved), and from then on every change of
// the registry or of a group's names, tasks or order is written, one snapshot at a time through
// the database worker, so the last change lands last. Running state is not saved. A failed load
// or save reaches the user through the failure notices; after a failed load nothing is written
// during this run, so the stored board is never replaced by a partial one.
class CommandBoardStore : public QObject {
    Q_OBJECT
public:
    CommandBoardStore(CommandBoardDao& dao, CommandService& registry, FailureNotices& notices,
                      QObject* parent = nullptr);
    // A change made just before the end is still queued for writing.
    ~CommandBoardStore() override;

    // Once per run. Saved groups go before any group added to the registry while loading.
    QFuture<void> restore();
    // The last write queued (a finished future before the first), for the way out and for tests.
    QFuture<void> lastWrite() const { return m_lastWrite; }

    // The group a board that was never saved starts with.
    static std::shared_ptr<CommandGroup> defaultGroup();
    // The board's text: a JSON array of the groups' own JSON objects, in order.
    static QByteArray encode(const QList<std::shared_ptr<CommandGroup>>& groups);
    // Throws CommandFormatError.
    static QList<std::shared_ptr<CommandGroup>> decode(QByteArrayView json);

private:
    void adopt(const QList<std::shared_ptr<CommandGroup>>& saved, bool seedDefault);
    void followGroups();
    void scheduleSave();
    void save();

    CommandBoardDao& m_dao;
    CommandService& m_registry;
    FailureNotices& m_notices;
    bool m_restoreStarted = false;
    bool m_saving = false; // true once a restore succeeded
    bool m_saveScheduled = false;
    QByteArray m_lastQueued;
    QFuture<void> m_lastWrite = QtFuture::makeReadyFuture();
};

} // namespace benchloft
