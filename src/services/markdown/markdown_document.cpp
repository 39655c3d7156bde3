/*
 * Keeps the open Markdown document in step with its file. Reads, writes and change checks run on
 * the Markdown service's worker, and their results are applied back on this object's thread. Each
 * file version has a Tracker shared by the jobs on it: its mutex orders stamp updates, and its
 * stamp is what the next write or check compares against. m_loadToken drops stale read results,
 * and m_generation tells a finishing write or check whether the document has since moved to other
 * text.
 */
#include "markdown_document.h"

#include "core/error.h"
#include "services/common/failure_notices.h"
#include "services/common/run_in_pool.h"

#include <QTextDocument>

#include <mutex>

namespace benchloft {

namespace {

QString notOpened()
{
    return QObject::tr("Document not opened");
}

QString notSaved()
{
    return QObject::tr("Document not saved");
}

// The last path segment with every ".md" taken out: x.mdnotes.md gives xnotes.
QString titleForPath(const QString& path)
{
    // A path without '/' keeps the whole string: lastIndexOf gives -1, so mid starts at 0.
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    name.remove(QStringLiteral(".md"));
    return name;
}

struct ReadResult {
    QString text;
};

struct WriteResult {
    QString path;
    QString title;
};

} // namespace

struct MarkdownDocument::Tracker {
    std::mutex mutex;
    std::optional<FileStamp> stamp; // the file as this document last read or wrote it
};

MarkdownDocument::MarkdownDocument(FailureNotices& notices, QObject* parent)
    : QObject(parent), m_notices(notices), m_text(new QTextDocument(this)), m_title(QString::fromLatin1(untitled)),
      m_tracker(std::make_shared<Tracker>())
{
}

MarkdownDocument::~MarkdownDocument() = default;

QString MarkdownDocument::text() const
{
    return m_text->toPlainText();
}

bool MarkdownDocument::hasUnsavedChanges() const
{
    return m_text->isModified();
}

void MarkdownDocument::open(const std::optional<QString>& path)
{
    // Returns early for a path that is already loading, or already shown while no load is under
    // way. During another load, reopening the shown file starts a new read that supersedes that
    // load.
    if (path && (m_loadingPath == path || (!isLoading() && m_path == path)))
        return;
    if (path) {
        read(*path);
        return;
    }
    const bool wasLoading = isLoading();
    // Bumping the token makes any read still in flight drop its result, so it cannot replace the
    // empty document.
    ++m_loadToken;
    m_loadingPath.reset();
    // A fresh tracker with no stamp, so saving the new text never compares against the old file.
    // adopt's empty path and title are replaced right after.
    adopt(QString(), QString(), std::make_shared<Tracker>());
    m_path.reset();
    m_title = QString::fromLatin1(untitled);
    emit opened();
    if (wasLoading)
        emit loadingChanged();
}

void MarkdownDocument::reload()
{
    if (m_path)
        read(*m_path);
}

void MarkdownDocument::read(const QString& path)
{
    // Each read takes a new token; only the continuation of the newest read applies its result.
    const quint64 token = ++m_loadToken;
    m_loadingPath = path;
    emit loadingChanged();
    // Each read gets a new tracker, and the document keeps its old one until this read succeeds.
    auto tracker = std::make_shared<Tracker>();
    runInPool(MarkdownService::worker(), [path, tracker] {
        const std::lock_guard lock(tracker->mutex);
        // Stamped before reading: a write in between leaves an older stamp, which a later check
        // takes for a change (a needless reload, never a lost version).
        tracker->stamp = MarkdownService::stampOf(path);
        std::optional<QString> text = MarkdownService::readFileSync(path);
        if (!text)
            throw Error(QObject::tr("%1 does not exist").arg(path));
        return ReadResult{std::move(*text)};
    }).then(this, [this, token, path, tracker](QFuture<ReadResult> done) {
        // A superseded read leaves the loading state alone, since the newer read or open owns it.
        if (token != m_loadToken)
            return;
        m_loadingPath.reset();
        try {
            const ReadResult result = done.result();
            adopt(path, result.text, tracker);
            m_notices.succeeded(notOpened());
            emit opened();
        } catch (...) {
            m_notices.failed(notOpened(), "Error loading markdown: ", std::current_exception());
        }
        // Emitted after success and failure alike, once m_loadingPath is cleared, so views stop
        // showing a load.
        emit loadingChanged();
    });
}

void MarkdownDocument::adopt(const QString& path, const QString& text, const std::shared_ptr<Tracker>& tracker)
{
    // A new generation tells pending writes and checks that their results no longer belong to the
    // text shown.
    ++m_generation;
    m_path = path;
    m_title = titleForPath(path);
    m_tracker = tracker;
    m_text->setPlainText(text);
    // Cleared so the freshly loaded text counts as having no unsaved changes.
    m_text->setModified(false);
    m_cursorPosition = 0;
}

void MarkdownDocument::startNew(const QString& title)
{
    // open(nullopt) clears the path, so the save below writes a new file under title instead of
    // moving an old one.
    open(std::nullopt);
    m_title = title;
    emit titleChanged();
    save();
}

void MarkdownDocument::save(MarkdownService::ExistingFile existing, ChangedFile changed)
{
    write(m_title, existing, changed, false);
}

void MarkdownDocument::saveAsCopy()
{
    write(m_title, MarkdownService::ExistingFile::Refuse, ChangedFile::Overwrite, true);
}

void MarkdownDocument::rename(const QString& title)
{
    const QString name = title.trimmed();
    // Surrounding spaces are trimmed (" Notes " becomes Notes); a blank or unchanged title does
    // nothing.
    if (name.isEmpty() || name == m_title)
        return;
    m_title = name;
    emit titleChanged();
    if (m_path)
        save();
}

void MarkdownDocument::restoreTitle()
{
    if (!m_path || m_title == titleForPath(*m_path))
        return;
    m_title = titleForPath(*m_path);
    emit titleChanged();
}

void MarkdownDocument::write(const QString& title, MarkdownService::ExistingFile existing, ChangedFile changed,
                             bool asCopy)
{
    const QString text = this->text();
    const int revision = m_text->revision();
    // A copy has no previous path and a fresh tracker, so it neither checks nor replaces the
    // document's own file.
    const std::optional<QString> previous = asCopy ? std::nullopt : m_path;
    const std::shared_ptr<Tracker> tracker = asCopy ? std::make_shared<Tracker>() : m_tracker;
    // Only Ask compares stamps; Overwrite writes whatever the file on disk now holds.
    const bool check = changed == ChangedFile::Ask;
    // Generation and revision are captured now, so the continuation can tell whether the text was
    // replaced or edited in the meantime.
    const quint64 generation = m_generation;
    runInPool(MarkdownService::worker(), [title, text, previous, existing, tracker, check, asCopy] {
        const std::lock_guard lock(tracker->mutex);
        // Without a previous path or a stamp there is nothing to compare, so the write goes ahead.
        if (check && previous && tracker->stamp) {
            const std::optional<FileStamp> now = MarkdownService::stampOf(*previous);
            if (now && *now != *tracker->stamp)
                throw FileChangedError(*previous);
        }
        const QString name = asCopy ? MarkdownService::copyTitleSync(title) : title;
        const QString path = MarkdownService::saveFileSync(name, text, previous, existing);
        // The stamp is taken after writing and under the lock, so the next queued job compares
        // against this write.
        tracker->stamp = MarkdownService::stampOf(path);
        return WriteResult{path, name};
    }).then(this, [this, generation, revision, tracker](QFuture<WriteResult> done) {
        try {
            const WriteResult written = done.result();
            m_notices.succeeded(notSaved());
            if (generation != m_generation)
                return; // the document shows other text now; the file is written all the same
            m_path = written.path;
            const bool retitled = m_title != written.title;
            m_title = written.title;
            // After a copy, this switches the document to the copy's file and tracker.
            m_tracker = tracker;
            if (retitled)
                emit titleChanged();
            // Typing that went on during the write is still unsaved.
            if (m_text->revision() == revision)
                m_text->setModified(false);
            emit saved(written.path);
        } catch (const DocumentExistsError&) {
            emit titleTaken();
        } catch (const FileChangedError& error) {
            logError("Save held back: ", error);
            emit fileChangedOnSave();
        } catch (...) {
            m_notices.failed(notSaved(), "Error saving markdown: ", std::current_exception());
            emit saveFailed(errorText(std::current_exception()));
        }
    });
}

void MarkdownDocument::checkFile()
{
    // Nothing is checked for a document without a file, or while a read is under way.
    if (!m_path || isLoading())
        return;
    const QString path = *m_path;
    const std::shared_ptr<Tracker> tracker = m_tracker;
    const quint64 generation = m_generation;
    runInPool(MarkdownService::worker(), [path, tracker] {
        const std::lock_guard lock(tracker->mutex);
        const std::optional<FileStamp> now = MarkdownService::stampOf(path);
        // A missing file, or a tracker that has no stamp yet, counts as unchanged.
        return now && tracker->stamp && *now != *tracker->stamp;
    }).then(this, [this, generation](QFuture<bool> done) {
        bool changed = false;
        try {
            changed = done.result();
        } catch (...) {
            // A failed check is dropped without any notice.
            return;
        }
        if (!changed || generation != m_generation)
            return;
        // Unsaved text is never dropped here: the user is asked through the signal instead of the
        // file being reloaded.
        if (hasUnsavedChanges())
            emit fileChangedOutside();
        else
            reload();
    });
}

} // namespace benchloft
