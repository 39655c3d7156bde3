/*
 * Searches the document's nodes for the field's text and keeps the hits as a list with a current
 * index, which is -1 when there are none. Typing, the buttons and the keys caught in the field
 * move that index, and every change goes out through currentChanged so the page can show the node;
 * the bar itself paints only a white rounded panel. Document signals trigger a fresh search
 * whenever hits may point at nodes that are gone, and close clears the hits and reports no current
 * node.
 */
#include "canvas_find_bar.h"

#include "components/find_controls.h"
#include "components/pill_button.h"
#include "components/theme.h"
#include "services/canvas/canvas_document.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace benchloft {

CanvasFindBar::CanvasFindBar(CanvasDocument& document, QWidget* parent) : QWidget(parent), m_document(document)
{
    setObjectName(QStringLiteral("canvasFindBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(4);
    // Stretch 1 gives the field the row's spare width.
    m_field = find_controls::field(QStringLiteral("findField"), tr("Find on canvas"), this);
    m_field->setMinimumWidth(240);
    row->addWidget(m_field, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("findStatus"));
    m_status->setFont(theme::font(12));
    m_status->setMinimumWidth(72);
    m_status->setAlignment(Qt::AlignCenter);
    theme::setTextColor(m_status, theme::textMuted);
    row->addWidget(m_status);
    auto* previousButton =
        find_controls::button(theme::glyph::previousMatch, QString(), QStringLiteral("previousMatch"),
                              tr("Previous match (Shift+Enter)"), this);
    auto* nextButton = find_controls::button(theme::glyph::nextMatch, QString(), QStringLiteral("nextMatch"),
                                             tr("Next match (Enter)"), this);
    auto* closeButton =
        find_controls::button(theme::glyph::close, QString(), QStringLiteral("closeFind"), tr("Close (Esc)"), this);
    row->addWidget(previousButton);
    row->addWidget(nextButton);
    row->addWidget(closeButton);
    theme::addShadow(this, 14, 3, 36, 12);

    // The filter sees key presses before the field does, which is what lets Shift+Return and
    // Escape be handled here.
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, &CanvasFindBar::search);
    connect(m_field, &QLineEdit::returnPressed, this, &CanvasFindBar::next);
    connect(previousButton, &QAbstractButton::clicked, this, &CanvasFindBar::previous);
    connect(nextButton, &QAbstractButton::clicked, this, &CanvasFindBar::next);
    connect(closeButton, &QAbstractButton::clicked, this, &CanvasFindBar::close);
    // Another canvas, or nodes gone: hits pointing at them must not be shown.
    for (auto signal : {&CanvasDocument::replaced, &CanvasDocument::nodesRestored})
        connect(&document, signal, this, [this] {
            // A hidden bar skips the search; open searches afresh anyway.
            if (isVisible())
                search();
        });
    connect(&document, &CanvasDocument::nodeRemoved, this, [this](const CanvasNodeModel* node) {
        // Nodes are compared by address, so only a removal that a hit points at forces a new
        // search; other removals keep the current hit.
        if (std::any_of(m_hits.cbegin(), m_hits.cend(),
                        [node](const CanvasHit& hit) { return hit.node.get() == node; }))
            search();
    });
    // Starts hidden until open is called.
    hide();
}

void CanvasFindBar::open()
{
    adjustSize();
    show();
    raise();
    search();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void CanvasFindBar::close()
{
    // The guard keeps a second close from emitting currentChanged and closed again.
    if (isHidden())
        return;
    hide();
    m_hits.clear();
    m_current = -1;
    // The page drops its mark before it learns the bar closed.
    emit currentChanged(nullptr);
    emit closed();
}

QString CanvasFindBar::status() const
{
    return m_status->text();
}

void CanvasFindBar::search()
{
    // Every search rebuilds the list from all of the document's nodes and makes the first hit
    // current.
    m_hits = findOnCanvas(m_document.nodes(), m_field->text());
    m_current = m_hits.isEmpty() ? -1 : 0;
    updateStatus();
    emit currentChanged(m_current < 0 ? nullptr : m_hits[m_current].node.get());
}

void CanvasFindBar::next()
{
    moveBy(1);
}

void CanvasFindBar::previous()
{
    moveBy(-1);
}

void CanvasFindBar::moveBy(int step)
{
    if (m_hits.isEmpty())
        return;
    // Adding the size before % keeps the index non-negative when stepping back. Example: with 3
    // hits and current 0, step -1 gives (0 - 1 + 3) % 3 = 2, the last hit; from 2, step 1 gives (2
    // + 1 + 3) % 3 = 0.
    m_current = int((m_current + step + m_hits.size()) % m_hits.size());
    updateStatus();
    emit currentChanged(m_hits[m_current].node.get());
}

void CanvasFindBar::updateStatus()
{
    // Empty text shows nothing rather than "No results".
    if (m_field->text().isEmpty())
        m_status->clear();
    else if (m_hits.isEmpty())
        m_status->setText(tr("No results"));
    else
        m_status->setText(tr("%1 of %2").arg(m_current + 1).arg(m_hits.size()));
    // The tooltip names where the current hit's text was found, and is cleared when there is no
    // current hit.
    m_status->setToolTip(m_current < 0 ? QString() : tr("Found in the %1").arg(m_hits[m_current].field));
}

bool CanvasFindBar::eventFilter(QObject* watched, QEvent* event)
{
    // The field takes Return itself: Shift+Return and Escape are caught before it does.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const find_controls::FieldKey key = find_controls::fieldKey(*static_cast<QKeyEvent*>(event));
        if (key == find_controls::FieldKey::Close) {
            close();
            // Returning true means the field never receives this key.
            return true;
        }
        if (key == find_controls::FieldKey::Previous) {
            previous();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CanvasFindBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the panel is painted here; the child widgets draw themselves on top of it.
    theme::fillRoundedRect(painter, rect(), 12, theme::white);
}

} // namespace benchloft
