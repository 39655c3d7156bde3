/*
 * Checks MarkdownDocument, taken from a fresh AppContext, with no widgets against real files in
 * MarkdownService::dirSync() under a temporary home. The tests cover a load that fails with or
 * without a file already shown, renames, a file changed by another program, and saves queued back
 * to back. openAndWait and saveAndWait poll the event loop until loading ends or one saved signal
 * arrives. Expected warnings are declared with ignoreMessage, which makes the test fail if they
 * are not logged.
 */
#include "services/common/app_context.h"
#include "services/common/failure_notices.h"
#include "services/markdown/markdown_document.h"
#include "services/markdown/markdown_service.h"

#include "support/files.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

using namespace benchloft;
using benchloft::test::contentOf;

namespace {

// A failed write fails the test, but the calling test carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY(test::writeFileAt(path, bytes));
}

// Appends at the end as a user would, which gives the document unsaved edits.
void type(QTextDocument* text, const QString& typed)
{
    QTextCursor cursor(text);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(typed);
}

} // namespace

// The open Markdown document without widgets, over real files in a temporary home.
class TestMarkdownDocument : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<AppContext> m_context;
    QDir m_dir;

    MarkdownDocument& document() const { return m_context->markdown(); }

    void openAndWait(const QString& path)
    {
        document().open(path);
        // QTRY_VERIFY keeps processing events until the load finishes or its timeout passes.
        QTRY_VERIFY(!document().isLoading());
    }

    void saveAndWait()
    {
        // The spy exists before save() is called, so the signal cannot be missed.
        QSignalSpy saved(&document(), &MarkdownDocument::saved);
        document().save();
        QTRY_COMPARE(saved.count(), 1);
    }

private slots:
    // The temporary home comes first, so the context and dirSync() see it.
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        m_context = std::make_unique<AppContext>();
        m_dir = QDir(MarkdownService::dirSync());
    }
    // The reverse of init: the context goes before the home its files live in.
    void cleanup()
    {
        m_context.reset();
        m_home.reset();
    }

    // A file that cannot be read is never adopted, so typing and saving afterwards can neither
    // delete it nor write over it.
    void aFailedLoadTargetsNothing_data()
    {
        QTest::addColumn<QString>("target"); // what stands at the path opened
        QTest::newRow("robustness: no such file") << "missing";
        QTest::newRow("robustness: a directory") << "directory";
    }
    void aFailedLoadTargetsNothing()
    {
        QFETCH(QString, target);
        const QString path = m_dir.filePath("Plans.md");
        // For "missing" nothing is made; for "directory" the path exists but cannot be read as a
        // file.
        if (target == "directory")
            QVERIFY(m_dir.mkdir("Plans.md"));
        QSignalSpy announced(&m_context->notices(), &FailureNotices::announced);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error loading markdown: .*Plans.md"));
        openAndWait(path);
        // The document keeps no path and falls back to the Untitled title.
        QCOMPARE(document().path(), std::nullopt);
        QCOMPARE(document().title(), QString("Untitled"));
        QCOMPARE(announced.count(), 1);
        QVERIFY(announced[0][0].toString().startsWith("Document not opened: "));

        type(document().textDocument(), "new text");
        // The save goes to Untitled.md, and whatever stood at Plans.md, a directory or nothing, is
        // left as it was.
        saveAndWait();
        QCOMPARE(document().path(), std::optional<QString>(m_dir.filePath("Untitled.md")));
        QCOMPARE(QFileInfo(path).isDir(), target == "directory");
    }

    // Opening another file fails while one is shown: the shown one stays the target, so saving
    // writes it and deletes nothing.
    void aFailedLoadOverAShownFileKeepsThatFile()
    {
        const QString first = m_dir.filePath("First.md");
        writeFile(first, "one");
        // A directory under a .md name makes the second open fail.
        QVERIFY(m_dir.mkdir("Locked.md"));
        openAndWait(first);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error loading markdown: .*Locked.md"));
        openAndWait(m_dir.filePath("Locked.md"));
        QCOMPARE(document().path(), std::optional<QString>(first));
        QCOMPARE(document().title(), QString("First"));

        type(document().textDocument(), " two");
        saveAndWait();
        // The edit lands in First.md, which stayed the target.
        QCOMPARE(contentOf(first), QByteArray("one two"));
        QVERIFY(QFileInfo(m_dir.filePath("Locked.md")).isDir());
        // No Untitled.md or other file was written beside it.
        QCOMPARE(m_dir.entryList(QDir::Files), QStringList{"First.md"});
    }

    // A rename moves the document's file: the text goes with it, the old file goes, and another
    // document's file under the new title is not replaced without a word.
    void aRenameMovesTheFile()
    {
        const QString notes = m_dir.filePath("Notes.md");
        writeFile(notes, "kept text");
        writeFile(m_dir.filePath("Taken.md"), "someone else's");
        openAndWait(notes);

        QSignalSpy saved(&document(), &MarkdownDocument::saved);
        // The title is trimmed to "Plans"; the move ends with one saved signal.
        document().rename("  Plans  ");
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(document().title(), QString("Plans"));
        QCOMPARE(document().path(), std::optional<QString>(m_dir.filePath("Plans.md")));
        QCOMPARE(contentOf(m_dir.filePath("Plans.md")), QByteArray("kept text"));
        QVERIFY(!QFile::exists(notes));

        // Taken.md belongs to another file, so the rename reports titleTaken and changes neither
        // file nor path.
        QSignalSpy taken(&document(), &MarkdownDocument::titleTaken);
        document().rename("Taken");
        QTRY_COMPARE(taken.count(), 1);
        QCOMPARE(contentOf(m_dir.filePath("Taken.md")), QByteArray("someone else's"));
        QCOMPARE(document().path(), std::optional<QString>(m_dir.filePath("Plans.md")));

        // A document without a file only changes its name.
        document().open(std::nullopt);
        document().rename("Draft");
        QCOMPARE(document().title(), QString("Draft"));
        QCOMPARE(document().path(), std::nullopt);
    }

    // Another program wrote the file after it was read here.
    void aFileChangedOnDisk_data()
    {
        QTest::addColumn<bool>("unsavedEdits");
        QTest::newRow("nominal: without edits it reloads quietly") << false;
        QTest::newRow("nominal: with edits a save asks first") << true;
    }
    void aFileChangedOnDisk()
    {
        QFETCH(bool, unsavedEdits);
        const QString path = m_dir.filePath("Notes.md");
        writeFile(path, "mine");
        openAndWait(path);
        if (unsavedEdits)
            type(document().textDocument(), " and more");
        // Waits 20 ms so the outside write gets a later modification time even on a coarse file
        // system.
        QTest::qWait(20); // a later modification time, whatever the file system's resolution
        writeFile(path, "theirs, newer");

        QSignalSpy outside(&document(), &MarkdownDocument::fileChangedOutside);
        QSignalSpy opened(&document(), &MarkdownDocument::opened);
        // Without edits the file is reloaded and opened fires; with edits fileChangedOutside fires
        // and the typed text stays.
        document().checkFile();
        if (!unsavedEdits) {
            QTRY_COMPARE(opened.count(), 1);
            QCOMPARE(document().text(), QString("theirs, newer"));
            QVERIFY(!document().hasUnsavedChanges());
            QCOMPARE(outside.count(), 0);
            return;
        }
        QTRY_COMPARE(outside.count(), 1);
        QCOMPARE(document().text(), QString("mine and more"));

        QSignalSpy changed(&document(), &MarkdownDocument::fileChangedOnSave);
        // save() refuses to write over the outside change and reports it with fileChangedOnSave;
        // the file keeps the other program's text.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Save held back: .*Notes.md was changed"));
        document().save();
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(contentOf(path), QByteArray("theirs, newer"));

        // The three answers.
        document().saveAsCopy();
        QTRY_COMPARE(document().path(), std::optional<QString>(m_dir.filePath("Notes copy.md")));
        QCOMPARE(contentOf(m_dir.filePath("Notes copy.md")), QByteArray("mine and more"));
        QCOMPARE(contentOf(path), QByteArray("theirs, newer"));

        // Reopening loads the outside text; a further outside write then blocks the next plain
        // save again.
        openAndWait(path);
        QCOMPARE(document().text(), QString("theirs, newer"));
        type(document().textDocument(), "!");
        QTest::qWait(20);
        writeFile(path, "theirs again");
        QSignalSpy changedAgain(&document(), &MarkdownDocument::fileChangedOnSave);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Save held back: "));
        document().save();
        QTRY_COMPARE(changedAgain.count(), 1);
        QSignalSpy saved(&document(), &MarkdownDocument::saved);
        // Overwrite answers the changed-file question, so "theirs, newer!" replaces "theirs
        // again".
        document().save(MarkdownService::ExistingFile::Refuse, MarkdownDocument::ChangedFile::Overwrite);
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(contentOf(path), QByteArray("theirs, newer!"));
    }

    // Saves queued one behind another compare against the file the previous one wrote, not the
    // file as first read: no false alarm.
    void backToBackSavesAreNotMistakenForAnotherProgram()
    {
        const QString path = m_dir.filePath("Fast.md");
        writeFile(path, "0");
        openAndWait(path);
        QSignalSpy saved(&document(), &MarkdownDocument::saved);
        QSignalSpy changed(&document(), &MarkdownDocument::fileChangedOnSave);
        // The five saves are queued without waiting, so each runs right after the previous one has
        // written the file.
        for (int i = 1; i <= 5; ++i) {
            type(document().textDocument(), QString::number(i));
            document().save();
        }
        QTRY_COMPARE(saved.count(), 5);
        QCOMPARE(changed.count(), 0);
        // All five edits reach the file as "012345" with no changed-file report.
        QCOMPARE(contentOf(path), QByteArray("012345"));
        QVERIFY(!document().hasUnsavedChanges());
    }
};

QTEST_MAIN(TestMarkdownDocument)
#include "tst_markdown_document.moc"
