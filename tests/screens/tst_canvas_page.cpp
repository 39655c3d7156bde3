/*
 * Drives a real CanvasPage, or a MainScreen for the tab and bundle cases, over an AppContext built
 * in a temporary home. Mouse, key, wheel, context-menu and drag events are sent straight to the
 * view's viewport. The checks then read the CanvasDocument's node models, the rows stored through
 * the DAOs, the files copied for pictures, and the painted pixels. init gives each test a fresh
 * home and context; cleanup dismisses any open overlay, then destroys the page, the context and
 * the home, in that order. The helpers turn canvas points into viewport pixels using the page's
 * current viewport, so clicks land on items whatever the pan and zoom. Saved canvases are set up
 * through CanvasService without the save dialog.
 */
#include "components/busy_indicator.h"
#include "components/canvas_floating_bar.h"
#include "components/context_action_menu.h"
#include "components/context_menu_entry.h"
#include "components/modal_overlay.h"
#include "components/pill_button.h"
#include "components/snack_bar.h"
#include "components/terminal_modal.h"
#include "db/app_database.h"
#include "db/canvas_dao.h"
#include "db/canvas_item_dao.h"
#include "screens/canvas/canvas_find_bar.h"
#include "screens/canvas/canvas_geometry.h"
#include "screens/canvas/canvas_page.h"
#include "screens/canvas/canvas_view.h"
#include "screens/canvas/command_node_item.h"
#include "screens/canvas/image_node_item.h"
#include "screens/canvas/note_node_item.h"
#include "screens/canvas/save_canvas_dialog.h"
#include "screens/home/home_page.h"
#include "screens/main_screen.h"
#include "services/canvas/canvas_document.h"
#include "services/canvas/canvas_service.h"
#include "services/canvas/copied_images.h"
#include "services/commands/command_group.h"
#include "services/commands/command_service.h"
#include "services/commands/command_session.h"
#include "services/commands/command_task.h"
#include "services/common/app_context.h"
#include "services/common/dropped_files.h"
#include "services/terminal/terminal_screen.h"

#include "support/await.h"
#include "support/bundle_builder.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/temp_home.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace benchloft;
using benchloft::test::await;

namespace {

// Encodes a solid image of the given size as PNG bytes in memory. The bytes are written to disk or
// packed into bundles, and the colour lets bundle cases give each picture distinct bytes.
QByteArray pngBytes(QSize size, QColor colour = Qt::darkCyan)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Replaces any file at path. It is also used to put a plain file where a folder is expected.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A new note row with no id, 300 × 200 at the given canvas point. The text goes in as its
// sourcePath, which is where a note's content is stored and read back.
CanvasItemInput noteInput(QPointF at, const QString& text)
{
    return CanvasItemInput{std::nullopt, QStringLiteral("note"), text, at.x(), at.y(), 300, 200};
}

// The names of the files in the copied-pictures folder, sorted by name; counting them shows
// whether a picture was copied once, twice or not at all.
QStringList copiedFiles()
{
    return QDir(copied_images::directory()).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestCanvasPage : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<AppContext> m_context;
    // These two point into m_context and are valid only between init and cleanup.
    AppDatabase* m_db = nullptr;
    CanvasService* m_service = nullptr;
    std::unique_ptr<CanvasPage> m_page;

    // A page on the open canvas, showing canvasId when given.
    CanvasPage* openPage(std::optional<qint64> canvasId = std::nullopt)
    {
        // The old page is destroyed before the new one is built, so only one page is bound to the
        // context's canvas at a time.
        m_page.reset();
        m_page = std::make_unique<CanvasPage>(m_context->canvas(), m_context->droppedFiles(), m_context->pictures());
        // With no id the page shows whatever canvas the context holds; a fresh context holds a
        // new, unsaved one.
        if (canvasId)
            m_page->openCanvas(canvasId);
        // The centre positions checked below, such as (4925, 4775), follow from this 1200 × 800
        // size under the default view.
        m_page->resize(1200, 800);
        m_page->show();
        // Failures here only warn, because QVERIFY returns without a value and cannot be used in a
        // function that returns a pointer; the caller's own checks fail instead.
        if (!QTest::qWaitForWindowExposed(m_page.get()))
            qWarning("window not exposed");
        // A continuation of a future that has already finished runs at once, so a quick load may
        // be over before a signal spy could be made: wait on the state.
        if (!QTest::qWaitFor([&] { return !m_page->document().isLoading(); }, 10000))
            qWarning("load did not finish");
        return m_page.get();
    }

    // Stores a canvas through the service, without the page or the dialog, and returns its new id;
    // await blocks until the service's future finishes.
    qint64 saveDirectly(const QList<CanvasItemInput>& items, Viewport view = {}, const QString& name = "Board")
    {
        CanvasSaveRequest request;
        request.items = items;
        request.name = name;
        request.viewportX = view.x;
        request.viewportY = view.y;
        request.viewportScale = view.scale;
        return await(m_service->saveCanvas(request));
    }

    // The stored rows in their stored order; autosave compares this order with the page's node
    // list.
    QList<CanvasItem> storedItems(qint64 id) { return await(m_db->canvasItemDao().getItemsForCanvas(id)); }

    QWidget* viewport() const { return m_page->view()->viewport(); }

    // Uses the page's current viewport. Under the default view, for example, canvas (5000, 5000)
    // becomes pixel (500, 500).
    QPoint viewPoint(QPointF canvasPoint) const
    {
        return canvas_geometry::toView(m_page->viewport(), canvasPoint).toPoint();
    }

    // The global position is mapped from the same viewport point, so both positions in the event
    // agree.
    void rightClick(QPoint at)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport()->mapToGlobal(at));
        QApplication::sendEvent(viewport(), &event);
    }

    // buttons is the button state after the event: LeftButton held during moves, none after the
    // release.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), QPointF(viewport()->mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &event);
    }

    // Moves are spread evenly, and QPoint division rounds. For example, (30, 20) in 3 steps passes
    // through (10, 7), (20, 13) and (30, 20).
    void drag(QPoint from, QPoint by, int steps = 1)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i)
            mouse(QEvent::MouseMove, from + by * i / steps, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, from + by, Qt::LeftButton, Qt::NoButton);
    }

    // With zero steps no move is sent, so a click is a press and a release at one point.
    void click(QPoint at) { drag(at, QPoint(0, 0), 0); }

    // A point in the item's own coordinates, taken through the scene to a viewport pixel. (150,
    // 120), for example, lands inside a card wherever the card is.
    QPoint itemPoint(const CanvasNodeModel& node, QPointF local) const
    {
        return viewPoint(m_page->itemFor(&node)->mapToScene(local));
    }

    // Chooses the entry with label in the open context menu.
    void choose(const QString& label)
    {
        // Clicks the first entry whose label matches. The QFAIL is reached only when no entry has
        // that label, and it names the label.
        ModalOverlay* overlay = ModalOverlay::current(m_page.get());
        QVERIFY(overlay);
        auto* menu = qobject_cast<ContextActionMenu*>(overlay->content());
        QVERIFY(menu);
        for (ContextMenuEntry* entry : menu->entries()) {
            if (entry->label() == label) {
                QTest::mouseClick(entry, Qt::LeftButton);
                return;
            }
        }
        QFAIL(qPrintable("no menu entry " + label));
    }

    QStringList barLabels() const
    {
        // Labels come in findChildren order, and the list comparisons below depend on that order.
        QStringList labels;
        for (PillButton* button : m_page->floatingBar()->findChildren<PillButton*>())
            labels << button->text();
        return labels;
    }

private slots:
    void init()
    {
        // A fresh home for each test, so databases and copied pictures never carry over between
        // tests. The shell start file is there for the shells that tasks start.
        m_home = std::make_unique<test::TempHome>();
        QVERIFY(m_home->writeFile(".zshrc"));
        m_context = std::make_unique<AppContext>();
        m_db = &m_context->database();
        m_service = &m_context->canvasService();
    }
    void cleanup()
    {
        // Any overlay is dismissed while its page still exists. The page was built from the
        // context's canvas, dropped files and pictures, so it goes before the context.
        if (ModalOverlay* overlay = m_page ? ModalOverlay::current(m_page.get()) : nullptr)
            overlay->dismiss();
        m_page.reset();
        m_context.reset();
        m_home.reset();
    }

    void aNewPageShowsTheHintTheDefaultViewAndOnlyNewCanvas()
    {
        CanvasPage* page = openPage();
        // An empty new canvas shows the hint and offers only "New Canvas"; the first node hides
        // the hint and brings the full bar.
        QVERIFY(page->hint()->isVisible());
        QCOMPARE(page->viewport(), canvas_geometry::defaultViewport());
        QCOMPARE(barLabels(), QStringList{"New Canvas"});
        // The view really is bound to the transform: canvas (4500, 4500) is the top-left pixel.
        QCOMPARE(page->view()->mapFromScene(QPointF(4500, 4500)), QPoint(0, 0));
        page->addMarkdownNode();
        QVERIFY(!page->hint()->isVisible());
        QCOMPARE(barLabels(), (QStringList{"Command", "Note", "Save", "Share", "New"}));
    }

    void nodesAddedWithoutAPositionGoToThePageCentre()
    {
        CanvasPage* page = openPage();
        page->addCommandNode();
        page->addMarkdownNode();
        const auto& nodes = page->document().nodes();
        QCOMPARE(nodes.size(), 2);
        QCOMPARE(nodes[0]->position, QPointF(4925, 4775));
        QCOMPARE(nodes[0]->size, QSizeF(350, 250));
        // A new command node carries its own group with one default task.
        const auto& group = static_cast<CanvasCommandModel&>(*nodes[0]).group;
        QCOMPARE(group->groupName(), QString("New Command Group"));
        QCOMPARE(group->tasks().size(), 1);
        QCOMPARE(group->tasks()[0]->name, QString("Task 1"));
        QCOMPARE(group->tasks()[0]->workingDirectory, QString("/"));
        QCOMPARE(group->tasks()[0]->command, QString("echo \"Hello benchLoft\""));
        QCOMPARE(nodes[1]->position, QPointF(4925, 4775));
        QCOMPARE(nodes[1]->size, QSizeF(400, 300));
        // A new note starts in edit mode, while the command card added before it is 350 × 250 and
        // the note 400 × 300.
        QVERIFY(static_cast<CanvasNoteModel&>(*nodes[1]).isEditing);
    }

    void theCanvasMenuAddsAtTheClickPointOnlyInsideTheSquare()
    {
        CanvasPage* page = openPage();
        rightClick(viewPoint(QPointF(5000, 5000)));
        choose("Add Markdown");
        QCOMPARE(page->document().nodes().size(), 1);
        const auto& note = static_cast<CanvasNoteModel&>(*page->document().nodes()[0]);
        QCOMPARE(note.position, QPointF(5000, 5000));
        QVERIFY(note.isEditing);
        QVERIFY(note.content.isEmpty());

        page->setViewport(Viewport{-9900, -4900, 1}); // the square's right edge at x = 100
        // With an offset of −9900 at scale 1, view x = 300 is canvas 10200, outside the square, so
        // no menu opens; x = 50 is canvas 9950, inside the square.
        rightClick(QPoint(300, 300));
        QVERIFY(!ModalOverlay::current(page));
        rightClick(QPoint(50, 300));
        QVERIFY(ModalOverlay::current(page));
        // "New Canvas" from the menu empties the document and brings back the default view.
        choose("New Canvas");
        QVERIFY(page->document().nodes().isEmpty());
        QCOMPARE(page->viewport(), canvas_geometry::defaultViewport());
    }

    void aNodeOverTheEdgeIsGrabbedOnlyByItsPartInside()
    {
        CanvasPage* page = openPage();
        // The 400-wide note spans canvas 9800 to 10200, so its right part lies past the square's
        // edge at 10000.
        page->addMarkdownNode(QPointF(9800, 5000));
        auto& note = static_cast<CanvasNoteModel&>(*page->document().nodes()[0]);
        // Edit mode is switched off and the item resynced, so a press on the body starts a drag
        // rather than going to the editor.
        note.isEditing = false;
        page->itemFor(&note)->syncFromModel();
        page->setViewport(Viewport{-9500, -4800, 1});

        // Canvas x = 10100 is on the note but outside the square. At scale 1, the second press at
        // 9900 is inside and moves the note 30 units.
        drag(viewPoint(QPointF(10100, 5150)), QPoint(30, 0));
        QCOMPARE(note.position, QPointF(9800, 5000));
        QCOMPARE(page->viewport().x, -9500.0 + 30); // the press outside panned instead

        drag(viewPoint(QPointF(9900, 5150)), QPoint(30, 0));
        QCOMPARE(note.position, QPointF(9830, 5000));
    }

    void dragsAndResizesAreInCanvasUnits()
    {
        CanvasPage* page = openPage();
        page->addMarkdownNode(QPointF(4600, 4600));
        auto& note = static_cast<CanvasNoteModel&>(*page->document().nodes()[0]);
        page->setViewport(Viewport{-9000, -9000, 2});
        // On the header, so the editor does not take the press.
        drag(itemPoint(note, QPointF(100, 20)), QPoint(10, 0));
        // At scale 2 a 10-pixel drag is 5 canvas units: 4600 becomes 4605.
        QCOMPARE(note.position, QPointF(4605, 4600));

        // The bottom-right handle: (−150, 0) canvas units would leave a width of exactly 250.
        const QPoint handle = itemPoint(note, QPointF(408, 308));
        // The handle point (408, 308) lies just past the 400 × 300 corner. −300 pixels is −150
        // units and is refused, while −298 pixels is −149 units, giving a width of 251. The size
        // is unchanged after the first drag, so the same handle point is used for the second.
        drag(handle, QPoint(-300, 0));
        QCOMPARE(note.size, QSizeF(400, 300));
        drag(handle, QPoint(-298, 0));
        QCOMPARE(note.size, QSizeF(251, 300));
    }

    void theNoteSwitchesBetweenEditorAndPreview()
    {
        CanvasPage* page = openPage();
        QApplication::setActiveWindow(page);
        QVERIFY(QTest::qWaitForWindowActive(page));
        page->addMarkdownNode();
        auto& note = static_cast<CanvasNoteModel&>(*page->document().nodes()[0]);
        auto* item = qgraphicsitem_cast<NoteNodeItem*>(page->itemFor(&note));
        QVERIFY(item->editor());
        // Keys sent to the view reach the new note's editor, which already has focus.
        QTest::keyClicks(page->view(), "# Hi");
        QCOMPARE(note.content, QString("# Hi"));

        click(itemPoint(note, item->previewOptionRect().center()));
        QVERIFY(!note.isEditing);
        QVERIFY(!item->editor());
        QCOMPARE(note.content, QString("# Hi"));

        click(itemPoint(note, item->editOptionRect().center()));
        QVERIFY(note.isEditing);
        QCOMPARE(item->editor()->toPlainText(), QString("# Hi"));

        // The item's delete button removes the node from the document.
        click(itemPoint(note, item->deleteButtonRect().center()));
        QVERIFY(page->document().nodes().isEmpty());
    }

    // A note's preview runs a shell block only when its run link is clicked, in the board's
    // "Snippets" group, and opens its terminal.
    void aNoteRunsItsShellBlockOnClick()
    {
        CanvasPage* page = openPage();
        page->addMarkdownNode();
        auto& note = static_cast<CanvasNoteModel&>(*page->document().nodes()[0]);
        auto* item = qgraphicsitem_cast<NoteNodeItem*>(page->itemFor(&note));
        const QString code = "echo note-$((6*7))";
        // Only the zsh block gets a run link; the python block gets none, as the set of codes
        // found shows.
        item->editor()->setPlainText("```python\nprint(1)\n```\n```zsh\n" + code + "\n```");
        click(itemPoint(note, item->previewOptionRect().center()));
        QVERIFY(!item->editor());
        page->view()->viewport()->repaint(); // lays the preview out

        // Scans the body on a 3-unit grid in item coordinates, collecting each code under a run
        // link and keeping the last hit point to click later.
        QSet<QString> codes;
        QPointF link;
        const QRectF body = item->bodyRect();
        for (double y = body.top(); y < body.bottom(); y += 3)
            for (double x = body.left(); x < body.right(); x += 3)
                if (const std::optional<QString> found = item->runCodeAt({x, y})) {
                    codes << *found;
                    link = QPointF(x, y);
                }
        QCOMPARE(codes, QSet<QString>{code});
        CommandService& registry = m_context->commands();
        // No group exists before the click, so the "Snippets" group seen afterwards was made by
        // the run.
        QVERIFY(registry.groups().isEmpty());

        click(itemPoint(note, link));
        QTRY_VERIFY(!registry.groups().isEmpty() && !registry.groups().first()->tasks().isEmpty());
        const auto snippets = registry.groups().first();
        QCOMPARE(snippets->groupName(), QString("Snippets"));
        QCOMPARE(snippets->tasks().first()->command, code);
        QTRY_VERIFY(ModalOverlay::current(m_page.get()) &&
                    qobject_cast<TerminalModal*>(ModalOverlay::current(m_page.get())->content()));
        // 6 × 7 is worked out by the shell, so seeing "note-42" proves the line ran rather than
        // being echoed back.
        QTRY_VERIFY_WITH_TIMEOUT(snippets->sessionOf(snippets->tasks().first())->terminal()->text().contains("note-42"),
                                 15000);
        CommandService::shutdown();
    }

    // However a note is added, typing goes into it and only it shows a caret.
    void aNewNoteTakesTheKeyboard_data()
    {
        // Both rows first type into one note, then add a second by one of two paths.
        QTest::addColumn<QString>("path");
        QTest::newRow("nominal: the floating bar's Note") << "bar";
        QTest::newRow("nominal: the canvas menu's Add Markdown") << "menu";
    }
    void aNewNoteTakesTheKeyboard()
    {
        QFETCH(QString, path);
        CanvasPage* page = openPage();
        QApplication::setActiveWindow(page);
        QVERIFY(QTest::qWaitForWindowActive(page));
        page->addMarkdownNode(QPointF(4600, 4600));
        QTest::keyClicks(page->view(), "first");
        if (path == "bar") {
            PillButton* note = nullptr;
            for (PillButton* button : page->floatingBar()->findChildren<PillButton*>())
                if (button->text() == "Note")
                    note = button;
            QVERIFY(note);
            QTest::mouseClick(note, Qt::LeftButton);
        } else {
            rightClick(viewPoint(QPointF(5200, 5000)));
            choose("Add Markdown");
            // The menu's overlay must be gone before typing, or the keys would go to it.
            QTRY_VERIFY(!ModalOverlay::current(page));
        }
        QCOMPARE(page->document().nodes().size(), 2);
        // Keys go to whatever has focus, so both contents coming out right shows the new note's
        // editor took the keyboard.
        QTest::keyClicks(QApplication::focusWidget(), "second");
        const auto& first = static_cast<CanvasNoteModel&>(*page->document().nodes()[0]);
        const auto& second = static_cast<CanvasNoteModel&>(*page->document().nodes()[1]);
        QCOMPARE(first.content, QString("first"));
        QCOMPARE(second.content, QString("second"));
        auto* firstItem = qgraphicsitem_cast<NoteNodeItem*>(page->itemFor(&first));
        auto* secondItem = qgraphicsitem_cast<NoteNodeItem*>(page->itemFor(&second));
        QVERIFY(secondItem->editor()->hasFocus());
        QVERIFY(!firstItem->editor() || !firstItem->editor()->hasFocus());
    }

    // What is typed is what is stored, blank lines and all.
    void typedTextIsStoredAsTyped_data()
    {
        // Each row starts from a saved note holding initial, types keys at its end, and expects
        // stored both in the model and in the database.
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("keys"); // a line break is Return
        QTest::addColumn<QString>("stored");
        QTest::newRow("nominal: plain words") << ""
                                              << "ab c"
                                              << "ab c";
        QTest::newRow("nominal: one line break") << ""
                                                 << "a\nb"
                                                 << "a\nb";
        QTest::newRow("edge: a blank line in a new note") << ""
                                                          << "a\n\nb"
                                                          << "a\n\nb";
        QTest::newRow("edge: two blank lines") << ""
                                               << "a\n\n\nb"
                                               << "a\n\n\nb";
        QTest::newRow("edge: starts with blank lines") << ""
                                                       << "\n\na"
                                                       << "\n\na";
        QTest::newRow("edge: a blank line after loaded text") << "x\ny"
                                                              << "\n\nz"
                                                              << "x\ny\n\nz";
    }
    void typedTextIsStoredAsTyped()
    {
        QFETCH(QString, initial);
        QFETCH(QString, keys);
        QFETCH(QString, stored);

        const qint64 id = saveDirectly({noteInput(QPointF(4600, 4600), initial)});
        CanvasPage* page = openPage(id);
        QApplication::setActiveWindow(page);
        QVERIFY(QTest::qWaitForWindowActive(page));
        auto& note = static_cast<CanvasNoteModel&>(*page->document().nodes()[0]);
        auto* item = qgraphicsitem_cast<NoteNodeItem*>(page->itemFor(&note));
        // A loaded note opens in preview, so its edit option is clicked to get an editor.
        click(itemPoint(note, item->editOptionRect().center()));
        QVERIFY(item->editor());
        // Ctrl+End puts the caret at the end, so the keys add to the loaded text: "x\ny" plus
        // "\n\nz" gives "x\ny\n\nz".
        QTest::keyClick(page->view(), Qt::Key_End, Qt::ControlModifier);
        const QStringList lines = keys.split(QLatin1Char('\n'));
        // Each "\n" in keys becomes one Return, so empty lines between breaks become consecutive
        // Returns.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(page->view(), Qt::Key_Return);
            QTest::keyClicks(page->view(), lines[i]);
        }
        QCOMPARE(note.content, stored);
        // A backlog of 0 means the queued database writes are done, so the stored row can be read.
        QTRY_COMPARE(m_db->backlog(), 0);
        QTRY_COMPARE(storedItems(id)[0].sourcePath, std::optional<QString>(stored));
    }

    // The view scrolls itself to keep a caret in sight: the stored viewport follows, so the next
    // pan and the next menu use what is shown.
    void typingPastTheBottomMovesTheStoredViewport()
    {
        CanvasPage* page = openPage();
        QApplication::setActiveWindow(page);
        QVERIFY(QTest::qWaitForWindowActive(page));
        // The note's top at canvas y = 4980 is 320 pixels above the bottom of the 800-pixel page
        // under the default view. Made 2000 high, it lets 30 Returns push the caret out of sight.
        page->addMarkdownNode(QPointF(4600, 4500 + 800 - 320));
        auto& note = static_cast<CanvasNoteModel&>(*page->document().nodes()[0]);
        note.size = QSizeF(400, 2000);
        page->itemFor(&note)->syncFromModel();
        qgraphicsitem_cast<NoteNodeItem*>(page->itemFor(&note))->focusEditor();
        const Viewport before = page->viewport();
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(page->view(), Qt::Key_Return);
        QVERIFY(page->viewport().y < before.y); // it did scroll
        // The document's viewport equals the page's after the view scrolled itself, and the view's
        // real transform agrees with the computed mapping.
        QCOMPARE(page->document().viewport(), page->viewport());
        const QPointF probe(5000, 5000);
        QCOMPARE(page->view()->mapFromScene(probe), viewPoint(probe));

        // The menu adds at the clicked canvas point, so it uses the viewport actually shown.
        rightClick(viewPoint(QPointF(5100, 5100)));
        choose("Add Command");
        QCOMPARE(page->document().nodes().last()->position, QPointF(5100, 5100));
    }

    void noteEditingByMouse()
    {
        // Forty lines overflow the note's body, so its editor has room to scroll.
        QString text;
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        const qint64 id = saveDirectly({noteInput(QPointF(4600, 4600), text)});
        CanvasPage* page = openPage(id);
        auto& note = static_cast<CanvasNoteModel&>(*page->document().nodes()[0]);
        auto* item = qgraphicsitem_cast<NoteNodeItem*>(page->itemFor(&note));
        QVERIFY(!item->editor());

        // Double-click on the rendered text edits it.
        const QPoint body = itemPoint(note, item->bodyRect().center());
        // A plain click comes first, then the double-click that opens the editor.
        click(body);
        QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, body);
        QVERIFY(note.isEditing);
        QVERIFY(item->editor());
        QVERIFY(item->editor()->hasFocus());

        // The wheel over an editor that can scroll scrolls it, and leaves the zoom alone.
        const double scale = page->viewport().scale;
        const double top = item->editor()->pos().y();
        // One wheel notch downward, a delta of −120.
        QWheelEvent wheel(QPointF(body), QPointF(viewport()->mapToGlobal(body)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &wheel);
        QCOMPARE(page->viewport().scale, scale);
        // The editor moving up inside the item is the scroll; the zoom stays as it was.
        QVERIFY(item->editor()->pos().y() < top);

        // Grown tall enough for every line, the editor shows its first line again.
        note.size = QSizeF(note.size.width(), 4000);
        item->syncFromModel();
        QCOMPARE(item->editor()->pos().y(), item->bodyRect().top() + NoteNodeItem::bodyPadding);
    }

    // Click, Shift+click and a Shift+drag band select; a drag moves the selection together, and is
    // one step to undo; Delete removes the selection unless text is being edited.
    void selectingMovingAndDeletingSeveral()
    {
        const qint64 id = saveDirectly({noteInput(QPointF(4600, 4600), "a"), noteInput(QPointF(5000, 4600), "b"),
                                        noteInput(QPointF(4600, 4900), "c")});
        CanvasPage* page = openPage(id);
        QApplication::setActiveWindow(page);
        QVERIFY(QTest::qWaitForWindowActive(page));
        const auto nodes = page->document().nodes();
        // The selected notes' texts, sorted and joined by commas, e.g. "a,b".
        auto selected = [&] {
            QStringList texts;
            for (const auto& node : page->document().nodes())
                if (page->selectedNodes().contains(node.get()))
                    texts << static_cast<CanvasNoteModel&>(*node).content;
            texts.sort();
            return texts.join(',');
        };
        // A Shift+drag from empty canvas: a band that selects the cards it covers.
        auto band = [&](QPointF fromOnCanvas, QPointF toOnCanvas) {
            const QPoint from = viewPoint(fromOnCanvas);
            const QPoint to = viewPoint(toOnCanvas);
            QTest::mousePress(viewport(), Qt::LeftButton, Qt::ShiftModifier, from);
            QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(viewport()->mapToGlobal(to)), Qt::NoButton,
                             Qt::LeftButton, Qt::ShiftModifier);
            QApplication::sendEvent(viewport(), &move);
            QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::ShiftModifier, to);
        };
        // Cards never selected before are taken by a band too.
        band(QPointF(4580, 4880), QPointF(5030, 5230));
        QCOMPARE(selected(), QString("c"));

        // The point (150, 120) lies below the header, so a press there selects or drags the card
        // instead of going to its text.
        const QPointF card(150, 120); // inside a card, below its header
        click(itemPoint(*nodes[0], card));
        QCOMPARE(selected(), QString("a"));
        const QPoint b = itemPoint(*nodes[1], card);
        // Shift+click toggles: the first adds b, the second removes it.
        QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, b);
        QCOMPARE(selected(), QString("a,b"));
        QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, b);
        QCOMPARE(selected(), QString("a"));
        click(viewPoint(QPointF(4550, 4550))); // empty canvas
        QCOMPARE(selected(), QString());

        // The band encloses a, which spans (4600, 4600) to (4900, 4800), and b, which spans (5000,
        // 4600) to (5300, 4800).
        band(QPointF(4580, 4580), QPointF(5330, 4830)); // around the first two
        QCOMPARE(selected(), QString("a,b"));
        QCOMPARE(page->viewport(), Viewport(canvas_geometry::defaultViewport())); // no pan

        // Both move together; one undo puts both back.
        drag(itemPoint(*nodes[1], card), QPoint(30, 20), 3);
        QCOMPARE(nodes[0]->position, QPointF(4630, 4620));
        QCOMPARE(nodes[1]->position, QPointF(5030, 4620));
        QCOMPARE(nodes[2]->position, QPointF(4600, 4900));
        page->document().undo();
        QCOMPARE(nodes[0]->position, QPointF(4600, 4600));
        QCOMPARE(nodes[1]->position, QPointF(5000, 4600));
        // Undo puts back the item's position as well as the model's.
        QCOMPARE(page->itemFor(nodes[1].get())->pos(), QPointF(5000, 4600));

        // Delete removes the selection, in one step.
        QCOMPARE(selected(), QString("a,b"));
        QTest::keyClick(page->view(), Qt::Key_Delete);
        QCOMPARE(page->document().nodes().size(), 1);
        page->document().undo();
        // Undo restores both deleted notes in one step, and that state is what gets stored.
        QCOMPARE(page->document().nodes().size(), 3);
        QTRY_COMPARE(m_db->backlog(), 0);
        QCOMPARE(storedItems(id).size(), 3);

        // Not while a note's text has the keyboard: Backspace edits the text.
        auto* item = qgraphicsitem_cast<NoteNodeItem*>(page->itemFor(nodes[2].get()));
        // With c's editor focused, Ctrl+End and Backspace delete its single character, and no node
        // is removed.
        item->focusEditor();
        QTest::keyClick(page->view(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(page->view(), Qt::Key_Backspace);
        QCOMPARE(page->document().nodes().size(), 3);
        QCOMPARE(static_cast<CanvasNoteModel&>(*nodes[2]).content, QString());
        page->document().undo(); // the text edit
        QCOMPARE(static_cast<CanvasNoteModel&>(*nodes[2]).content, QString("c"));
        QCOMPARE(item->editor()->toPlainText(), QString("c"));
    }

    // Loaded nodes stack in the list's order; a raised or new node goes above them all, and so
    // does one raised after an undo rebuilt the items.
    void overlappingNodesStackInListOrder()
    {
        const qint64 id = saveDirectly({noteInput(QPointF(4600, 4600), "a"), noteInput(QPointF(4610, 4610), "b"),
                                        noteInput(QPointF(4620, 4620), "c")});
        CanvasPage* page = openPage(id);
        const QPointF overlap(4700, 4700);
        // Scene items at the point come topmost first. Each is matched to its node through
        // topLevelItem, and a note yields its text, any other kind an empty string, and no item
        // "none".
        auto topmost = [&]() -> QString {
            for (QGraphicsItem* item : page->scene()->items(overlap)) { // topmost first
                for (const auto& node : page->document().nodes()) {
                    if (page->itemFor(node.get()) == item->topLevelItem())
                        return node->kind() == CanvasNodeModel::Kind::Note
                                   ? static_cast<CanvasNoteModel&>(*node).content
                                   : QString();
                }
            }
            return "none";
        };
        QCOMPARE(topmost(), QString("c"));
        // bringToFront moves the node to the end of the list, which puts it on top; undo puts c
        // back on top.
        page->document().bringToFront(*page->document().nodes()[0]);
        QCOMPARE(topmost(), QString("a"));
        page->document().undo();
        QCOMPARE(topmost(), QString("c"));
        page->document().bringToFront(*page->document().nodes()[1]);
        QCOMPARE(topmost(), QString("b"));
        // The new note is empty and covers the overlap point, so the empty string seen is that
        // note on top.
        page->addMarkdownNode(QPointF(4650, 4650));
        QCOMPARE(topmost(), QString());
    }

    // A card beneath others is drawn only where it shows: a pile of notes, one of them being
    // edited and one selected, over a command group, looks as when every card is drawn whole.
    void aPileOfCardsLooksAsWhenEachIsDrawnWhole_data()
    {
        // The fractional zoom makes card edges fall between pixels.
        QTest::addColumn<double>("scale");
        QTest::newRow("nominal: zoom 1") << 1.0;
        QTest::newRow("edge: zoomed to fractions of a pixel") << 1.37;
    }
    void aPileOfCardsLooksAsWhenEachIsDrawnWhole()
    {
        QFETCH(double, scale);
        CommandGroup group("g1", "Build");
        group.addTask(std::make_shared<CommandTask>("t1", "compile", "make"));
        // The command card sits under the notes at canvas 4480.
        QList<CanvasItemInput> inputs{
            CanvasItemInput{std::nullopt, "command", QString::fromUtf8(group.toJson()), 4480, 4480, 350, 250}};
        // Fourteen 300 × 200 notes on a 7 × 2 grid, spaced 61.3 and 93.7 units apart, so each
        // overlaps its neighbours.
        for (int i = 0; i < 14; ++i)
            inputs << noteInput(QPointF(4500 + i % 7 * 61.3, 4500 + i / 7 * 93.7),
                                QString("# Note %1\n\nSome **text** and `code`").arg(i));
        // This offset puts canvas 4480 at pixel 40 at any scale: 4480 s + 40 − 4480 s = 40.
        const qint64 id = saveDirectly(inputs, Viewport{40 - 4480 * scale, 40 - 4480 * scale, scale});
        CanvasPage* page = openPage(id);
        const auto nodes = page->document().nodes();
        // nodes[0] is the command card, so nodes[14] is the last note. It is opened for editing,
        // then nodes[13] is selected while the editor stays open.
        auto* edited = qgraphicsitem_cast<NoteNodeItem*>(page->itemFor(nodes[14].get()));
        click(itemPoint(*nodes[14], edited->editOptionRect().center()));
        QVERIFY(edited->editor());
        click(itemPoint(*nodes[13], QPointF(30, 150)));
        QVERIFY(page->itemFor(nodes[13].get())->isSelected());
        QVERIFY(edited->editor());

        for (int frame = 0; frame < 2; ++frame) { // the first paint of each card, then its cached picture
            // What the view shows is compared with a render of the same scene rectangle, which
            // draws every card whole; any difference comes from drawing only the visible parts.
            const QImage shown = viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QImage whole(shown.size(), QImage::Format_RGB32);
            QPainter painter(&whole);
            page->scene()->render(&painter, QRectF(whole.rect()),
                                  page->view()->mapToScene(viewport()->rect()).boundingRect());
            painter.end();
            // Blending a cached picture rounds a little differently from painting directly.
            const auto apart = [](QRgb a, QRgb b) {
                return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b))}) > 8;
            };
            // Pixels whose channels differ by 8 or less count as equal.
            int differing = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    differing += apart(shown.pixel(x, y), whole.pixel(x, y));
            QVERIFY2(differing == 0, qPrintable(QString("%1 pixels differ in frame %2").arg(differing).arg(frame)));
        }
    }

    void zoomToFitAndActualSize()
    {
        // The two notes span 6300 × 4200 canvas units together, so fitting them into a view under
        // 1200 pixels wide needs a scale below 0.19.
        const qint64 id = saveDirectly({noteInput(QPointF(1000, 1000), "a"), noteInput(QPointF(7000, 5000), "b")});
        CanvasPage* page = openPage(id);
        const auto nodes = page->document().nodes();
        page->zoomCanvas(CanvasZoom::FitAll);
        const QRect shown = viewport()->rect();
        for (const auto& node : nodes) {
            const QRectF box(canvas_geometry::toView(page->viewport(), node->position),
                             node->size * page->viewport().scale);
            QVERIFY(QRectF(shown).contains(box));
        }
        QVERIFY(page->viewport().scale < 0.2);

        // The click selects the second note, so FitSelection fits that note alone.
        click(itemPoint(*nodes[1], QPointF(150, 120)));
        page->zoomCanvas(CanvasZoom::FitSelection);
        QVERIFY(page->viewport().scale > 1.5); // one 300 × 200 note fills the page
        const QPointF centre =
            canvas_geometry::toView(page->viewport(), QRectF(nodes[1]->position, nodes[1]->size).center());
        QVERIFY(std::abs(centre.x() - shown.center().x()) < 2);

        // The actual-size zoom is also saved to the canvas row.
        page->zoomCanvas(CanvasZoom::ActualSize);
        QCOMPARE(page->viewport().scale, 1.0);
        QTRY_COMPARE(m_db->backlog(), 0);
        QCOMPARE(await(m_db->canvasDao().getCanvas(id))->viewportScale, 1.0);
    }

    // Nothing floats over the viewport (a pan then copies pixels instead of repainting the view):
    // the bar, the recenter button and their shadows sit in strips kept out of it.
    void theChromeCoversNoPartOfTheViewport()
    {
        CanvasPage* page = openPage();
        // A 64-pixel strip is kept at the top, and the recenter button is expected inside the
        // given rectangle.
        page->setSafeArea(SafeArea{QMargins(0, 64, 0, 0), QRect(700, 14, 400, 50)});
        page->addMarkdownNode();
        const QRect shown(viewport()->mapTo(page, QPoint(0, 0)), viewport()->size());
        QVERIFY(shown.height() > 500);
        // Every visible direct child other than the view must stay clear of the viewport's area in
        // page coordinates.
        for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child == page->view() || !child->isVisible())
                continue;
            QVERIFY2(!child->geometry().intersects(shown), qPrintable(child->metaObject()->className()));
        }
        QVERIFY(page->recenterButton()->geometry().intersects(QRect(700, 14, 400, 50)));
    }

    // A short note is laid out as it is first drawn; a long one off the UI thread, drawn once it
    // is ready. Either way the text, headings included, is in the theme's dark text colour.
    void previewsShowTheirTextInTheThemesColour_data()
    {
        // repeats copies of the paragraph set; 2000 makes a note long enough to be laid out off
        // the UI thread.
        QTest::addColumn<int>("repeats");
        QTest::newRow("nominal: a short note") << 1;
        QTest::newRow("edge: a long note, laid out in the background") << 2000;
    }
    void previewsShowTheirTextInTheThemesColour()
    {
        QFETCH(int, repeats);
        const QString text = QString("# Heading\n\nSome **text** here.\n\n").repeated(repeats);
        const qint64 id = saveDirectly({noteInput(QPointF(4600, 4600), text)});
        CanvasPage* page = openPage(id);
        auto* item = qgraphicsitem_cast<NoteNodeItem*>(page->itemFor(page->document().nodes()[0].get()));
        (void)page->view()->viewport()->grab(); // the first paint
        // The preview height grows once layout is done; the bound grows by 40 per repeat, capped
        // at 3 repeats.
        QTRY_VERIFY(item->previewHeight() > 40.0 * std::min(repeats, 3));
        const QImage shot = page->view()->viewport()->grab().toImage();
        // A 250 × 60 box just below the header and its margins. More than 50 pixels darker than
        // grey 80 show dark text.
        const QRect body =
            QRect(viewPoint(QPointF(4600 + 24, 4600 + 8 + NoteNodeItem::headerHeight + 8)), QSize(250, 60));
        int dark = 0;
        for (int y = body.top(); y <= body.bottom(); ++y)
            for (int x = body.left(); x <= body.right(); ++x)
                dark += qGray(shot.pixel(x, y)) < 80;
        QVERIFY2(dark > 50, qPrintable(QString::number(dark)));
    }

    // An edit of one paragraph lays out the run of blocks around it again, not the whole note: on
    // the UI thread for a short note, off it for a long one.
    void anEditLaysOutOnlyTheBlocksItChanged_data()
    {
        QTest::addColumn<int>("repeats");
        QTest::newRow("nominal: a short note") << 3;
        QTest::newRow("edge: a long note, laid out in the background") << 2000;
    }
    void anEditLaysOutOnlyTheBlocksItChanged()
    {
        QFETCH(int, repeats);
        const QString part = QString("# Heading\n\nSome **text** here.\n\n");
        const qint64 id = saveDirectly({noteInput(QPointF(4600, 4600), part.repeated(repeats))});
        CanvasPage* page = openPage(id);
        auto* item = qgraphicsitem_cast<NoteNodeItem*>(page->itemFor(page->document().nodes()[0].get()));
        // Grabbing forces a paint, and the comma expression makes each retry paint again before
        // reading the height.
        QTRY_VERIFY(((void)viewport()->grab(), item->previewHeight() > 0));
        // The first layout covers the whole note: at least 100 blocks for the long note, at least
        // one for the short one.
        QVERIFY(item->previewBlocksLaidOut() >= (repeats > 100 ? 100 : 1));
        const double height = item->previewHeight();

        item->showEditor();
        QString edited = part.repeated(repeats);
        // Offset 18 within a part skips "# Heading\n\n" (11 characters), "Some " (5) and "**" (2),
        // so "text" in the middle part becomes "more", a word of the same length.
        edited.replace(part.size() * (repeats / 2) + 18, 4, QStringLiteral("more"));
        item->editor()->setPlainText(edited);
        item->showPreview();
        QCOMPARE(item->note().content, edited);
        // Only the one changed block is laid out again.
        QTRY_VERIFY(((void)viewport()->grab(), item->previewBlocksLaidOut() == 1));
        // The new word is as long as the old one, so the height stays the same.
        QCOMPARE(item->previewHeight(), height);
    }

    void saveDialogCancelThenSaveWithoutTyping()
    {
        CanvasPage* page = openPage();
        page->addMarkdownNode();
        QSignalSpy requested(&page->document(), &CanvasDocument::saveRequested);
        page->saveCanvas();
        // Save on an unsaved canvas opens the dialog; Cancel stores nothing and sends no request.
        auto* dialog = ModalOverlay::current(page)->findChild<SaveCanvasDialog*>();
        QVERIFY(dialog);
        dialog->findChild<PillButton*>("cancel")->click();
        QVERIFY(!ModalOverlay::current(page));
        QCOMPARE(requested.count(), 0);
        QVERIFY(!page->document().id());
        QVERIFY(await(m_db->canvasDao().getAllCanvases()).isEmpty());

        page->saveCanvas();
        dialog = ModalOverlay::current(page)->findChild<SaveCanvasDialog*>();
        QVERIFY(dialog);
        QSignalSpy saved(&page->document(), &CanvasDocument::saved);
        // Saving without typing stores the default name "Untitled".
        dialog->findChild<PillButton*>("save")->click();
        QTRY_COMPARE(saved.count(), 1);
        const qint64 id = *page->document().id();
        QCOMPARE(await(m_db->canvasDao().getCanvas(id))->name, QString("Untitled"));
        QCOMPARE(page->window()->findChild<SnackBar*>("snackBar")->text(), QString("Canvas saved!"));

        // From now on a change is saved without a dialog, and Save writes at once.
        page->addCommandNode();
        // Once saved, adding a node is saved with no dialog, and Save writes again at once.
        QTRY_COMPARE(saved.count(), 2);
        QCOMPARE(storedItems(id).size(), 2);
        page->saveCanvas();
        QVERIFY(!ModalOverlay::current(page));
        QTRY_COMPARE(saved.count(), 3);
    }

    void theDialogsNameIsTheFieldsText()
    {
        CanvasPage* page = openPage();
        page->saveCanvas();
        auto* dialog = ModalOverlay::current(page)->findChild<SaveCanvasDialog*>();
        // Whatever is typed in the field becomes the name in the document and in the database.
        QTest::keyClicks(dialog->nameField(), "Sprint board");
        QSignalSpy saved(&page->document(), &CanvasDocument::saved);
        dialog->findChild<PillButton*>("save")->click();
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(page->document().name(), QString("Sprint board"));
        QCOMPARE(await(m_db->canvasDao().getCanvas(*page->document().id()))->name, QString("Sprint board"));
    }

    void autosave_data()
    {
        // saves is the number of saveRequested signals the change should cause. A two-step drag
        // gives 3: one for the raise and one for each step.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("saves");
        QTest::newRow("nominal: adding a note") << "add note" << 1;
        QTest::newRow("nominal: adding a command group") << "add command" << 1;
        QTest::newRow("nominal: Bring to Front in the node menu") << "menu front" << 1;
        QTest::newRow("nominal: Delete in the node menu") << "menu delete" << 1;
        QTest::newRow("nominal: recentering a canvas with nodes") << "recenter" << 1;
        QTest::newRow("nominal: two drag steps (raise, then one save per step)") << "drag" << 3;
        QTest::newRow("nominal: switching a loaded note to preview") << "preview" << 1;
        QTest::newRow("robustness: panning saves nothing") << "pan" << 0;
    }
    void autosave()
    {
        QFETCH(QString, change);
        QFETCH(int, saves);
        const qint64 id = saveDirectly({noteInput({4600, 4600}, "first"), noteInput({5000, 4700}, "second")});
        CanvasPage* page = openPage(id);
        QCOMPARE(page->document().nodes().size(), 2);
        const auto first = page->document().nodes()[0];
        QSignalSpy requested(&page->document(), &CanvasDocument::saveRequested);
        QSignalSpy saved(&page->document(), &CanvasDocument::saved);
        // A point inside the first note, below its header.
        const QPoint onFirst = itemPoint(*first, QPointF(150, 120));
        if (change == "add note") {
            page->addMarkdownNode();
        } else if (change == "add command") {
            page->addCommandNode();
        } else if (change == "menu front") {
            rightClick(onFirst);
            choose("Bring to Front");
            QCOMPARE(page->document().nodes().last(), first);
        } else if (change == "menu delete") {
            rightClick(onFirst);
            choose("Delete");
            QCOMPARE(page->document().nodes().size(), 1);
        } else if (change == "recenter") {
            page->centerCanvas();
        } else if (change == "drag") {
            drag(onFirst, QPoint(20, 10), 2);
        } else if (change == "preview") {
            auto* item = qgraphicsitem_cast<NoteNodeItem*>(page->itemFor(first.get()));
            click(itemPoint(*first, item->previewOptionRect().center()));
        } else if (change == "pan") {
            // (1100, 700) is empty canvas, so the drag pans: −4500 − 40 = −4540.
            drag(QPoint(1100, 700), QPoint(-40, -40));
            QCOMPARE(page->viewport().x, -4540.0);
        }
        // Requests are counted right after the change, before any asynchronous work.
        QCOMPARE(requested.count(), saves);
        if (saves == 0)
            return;
        QTRY_VERIFY(saved.count() >= 1 && m_db->backlog() == 0);
        // What was saved is the page's list, in its order.
        const QList<CanvasItem> items = storedItems(id);
        QCOMPARE(items.size(), page->document().nodes().size());
        for (qsizetype i = 0; i < items.size(); ++i)
            QCOMPARE(QPointF(items[i].positionX, items[i].positionY), page->document().nodes()[i]->position);
        // Bring to Front also puts the row last in storage.
        if (change == "menu front")
            QCOMPARE(items.last().id, *first->id);
    }

    void aCommandGroupsNotificationSavesTheCanvas()
    {
        CommandGroup group("g1", "Build");
        group.addTask(std::make_shared<CommandTask>("t1", "compile", "make"));
        const qint64 id = saveDirectly(
            {CanvasItemInput{std::nullopt, "command", QString::fromUtf8(group.toJson()), 4600, 4600, 350, 250}});
        CanvasPage* page = openPage(id);
        QCOMPARE(page->document().nodes().size(), 1);
        const auto& loaded = static_cast<CanvasCommandModel&>(*page->document().nodes()[0]).group;
        QSignalSpy saved(&page->document(), &CanvasDocument::saved);
        // Renaming the group is enough to save the canvas, with the group's JSON updated in the
        // stored row.
        loaded->renameGroup("Deploy");
        QTRY_COMPARE(saved.count(), 1);
        QTRY_COMPARE(m_db->backlog(), 0);
        const QList<CanvasItem> items = storedItems(id);
        QCOMPARE(items.size(), 1);
        QCOMPARE(CommandGroup::fromJson(items[0].sourcePath.value_or(QString()).toUtf8())->groupName(),
                 QString("Deploy"));
    }

    void anUnsavedCanvasIsNeverSavedByItself()
    {
        CanvasPage* page = openPage();
        QSignalSpy requested(&page->document(), &CanvasDocument::saveRequested);
        page->addMarkdownNode();
        page->addCommandNode();
        page->centerCanvas();
        drag(itemPoint(*page->document().nodes()[0], QPointF(100, 20)), QPoint(20, 0));
        // An unsaved canvas sends no request and opens no dialog, whatever the change.
        QCOMPARE(requested.count(), 0);
        QVERIFY(!ModalOverlay::current(page));
    }

    void recenteringAnEmptyCanvasResetsTheViewWithoutSaving()
    {
        CanvasPage* page = openPage(saveDirectly({}, Viewport{-100, -300, 2}));
        QSignalSpy requested(&page->document(), &CanvasDocument::saveRequested);
        // With no nodes, recentering goes back to the default view and does not count as a change.
        page->centerCanvas();
        QCOMPARE(page->viewport(), canvas_geometry::defaultViewport());
        QCOMPARE(requested.count(), 0);
    }

    void newCanvasLeavesTheSavedOneAsItWas()
    {
        const qint64 id = saveDirectly({noteInput({4600, 4600}, "kept")});
        CanvasPage* page = openPage(id);
        page->setViewport(Viewport{1, 2, 3});
        QSignalSpy requested(&page->document(), &CanvasDocument::saveRequested);
        // A new canvas has no id, is named "Untitled", is empty, and uses the default view; the
        // stored canvas keeps its one note.
        page->newCanvas();
        QVERIFY(!page->document().id());
        QCOMPARE(page->document().name(), QString("Untitled"));
        QVERIFY(page->document().nodes().isEmpty());
        QCOMPARE(page->viewport(), canvas_geometry::defaultViewport());
        QCOMPARE(requested.count(), 0);
        QCOMPARE(storedItems(id).size(), 1);
    }

    void loadingShowsTheStoredViewAndNotesInPreview()
    {
        const qint64 id = saveDirectly({noteInput({100, 200}, "# Title")}, Viewport{-100, -300, 2}, "Stored");
        m_page = std::make_unique<CanvasPage>(m_context->canvas(), m_context->droppedFiles(), m_context->pictures());
        CanvasPage* page = m_page.get();
        // The page is not shown yet, so the load is still in progress right after openCanvas: the
        // busy indicator is up and the view is hidden.
        page->openCanvas(id);
        QVERIFY(page->document().isLoading());
        QVERIFY(!page->busyIndicator()->isHidden());
        QVERIFY(page->view()->isHidden());
        QTRY_VERIFY(!page->document().isLoading());
        QVERIFY(page->busyIndicator()->isHidden());
        QCOMPARE(page->viewport(), (Viewport{-100, -300, 2}));
        QCOMPARE(page->document().name(), QString("Stored"));
        QCOMPARE(page->document().id(), std::optional<qint64>(id));
        QCOMPARE(page->document().nodes().size(), 1);
        // A loaded note comes up in preview, not in edit mode.
        QVERIFY(!static_cast<CanvasNoteModel&>(*page->document().nodes()[0]).isEditing);
    }

    void aLoadOvertakenByAnotherIsDropped()
    {
        const qint64 first = saveDirectly({noteInput({0, 0}, "a"), noteInput({10, 10}, "b")}, {}, "First");
        const qint64 second = saveDirectly({noteInput({0, 0}, "c")}, {}, "Second");
        m_page = std::make_unique<CanvasPage>(m_context->canvas(), m_context->droppedFiles(), m_context->pictures());
        CanvasPage* page = m_page.get();
        page->openCanvas(first);
        QSignalSpy loading(&page->document(), &CanvasDocument::loadingChanged);
        // A second open follows before the first has loaded; only the second may reach the
        // document.
        page->openCanvas(second);
        QTRY_VERIFY(!page->document().isLoading());
        const int loads = loading.count();
        // Let anything of the first load still on its way arrive.
        await(m_service->loadCanvas(first));
        // Queued continuations are delivered here; loading must not change again afterwards, and
        // the second canvas must stay.
        QCoreApplication::processEvents();
        QCOMPARE(loading.count(), loads);
        QCOMPARE(page->document().name(), QString("Second"));
        QCOMPARE(page->document().nodes().size(), 1);
        QCOMPARE(static_cast<CanvasNoteModel&>(*page->document().nodes()[0]).content, QString("c"));

        // Back to no canvas: emptied, "Untitled", the default view.
        page->setViewport(Viewport{5, 6, 1});
        // Opening no canvas empties the document, names it "Untitled" and brings back the default
        // view.
        page->openCanvas(std::nullopt);
        QVERIFY(page->document().nodes().isEmpty());
        QCOMPARE(page->document().name(), QString("Untitled"));
        QCOMPARE(page->viewport(), canvas_geometry::defaultViewport());
    }

    void droppedFilesBecomeImagesFromTheDropPoint()
    {
        CanvasPage* page = openPage();
        const QDir documents(m_home->documents());
        writeFile(documents.filePath("wide.png"), pngBytes(QSize(1600, 800)));
        writeFile(documents.filePath("notes.txt"), "not a picture");
        writeFile(documents.filePath("broken.png"), "\x89PNG but not really");
        writeFile(documents.filePath("Photo.PNG"), pngBytes(QSize(300, 200), Qt::red));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Error loading image dimensions: cannot decode .*broken.png$"));
        // Of four files only the two decodable pictures become nodes. The 1600 × 800 one is fitted
        // to 400 × 200, and the second lands at 1000 + 400 + 24 = 1424.
        await(page->processDroppedFiles({documents.filePath("wide.png"), documents.filePath("notes.txt"),
                                         documents.filePath("broken.png"), documents.filePath("Photo.PNG")},
                                        QPointF(1000, 1000)));
        const auto& nodes = page->document().nodes();
        QCOMPARE(nodes.size(), 2);
        QCOMPARE(nodes[0]->position, QPointF(1000, 1000));
        QCOMPARE(nodes[0]->size, QSizeF(400, 200));
        QCOMPARE(nodes[1]->position, QPointF(1424, 1000));
        QCOMPARE(nodes[1]->size, QSizeF(300, 200));

        const QStringList copies = copiedFiles();
        QCOMPARE(copies.size(), 2); // nothing of the undecodable file
        // Copies are named digits_digits and keep the original extension, in its original case.
        const QRegularExpression name("^\\d+_\\d+\\.(png|PNG)$");
        for (const QString& copy : copies)
            QVERIFY2(name.match(copy).hasMatch(), qPrintable(copy));
        const QString photoPath = *static_cast<CanvasImageModel&>(*nodes[1]).imagePath;
        QVERIFY(photoPath.startsWith(copied_images::directory() + "/"));
        QVERIFY(photoPath.endsWith(".PNG"));
        QVERIFY(QFileInfo(photoPath).isFile());
        QTRY_VERIFY(qgraphicsitem_cast<ImageNodeItem*>(page->itemFor(nodes[1].get()))->showsPicture());
    }

    // A drag from another program, released over the view: the view takes it wherever it is.
    void dropsOverTheView_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("added");
        QTest::newRow("nominal: a picture") << "picture" << true;
        QTest::newRow("robustness: a named pipe named .png") << "fifo" << false;
        QTest::newRow("robustness: a directory named .png") << "directory" << false;
        QTest::newRow("robustness: a file over the size cap") << "oversized" << false;
        QTest::newRow("robustness: not a picture") << "text" << false;
    }
    void dropsOverTheView()
    {
        QFETCH(QString, kind);
        QFETCH(bool, added);
        CanvasPage* page = openPage();
        const QString path = QDir(m_home->documents()).filePath("dropped.png");
        if (kind == "picture") {
            writeFile(path, pngBytes(QSize(60, 40)));
        } else if (kind != "text") {
            // The file is replaced by a fifo, a directory or a file one byte over the cap.
            QVERIFY(test::makeUnreadable(kind, path, DroppedFiles::maxFileBytes + 1));
        } else {
            writeFile(path, "plain text");
        }
        // The refusal is logged once the read is over, which nothing else shows: watch the log.
        static QStringList logged;
        // The log is static because only a lambda without captures converts to a QtMessageHandler.
        // The scope guard puts the old handler back even if a check returns early.
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { logged.append(message); });
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = viewPoint(QPointF(5000, 5000));
        // Enter, move and drop must each be accepted even for a file that is refused later, so
        // only the log shows the refusal.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &drop);
        QVERIFY(drop.isAccepted());

        if (added) {
            QTRY_COMPARE(page->document().nodes().size(), 1);
            // The picture lands at the canvas point under the drop.
            QCOMPARE(page->document().nodes()[0]->position, QPointF(5000, 5000));
        } else {
            QTRY_VERIFY(!logged.filter(QRegularExpression("^Error loading image dimensions: cannot ")).isEmpty());
            QVERIFY(page->document().nodes().isEmpty());
        }
    }

    void aDragWithoutFilesIsRefused()
    {
        openPage();
        QMimeData data;
        data.setText("just text");
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &enter);
        QVERIFY(!enter.isAccepted());
    }

    void aDropOnTheWindowLandsAtTheCanvasPointUnderIt()
    {
        CanvasPage* page = openPage();
        const QString path = QDir(m_home->documents()).filePath("tiny.jpg");
        QImage(QSize(60, 60), QImage::Format_RGB32).save(path, "JPG");
        // Window coordinates (500, 500) are turned into viewport coordinates before becoming a
        // canvas point.
        page->onDragDone({path}, QPointF(500, 500));
        QTRY_COMPARE(page->document().nodes().size(), 1);
        // The window is the page here; the viewport starts below the strip kept for the chrome.
        const QPoint under = viewport()->mapFrom(page, QPoint(500, 500));
        QCOMPARE(page->document().nodes()[0]->position, canvas_geometry::toCanvas(page->viewport(), QPointF(under)));
        QCOMPARE(viewPoint(page->document().nodes()[0]->position), under);
    }

    void packedPicturesAreWrittenOutOnceAndKept()
    {
        // The manifest's sourcePath names a file not on this machine; the bundle carries the bytes
        // under assets/ with the item's id as file name.
        const QByteArray manifest =
            "{\"name\":\"Welcome\",\"items\":[{\"id\":\"pic\",\"itemType\":\"image\","
            "\"sourcePath\":\"/Users/someone/Pictures/logo.png\",\"positionX\":4600,\"positionY\":4600,"
            "\"width\":200,\"height\":100,\"zIndex\":0}]}";
        const QByteArray bundle =
            test::BundleBuilder().manifest(manifest).add("assets/pic.png", pngBytes(QSize(200, 100))).build();
        const qint64 id = await(m_service->importFromBlcanvasBytes(bundle));

        CanvasPage* page = openPage(id);
        QCOMPARE(page->document().nodes().size(), 1);
        auto& image = static_cast<CanvasImageModel&>(*page->document().nodes()[0]);
        const QString restored = *image.imagePath;
        // The restored file is named with "_", the hash of the original file name "logo.png", and
        // ".png".
        QVERIFY2(restored.startsWith(copied_images::directory() + "/") &&
                     restored.endsWith("_" + QString::number(quint64(qHash(QStringLiteral("logo.png")))) + ".png"),
                 qPrintable(restored));
        QVERIFY(QFileInfo(restored).isFile());
        QTRY_VERIFY(qgraphicsitem_cast<ImageNodeItem*>(page->itemFor(&image))->showsPicture());

        // Moving it saves (without repacking, so the packed bytes go): the picture stays.
        QSignalSpy saved(&page->document(), &CanvasDocument::saved);
        drag(itemPoint(image, QPointF(100, 50)), QPoint(20, 0));
        QTRY_VERIFY(saved.count() > 0);
        QTRY_COMPARE(m_db->backlog(), 0);
        const QList<CanvasItem> items = storedItems(id);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].sourcePath, std::optional<QString>(restored));
        // After the save the stored row holds the restored path and no packed bytes.
        QVERIFY(!items[0].packedData);

        m_context->canvas().newCanvas(); // so the canvas is read from the database again
        page = openPage(id);
        auto& again = static_cast<CanvasImageModel&>(*page->document().nodes()[0]);
        QCOMPARE(again.imagePath, std::optional<QString>(restored));
        QTRY_VERIFY(qgraphicsitem_cast<ImageNodeItem*>(page->itemFor(&again))->showsPicture());
        // The reload found the file already written, so there is still only one copy.
        QCOMPARE(copiedFiles().size(), 1);
    }

    // The page goes on a tab switch; the canvas and its running shell do not. Back on the tab, the
    // task shows running, its terminal opens and its stop ends the shell.
    void aRunningTaskIsReachableAfterATabRoundTrip()
    {
        CommandGroup stored("g1", "Servers");
        // The task prints ready-42, worked out by the shell, and then sleeps, so the shell is
        // still running while the tabs switch.
        stored.addTask(std::make_shared<CommandTask>("t1", "serve", "echo ready-$((6*7)); sleep 1000"));
        const qint64 id = saveDirectly(
            {CanvasItemInput{std::nullopt, "command", QString::fromUtf8(stored.toJson()), 4600, 4600, 350, 250}});
        MainScreen screen(*m_context);
        screen.resize(1200, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.openCanvas(id);
        QTRY_VERIFY(!m_context->canvas().isLoading() && !m_context->canvas().nodes().isEmpty());

        const auto node = m_context->canvas().nodes().first();
        const auto& group = static_cast<CanvasCommandModel&>(*node).group;
        const auto task = group->tasks().first();
        // The page is looked up on every call because a tab switch rebuilds it. rectOf returns a
        // button's rectangle in card coordinates, and its centre is clicked.
        auto clickCard = [&screen, &node](auto rectOf) {
            auto* page = qobject_cast<CanvasPage*>(screen.currentPage());
            auto* card = qgraphicsitem_cast<CommandNodeItem*>(page->itemFor(node.get()));
            QVERIFY(card);
            const QRectF rect = rectOf(*card);
            QVERIFY(!rect.isEmpty());
            const QPoint at = page->view()->mapFromScene(card->mapToScene(rect.center()));
            QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, {}, at);
        };
        clickCard([](CommandNodeItem& card) { return card.runStopButtonRect(0); });
        QTRY_VERIFY_WITH_TIMEOUT(group->isTaskRunning(task), 10000);
        const qint64 shell = group->sessionOf(task)->processId();

        screen.selectTab(MainScreenState::Home);
        // Posted deletions are processed, so the old page is really gone when the shell is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(test::processExists(shell));
        screen.selectTab(MainScreenState::Canvas);
        auto* page = qobject_cast<CanvasPage*>(screen.currentPage());
        auto* card = qgraphicsitem_cast<CommandNodeItem*>(page->itemFor(node.get()));
        QVERIFY(card && card->rowShownRunning(0));

        clickCard([](CommandNodeItem& c) { return c.terminalButtonRect(0); });
        ModalOverlay* overlay = ModalOverlay::current(&screen);
        QVERIFY(overlay && qobject_cast<TerminalModal*>(overlay->content()));
        QTRY_VERIFY_WITH_TIMEOUT(group->sessionOf(task)->terminal()->text().contains("ready-42"), 10000);
        overlay->dismiss();
        QTRY_VERIFY(!ModalOverlay::current(&screen));

        // Stop from the rebuilt card ends the shell process.
        clickCard([](CommandNodeItem& c) { return c.runStopButtonRect(0); });
        QTRY_VERIFY_WITH_TIMEOUT(!test::processExists(shell), 5000);
        QVERIFY(!group->isTaskRunning(task));
    }

    // Same name, same millisecond: every picture still gets a file of its own, with its bytes.
    void restoredPicturesNeverCollide()
    {
        test::BundleBuilder builder;
        QStringList items;
        QHash<QString, QByteArray> packed;
        // Twenty pictures share one sourcePath; hue steps of 18 from 0 to 342 give each one
        // different bytes.
        for (int i = 0; i < 20; ++i) {
            const QString id = QStringLiteral("pic%1").arg(i);
            items << QStringLiteral("{\"id\":\"%1\",\"itemType\":\"image\",\"sourcePath\":\"/gone/logo.png\","
                                    "\"positionX\":%2,\"positionY\":0,\"width\":20,\"height\":20}")
                         .arg(id)
                         .arg(i * 30);
            packed[id] = pngBytes(QSize(20, 20), QColor::fromHsv(i * 18, 200, 200));
            builder.add(("assets/" + id + ".png").toUtf8(), packed[id]);
        }
        const qint64 id = await(m_service->importFromBlcanvasBytes(
            builder.manifest(("{\"items\":[" + items.join(',') + "]}").toUtf8()).build()));
        CanvasPage* page = openPage(id);
        QSet<QString> paths;
        for (const auto& node : page->document().nodes()) {
            const QString path = *static_cast<CanvasImageModel&>(*node).imagePath;
            paths.insert(path);
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            // Each file must hold exactly the bytes packed under its own item id.
            QCOMPARE(file.readAll(), packed.value(*node->id));
        }
        QCOMPARE(paths.size(), 20);
        QCOMPARE(copiedFiles().size(), 20);
    }

    // Until its file is written a picture's packed bytes are its only copy: saves keep them.
    void aFailedRestoreKeepsThePackedBytes()
    {
        const QByteArray bytes = pngBytes(QSize(20, 20));
        const QByteArray manifest = "{\"items\":[{\"id\":\"pic\",\"itemType\":\"image\",\"sourcePath\":\"/gone/a.png\","
                                    "\"positionX\":4600,\"positionY\":4600,\"width\":200,\"height\":200}]}";
        const qint64 id = await(m_service->importFromBlcanvasBytes(
            test::BundleBuilder().manifest(manifest).add("assets/pic.png", bytes).build()));
        // A file where the folder should be: the folder cannot be made.
        const QString folder = QFileInfo(copied_images::directory()).absolutePath();
        // The folder above it is created so the blocking file can be written.
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        writeFile(folder, "in the way");
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Error restoring packed image: cannot create directory"));
        CanvasPage* page = openPage(id);
        auto& image = static_cast<CanvasImageModel&>(*page->document().nodes()[0]);
        // The failed restore leaves the original path in place.
        QCOMPARE(image.imagePath, std::optional<QString>("/gone/a.png"));

        QSignalSpy saved(&page->document(), &CanvasDocument::saved);
        drag(itemPoint(image, QPointF(100, 100)), QPoint(20, 0));
        QTRY_VERIFY(saved.count() > 0);
        QTRY_COMPARE(m_db->backlog(), 0);
        // The save keeps the packed bytes, since no file of them exists yet.
        QCOMPARE(storedItems(id)[0].packedData, std::optional<QByteArray>(bytes));

        // Once the folder can be made, the picture is written and shown.
        QVERIFY(QFile::remove(folder));
        // With the blocking file removed and the canvas read again, the picture is written with
        // its bytes.
        m_context->canvas().newCanvas();
        page = openPage(id);
        auto& again = static_cast<CanvasImageModel&>(*page->document().nodes()[0]);
        QVERIFY(again.imagePath->startsWith(copied_images::directory()));
        QFile file(*again.imagePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }

    void aCanvasOnlyLookedAtIsNotWrittenOutAgain()
    {
        const QByteArray manifest = "{\"items\":[{\"id\":\"pic\",\"itemType\":\"image\",\"sourcePath\":\"/gone/a.png\","
                                    "\"positionX\":0,\"positionY\":0,\"width\":20,\"height\":20}]}";
        const qint64 id = await(m_service->importFromBlcanvasBytes(
            test::BundleBuilder().manifest(manifest).add("assets/pic.png", pngBytes(QSize(20, 20))).build()));
        openPage(id);
        QTRY_COMPARE(m_db->backlog(), 0);
        // After two opens the stored path is still the same, and only one copy exists.
        const std::optional<QString> first = storedItems(id)[0].sourcePath;
        m_context->canvas().newCanvas();
        openPage(id);
        QCOMPARE(storedItems(id)[0].sourcePath, first);
        QCOMPARE(copiedFiles().size(), 1);
    }

    // Share asks where, suggesting a file name made safe from the canvas's name, then writes the
    // bundle there and says so.
    void shareAsksWhereThenWritesTheBundle()
    {
        openPage(saveDirectly({noteInput({4600, 4600}, "shared note")}, {}, "Sprint: Q3/Q4"));
        m_page->shareCanvas();
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_page->findChild<QFileDialog*>("shareCanvasDialog")));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // The colon and slash in "Sprint: Q3/Q4" become underscores: "Sprint_ Q3_Q4.blcanvas".
        QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), QString("Sprint_ Q3_Q4.blcanvas"));

        const QString path = m_home->path() + "/out.blcanvas";
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
        QTRY_VERIFY(QFileInfo(path).isFile());
        const auto snack = [this] {
            auto* bar = m_page->window()->findChild<SnackBar*>("snackBar");
            return bar ? bar->text() : QString();
        };
        QTRY_COMPARE(snack(), QString("Canvas shared as out.blcanvas"));
        // Importing the written file back shows the note's text made the round trip.
        const qint64 opened = await(m_service->importFromBlcanvasBytes(test::contentOf(path)));
        QCOMPARE(storedItems(opened).value(0).sourcePath, "shared note");
    }

    // A bundle opens as a new canvas shown on the Canvas tab, however it arrives: dropped on the
    // window over any page, dropped on the canvas itself, or chosen with "Open Canvas…".
    void aBundleOpensAsANewCanvas_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("dropped on the window") << "window";
        QTest::newRow("dropped on the canvas") << "canvas";
        QTest::newRow("Open Canvas… in the menu") << "menu";
    }
    void aBundleOpensAsANewCanvas()
    {
        QFETCH(QString, how);
        // The extension is in upper case and must still be recognised as a bundle.
        const QString path = m_home->path() + "/Incoming.BLCANVAS";
        writeFile(path, test::BundleBuilder()
                            .manifest("{\"name\":\"Incoming\",\"items\":[{\"itemType\":\"note\",\"sourcePath\":"
                                      "\"hello\",\"positionX\":4600,\"positionY\":4600,\"width\":300,\"height\":200}]}")
                            .build());
        MainScreen screen(*m_context);
        screen.resize(1200, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // The home page has its lists (it must not be taken away while it waits for them).
        QTRY_VERIFY(qobject_cast<HomePage*>(screen.currentPage())->isLoaded());
        if (how == "window") {
            // The .txt file is passed along with the bundle, and only the bundle opens.
            m_context->droppedFiles().deliver({m_home->path() + "/ignored.txt", path}, QPointF(20, 20));
        } else if (how == "canvas") {
            screen.selectTab(MainScreenState::Canvas);
            auto* page = qobject_cast<CanvasPage*>(screen.currentPage());
            // The view's drop signal is emitted directly with the bundle's path.
            emit page->view()->filesDropped({path}, QPointF(300, 300));
        } else {
            screen.findChild<QAction*>("openCanvasAction")->trigger();
            QFileDialog* dialog = nullptr;
            QTRY_VERIFY((dialog = screen.findChild<QFileDialog*>("openCanvasDialog")));
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        }
        QTRY_COMPARE(m_context->canvas().name(), QString("Incoming"));
        QTRY_VERIFY(!m_context->canvas().isLoading());
        QCOMPARE(screen.state().selectedTab, MainScreenState::Canvas);
        QCOMPARE(m_context->canvas().nodes().size(), 1);
        // Each way of opening stores exactly one canvas.
        QCOMPARE(await(m_db->canvasDao().getAllCanvases()).size(), 1);
    }

    // Ctrl+F finds; Enter and Shift+Enter move between hits, each brought into view and selected.
    void findMovesBetweenHits()
    {
        openPage(saveDirectly({noteInput({1000, 1000}, "alpha target"), noteInput({8000, 7000}, "beta"),
                               noteInput({6000, 3000}, "gamma TARGET")}));
        // Zoom 0.2 is set so that showing a hit visibly brings the zoom back to 1.
        m_page->setViewport(Viewport{0, 0, 0.2});
        m_page->view()->setFocus();
        QTest::keyClick(m_page->view(), Qt::Key_F, Qt::ControlModifier);
        CanvasFindBar* bar = m_page->findBar();
        QTRY_VERIFY(bar->isVisible() && bar->field()->hasFocus());
        QTest::keyClicks(bar->field(), "target");
        // The search ignores case, so both "target" and "TARGET" count.
        QCOMPARE(bar->status(), QString("1 of 2"));

        const QRectF free(m_page->view()->viewport()->rect());
        // A shown hit is at zoom 1, centred in the viewport, and the only selected node.
        const auto expectShown = [&](int nodeIndex) {
            const auto& node = m_page->document().nodes()[nodeIndex];
            const QRectF frame(node->position, node->size);
            QCOMPARE(m_page->viewport().scale, 1.0);
            QCOMPARE(canvas_geometry::toView(m_page->viewport(), frame.center()), free.center());
            QCOMPARE(m_page->selectedNodes(), QList<const CanvasNodeModel*>{node.get()});
        };
        expectShown(0); // reading order: (1000, 1000) before (6000, 3000)
        QTest::keyClick(bar->field(), Qt::Key_Return);
        QCOMPARE(bar->status(), QString("2 of 2"));
        expectShown(2);
        QTest::keyClick(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
        expectShown(0);
        QTest::keyClick(bar->field(), Qt::Key_Return, Qt::ShiftModifier); // wraps around
        expectShown(2);

        // The typed text is added to the field, giving "target-nothing", which matches nothing.
        QTest::keyClicks(bar->field(), "-nothing");
        QCOMPARE(bar->status(), QString("No results"));
        QTest::keyClick(bar->field(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
    }
};

QTEST_MAIN(TestCanvasPage)
#include "tst_canvas_page.moc"
