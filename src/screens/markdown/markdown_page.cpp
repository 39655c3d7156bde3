/*
 * Builds the Markdown tab around a MarkdownDocument it does not own: a QPlainTextEdit on the
 * document's own QTextDocument, a MarkdownPreview that pulls the raw text, a divider, a mode
 * switch, the title field, a busy indicator, the find bar and a floating bar. Signals from the
 * document (loading, opened, saved, title, file changes, failures) feed rebuildBar, layoutPanes
 * and focusEditor, and questions to the user go through BubbleDialog. Callbacks that can outlive
 * the page hold a QPointer and check it before touching the document. layoutPanes derives every
 * pane's visibility and geometry from the mode, the loading state, the split ratio, the safe area
 * and the find bar, and runs again after each of those changes.
 */
#include "markdown_page.h"

#include "components/accessibility.h"
#include "components/bubble_dialog.h"
#include "components/busy_indicator.h"
#include "components/canvas_floating_bar.h"
#include "components/markdown_preview.h"
#include "components/markdown_source_highlighter.h"
#include "components/modal_overlay.h"
#include "components/notice_pill.h"
#include "components/segmented_switch.h"
#include "components/snack_bar.h"
#include "components/theme.h"
#include "core/error.h"
#include "find_bar.h"
#include "screens/command_group_actions.h"
#include "services/commands/command_service.h"
#include "services/markdown/markdown_document.h"
#include "split_divider.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextBlock>

#include <memory>

namespace benchloft {

namespace {

// Text keeps this far from the panes' edges; at the top, this far below the chrome (or the mode
// switch, when that has to stand below the chrome).
const QMargins paneInsets(24, 10, 24, 24);
// Space between the lower of the title and the switch and the first line of text.
constexpr int switchGap = 14;
// The preview's text may scroll clear of the floating bar at the bottom.
const QMargins previewInsets(0, 0, 0, 70);
// Notices stand where the speech-bubble dialogs do, just above the floating bar.
const QMargins noticeMargins(0, 0, BubbleDialog::rightMargin, BubbleDialog::bottomMargin);

// The style hint and fixed pitch let Qt's font matching pick another monospaced face when this
// family is not installed.
QFont editorFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(14);
    return font;
}

} // namespace

MarkdownPage::MarkdownPage(MarkdownDocument& document, ImageCache& pictures, QWidget* parent)
    : Page(parent), m_document(document)
{
    setObjectName(QStringLiteral("markdownPage"));
    // The page holds the focus when no editor is shown, so the save keys always work.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(this, QAccessible::Pane);
    setAccessibleName(tr("Markdown"));

    QTextDocument* text = m_document.textDocument();
    // The editor shows the document's own text, laid out as plain text.
    if (!qobject_cast<QPlainTextDocumentLayout*>(text->documentLayout()))
        text->setDocumentLayout(new QPlainTextDocumentLayout(text));
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("markdownEditor"));
    m_editor->setAccessibleName(tr("Markdown source"));
    m_editor->setDocument(text);
    MarkdownSourceHighlighter::attachTo(text);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(editorFont());
    m_editor->setPlaceholderText(tr("Type your markdown here..."));
    QPalette editorPalette = m_editor->palette();
    editorPalette.setColor(QPalette::Window, theme::white);
    editorPalette.setColor(QPalette::Base, theme::white);
    editorPalette.setColor(QPalette::Text, theme::onSurface);
    editorPalette.setColor(QPalette::PlaceholderText, theme::textMuted);
    m_editor->setPalette(editorPalette);
    QTextCursor cursor = m_editor->textCursor();
    // Resumes the position the destructor stored; the bound keeps it valid if the text has since
    // shrunk, the last position being characterCount() - 1, which is 0 in an empty document.
    cursor.setPosition(qBound(0, m_document.cursorPosition(), text->characterCount() - 1));
    m_editor->setTextCursor(cursor);

    m_preview = new MarkdownPreview(&pictures, this);
    // Raw text is the cheapest copy to take on this thread; the preview turns its paragraph
    // separators into line feeds on its worker.
    m_preview->setSource([text] { return text->toRawText(); });
    // Shell blocks run on the board when their "▶ Run" link is clicked.
    connect(m_preview, &MarkdownPreview::runRequested, this, [this](const QString& code) {
        runLoggingErrors("Error running a snippet: ",
                         [&] { command_group_actions::runSnippet(this, CommandService::instance(), code); });
    });
    m_preview->setAutoFillBackground(true);
    QPalette previewPalette = m_preview->palette();
    previewPalette.setColor(QPalette::Window, theme::previewBackground);
    m_preview->setPalette(previewPalette);

    m_divider = new SplitDivider(this);
    // Each drag delta is added to the editor width recorded here, not to the current one.
    connect(m_divider, &SplitDivider::dragStarted, this, [this] { m_dragStartEditorWidth = m_editor->width(); });
    connect(m_divider, &SplitDivider::dragged, this, [this](int deltaX) {
        // The ratio is the editor's share of the width left beside the divider: with 1000 pixels
        // available and an editor of 500 at the start, dragging 100 to the right gives 0.6. The
        // guard skips a page with no width left, which would divide by zero or less.
        const int available = width() - SplitDivider::thickness;
        if (available > 0)
            setSplitRatio(double(m_dragStartEditorWidth + deltaX) / available);
    });

    // The entries are in MarkdownMode order, so an index and a mode convert with a cast both ways.
    m_modeSwitch = new SegmentedSwitch({{theme::glyph::edit, tr("Edit")},
                                        {theme::glyph::splitView, tr("Split")},
                                        {theme::glyph::preview, tr("Preview")}},
                                       int(m_mode), this);
    connect(m_modeSwitch, &SegmentedSwitch::selected, this, [this](int index) { setMode(MarkdownMode(index)); });

    // The document's title, renamed in place: Enter or leaving the field moves the file.
    m_titleField = new QLineEdit(this);
    m_titleField->setObjectName(QStringLiteral("documentTitle"));
    m_titleField->setAccessibleName(tr("Document title"));
    m_titleField->setFrame(false);
    m_titleField->setFont(theme::font(20, QFont::Bold));
    m_titleField->setPlaceholderText(QString::fromLatin1(MarkdownDocument::untitled));
    m_titleField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }"
                                               "QLineEdit:focus { border-bottom: 2px solid %2; }")
                                    .arg(theme::onSurface.name(), theme::seed.name()));
    m_titleField->setText(m_document.title());
    // A title emptied or left blank puts the current title back instead of renaming.
    connect(m_titleField, &QLineEdit::editingFinished, this, [this] {
        runLoggingErrors("Error renaming markdown: ", [this] {
            if (m_titleField->text().trimmed().isEmpty())
                m_titleField->setText(m_document.title());
            else
                m_document.rename(m_titleField->text());
        });
    });
    connect(&m_document, &MarkdownDocument::titleChanged, this, [this] { m_titleField->setText(m_document.title()); });

    m_busy = new BusyIndicator(this);
    m_busy->hide();

    // m_barHasContent holds what the current bar was built with, so the bar is rebuilt only when
    // that flips, not on every keystroke; a hidden preview is caught up later by layoutPanes or
    // showEvent.
    connect(text, &QTextDocument::contentsChanged, this, [this] {
        if (m_preview->isVisible())
            m_preview->sourceChanged();
        // The bar follows the text: "New Markdown" alone exactly while there is nothing to save.
        if (m_barHasContent != (!m_document.textDocument()->isEmpty() || m_document.path().has_value()))
            rebuildBar();
    });
    // While loading, rebuildBar hides the new bar and layoutPanes swaps the panes for the busy
    // indicator; both run again when loading ends.
    connect(&m_document, &MarkdownDocument::loadingChanged, this, [this] {
        rebuildBar();
        layoutPanes();
        focusEditor();
    });
    connect(&m_document, &MarkdownDocument::opened, this, &MarkdownPage::documentOpened);
    // A save can change the title and the file's folder and gives the document a path, so the
    // title, the preview's folder and the bar are all refreshed.
    connect(&m_document, &MarkdownDocument::saved, this, [this](const QString& path) {
        m_titleField->setText(m_document.title());
        followDocumentFolder();
        rebuildBar();
        // The notice is skipped while the page is hidden, but saved is still passed on.
        if (isVisible())
            showSaveAnimation();
        emit saved(path);
    });
    connect(&m_document, &MarkdownDocument::saveFailed, this, &MarkdownPage::saveFailed);
    connect(&m_document, &MarkdownDocument::titleTaken, this, &MarkdownPage::askToReplace);
    connect(&m_document, &MarkdownDocument::fileChangedOnSave, this, &MarkdownPage::askAboutChangedFile);
    connect(&m_document, &MarkdownDocument::fileChangedOutside, this, [this] {
        NoticePill::showNotice(this, theme::glyph::errorIcon, theme::warning,
                               tr("\"%1\" was changed by another program; saving will ask first").arg(title()),
                               errorNoticeMs, noticeMargins);
    });

    // Find (Ctrl+F) and find and replace (Ctrl+H) in the source.
    m_findBar = new FindBar(m_editor, this);
    // The find bar changes height when it opens, closes or toggles its replace row, and the source
    // text starts below it, so each change lays the page out again.
    connect(m_findBar, &FindBar::resized, this, &MarkdownPage::layoutPanes);
    // Ctrl+F opens plain find and Ctrl+H find and replace; WidgetWithChildrenShortcut fires them
    // only while the focus is in the page or one of its children, and the init-capture copies each
    // pair's flag into its own lambda.
    for (const auto& [keys, replacing] :
         {std::pair{QKeySequence(QKeySequence::Find), false}, std::pair{QKeySequence(Qt::CTRL | Qt::Key_H), true}}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, replacing = replacing] { openFind(replacing); });
    }

    // Command+S and Control+S on macOS (Ctrl+S and Meta+S elsewhere), anywhere in the page.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::META | Qt::Key_S)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this] { runLoggingErrors("Error saving markdown: ", [this] { saveMarkdown(); }); });
    }

    // Brings the preview's folder, the bar and the geometry in line with the document as it is
    // now.
    followDocumentFolder();
    rebuildBar();
    layoutPanes();
}

MarkdownPage::~MarkdownPage()
{
    // Stored so the next page built on this document puts the cursor back where it was.
    m_document.setCursorPosition(m_editor->textCursor().position());
}

QString MarkdownPage::title() const
{
    return m_document.title();
}

std::optional<QString> MarkdownPage::currentPath() const
{
    return m_document.path();
}

bool MarkdownPage::isLoading() const
{
    return m_document.isLoading();
}

bool MarkdownPage::hasUnsavedChanges() const
{
    return m_document.hasUnsavedChanges();
}

void MarkdownPage::openDocument(std::optional<QString> path)
{
    // Asking for the path already open does nothing; an empty path always goes on, so it can start
    // a fresh untitled document.
    if (path && path == m_document.path())
        return;
    if (!hasUnsavedChanges()) {
        m_document.open(path);
        return;
    }
    // The page may be deleted before the question is answered, so the callback checks the guard.
    const QPointer<MarkdownPage> self(this);
    askToDiscardThen([self, path] {
        if (self)
            self->m_document.open(path);
    });
}

void MarkdownPage::openFind(bool replacing)
{
    // During loading the editor is hidden, so find is ignored.
    if (isLoading())
        return;
    // The matches are selected in the source, which must be in view.
    if (m_mode == MarkdownMode::preview)
        setMode(MarkdownMode::split);
    m_findBar->open(replacing);
}

void MarkdownPage::followDocumentFolder()
{
    // Pictures named relative to the document are found beside it.
    const std::optional<QString>& path = m_document.path();
    // An unsaved document has no folder and gets an empty one.
    m_preview->setBaseFolder(path ? QFileInfo(*path).absolutePath() : QString());
}

void MarkdownPage::documentOpened()
{
    followDocumentFolder();
    m_titleField->setText(m_document.title());
    rebuildBar();
    focusEditor();
}

void MarkdownPage::saveMarkdown()
{
    m_document.save();
}

void MarkdownPage::askToReplace()
{
    // replaced is shared by the answer callback and the dismissal handler, and tells the handler
    // that Replace was chosen.
    const QPointer<MarkdownPage> self(this);
    auto replaced = std::make_shared<bool>(false);
    ModalOverlay* dialog = BubbleDialog::open(
        this,
        {tr("Replace document?"),
         tr("\"%1\" already exists. Replace it with this document?").arg(MarkdownService::fileNameForTitle(title())),
         QString(), tr("Replace"), theme::destructive},
        [self, replaced](const QString&) {
            *replaced = true;
            if (self)
                self->m_document.save(MarkdownService::ExistingFile::Replace);
        });
    // Not replacing takes a rename back: the title goes on naming the file shown.
    connect(dialog, &ModalOverlay::dismissed, this, [this, replaced] {
        // Deferred to the event loop so the check sees the flag even if dismissed is emitted
        // before the answer callback runs; with this as the context, the queued call is dropped if
        // the page is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, replaced] {
                if (!*replaced)
                    m_document.restoreTitle();
            },
            Qt::QueuedConnection);
    });
    ask(dialog);
}

void MarkdownPage::askAboutChangedFile()
{
    const QPointer<MarkdownPage> self(this);
    // act turns a document action into a dialog callback that does nothing once the page is gone.
    auto act = [self](auto action) {
        return [self, action] {
            if (self)
                action(self->m_document);
        };
    };
    BubbleDialog::Options options{tr("Changed on disk"),
                                  tr("Another program changed \"%1\" since it was opened here.").arg(title()),
                                  QString(), tr("Overwrite"), theme::destructive};
    // Besides the main Overwrite answer, the dialog offers Reload and Save as copy, which call the
    // document's reload and saveAsCopy.
    options.alternatives = {
        {tr("Reload"), act([](MarkdownDocument& document) { document.reload(); })},
        {tr("Save as copy"), act([](MarkdownDocument& document) { document.saveAsCopy(); })},
    };
    // Overwrite saves again with ChangedFile::Overwrite and ExistingFile::Refuse, not the Replace
    // that askToReplace passes.
    ask(BubbleDialog::open(this, options, [self](const QString&) {
        if (self)
            self->m_document.save(MarkdownService::ExistingFile::Refuse, MarkdownDocument::ChangedFile::Overwrite);
    }));
}

void MarkdownPage::showSaveAnimation()
{
    NoticePill::showNotice(this, theme::glyph::checkCircle, theme::note, tr("Saved"), savedNoticeMs, noticeMargins);
}

void MarkdownPage::newMarkdown()
{
    const QPointer<MarkdownPage> self(this);
    ask(BubbleDialog::open(this, {tr("New Markdown"), QString(), tr("e.g. Project Notes"), tr("Create"), theme::seed},
                           [self](const QString& text) {
                               // Surrounding spaces are dropped, and a blank name or a page
                               // already gone ends here without a new document.
                               const QString title = text.trimmed();
                               if (!self || title.isEmpty())
                                   return;
                               if (!self->hasUnsavedChanges()) {
                                   self->m_document.startNew(title);
                                   return;
                               }
                               // Over unsaved text a second question comes first, and the new
                               // document starts only if that one is answered Discard.
                               self->askToDiscardThen([self, title] {
                                   if (self)
                                       self->m_document.startNew(title);
                               });
                           }));
}

void MarkdownPage::askToDiscardThen(std::function<void()> discard)
{
    // The follow-up is moved into the answer callback, so nothing is dropped unless the dialog
    // invokes it.
    ask(BubbleDialog::open(this,
                           {tr("Discard changes?"),
                            tr("\"%1\" has changes that are not saved. They will be lost.").arg(title()), QString(),
                            tr("Discard"), theme::destructive},
                           [discard = std::move(discard)](const QString&) { discard(); }));
}

void MarkdownPage::ask(ModalOverlay* dialog)
{
    // Typing goes on in the editor once the question is answered.
    connect(dialog, &ModalOverlay::dismissed, this, &MarkdownPage::focusEditor);
}

void MarkdownPage::shareMarkdown()
{
    SnackBar::showMessage(this, tr("Share coming soon!"));
}

void MarkdownPage::setMode(MarkdownMode mode)
{
    // The switch is set here as well because setMode is also called from code, such as openFind,
    // not only from a click on the switch.
    m_mode = mode;
    m_modeSwitch->setSelectedIndex(int(mode));
    layoutPanes();
    focusEditor();
}

void MarkdownPage::setSplitRatio(double ratio)
{
    // Clamping keeps each pane at least a fifth of the width: a drag to 0.95 stops at 0.8.
    m_splitRatio = qBound(minimumRatio, ratio, maximumRatio);
    layoutPanes();
}

void MarkdownPage::rebuildBar()
{
    const QPointer<MarkdownPage> self(this);
    // run turns a member function into a callback that does nothing once the page is gone.
    auto run = [self](void (MarkdownPage::*action)()) {
        return [self, action] {
            if (self)
                (self.data()->*action)();
        };
    };
    CanvasFloatingBar::Options options;
    // The bar offers its content actions once there is text or a file; the contentsChanged handler
    // repeats this test against the m_barHasContent recorded here.
    options.hasContent = !m_document.textDocument()->isEmpty() || m_document.path().has_value();
    options.onSave = run(&MarkdownPage::saveMarkdown);
    options.onShare = run(&MarkdownPage::shareMarkdown);
    options.onNew = run(&MarkdownPage::newMarkdown);
    options.newLabel = tr("New Markdown");
    m_barHasContent = options.hasContent;
    // The options reach a bar only through its constructor here, so a change means a new bar;
    // deleteLater keeps the old one alive until control returns to the event loop, so it stays
    // valid even when this runs inside one of its callbacks, and the QPointer forgets it once it
    // is deleted.
    if (m_bar)
        m_bar->deleteLater();
    m_bar = new CanvasFloatingBar(options, this);
    m_bar->setVisible(!isLoading());
    m_bar->raise();
}

void MarkdownPage::layoutPanes()
{
    const bool loading = isLoading();
    const bool showEditor = !loading && m_mode != MarkdownMode::preview;
    const bool showPreview = !loading && m_mode != MarkdownMode::edit;
    // Read before the visibility changes, to tell when the preview has just appeared.
    const bool previewWasHidden = m_preview->isHidden();
    m_editor->setVisible(showEditor);
    m_preview->setVisible(showPreview);
    m_divider->setVisible(!loading && m_mode == MarkdownMode::split);
    m_modeSwitch->setVisible(!loading);
    m_busy->setVisible(loading);
    if (m_bar)
        m_bar->setVisible(!loading);

    const int w = width();
    const int h = height();
    if (m_mode == MarkdownMode::split) {
        // The ratio divides the width left beside the divider: at 0.3 with 1000 pixels left, the
        // editor takes 300, the divider starts at 300 and the preview takes the remaining 700.
        const int editorWidth = int(std::round(m_splitRatio * (w - SplitDivider::thickness)));
        m_editor->setGeometry(0, 0, editorWidth, h);
        m_divider->setGeometry(editorWidth, 0, SplitDivider::thickness, h);
        m_preview->setGeometry(editorWidth + SplitDivider::thickness, 0, w - editorWidth - SplitDivider::thickness, h);
    } else {
        // Outside split both panes fill the page, and the visibility set above decides which one
        // shows.
        m_editor->setGeometry(rect());
        m_preview->setGeometry(rect());
    }
    // The preview follows the text only while shown; it catches up when it appears.
    if (showPreview && previewWasHidden)
        m_preview->sourceChanged();

    const QSize busy = m_busy->sizeHint();
    m_busy->setGeometry((w - busy.width()) / 2, (h - busy.height()) / 2, busy.width(), busy.height());
    // The switch stands beside the chrome at the right end of the top band when it fits there,
    // below the chrome otherwise; the title takes the row below the chrome, left of the switch when
    // that stands there too, and the text starts below both.
    const SafeArea& area = safeArea();
    const QRect band = area.topBandFree;
    QRect switchRect(QPoint(0, 0), m_modeSwitch->size());
    // The title row starts 10 pixels below the top safe margin.
    const int rowTop = area.margins.top() + 10;
    int titleRight = w - paneInsets.right();
    int rowBottom = rowTop;
    if (band.width() >= switchRect.width()) {
        switchRect.moveTopRight(QPoint(band.right(), band.top() + (band.height() - switchRect.height()) / 2));
    } else {
        // Below the chrome, the switch keeps the same 24-pixel right inset as the text, and the
        // title stops 12 pixels short of it.
        switchRect.moveTopRight(QPoint(w - 24, rowTop));
        titleRight = switchRect.left() - 12;
        rowBottom = switchRect.bottom();
    }
    const int titleHeight = m_titleField->sizeHint().height();
    m_titleField->setGeometry(paneInsets.left(), rowTop, qMax(0, titleRight - paneInsets.left()), titleHeight);
    m_titleField->setVisible(!loading);
    m_titleField->raise();
    // Example: with margins.top() 0 the row starts at 10; a 30-pixel title reaches 40 and a
    // 36-pixel switch on the row has its bottom at 45, so the text starts at 45 + 14 = 59.
    const int topInset = qMax(rowBottom, rowTop + titleHeight) + switchGap;
    int editorTop = topInset; // the find bar stands over the source only
    if (!m_findBar->isHidden()) {
        // The editor's geometry is already set above, so in split mode the bar takes the editor's
        // current width, otherwise the page's, less the text insets either way.
        const int barWidth =
            (m_mode == MarkdownMode::split ? m_editor->width() : w) - paneInsets.left() - paneInsets.right();
        m_findBar->setGeometry(paneInsets.left(), topInset - 4, qMax(0, barWidth), m_findBar->sizeHint().height());
        m_findBar->raise();
        // The source text starts 12 pixels below the bar, while the preview keeps topInset.
        editorTop = m_findBar->geometry().bottom() + 12;
    }
    m_modeSwitch->move(switchRect.topLeft());
    setTopInsets(editorTop, topInset);
    // Raised in this order, the floating bar ends above the switch, and the switch above the panes
    // and the title.
    m_modeSwitch->raise();
    if (m_bar)
        m_bar->raise();
}

void MarkdownPage::setTopInsets(int editorTop, int previewTop)
{
    // The style sheet is set again only when the insets change; the initial -1, -1 makes the first
    // call always apply.
    if (std::pair(editorTop, previewTop) == m_topInsets)
        return;
    m_topInsets = {editorTop, previewTop};
    QMargins insets = paneInsets;
    insets.setTop(editorTop);
    // Padding places the viewport inside the insets, so scrolled text never runs under the pill.
    m_editor->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: none; background: white; padding: %1px %2px %3px %4px; }")
            .arg(insets.top())
            .arg(insets.right())
            .arg(insets.bottom())
            .arg(insets.left()));
    insets.setTop(previewTop);
    // The preview gets the same side insets with its own top, plus previewInsets.
    m_preview->setInsets(insets + previewInsets);
}

void MarkdownPage::focusEditor()
{
    // A hidden page does not take the focus.
    if (!isVisible())
        return;
    if (m_editor->isVisible())
        m_editor->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void MarkdownPage::resizeEvent(QResizeEvent* event)
{
    Page::resizeEvent(event);
    layoutPanes();
}

void MarkdownPage::safeAreaChanged()
{
    layoutPanes();
}

void MarkdownPage::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    // The preview shows the text as it is now, whatever happened while no page was shown.
    if (m_preview->isVisible())
        m_preview->sourceChanged();
    m_document.checkFile();
    focusEditor();
}

} // namespace benchloft
