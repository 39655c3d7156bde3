#include "markdown_page.h"

#include "components/bubble_dialog.h"
#include "components/busy_indicator.h"
#include "components/canvas_floating_bar.h"
#include "components/markdown_preview.h"
#include "components/modal_overlay.h"
#include "components/notice_pill.h"
#include "components/segmented_switch.h"
#include "components/snack_bar.h"
#include "components/theme.h"
#include "components/window_controls.h"
#include "core/error.h"
#include "screens/main_screen.h"
#include "screens/navigation_pill.h"
#include "services/markdown/markdown_drafts.h"
#include "split_divider.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextBlock>

namespace benchloft {

namespace {

// Clear of the navigation pill and the mode switch at the top.
const QMargins paneInsets(24, 76, 24, 24);
// The preview's text may scroll clear of the floating bar at the bottom.
const QMargins previewInsets(0, 0, 0, 70);
// Notices stand where the speech-bubble dialogs do, just above the floating bar.
const QMargins noticeMargins(0, 0, BubbleDialog::rightMargin, BubbleDialog::bottomMargin);

const QString untitled = QStringLiteral("Untitled");

// The last path segment with every ".md" taken out: x.mdnotes.md gives xnotes.
QString titleForPath(const QString& path)
{
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    name.remove(QStringLiteral(".md"));
    return name;
}

QFont editorFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(14);
    return font;
}

} // namespace

MarkdownPage::MarkdownPage(std::optional<QString> path, QWidget* parent)
    : Page(parent), m_openedFor(path), m_title(untitled), m_currentPath(path)
{
    setObjectName(QStringLiteral("markdownPage"));
    // The page holds the focus when no editor is shown, so the save keys always work.
    setFocusPolicy(Qt::StrongFocus);

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("markdownEditor"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(editorFont());
    m_editor->setPlaceholderText(tr("Type your markdown here..."));
    QPalette editorPalette = m_editor->palette();
    editorPalette.setColor(QPalette::Window, theme::white);
    editorPalette.setColor(QPalette::Base, theme::white);
    editorPalette.setColor(QPalette::Text, theme::onSurface);
    editorPalette.setColor(QPalette::PlaceholderText, theme::textMuted);
    m_editor->setPalette(editorPalette);

    m_preview = new MarkdownPreview(this);
    // Raw text is the cheapest copy to take on this thread; the preview turns its paragraph
    // separators into line feeds on its worker.
    m_preview->setSource([this] { return m_editor->document()->toRawText(); });
    m_preview->setAutoFillBackground(true);
    QPalette previewPalette = m_preview->palette();
    previewPalette.setColor(QPalette::Window, QColor(0xF6, 0xF6, 0xF6));
    m_preview->setPalette(previewPalette);

    m_divider = new SplitDivider(this);
    connect(m_divider, &SplitDivider::dragStarted, this, [this] { m_dragStartEditorWidth = m_editor->width(); });
    connect(m_divider, &SplitDivider::dragged, this, [this](int deltaX) {
        const int available = width() - SplitDivider::thickness;
        if (available > 0)
            setSplitRatio(double(m_dragStartEditorWidth + deltaX) / available);
    });

    m_modeSwitch = new SegmentedSwitch(
        {{theme::glyph::edit, tr("Edit")}, {theme::glyph::splitView, tr("Split")}, {theme::glyph::preview, tr("Preview")}},
        int(m_mode), this);
    connect(m_modeSwitch, &SegmentedSwitch::selected, this, [this](int index) { setMode(MarkdownMode(index)); });

    m_busy = new BusyIndicator(this);
    m_busy->hide();

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_preview->isVisible())
            m_preview->sourceChanged();
        // The bar follows the text: "New Markdown" alone exactly while there is nothing to save.
        if (m_barHasContent != (!m_editor->document()->isEmpty() || m_currentPath.has_value()))
            rebuildBar();
    });

    // Command+S and Control+S on macOS (Ctrl+S and Meta+S elsewhere), anywhere in the page.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::META | Qt::Key_S)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { runLoggingErrors("Error saving markdown: ", [this] { saveMarkdown(); }); });
    }

    // What the editor held when the page last went away comes back; a different document from
    // the screen is then opened over it as a re-pointed page would be.
    const std::optional<MarkdownDraft>& draft = MarkdownDrafts::instance().draft();
    if (draft) {
        m_openedFor = draft->openedFor;
        m_title = draft->title;
        m_currentPath = draft->currentPath;
        m_savedText = draft->savedText;
        setText(draft->text);
        QTextCursor cursor = m_editor->textCursor();
        cursor.setPosition(qMin(draft->cursorPosition, m_editor->document()->characterCount() - 1));
        m_editor->setTextCursor(cursor);
        if (m_openedFor != path) {
            // Asked once the page stands in its window.
            QMetaObject::invokeMethod(
                this, [this, path] { runLoggingErrors("Error opening markdown: ", [&] { setMarkdownPath(path); }); },
                Qt::QueuedConnection);
        }
    } else if (path) {
        loadFile(*path);
    }
    rebuildBar();
    layoutPanes();
}

MarkdownPage::~MarkdownPage()
{
    // A read still running would have replaced the text: the next page reads the file again.
    if (m_loading) {
        MarkdownDrafts::instance().clear();
        return;
    }
    MarkdownDrafts::instance().keep(MarkdownDraft{m_openedFor, m_editor->toPlainText(), m_savedText, m_title,
                                                  m_currentPath, m_editor->textCursor().position()});
}

bool MarkdownPage::hasUnsavedChanges() const
{
    return m_editor->toPlainText() != m_savedText;
}

void MarkdownPage::setText(const QString& text)
{
    m_editor->setPlainText(text);
}

void MarkdownPage::setMarkdownPath(std::optional<QString> path)
{
    if (path == m_openedFor)
        return;
    // Kept as the screen's choice even if the user keeps the text: the next page built for this
    // path shows that text again without asking.
    m_openedFor = path;
    if (!hasUnsavedChanges()) {
        open(path);
        return;
    }
    const QPointer<MarkdownPage> self(this);
    askToDiscardThen([self, path] {
        if (self)
            self->open(path);
    });
}

void MarkdownPage::open(std::optional<QString> path)
{
    m_currentPath = path;
    if (path) {
        loadFile(*path);
        return;
    }
    m_title = untitled;
    m_savedText.clear();
    setText(QString());
    rebuildBar();
}

void MarkdownPage::loadFile(const QString& path)
{
    m_loading = true;
    layoutPanes();
    m_service.readFile(path)
        .then(this,
              [this, path](const std::optional<QString>& text) {
                  if (!text)
                      return;
                  m_title = titleForPath(path);
                  m_savedText = *text;
                  setText(*text);
              })
        .onFailed(this, [](const std::exception& error) { logError("Error loading markdown: ", error); })
        .then(this, [this] {
            m_loading = false;
            rebuildBar();
            layoutPanes();
            focusEditor();
            emit loadFinished();
        });
}

void MarkdownPage::saveMarkdown()
{
    save(MarkdownService::ExistingFile::Refuse);
}

void MarkdownPage::save(MarkdownService::ExistingFile existing)
{
    const QString text = m_editor->toPlainText();
    const QString title = m_title;
    const std::optional<QString> previous = m_currentPath;
    // The application is the context, not the page: a save outlives a tab switch, and its
    // outcome then still reaches the draft and the log.
    const QPointer<MarkdownPage> self(this);
    m_service.saveFile(title, text, previous, existing)
        .then(QCoreApplication::instance(),
              [self, text, title, previous](const QString& path) {
                  if (self)
                      self->savedAs(path, text);
                  else
                      MarkdownDrafts::instance().recordSave(title, previous, path, text);
              })
        .onFailed(QCoreApplication::instance(),
                  [self](const DocumentExistsError&) {
                      if (self)
                          self->askToReplace();
                  })
        .onFailed(QCoreApplication::instance(), [self](const std::exception& error) {
            logError("Error saving markdown: ", error);
            if (self)
                self->showSaveError(QString::fromUtf8(error.what()));
        });
}

void MarkdownPage::savedAs(const QString& path, const QString& text)
{
    m_currentPath = path;
    m_savedText = text;
    rebuildBar();
    if (isVisible())
        showSaveAnimation();
    emit saved(path);
}

void MarkdownPage::askToReplace()
{
    const QPointer<MarkdownPage> self(this);
    ask(BubbleDialog::open(this,
                           {tr("Replace document?"),
                            tr("\"%1\" already exists. Replace it with this document?")
                                .arg(MarkdownService::fileNameForTitle(m_title)),
                            QString(), tr("Replace"), theme::destructive},
                           [self](const QString&) {
                               if (self)
                                   self->save(MarkdownService::ExistingFile::Replace);
                           }));
}

void MarkdownPage::showSaveError(const QString& message)
{
    if (isVisible()) {
        NoticePill* notice = NoticePill::show(this, theme::glyph::errorIcon, theme::error,
                                              tr("Not saved: %1").arg(message), errorNoticeMs, noticeMargins);
        notice->setToolTip(message);
    }
    emit saveFailed(message);
}

void MarkdownPage::showSaveAnimation()
{
    NoticePill::show(this, theme::glyph::checkCircle, theme::note, tr("Saved"), savedNoticeMs, noticeMargins);
}

void MarkdownPage::newMarkdown()
{
    const QPointer<MarkdownPage> self(this);
    ask(BubbleDialog::open(this, {tr("New Markdown"), QString(), tr("e.g. Project Notes"), tr("Create"), theme::seed},
                       [self](const QString& text) {
                           const QString title = text.trimmed();
                           if (!self || title.isEmpty())
                               return;
                           if (!self->hasUnsavedChanges()) {
                               self->startNewDocument(title);
                               return;
                           }
                           self->askToDiscardThen([self, title] {
                               if (self)
                                   self->startNewDocument(title);
                           });
                       }));
}

void MarkdownPage::startNewDocument(const QString& title)
{
    m_currentPath.reset();
    m_title = title;
    m_savedText.clear();
    setText(QString());
    rebuildBar();
    saveMarkdown();
}

void MarkdownPage::askToDiscardThen(std::function<void()> discard)
{
    ask(BubbleDialog::open(this,
                       {tr("Discard changes?"),
                        tr("\"%1\" has changes that are not saved. They will be lost.").arg(m_title), QString(),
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
    SnackBar::show(this, tr("Share coming soon!"));
}

void MarkdownPage::setMode(MarkdownMode mode)
{
    m_mode = mode;
    m_modeSwitch->setSelectedIndex(int(mode));
    layoutPanes();
    focusEditor();
}

void MarkdownPage::setSplitRatio(double ratio)
{
    m_splitRatio = qBound(minimumRatio, ratio, maximumRatio);
    layoutPanes();
}

void MarkdownPage::rebuildBar()
{
    const QPointer<MarkdownPage> self(this);
    auto run = [self](void (MarkdownPage::*action)()) {
        return [self, action] {
            if (self)
                (self.data()->*action)();
        };
    };
    CanvasFloatingBar::Options options;
    options.hasContent = !m_editor->document()->isEmpty() || m_currentPath.has_value();
    options.onSave = run(&MarkdownPage::saveMarkdown);
    options.onShare = run(&MarkdownPage::shareMarkdown);
    options.onNew = run(&MarkdownPage::newMarkdown);
    options.newLabel = tr("New Markdown");
    m_barHasContent = options.hasContent;
    if (m_bar)
        m_bar->deleteLater();
    m_bar = new CanvasFloatingBar(options, this);
    m_bar->setVisible(!m_loading);
    m_bar->raise();
}

void MarkdownPage::layoutPanes()
{
    const bool showEditor = !m_loading && m_mode != MarkdownMode::preview;
    const bool showPreview = !m_loading && m_mode != MarkdownMode::edit;
    const bool previewWasHidden = m_preview->isHidden();
    m_editor->setVisible(showEditor);
    m_preview->setVisible(showPreview);
    m_divider->setVisible(!m_loading && m_mode == MarkdownMode::split);
    m_modeSwitch->setVisible(!m_loading);
    m_busy->setVisible(m_loading);
    if (m_bar)
        m_bar->setVisible(!m_loading);

    const int w = width();
    const int h = height();
    if (m_mode == MarkdownMode::split) {
        const int editorWidth = int(std::round(m_splitRatio * (w - SplitDivider::thickness)));
        m_editor->setGeometry(0, 0, editorWidth, h);
        m_divider->setGeometry(editorWidth, 0, SplitDivider::thickness, h);
        m_preview->setGeometry(editorWidth + SplitDivider::thickness, 0, w - editorWidth - SplitDivider::thickness, h);
    } else {
        m_editor->setGeometry(rect());
        m_preview->setGeometry(rect());
    }
    // The preview follows the text only while shown; it catches up when it appears.
    if (showPreview && previewWasHidden)
        m_preview->sourceChanged();

    const QSize busy = m_busy->sizeHint();
    m_busy->setGeometry((w - busy.width()) / 2, (h - busy.height()) / 2, busy.width(), busy.height());
    const int switchTop = MainScreen::pillTop + (NavigationPill::pillHeight - m_modeSwitch->height()) / 2;
    // Left of the window's own buttons where the window draws them in its corner; below the
    // navigation pill when the row is too narrow for both.
    int switchRight = w - 24;
    if (const auto* controls = window()->findChild<WindowControls*>(); controls && controls->isVisible())
        switchRight = qMin(switchRight, mapFrom(window(), controls->pos()).x() - 12);
    QRect switchRect(QPoint(switchRight - m_modeSwitch->width(), switchTop), m_modeSwitch->size());
    const auto* pill = window()->findChild<NavigationPill*>();
    const QRect pillRect = pill ? QRect(mapFrom(window(), pill->pos()), pill->size()) : QRect();
    int topInset = paneInsets.top();
    if (pill && switchRect.adjusted(-12, 0, 0, 0).intersects(pillRect)) {
        switchRect.moveTopRight(QPoint(w - 24, pillRect.bottom() + 10));
        topInset = switchRect.bottom() + 14;
    }
    m_modeSwitch->move(switchRect.topLeft());
    setTopInset(topInset);
    m_modeSwitch->raise();
    if (m_bar)
        m_bar->raise();
}

void MarkdownPage::setTopInset(int top)
{
    if (top == m_topInset)
        return;
    m_topInset = top;
    QMargins insets = paneInsets;
    insets.setTop(top);
    // Padding places the viewport inside the insets, so scrolled text never runs under the pill.
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; background: white; padding: %1px %2px %3px %4px; }")
                                .arg(insets.top())
                                .arg(insets.right())
                                .arg(insets.bottom())
                                .arg(insets.left()));
    m_preview->setInsets(insets + previewInsets);
}

void MarkdownPage::focusEditor()
{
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

void MarkdownPage::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    focusEditor();
}

} // namespace benchloft
