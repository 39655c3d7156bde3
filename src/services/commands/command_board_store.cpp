/*
 * Restores the Commands board from the database once, merges it into the registry, and from then
 * on writes JSON snapshots whenever the registry or a group changes. restore() loads the text and
 * decodes it. adopt() then inserts the groups, seeds a default group when nothing was saved, and
 * connects to registry and group changes; only there is m_saving set, so a failed load leaves
 * saving off for the run. scheduleSave() folds a burst of changes into one save() on the next
 * event-loop turn, and save() skips text equal to m_lastQueued. The destructor writes a snapshot
 * still pending when the store goes.
 */
#include "command_board_store.h"

#include "command_error.h"
#include "command_group.h"
#include "command_service.h"
#include "command_task.h"

#include "core/error.h"
#include "db/command_board_dao.h"
#include "services/common/failure_notices.h"

#include <QDateTime>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace benchloft {

namespace {

QString notLoaded()
{
    return QObject::tr("Commands not loaded");
}

QString notSaved()
{
    return QObject::tr("Commands not saved");
}

} // namespace

CommandBoardStore::CommandBoardStore(CommandBoardDao& dao, CommandService& registry, FailureNotices& notices,
                                     QObject* parent)
    : QObject(parent), m_dao(dao), m_registry(registry), m_notices(notices)
{
}

CommandBoardStore::~CommandBoardStore()
{
    // Nobody is left to show a notice: a failure of this last write is only logged.
    const QByteArray text = encode(m_registry.groups());
    // Only a save still scheduled is written here, since the timer bound to this object will not
    // fire once it is destroyed; text already queued is not written twice.
    if (m_saveScheduled && text != m_lastQueued)
        m_dao.save(text, QDateTime::currentMSecsSinceEpoch()).onFailed([](const std::exception& error) {
            logError("Error saving the Commands board: ", error);
        });
}

std::shared_ptr<CommandGroup> CommandBoardStore::defaultGroup()
{
    auto group = std::make_shared<CommandGroup>(QStringLiteral("group_1"), QStringLiteral("Default Commands"));
    group->addTask(std::make_shared<CommandTask>(QStringLiteral("task_1"), QStringLiteral("Welcome"),
                                                 QStringLiteral("echo \"Welcome to Commands tab\"; echo \"intro\""),
                                                 QStringLiteral("/")));
    group->addTask(std::make_shared<CommandTask>(QStringLiteral("task_2"), QStringLiteral("ping google"),
                                                 QStringLiteral("ping google.com"), QStringLiteral("/")));
    return group;
}

QByteArray CommandBoardStore::encode(const QList<std::shared_ptr<CommandGroup>>& groups)
{
    QByteArray text("[");
    for (const auto& group : groups) {
        // A size of 1 means only "[" is there yet, so the first group gets no comma: two groups
        // give "[{…},{…}]", none give "[]".
        if (text.size() > 1)
            text += ',';
        text += group->toJson();
    }
    return text + ']';
}

QList<std::shared_ptr<CommandGroup>> CommandBoardStore::decode(QByteArrayView json)
{
    using Json = nlohmann::ordered_json;
    Json root;
    try {
        root = Json::parse(json.begin(), json.end());
    } catch (const Json::exception& e) {
        throw CommandFormatError(QStringLiteral("the saved board is not JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!root.is_array())
        throw CommandFormatError(QStringLiteral("the saved board is not a JSON array"));
    QList<std::shared_ptr<CommandGroup>> groups;
    for (const Json& group : root) {
        // Each element is dumped back to text so that CommandGroup::fromJson applies its own
        // per-group checks; the replace handler stops invalid UTF-8 from throwing here.
        const std::string text = group.dump(-1, ' ', false, Json::error_handler_t::replace);
        groups.append(CommandGroup::fromJson(QByteArrayView(text.data(), qsizetype(text.size()))));
    }
    return groups;
}

QFuture<void> CommandBoardStore::restore()
{
    // A second call gets a finished future and changes nothing, whether the first is still
    // loading, succeeded or failed.
    if (m_restoreStarted)
        return QtFuture::makeReadyFuture();
    m_restoreStarted = true;
    return m_dao.load().then(this, [this](QFuture<std::optional<QByteArray>> loaded) {
        try {
            const std::optional<QByteArray> saved = loaded.result(); // rethrows the load's error
            // An empty optional means nothing was ever saved, so the default group is seeded; a
            // decode error throws into the catch below, so adopt never runs and m_saving stays
            // false.
            adopt(saved ? decode(*saved) : QList<std::shared_ptr<CommandGroup>>(), !saved);
            // Success is reported under the same title a failure would use.
            m_notices.succeeded(notLoaded());
        } catch (...) {
            m_notices.failed(notLoaded(), "Error loading the Commands board: ", std::current_exception());
        }
    });
}

void CommandBoardStore::adopt(const QList<std::shared_ptr<CommandGroup>>& saved, bool seedDefault)
{
    // Groups added while the board was loading (a snippet run early) stay, after the saved ones.
    qsizetype position = 0;
    for (const auto& group : saved)
        m_registry.insertGroup(position++, group);
    if (seedDefault)
        m_registry.insertGroup(position, defaultGroup());

    m_saving = true;
    // Every registry change follows the groups again so that a newly added group gets its
    // connection; Qt::UniqueConnection keeps groups already followed from being connected twice.
    connect(&m_registry, &CommandService::changed, this, [this] {
        followGroups();
        scheduleSave();
    });
    followGroups();
    // A seeded board is saved at once (even if emptied at once), so it is seeded only once; a
    // restored one only when it changes.
    m_lastQueued = seedDefault ? QByteArray() : encode(saved);
    scheduleSave();
}

void CommandBoardStore::followGroups()
{
    for (const auto& group : m_registry.groups())
        connect(group.get(), &CommandGroup::changed, this, &CommandBoardStore::scheduleSave, Qt::UniqueConnection);
}

void CommandBoardStore::scheduleSave()
{
    // A burst of changes (a group and its tasks built in one go) is written once.
    if (!m_saving || m_saveScheduled)
        return;
    m_saveScheduled = true;
    // A zero delay runs save() once control returns to the event loop, after the whole burst; with
    // this as context the call is dropped if the store is gone.
    QTimer::singleShot(0, this, &CommandBoardStore::save);
}

void CommandBoardStore::save()
{
    m_saveScheduled = false;
    const QByteArray text = encode(m_registry.groups());
    if (text == m_lastQueued)
        return; // only running state changed
    m_lastQueued = text;
    // Writes are chained through the DAO one at a time, and the continuation runs on this object's
    // thread; m_lastWrite keeps the latest so callers can wait for it.
    m_lastWrite = m_dao.save(text, QDateTime::currentMSecsSinceEpoch()).then(this, [this](QFuture<void> written) {
        try {
            written.waitForFinished(); // rethrows the write's error
            m_notices.succeeded(notSaved());
        } catch (...) {
            // The next change writes the whole board again.
            m_lastQueued.clear();
            m_notices.failed(notSaved(), "Error saving the Commands board: ", std::current_exception());
        }
    });
}

} // namespace benchloft
