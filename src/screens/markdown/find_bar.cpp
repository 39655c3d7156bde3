/*
 * Drives find and replace on a QPlainTextEdit's own QTextDocument through QTextDocument::find with
 * default flags, so matching ignores case and matches never overlap. The constructor wires the
 * fields and buttons to findNext, replaceOne, replaceAll and close; each of these moves the
 * editor's cursor and then refreshes the status label. m_count is the shared state: countMatches
 * fills it, findNext refuses to search while it is zero, and updateStatus turns it into the label,
 * so any change to the text or the document is recounted before searching. open and close emit
 * resized so the owner can lay out around the bar's new height.
 */
#include "find_bar.h"

#include "components/find_controls.h"
#include "components/pill_button.h"
#include "components/theme.h"
#include "core/error.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace benchloft {

using find_controls::button;
using find_controls::field;

FindBar::FindBar(QPlainTextEdit* editor, QWidget* parent) : QWidget(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("findBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);

    auto* findRow = new QHBoxLayout;
    findRow->setSpacing(4);
    m_find = field(QStringLiteral("findField"), tr("Find"), this);
    findRow->addWidget(m_find, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("findStatus"));
    m_status->setFont(theme::font(12));
    m_status->setMinimumWidth(72);
    m_status->setAlignment(Qt::AlignCenter);
    theme::setTextColor(m_status, theme::textMuted);
    findRow->addWidget(m_status);
    auto* previous = button(theme::glyph::previousMatch, QString(), QStringLiteral("previousMatch"),
                            tr("Previous match (Shift+Enter)"), this);
    auto* next =
        button(theme::glyph::nextMatch, QString(), QStringLiteral("nextMatch"), tr("Next match (Enter)"), this);
    auto* close = button(theme::glyph::close, QString(), QStringLiteral("closeFind"), tr("Close (Esc)"), this);
    findRow->addWidget(previous);
    findRow->addWidget(next);
    findRow->addWidget(close);
    column->addLayout(findRow);

    m_replaceRow = new QWidget(this);
    auto* replaceRow = new QHBoxLayout(m_replaceRow);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->setSpacing(4);
    m_replace = field(QStringLiteral("replaceField"), tr("Replace with"), m_replaceRow);
    replaceRow->addWidget(m_replace, 1);
    auto* replace = button(0, tr("Replace"), QStringLiteral("replaceOne"), tr("Replace this match"), m_replaceRow);
    auto* replaceAllButton =
        button(0, tr("All"), QStringLiteral("replaceAll"), tr("Replace every match"), m_replaceRow);
    replaceRow->addWidget(replace);
    replaceRow->addWidget(replaceAllButton);
    column->addWidget(m_replaceRow);
    // The replace row starts hidden; open shows it only when replacing.
    m_replaceRow->hide();
    m_find->installEventFilter(this);
    m_replace->installEventFilter(this);

    connect(m_find, &QLineEdit::textChanged, this, [this] {
        // Typing searches from where the current match starts, so the match grows in place.
        QTextCursor cursor = m_editor->textCursor();
        cursor.setPosition(cursor.selectionStart());
        m_editor->setTextCursor(cursor);
        // Recounting has to come before findNext, which gives up while m_count is zero.
        countMatches();
        if (!m_find->text().isEmpty())
            findNext();
        // updateStatus runs here too because findNext is skipped for empty text, and an emptied
        // field must clear the label.
        updateStatus();
    });
    connect(m_find, &QLineEdit::returnPressed, this, [this] { findNext(); });
    connect(m_replace, &QLineEdit::returnPressed, this, &FindBar::replaceOne);
    connect(previous, &QAbstractButton::clicked, this, [this] { findNext(true); });
    connect(next, &QAbstractButton::clicked, this, [this] { findNext(); });
    connect(close, &QAbstractButton::clicked, this, &FindBar::close);
    connect(replace, &QAbstractButton::clicked, this, &FindBar::replaceOne);
    connect(replaceAllButton, &QAbstractButton::clicked, this, &FindBar::replaceAll);
    // Edits typed in the editor, or made by replacing, keep the count current while the bar shows;
    // a hidden bar skips the work, and open recounts.
    connect(m_editor->document(), &QTextDocument::contentsChanged, this, [this] {
        if (isVisible())
            countMatches();
    });
    // The bar starts hidden; open shows it.
    hide();
}

void FindBar::open(bool replacing)
{
    // selectedText reports line breaks as U+2029 paragraph separators, so a selection spanning
    // lines is not copied into the one-line field; setting the text fires textChanged, which
    // counts and selects the first match from the selection start.
    const QString selected = m_editor->textCursor().selectedText();
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        m_find->setText(selected);
    m_replacing = replacing;
    m_replaceRow->setVisible(replacing);
    // Resizing before showing fits the bar to whether the replace row is shown.
    adjustSize();
    show();
    raise();
    // Counted again, since the document may have changed while the bar was hidden and the
    // contentsChanged handler skipped it.
    countMatches();
    updateStatus();
    m_find->setFocus(Qt::ShortcutFocusReason);
    m_find->selectAll();
    emit resized();
}

void FindBar::close()
{
    // The early return keeps a second close from taking the focus or emitting closed again.
    if (isHidden())
        return;
    hide();
    m_editor->setFocus(Qt::ShortcutFocusReason);
    emit resized();
    emit closed();
}

void FindBar::countMatches()
{
    m_count = 0;
    const QString text = m_find->text();
    if (text.isEmpty())
        return;
    QTextDocument* document = m_editor->document();
    // The loop stops once m_count passes countLimit: with 12000 matches the count ends at 10001,
    // which updateStatus shows as 10000+. Each search starts after the previous match, so in aaaa
    // the text aa counts 2, not 3.
    for (QTextCursor at = document->find(text, 0); !at.isNull() && m_count <= countLimit; at = document->find(text, at))
        ++m_count;
}

bool FindBar::selectionMatches() const
{
    const QTextCursor cursor = m_editor->textCursor();
    // Compared case insensitively to agree with the case-insensitive find: a selected Foo matches
    // the text foo.
    return cursor.hasSelection() && cursor.selectedText().compare(m_find->text(), Qt::CaseInsensitive) == 0;
}

bool FindBar::findNext(bool backward)
{
    const QString text = m_find->text();
    // With no matches known, no search runs.
    if (text.isEmpty() || m_count == 0) {
        updateStatus();
        return false;
    }
    QTextDocument* document = m_editor->document();
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // A cursor with a selection searches after it going forward and before it going backward, so
    // the match already selected is skipped.
    QTextCursor found = document->find(text, m_editor->textCursor(), flags);
    if (found.isNull()) { // around the end
        // A fresh cursor sits at position 0; a backward search wraps from the end instead.
        QTextCursor wrap(document);
        if (backward)
            wrap.movePosition(QTextCursor::End);
        found = document->find(text, wrap, flags);
    }
    if (!found.isNull())
        m_editor->setTextCursor(found);
    updateStatus();
    return !found.isNull();
}

void FindBar::replaceOne()
{
    // When the selection is not a match, findNext selects the next one and that one is replaced;
    // when none is found, nothing changes.
    if (!selectionMatches() && !findNext())
        return;
    QTextCursor cursor = m_editor->textCursor();
    // insertText replaces the selection and leaves the cursor after the new text, so the following
    // search starts past it; replacing a with aa does not match the inserted text again.
    cursor.insertText(m_replace->text());
    m_editor->setTextCursor(cursor);
    // Recounted first so findNext sees the count after the replacement and stops when none are
    // left.
    countMatches();
    findNext();
}

int FindBar::replaceAll()
{
    const QString text = m_find->text();
    if (text.isEmpty())
        return 0;
    QTextDocument* document = m_editor->document();
    QTextCursor edit(document);
    edit.beginEditBlock(); // one undo step
    int replaced = 0;
    // Each search starts after the text just inserted, so a replacement containing the find text
    // is not replaced again: cat cat with cats becomes cats cats and returns 2.
    for (QTextCursor at = document->find(text, 0); !at.isNull(); at = document->find(text, at)) {
        at.insertText(m_replace->text());
        ++replaced;
    }
    edit.endEditBlock();
    countMatches();
    updateStatus();
    return replaced;
}

QString FindBar::status() const
{
    return m_status->text();
}

void FindBar::updateStatus()
{
    // The checks run in this order: empty field, no matches, over the limit, then whether a match
    // is selected.
    if (m_find->text().isEmpty()) {
        m_status->clear();
        return;
    }
    if (m_count == 0) {
        m_status->setText(tr("No results"));
        return;
    }
    // m_count exceeds countLimit only as countLimit + 1, the value countMatches stops at.
    if (m_count > countLimit) {
        m_status->setText(tr("%1+").arg(countLimit));
        return;
    }
    if (!selectionMatches()) {
        m_status->setText(m_count == 1 ? tr("1 match") : tr("%1 matches").arg(m_count));
        return;
    }
    // Which match is selected: the ones that start before it, plus one.
    int index = 1;
    const int start = m_editor->textCursor().selectionStart();
    QTextDocument* document = m_editor->document();
    // With matches starting at 3, 10 and 25 and the selection starting at 10, one match starts
    // before it, so the label reads 2 of 3.
    for (QTextCursor at = document->find(m_find->text(), 0); !at.isNull() && at.selectionStart() < start;
         at = document->find(m_find->text(), at))
        ++index;
    m_status->setText(tr("%1 of %2").arg(index).arg(m_count));
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    // The fields take Return themselves: Shift+Return and Escape are caught before they do.
    if (event->type() == QEvent::KeyPress && (watched == m_find || watched == m_replace)) {
        const find_controls::FieldKey key = find_controls::fieldKey(*static_cast<QKeyEvent*>(event));
        if (key == find_controls::FieldKey::Close) {
            close();
            return true;
        }
        // Previous is taken only from the find field; in the replace field that key is left to the
        // field.
        if (watched == m_find && key == find_controls::FieldKey::Previous) {
            findNext(true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Antialiasing smooths the rounded corners of the background the bar paints for itself.
    painter.setRenderHint(QPainter::Antialiasing);
    theme::fillRoundedRect(painter, rect(), 12, theme::surfaceContainerLow);
}

} // namespace benchloft
