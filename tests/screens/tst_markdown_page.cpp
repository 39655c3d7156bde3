/*
 * Drives MarkdownPage on its own inside a plain 1000×700 window, MarkdownPreview on its own, and
 * the page inside MainScreen. The tests cover naming and saving rules, confirmation dialogs, the
 * split divider, find and replace, source highlighting, preview rendering, run links that start
 * shell commands, and failure reporting. init() gives each test function a fresh temporary home,
 * AppContext and window, so the documents directory starts empty for every test. The helpers find
 * the BubbleDialog shown through ModalOverlay::current, read its heading and press its named
 * buttons. Pages made by openPage are children of m_window, and cleanup destroys them with it.
 */
#include "components/bubble_dialog.h"
#include "components/canvas_floating_bar.h"
#include "components/markdown_preview.h"
#include "components/modal_overlay.h"
#include "components/notice_pill.h"
#include "components/pill_button.h"
#include "components/terminal_modal.h"
#include "screens/main_screen.h"
#include "screens/markdown/find_bar.h"
#include "screens/markdown/markdown_page.h"
#include "screens/markdown/split_divider.h"
#include "services/commands/command_group.h"
#include "services/commands/command_service.h"
#include "services/commands/command_session.h"
#include "services/commands/command_task.h"
#include "services/common/app_context.h"
#include "services/common/failure_notices.h"
#include "services/markdown/markdown_document.h"
#include "services/markdown/markdown_service.h"
#include "services/terminal/terminal_screen.h"

#include "support/files.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <memory>

using namespace benchloft;
using benchloft::test::contentOf;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    // A failed QVERIFY here returns only from this helper. The test is still marked failed, but
    // its caller carries on.
    QVERIFY(test::writeFileAt(path, bytes));
}

QStringList barLabels(MarkdownPage& page)
{
    // The labels come in findChildren order and include hidden buttons' text, so the comparisons
    // also fix the order of the bar's buttons.
    QStringList labels;
    for (PillButton* button : page.floatingBar()->findChildren<PillButton*>())
        labels << button->text();
    return labels;
}

BubbleDialog* openDialog(QWidget* anchor)
{
    ModalOverlay* overlay = ModalOverlay::current(anchor);
    // Returns null when no overlay is open or when its content is not a BubbleDialog.
    return overlay ? qobject_cast<BubbleDialog*>(overlay->content()) : nullptr;
}

QString dialogHeading(QWidget* anchor)
{
    // Returns an empty string while no dialog or heading exists, which lets QTRY_COMPARE poll
    // until the question appears.
    BubbleDialog* dialog = openDialog(anchor);
    auto* heading = dialog ? dialog->findChild<QLabel*>("heading") : nullptr;
    return heading ? heading->text() : QString();
}

void pressDialogButton(QWidget* anchor, const char* name)
{
    // name is the button's object name, such as "cancelButton" or "confirmButton".
    BubbleDialog* dialog = openDialog(anchor);
    QVERIFY(dialog);
    dialog->findChild<PillButton*>(name)->click();
}

void createDocument(MarkdownPage& page, const QString& name)
{
    // newMarkdown opens a naming dialog whose field must already hold the focus. Return submits
    // the name. With unsaved text, a discard question follows and is left open for the caller.
    page.newMarkdown();
    BubbleDialog* dialog = openDialog(&page);
    QVERIFY(dialog && dialog->field());
    QCOMPARE(QApplication::focusWidget(), dialog->field());
    dialog->field()->setText(name);
    QTest::keyClick(dialog->field(), Qt::Key_Return);
}

} // namespace

class TestMarkdownPage : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        // This is the folder the page saves into, named by MarkdownService::directoryName under
        // the temporary home's documents directory.
        m_dir = QDir(m_home->documents()).filePath(MarkdownService::directoryName);
        m_context = std::make_unique<AppContext>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 700);
    }
    void cleanup()
    {
        // Teardown runs in reverse order of creation: the window and its pages go first, then the
        // context, then the temporary home.
        m_window.reset();
        m_context.reset();
        m_home.reset();
    }

    // The page's behaviour over the documents directory, one scenario per row.
    void scenarios_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("nominal: a new page is an empty split editor offering only New Markdown") << "new page";
        QTest::newRow("nominal: an untitled document saves as Untitled.md, then overwrites it") << "untitled";
        QTest::newRow("nominal: x.mdnotes.md opens as xnotes and moves to xnotes.md") << "title rule";
        QTest::newRow("nominal: a new document's name is trimmed and written at once") << "create";
        QTest::newRow("nominal: Ctrl+S saves") << "ctrl+s";
        QTest::newRow("nominal: Meta+S (Control on macOS) saves") << "meta+s";
        QTest::newRow("robustness: the divider stops at 20 % and 80 %") << "divider";
        QTest::newRow("robustness: a missing file is not adopted; the empty document stays") << "missing file";
    }
    void scenarios()
    {
        QFETCH(QString, scenario);
        const QDir dir(m_dir);
        std::optional<QString> path;
        // Only these two scenarios open a path. "title rule" writes its file first, while
        // "gone.md" is never created.
        if (scenario == "title rule") {
            path = dir.filePath("x.mdnotes.md");
            writeFile(*path, "# Notes\n");
        } else if (scenario == "missing file") {
            path = dir.filePath("gone.md");
        }
        // The expectation must be set before openPage, because loading the missing file logs its
        // warning during the open.
        if (scenario == "missing file")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error loading markdown: .*gone.md"));
        auto* page = openPage(path);
        QTRY_VERIFY(!page->isLoading());
        // The spy starts after loading, so it counts only the saves made by the scenario.
        QSignalSpy saved(page, &MarkdownPage::saved);

        if (scenario == "new page" || scenario == "missing file") {
            QCOMPARE(page->editor()->toPlainText(), QString());
            QCOMPARE(page->title(), QString("Untitled"));
            QCOMPARE(page->mode(), MarkdownMode::split);
            QVERIFY(page->editor()->isVisible() && page->preview()->isVisible());
            QCOMPARE(barLabels(*page), QStringList{"New Markdown"});
            if (scenario == "missing file") {
                QCOMPARE(page->currentPath(), std::nullopt);
                return;
            }
            // A new page gives the keyboard to the editor straight away, so keyClicks types into
            // it.
            QCOMPARE(QApplication::focusWidget(), page->editor());
            // The bar follows the text.
            QTest::keyClicks(page->editor(), "x");
            QCOMPARE(barLabels(*page), QStringList({"Save", "Share", "New"}));
        } else if (scenario == "untitled") {
            // The first save of an untitled document writes Untitled.md. The second save, into the
            // page's own file, overwrites it without a question and leaves a single file.
            page->editor()->setPlainText("first");
            page->saveMarkdown();
            QTRY_COMPARE(saved.count(), 1);
            QCOMPARE(saved.last().at(0).toString(), dir.filePath("Untitled.md"));
            QCOMPARE(page->findChild<NoticePill*>()->text(), QString("Saved"));
            page->editor()->setPlainText("second");
            page->saveMarkdown();
            QTRY_COMPARE(saved.count(), 2);
            QVERIFY(!openDialog(page)); // its own file: no question
            QCOMPARE(contentOf(dir.filePath("Untitled.md")), QByteArray("second"));
            QCOMPARE(dir.entryList(QDir::Files), QStringList{"Untitled.md"});
        } else if (scenario == "title rule") {
            // The test shows the title "xnotes" for the file "x.mdnotes.md". After the save, only
            // xnotes.md remains and the page points at it.
            QCOMPARE(page->title(), QString("xnotes"));
            QCOMPARE(page->editor()->toPlainText(), QString("# Notes\n"));
            page->saveMarkdown();
            QTRY_COMPARE(saved.count(), 1);
            QCOMPARE(dir.entryList(QDir::Files), QStringList{"xnotes.md"});
            QCOMPARE(page->currentPath(), std::optional<QString>(dir.filePath("xnotes.md")));
        } else if (scenario == "create") {
            // The surrounding spaces are dropped from the name, and an empty Report.md is written
            // without a separate save.
            createDocument(*page, "  Report  ");
            QTRY_COMPARE(saved.count(), 1);
            QCOMPARE(page->title(), QString("Report"));
            QCOMPARE(contentOf(dir.filePath("Report.md")), QByteArray());
            QCOMPARE(barLabels(*page), QStringList({"Save", "Share", "New"}));
        } else if (scenario == "ctrl+s" || scenario == "meta+s") {
            QTest::keyClicks(page->editor(), "typed");
            // Both modifiers save the typed text into Untitled.md.
            QTest::keyClick(page->editor(), Qt::Key_S, scenario == "ctrl+s" ? Qt::ControlModifier : Qt::MetaModifier);
            QTRY_COMPARE(saved.count(), 1);
            QCOMPARE(contentOf(dir.filePath("Untitled.md")), QByteArray("typed"));
        } else if (scenario == "divider") {
            // The available width excludes the divider itself, and the divider starts at half of
            // it.
            const int available = page->width() - SplitDivider::thickness;
            SplitDivider* divider = page->divider();
            QCOMPARE(divider->x(), available / 2);
            // Each drag goes 2000 pixels past an edge and must stop at the limit. The editor width
            // is then qRound(limit × available); for example, with 990 pixels available, 0.2 gives
            // 198.
            for (const auto& [towards, limit] : {std::pair{-2000, 0.2}, std::pair{2000, 0.8}}) {
                const QPoint middle = divider->rect().center();
                QTest::mousePress(divider, Qt::LeftButton, {}, middle);
                // The move event is built by hand so that it carries the left button as held,
                // which is what makes it a drag.
                QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(towards, 0)),
                                 divider->mapToGlobal(QPointF(middle + QPoint(towards, 0))), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(divider, &move);
                QTest::mouseRelease(page->divider(), Qt::LeftButton);
                QCOMPARE(page->splitRatio(), limit);
                QCOMPARE(page->editor()->width(), qRound(limit * available));
            }
        }
    }

    void burstOfEditsEndsWithTheLastText()
    {
        // The sixty inserts arrive faster than rendering. The test waits until rendering has
        // stopped and at least one result was emitted, then requires the preview to show the last
        // text.
        auto* page = openPage();
        QSignalSpy rendered(page->preview(), &MarkdownPreview::rendered);
        for (int i = 0; i < 60; ++i)
            page->editor()->insertPlainText(QString("\n\nparagraph %1").arg(i));
        QTRY_VERIFY(!page->preview()->isRendering() && !rendered.isEmpty());
        const QString shown = page->preview()->toPlainText();
        QVERIFY2(shown.endsWith("paragraph 59"), qPrintable(shown.right(40)));
        // Each "\n\nparagraph i" forms one paragraph, so 60 inserts give 60 preview blocks.
        QCOMPARE(page->preview()->blockCount(), 60);
        // One more keystroke lays out only the block it touched.
        const qint64 before = page->preview()->layoutCount();
        QTextCursor cursor = page->editor()->textCursor();
        cursor.setPosition(2); // the start of "paragraph 0"
        cursor.insertText("x");
        QTRY_VERIFY(!page->preview()->isRendering());
        QTRY_COMPARE(page->preview()->blockDocument(0)->toPlainText(), QString("xparagraph 0"));
        // Only the touched block is laid out again, so the layout counter rises by exactly 1.
        QCOMPARE(page->preview()->layoutCount() - before, 1);
    }

    // Only a click on a shell block's run link runs it: in a task of the board's "Snippets" group,
    // whose terminal opens; the same block clicked again runs again in that task.
    void runLinkRunsTheBlockOnTheBoard()
    {
        // The source gives three preview blocks: the heading, the python block and the sh block.
        // The shell arithmetic $((6*7)) expands to 42, so "snippet-42" can only come from running
        // the command, never from echoing its text.
        auto* page = openPage();
        const QString code = "echo snippet-$((6*7))";
        page->editor()->setPlainText("# Notes\n\n```python\nprint(1)\n```\n\n```sh\n" + code + "\n```\n");
        QTRY_VERIFY(!page->preview()->isRendering() && page->preview()->blockCount() == 3);
        CommandService& registry = m_context->commands();
        QVERIFY(registry.groups().isEmpty());

        QSet<QString> codes;
        QPoint link(-1, -1);
        // The viewport is probed every 4 pixels. Only the sh block yields code, and the last point
        // found becomes the click target.
        for (int y = 0; y < page->preview()->viewport()->height(); y += 4)
            for (int x = 0; x < page->preview()->viewport()->width(); x += 4)
                if (const std::optional<QString> found = page->preview()->runCodeAt({x, y})) {
                    codes << *found;
                    link = QPoint(x, y);
                }
        QCOMPARE(codes, QSet<QString>{code});
        QVERIFY(registry.groups().isEmpty()); // rendering ran nothing

        // Both clicks reuse the same group and task. The second run's output joins the same
        // session, so the expected count of "snippet-42" equals the click number.
        for (int click = 1; click <= 2; ++click) {
            QTest::mouseClick(page->preview()->viewport(), Qt::LeftButton, {}, link);
            QTRY_VERIFY(!registry.groups().isEmpty() && !registry.groups().first()->tasks().isEmpty());
            const std::shared_ptr<CommandGroup> snippets = registry.groups().first();
            QCOMPARE(registry.groups().size(), 1);
            QCOMPARE(snippets->groupName(), QString("Snippets"));
            QCOMPARE(snippets->tasks().size(), 1);
            QCOMPARE(snippets->tasks().first()->command, code);
            QTRY_VERIFY(ModalOverlay::current(page) &&
                        qobject_cast<TerminalModal*>(ModalOverlay::current(page)->content()));
            const auto session = snippets->sessionOf(snippets->tasks().first());
            // Running a real shell may be slow, so the wait allows up to 15 seconds.
            QTRY_COMPARE_WITH_TIMEOUT(session->terminal()->text().count("snippet-42"), click, 15000);
            ModalOverlay::current(page)->dismiss();
            QTRY_VERIFY(!ModalOverlay::current(page));
        }
        // Stops the command machinery started by the clicks before cleanup tears down the context.
        CommandService::shutdown();
    }

    void previewShowsTablesAndTaskBoxes()
    {
        MarkdownPreview preview;
        preview.resize(600, 400);
        preview.show();
        QSignalSpy rendered(&preview, &MarkdownPreview::rendered);
        // The input holds a two-column table with a header and one row, then a task list. These
        // render as two blocks.
        preview.setMarkdown("| Name | Count |\n|---|---:|\n| apples | 3 |\n\n- [x] done\n- [ ] open\n");
        QTRY_VERIFY(!preview.isRendering() && !rendered.isEmpty());
        QCOMPARE(preview.blockCount(), 2);
        // The table is the first child frame of the first block's document, and value(0) yields
        // null if there is none.
        QTextTable* table = qobject_cast<QTextTable*>(preview.blockDocument(0)->rootFrame()->childFrames().value(0));
        QVERIFY(table);
        QCOMPARE(table->rows(), 2);
        QCOMPARE(table->columns(), 2);
        const QString tasks = preview.blockDocument(1)->toPlainText();
        // Checked and open task items render as the ☑ and ☐ characters.
        QVERIFY2(tasks.startsWith("☑ done\n☐ open"), qPrintable(tasks));
        preview.selectAll();
        QVERIFY(preview.selectedText().contains("apples"));
    }

    // Unsaved text, its title and its saved path come back when the Markdown tab is shown again,
    // and the preview shows that text at once.
    void draftSurvivesATabSwitch()
    {
        // Here the page is the real MarkdownPage built by MainScreen, and its draft lives in the
        // shared context's markdown document.
        MainScreen screen(*m_context);
        screen.resize(1000, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        screen.selectTab(MainScreenState::Markdown);
        QPointer<MarkdownPage> page = qobject_cast<MarkdownPage*>(screen.currentPage());
        QVERIFY(page);
        QTest::keyClicks(page->editor(), "saved part");
        page->saveMarkdown();
        QTest::keyClicks(page->editor(), " and unsaved part");
        // The tab changes while the save may still run: its outcome reaches the kept draft.
        screen.selectTab(MainScreenState::Home);
        // Leaving the tab deletes the page. The context's markdown path is set once the pending
        // save finishes, even after the page is gone.
        QTRY_VERIFY(page.isNull());
        QTRY_VERIFY(m_context->markdown().path());
        screen.selectTab(MainScreenState::Markdown);
        auto* back = qobject_cast<MarkdownPage*>(screen.currentPage());
        QCOMPARE(back->editor()->toPlainText(), QString("saved part and unsaved part"));
        QVERIFY(back->preview()->isVisible());
        QTRY_COMPARE(back->preview()->toPlainText(), QString("saved part and unsaved part"));
        QCOMPARE(back->title(), QString("Untitled"));
        QCOMPARE(back->currentPath(), std::optional<QString>(QDir(m_dir).filePath("Untitled.md")));
        // The path comes from the save, while the later typing stays unsaved and is still flagged.
        QVERIFY(back->hasUnsavedChanges());
    }

    void createAsksBeforeDiscardingUnsavedText()
    {
        auto* page = openPage();
        // Typing leaves unsaved text, so the naming dialog is followed by a "Discard changes?"
        // question.
        QTest::keyClicks(page->editor(), "precious");
        createDocument(*page, "Other");
        QCOMPARE(dialogHeading(page), QString("Discard changes?"));
        pressDialogButton(page, "cancelButton");
        QCOMPARE(page->editor()->toPlainText(), QString("precious"));
        QCOMPARE(page->title(), QString("Untitled"));

        QSignalSpy saved(page, &MarkdownPage::saved);
        // After confirmation, the page starts the new document empty and writes an empty Other.md
        // in a single save.
        createDocument(*page, "Other");
        pressDialogButton(page, "confirmButton");
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(page->editor()->toPlainText(), QString());
        QCOMPARE(contentOf(QDir(m_dir).filePath("Other.md")), QByteArray());
    }

    void saveAsksBeforeReplacingAnotherDocument()
    {
        // Report.md already belongs to another document, so naming the new one "Report" must ask
        // before overwriting it.
        const QString other = QDir(m_dir).filePath("Report.md");
        writeFile(other, "another document");
        auto* page = openPage();
        createDocument(*page, "Report");
        QTRY_COMPARE(dialogHeading(page), QString("Replace document?"));
        pressDialogButton(page, "cancelButton");
        QCOMPARE(contentOf(other), QByteArray("another document"));
        // Declining leaves the page bound to no file.
        QCOMPARE(page->currentPath(), std::nullopt);

        QSignalSpy saved(page, &MarkdownPage::saved);
        QTest::keyClicks(page->editor(), "mine");
        // The page is still bound to no file, so a plain save of the same name asks again.
        // Confirming overwrites the other document's text.
        page->saveMarkdown();
        QTRY_COMPARE(dialogHeading(page), QString("Replace document?"));
        pressDialogButton(page, "confirmButton");
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(contentOf(other), QByteArray("mine"));
    }

    // The title above the editor renames the document in place; declining to replace another
    // document's file takes the rename back.
    void theTitleFieldRenamesTheDocument()
    {
        writeFile(QDir(m_dir).filePath("Notes.md"), "text");
        writeFile(QDir(m_dir).filePath("Taken.md"), "other");
        auto* page = openPage(QDir(m_dir).filePath("Notes.md"));
        QTRY_COMPARE(page->titleField()->text(), QString("Notes"));
        QVERIFY(page->titleField()->isVisible());
        // The title field ends above the bottom edge of the editor's viewport.
        QVERIFY(page->titleField()->geometry().bottom() <
                page->editor()->viewport()->mapTo(page, QPoint(0, 0)).y() + page->editor()->viewport()->height());

        QSignalSpy saved(page, &MarkdownPage::saved);
        page->titleField()->setFocus();
        // selectAll means the typed text replaces the old title rather than adding to it.
        page->titleField()->selectAll();
        QTest::keyClicks(page->titleField(), "Plans");
        QTest::keyClick(page->titleField(), Qt::Key_Return);
        // Return renames the document. The saved Plans.md keeps the text, and Notes.md no longer
        // exists.
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(page->currentPath(), std::optional<QString>(QDir(m_dir).filePath("Plans.md")));
        QCOMPARE(contentOf(QDir(m_dir).filePath("Plans.md")), QByteArray("text"));
        QVERIFY(!QFile::exists(QDir(m_dir).filePath("Notes.md")));

        page->titleField()->setFocus();
        page->titleField()->selectAll();
        QTest::keyClicks(page->titleField(), "Taken");
        QTest::keyClick(page->titleField(), Qt::Key_Return);
        QTRY_COMPARE(dialogHeading(page), QString("Replace document?"));
        pressDialogButton(page, "cancelButton");
        // Cancelling the question puts the field back to "Plans" and leaves Taken.md untouched.
        QTRY_COMPARE(page->titleField()->text(), QString("Plans"));
        QCOMPARE(page->title(), QString("Plans"));
        QCOMPARE(contentOf(QDir(m_dir).filePath("Taken.md")), QByteArray("other"));
    }

    // Ctrl+F finds in the source, case insensitive, around the end; Ctrl+H replaces, all at once
    // in one undo step; Escape gives the keys back to the editor.
    void findAndReplaceInTheSource()
    {
        auto* page = openPage();
        // The page starts in preview mode so the test can see Ctrl+F switch it to split.
        page->setMode(MarkdownMode::preview);
        page->editor()->setPlainText("alpha beta Alpha gamma alpha");
        page->setFocus();
        QTest::keyClick(page, Qt::Key_F, Qt::ControlModifier);
        FindBar* bar = page->findBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(page->mode(), MarkdownMode::split); // the matches must be in view
        QCOMPARE(QApplication::focusWidget(), bar->findField());
        QTest::keyClicks(bar->findField(), "alpha");
        // Ignoring case, the matches start at 0 ("alpha"), 11 ("Alpha") and 23 ("alpha"). Typing
        // already selects the first one.
        QCOMPARE(bar->matchCount(), 3);
        QCOMPARE(page->editor()->textCursor().selectionStart(), 0);
        QCOMPARE(bar->status(), QString("1 of 3"));
        QTest::keyClick(bar->findField(), Qt::Key_Return);
        QCOMPARE(page->editor()->textCursor().selectedText(), QString("Alpha"));
        QCOMPARE(bar->status(), QString("2 of 3"));
        QTest::keyClick(bar->findField(), Qt::Key_Return);
        // From 3 of 3, Return wraps to 1 of 3. Shift+Return then steps back from 1 and wraps to 3
        // of 3.
        QTest::keyClick(bar->findField(), Qt::Key_Return); // around the end
        QCOMPARE(bar->status(), QString("1 of 3"));
        QTest::keyClick(bar->findField(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(bar->status(), QString("3 of 3"));
        // The find field sits within the editor's height.
        QVERIFY(bar->findField()->geometry().bottom() < page->editor()->height());

        QTest::keyClick(bar->findField(), Qt::Key_H, Qt::ControlModifier);
        QVERIFY(bar->isReplacing() && bar->replaceField()->isVisible());
        bar->replaceField()->setText("omega");
        // Only the selected match, at 23, is replaced, which leaves two matches.
        QTest::keyClick(bar->replaceField(), Qt::Key_Return); // the selected match, the third
        QCOMPARE(page->editor()->toPlainText(), QString("alpha beta Alpha gamma omega"));
        QCOMPARE(bar->status(), QString("1 of 2"));
        // replaceAll returns the number of replacements, and the single undo that follows restores
        // both.
        QCOMPARE(bar->replaceAll(), 2);
        QCOMPARE(page->editor()->toPlainText(), QString("omega beta omega gamma omega"));
        QCOMPARE(bar->status(), QString("No results"));
        page->editor()->undo();
        QCOMPARE(page->editor()->toPlainText(), QString("alpha beta Alpha gamma omega"));

        // Escape hides the bar and hands the keyboard back to the editor.
        QTest::keyClick(bar->replaceField(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), page->editor());
    }

    // The source is coloured as it is typed: headings, list markers, fenced code.
    void theSourceIsColoured()
    {
        auto* page = openPage();
        // The blocks are 0 heading, 1 list item, 2 fence, 3 fenced line, 4 fence, 5 plain.
        page->editor()->setPlainText("# Title\n- item with `code`\n```\n# not a heading\n```\nplain");
        QTextDocument* text = page->editor()->document();
        // Formats appear once highlighting has run, so the test polls on the first block.
        QTRY_VERIFY(!text->findBlockByNumber(0).layout()->formats().isEmpty());
        // Returns the first format range covering the position, or a default format when none
        // does.
        auto formatAt = [text](int blockNumber, int position) {
            for (const QTextLayout::FormatRange& range : text->findBlockByNumber(blockNumber).layout()->formats()) {
                if (position >= range.start && position < range.start + range.length)
                    return range.format;
            }
            return QTextCharFormat();
        };
        QCOMPARE(formatAt(0, 2).fontWeight(), int(QFont::Bold));            // the heading
        QCOMPARE(formatAt(1, 0).fontWeight(), int(QFont::Bold));            // the list marker
        // Position 15 of "- item with `code`" is the "d" inside the backticks.
        QVERIFY(formatAt(1, 15).foreground() != QBrush());                  // the inline code
        QVERIFY(formatAt(3, 2).fontWeight() != int(QFont::Bold));           // inside the fence
        QCOMPARE(text->findBlockByNumber(5).layout()->formats().size(), 0); // after it
    }

    // A picture named relative to the document is found beside it.
    void relativePicturesComeFromTheDocumentsFolder()
    {
        // The picture is 120 pixels tall, so a first block at least that tall shows that
        // pictures/tall.png was resolved against the document's own folder.
        QImage picture(80, 120, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QDir().mkpath(QDir(m_dir).filePath("pictures"));
        QVERIFY(picture.save(QDir(m_dir).filePath("pictures/tall.png")));
        writeFile(QDir(m_dir).filePath("Pictures.md"), "![tall](pictures/tall.png)\n");
        auto* page = openPage(QDir(m_dir).filePath("Pictures.md"));
        QTRY_VERIFY(!page->isLoading() && !page->preview()->isRendering() && page->preview()->blockCount() == 1);
        QTRY_VERIFY(page->preview()->blockDocument(0)->size().height() >= 120);
    }

    void failedSaveIsShownAndKeepsTheText()
    {
        // A file stands where the Markdown directory belongs, so no save can succeed.
        writeFile(m_dir, "not a directory");
        auto* page = openPage();
        QTest::keyClicks(page->editor(), "keep me");
        QSignalSpy failed(page, &MarkdownPage::saveFailed);
        QSignalSpy announced(&m_context->notices(), &FailureNotices::announced);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error saving markdown: "));
        page->saveMarkdown();
        QTRY_COMPARE(failed.count(), 1);
        // The failure produces one saveFailed signal and one announcement, whose text starts with
        // the notice title followed by ": ".
        QCOMPARE(announced.count(), 1);
        QVERIFY(announced[0][0].toString().startsWith("Document not saved: "));
        QCOMPARE(page->editor()->toPlainText(), QString("keep me"));
        // The text remains in the editor, and the page stays bound to no file.
        QCOMPARE(page->currentPath(), std::nullopt);
    }

private:
    MarkdownPage* openPage(std::optional<QString> path = std::nullopt)
    {
        // The window has no layout, so the page is sized to it by hand. Making the page a child of
        // m_window ties its lifetime to the window.
        auto* page = new MarkdownPage(m_context->markdown(), m_context->pictures(), m_window.get());
        page->resize(m_window->size());
        // Without a path, the page stays a new untitled document.
        if (path)
            page->openDocument(path);
        showWindow();
        return page;
    }

    void showWindow()
    {
        m_window->show();
        // Focus checks such as those in createDocument need an active window.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<QWidget> m_window;
    // Path of the Markdown folder inside the current temporary home, set again in each init.
    QString m_dir;
};

// Creates the application object and runs each private slot as a test, with init and cleanup
// around every one.
QTEST_MAIN(TestMarkdownPage)
#include "tst_markdown_page.moc"
