/*
 * Tests for MarkdownService, which saves, reads and lists markdown files in one directory under
 * the documents folder and returns results as QFutures that the tests wait on through await. init
 * gives each test a fresh temporary home and derives the directory from
 * MarkdownService::directoryName, and cleanup releases it. The cases pin file naming from titles,
 * listing order and filtering, handling of a previous path on save, replacement of a planted
 * symlink, ordering of back-to-back saves, refusal to overwrite, and that a failed write leaves
 * the old file. FileSizeLimit stands in for a full disk by lowering RLIMIT_FSIZE.
 */
#include "core/error.h"
#include "services/markdown/markdown_service.h"

#include "support/await.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/resource.h>

#include <csignal>
#include <memory>

using namespace benchloft;
using benchloft::test::await;

namespace {

// Creates the parent directories and writes the bytes. When modified is valid, it reopens the
// closed file to set the modification time after the written data is flushed.
void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
    file.close();
    if (modified.isValid()) {
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

// Returns the literal <missing> for a file that cannot be opened, so a comparison against expected
// content fails instead of matching empty text.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Lets the process write at most limitBytes per file while alive (a full disk, in effect).
class FileSizeLimit {
public:
    // Only the soft limit is lowered and the hard limit stays, so the destructor can raise the
    // soft limit back.
    explicit FileSizeLimit(rlim_t limitBytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        rlimit limit = m_saved;
        limit.rlim_cur = limitBytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the handler, so no write can hit the lowered limit once SIGXFSZ
    // regains its old handling.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

// Each test runs against a temporary home that init creates and cleanup releases.
class TestMarkdownService : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        // m_dir is the path the service is expected to use, and tests compare returned paths
        // against it.
        m_dir = QDir(m_home->documents()).filePath(MarkdownService::directoryName);
    }
    void cleanup() { m_home.reset(); }

    void saveNamesTheFileAfterTheTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("listedName");
        QTest::newRow("nominal: plain title") << "Plan"
                                              << "Plan.md"
                                              << "Plan";
        // Each of / : ? becomes an underscore, and the space stays.
        QTest::newRow("nominal: slash, colon and question mark") << "a/b: c?"
                                                                 << "a_b_ c_.md"
                                                                 << "a_b_ c_";
        QTest::newRow("nominal: all nine unsafe characters") << "\\/:*?\"<>|"
                                                             << "_________.md"
                                                             << "_________";
        // Only .md is appended; existing dots stay, and the listed name drops just that last .md.
        QTest::newRow("nominal: dots keep all but the last extension") << "plan.final"
                                                                       << "plan.final.md"
                                                                       << "plan.final";
        // A title already ending in .md gets a second .md, and the listing strips only one.
        QTest::newRow("robustness: title already ending in .md") << "notes.md"
                                                                 << "notes.md.md"
                                                                 << "notes.md";
        QTest::newRow("robustness: spaces are kept, not trimmed") << "  draft "
                                                                  << "  draft .md"
                                                                  << "  draft ";
        // NUL, newline and tab are replaced like the unsafe punctuation.
        QTest::newRow("robustness: NUL, newline and tab replaced") << QString("a") + QChar(0) + "b\nc\td"
                                                                   << "a_b_c_d.md"
                                                                   << "a_b_c_d";
        QTest::newRow("robustness: non-ASCII title") << "Überblick ✓"
                                                     << "Überblick ✓.md"
                                                     << "Überblick ✓";
    }
    void saveNamesTheFileAfterTheTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, fileName);
        QFETCH(QString, listedName);
        MarkdownService service;
        // The content holds non-ASCII text, so reading it back checks that the encoding survives.
        const QString content = QStringLiteral("# %1\nü and ✓\n").arg(title);
        const QString path = await(service.saveFile(title, content));
        QCOMPARE(path, QDir(m_dir).filePath(fileName));
        QCOMPARE(await(service.readFile(path)), std::optional<QString>(content));
        const QList<MarkdownFile> files = await(service.listFiles());
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].path, path);
        QCOMPARE(files[0].name, listedName);
    }

    void listingIsNewestFirstAndLimited()
    {
        const QDir dir(m_dir);
        QVERIFY(dir.mkpath("."));
        // Times set per file, a day in the past, determine the order independent of when the files
        // were written.
        const QDateTime start = QDateTime::currentDateTime().addDays(-1);
        const auto make = [&](const QString& name, int secondsAfter) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.setFileTime(start.addSecs(secondsAfter), QFileDevice::FileModificationTime));
        };
        make("a.md", 0);
        make("b.md", 20);
        make("c.md", 10);
        make("notes.txt", 40);
        make("target.txt", 30);
        // A directory named folder.md and the dangling broken.md must not be listed. link.md leads
        // to target.txt, so it is listed with that file's time.
        QVERIFY(dir.mkdir("folder.md"));
        QVERIFY(QFile::link(dir.filePath("target.txt"), dir.filePath("link.md"))); // counts: leads to a file
        QVERIFY(QFile::link(dir.filePath("gone.txt"), dir.filePath("broken.md")));
        const auto names = [](const QList<MarkdownFile>& files) {
            QStringList listed;
            for (const MarkdownFile& file : files)
                listed << file.name + "@" + QString::number(file.modified.toSecsSinceEpoch());
            return listed;
        };
        const qint64 t = start.toSecsSinceEpoch();
        const QStringList all{"link@" + QString::number(t + 30), "b@" + QString::number(t + 20),
                              "c@" + QString::number(t + 10), "a@" + QString::number(t)};
        // Newest first: link at +30, b at +20, c at +10, a at 0. notes.txt at +40 is skipped for
        // its extension.
        QCOMPARE(names(MarkdownService::listFilesSync()), all);
        // A limit of 2 keeps the two newest, and a limit above the count returns all four.
        QCOMPARE(names(MarkdownService::listFilesSync(2)), all.mid(0, 2));
        QCOMPARE(names(MarkdownService::listFilesSync(10)), all);
    }

    void saveHandlesThePreviousPath_data()
    {
        QTest::addColumn<QString>("previous");        // relative to HOME; "" means none
        QTest::addColumn<QString>("previousLinksTo"); // "" or a file the previous path hard-links to
        QTest::addColumn<bool>("previousRemains");
        const QString dir = QStringLiteral("Documents/benchLoft_markdowns/");
        // Saving with a previous path equal to the target writes in place, so the file remains.
        QTest::newRow("nominal: same path writes in place") << dir + "Title.md"
                                                            << "" << true;
        QTest::newRow("nominal: retitled document moves") << dir + "Old name.md"
                                                          << "" << false;
        QTest::newRow("nominal: file from outside the directory is copied in, never deleted") << "elsewhere/x.md"
                                                                                              << "" << true;
        // missing means nothing is written at the previous path before the save.
        QTest::newRow("robustness: previous path no longer exists") << dir + "Gone.md"
                                                                    << "missing" << false;
        // On a case-insensitive file system "Title.md" and "title.md" are one file; a hard link
        // gives two names for one file here.
        QTest::newRow("robustness: previous path is the same file under another name")
            << dir + "TITLE.md" << dir + "Title.md" << true;
    }
    void saveHandlesThePreviousPath()
    {
        QFETCH(QString, previous);
        QFETCH(QString, previousLinksTo);
        QFETCH(bool, previousRemains);
        const QString previousPath = QDir(m_home->path()).filePath(previous);
        const QString target = QDir(m_dir).filePath("Title.md");
        // With no link target the previous file is written directly. Otherwise Title.md, the
        // save's own target, is written, and the previous path is hard-linked to it.
        if (previousLinksTo.isEmpty()) {
            writeFile(previousPath, "old text");
        } else if (previousLinksTo != "missing") {
            writeFile(QDir(m_home->path()).filePath(previousLinksTo), "old text");
            QVERIFY(::link(QFile::encodeName(target).constData(), QFile::encodeName(previousPath).constData()) == 0);
        }

        // Every row saves the title Title to Title.md; only the previous path differs.
        const QString path = await(MarkdownService().saveFile("Title", "new text", previousPath));
        QCOMPARE(path, target);
        QCOMPARE(contentOf(target), QByteArray("new text"));
        // Per the rows, the previous file goes only when it is a different file inside the
        // directory.
        QCOMPARE(QFile::exists(previousPath), previousRemains);
    }

    void saveReplacesAPlantedLinkInsteadOfWritingThroughIt()
    {
        const QString outside = QDir(m_home->path()).filePath("elsewhere/target.txt");
        writeFile(outside, "not a document");
        const QString planted = QDir(m_dir).filePath("Doc.md");
        QVERIFY(QDir().mkpath(m_dir));
        // Before the first save, Doc.md is a symlink to a file outside the directory.
        QVERIFY(QFile::link(outside, planted));
        const QString path = await(MarkdownService().saveFile("Doc", "the document"));
        QCOMPARE(path, planted);
        // The outside file keeps its text, Doc.md becomes a regular file with the new text, and no
        // temporary or hidden file is left beside it.
        QCOMPARE(contentOf(outside), QByteArray("not a document"));
        QVERIFY(!QFileInfo(planted).isSymLink());
        QCOMPARE(contentOf(planted), QByteArray("the document"));
        QCOMPARE(QDir(m_dir).entryList(QDir::Files | QDir::Hidden), QStringList{"Doc.md"});
    }

    void saveOverwritesAnotherDocumentOfTheSameTitle()
    {
        // Without a previous path or Refuse, saving an existing title replaces that file, and one
        // document stays listed.
        writeFile(QDir(m_dir).filePath("Shared.md"), "first document");
        const QString path = await(MarkdownService().saveFile("Shared", "second document"));
        QCOMPARE(contentOf(path), QByteArray("second document"));
        QCOMPARE(await(MarkdownService().listFiles()).size(), 1);
    }

    // Two saves of one document issued back to back: the first is large, so were they to run side
    // by side the small second one would finish first and the first would land on top of it.
    void savesOfOneDocumentLandInOrder()
    {
        MarkdownService service;
        // 8 M characters make the first save far slower than the second.
        const QString older(8 * 1024 * 1024, QLatin1Char('a'));
        QFuture<QString> first = service.saveFile("Notes", older);
        QFuture<QString> second = service.saveFile("Notes", "newest text");
        const QString path = await(second);
        // Once the second save is done the first must be done too, and the file holds the second
        // text.
        QVERIFY(first.isFinished());
        QCOMPARE(contentOf(path), QByteArray("newest text"));
    }

    void refusingSaveKeepsAnotherDocument_data()
    {
        QTest::addColumn<QString>("previous"); // file name in the directory; "" means none
        QTest::addColumn<bool>("refused");
        QTest::newRow("robustness: never-saved document titled like another") << "" << true;
        QTest::newRow("robustness: document retitled to another's name") << "Mine.md" << true;
        // Naming Shared.md itself as the previous path marks it as the document's own file, so
        // Refuse still lets it be rewritten.
        QTest::newRow("nominal: the document's own file is rewritten") << "Shared.md" << false;
    }
    void refusingSaveKeepsAnotherDocument()
    {
        QFETCH(QString, previous);
        QFETCH(bool, refused);
        const QDir dir(m_dir);
        writeFile(dir.filePath("Shared.md"), "first document");
        std::optional<QString> previousPath;
        if (!previous.isEmpty()) {
            previousPath = dir.filePath(previous);
            // A previous path other than Shared.md gets its own file reading mine, which must
            // survive the refusal.
            if (previous != "Shared.md")
                writeFile(*previousPath, "mine");
        }
        QFuture<QString> save = MarkdownService().saveFile("Shared", "second document", previousPath,
                                                           MarkdownService::ExistingFile::Refuse);
        if (refused) {
            // The refusal surfaces as DocumentExistsError, thrown when the future is awaited, and
            // Shared.md keeps its first text.
            QVERIFY_THROWS_EXCEPTION(DocumentExistsError, await(save));
            QCOMPARE(contentOf(dir.filePath("Shared.md")), QByteArray("first document"));
            if (previousPath)
                QCOMPARE(contentOf(*previousPath), QByteArray("mine"));
        } else {
            QCOMPARE(contentOf(await(save)), QByteArray("second document"));
        }
    }

    void listingHoldsOnlyMarkdownFilesNewestFirst()
    {
        const QDateTime base = QDateTime::currentDateTime().addDays(-1);
        const QDir dir(m_dir);
        writeFile(dir.filePath("oldest.md"), "a", base);
        writeFile(dir.filePath("newest.md"), "b", base.addSecs(300));
        writeFile(dir.filePath("middle.md"), "c", base.addSecs(100));
        // sub/nested.md, upper.MD, long.markdown, notes.txt, the folder folder.md, the directory
        // link and the dangling link must all be left out of the listing.
        writeFile(dir.filePath("sub/nested.md"), "d");
        writeFile(dir.filePath("upper.MD"), "e");
        writeFile(dir.filePath("long.markdown"), "f");
        writeFile(dir.filePath("notes.txt"), "g");
        writeFile(m_home->path() + "/outside.md", "h", base.addSecs(200));
        QVERIFY(dir.mkpath("folder.md"));
        QVERIFY(QFile::link(m_home->path() + "/outside.md", dir.filePath("linked.md")));
        QVERIFY(QFile::link(dir.filePath("folder.md"), dir.filePath("dirlink.md")));
        QVERIFY(QFile::link(dir.filePath("nowhere.md"), dir.filePath("dangling.md")));

        QStringList names;
        for (const MarkdownFile& file : await(MarkdownService().listFiles())) {
            // Every listed path, links included, lies directly in the directory.
            QCOMPARE(QFileInfo(file.path).absolutePath(), m_dir);
            names << file.name;
        }
        // linked takes outside.md's time of +200, which places it between newest at +300 and
        // middle at +100.
        QCOMPARE(names, QStringList({"newest", "linked", "middle", "oldest"}));
    }

    void missingDirectoryIsCreatedAndListsEmpty()
    {
        // The directory does not exist before the first listing, and listFiles creates it.
        QVERIFY(!QFileInfo::exists(m_dir));
        QVERIFY(await(MarkdownService().listFiles()).isEmpty());
        QVERIFY(QFileInfo(m_dir).isDir());
        QCOMPARE(await(MarkdownService().getDir()), m_dir);
    }

    void readingAMissingFileGivesNothing()
    {
        // A missing file gives nullopt rather than an exception.
        QCOMPARE(await(MarkdownService().readFile(QDir(m_dir).filePath("absent.md"))), std::nullopt);
    }

    void interruptedWriteLeavesTheOldDocument_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("robustness: same title") << "Notes";
        QTest::newRow("robustness: retitled") << "Renamed";
    }
    void interruptedWriteLeavesTheOldDocument()
    {
        QFETCH(QString, title);
        const QString old = QDir(m_dir).filePath("Notes.md");
        writeFile(old, "the old document");
        // 64 KB against a 4096-byte per-file limit makes the write fail partway through.
        const QString large(64 * 1024, QLatin1Char('x'));
        {
            // The limit holds only within this scope, so later writes in the process are not
            // limited.
            FileSizeLimit limit(4096);
            // The failed save throws an Error from await, both for the same title and for a new
            // one.
            QVERIFY_THROWS_EXCEPTION(Error, await(MarkdownService().saveFile(title, large, old)));
        }
        QCOMPARE(contentOf(old), QByteArray("the old document"));
        // Nothing half-written is left behind.
        QCOMPARE(QDir(m_dir).entryList(QDir::Files), QStringList({"Notes.md"}));
    }

private:
    // Owns the temporary home, which init recreates before each test.
    std::unique_ptr<test::TempHome> m_home;
    QString m_dir;
};

QTEST_GUILESS_MAIN(TestMarkdownService)
#include "tst_markdown_service.moc"
