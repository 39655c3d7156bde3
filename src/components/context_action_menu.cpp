/*
 * Builds the context menu card and shows it as a modal pop-up. The card stacks one entry per item
 * with dividers between them and records the first entry chosen. showContextActionMenu hosts the
 * card in an anchored ModalOverlay and ties its closing to a QFuture. The calls run in order: an
 * entry emits chosen, the card stores the index and emits its own chosen, and the overlay is
 * dismissed. The dismissed handler then runs that item's onTap and finishes the promise. When the
 * menu closes without a choice, the index stays at -1 and nothing runs.
 */
#include "context_action_menu.h"

#include "context_menu_entry.h"
#include "core/error.h"
#include "modal_overlay.h"
#include "theme.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QVBoxLayout>

#include <memory>

namespace benchloft {

ContextActionMenu::ContextActionMenu(const QList<ContextMenuItem>& items, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("contextActionMenu"));
    // Elevation 12 in Material terms: a wide, soft shadow a little below the card.
    theme::addShadow(this, 28, 8, 60, theme::menuRadius);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) {
            auto* divider = new QFrame(this);
            divider->setObjectName(QStringLiteral("divider"));
            divider->setFixedHeight(1);
            divider->setAutoFillBackground(true);
            QPalette palette = divider->palette();
            palette.setColor(QPalette::Window, theme::divider);
            divider->setPalette(palette);
            column->addWidget(divider);
        }
        auto* entry = new ContextMenuEntry(items[i], this);
        const int index = int(i);
        // Only the first choice counts. m_chosen leaves -1 once, so a second click before the
        // overlay has closed emits nothing more.
        connect(entry, &ContextMenuEntry::chosen, this, [this, index] {
            if (m_chosen >= 0)
                return;
            m_chosen = index;
            emit chosen(index);
        });
        m_entries.append(entry);
        column->addWidget(entry);
    }
    // adjustSize sizes the card to its entries' hints, but never narrower than 180.
    setMinimumWidth(180);
    adjustSize();
}

void ContextActionMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(rect(), theme::menuRadius, theme::menuRadius);
    painter.fillPath(card, theme::white);
}

void ContextActionMenu::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        // Down moves the focus to the next focusable child and Up to the previous one; the
        // dividers keep QWidget's default NoFocus, so only entries take the focus.
        focusNextPrevChild(event->key() == Qt::Key_Down);
        return;
    }
    QWidget::keyPressEvent(event);
}

QFuture<void> showContextActionMenu(QWidget* context, const QList<ContextMenuItem>& items, const QPoint& position)
{
    // The promise is shared so that the dismissed lambda can keep it alive after this function
    // returns; start() makes the future report itself running until finish().
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();

    auto* menu = new ContextActionMenu(items);
    // The entries clip the card's rounded corners only through the card's paint; keep them inside.
    const QPoint local = context->window()->mapFromGlobal(position);
    ModalOverlay* overlay = ModalOverlay::open(context, menu, ModalOverlay::Placement::Anchored,
                                               QMargins(local.x(), local.y(), 0, 0), ModalOverlay::Backdrop::Clear);
    // The card gets the focus so that the arrow keys reach its keyPressEvent.
    menu->setFocus(Qt::PopupFocusReason);
    QObject::connect(menu, &ContextActionMenu::chosen, overlay, &ModalOverlay::dismiss);
    // The items are captured by value, so each onTap is still there after the caller's list is
    // gone.
    QObject::connect(overlay, &ModalOverlay::dismissed, overlay, [promise, menu, items] {
        const int index = menu->chosenIndex();
        if (index >= 0)
            runLoggingErrors("Error running menu action: ", items[index].onTap);
        promise->finish();
    });
    return future;
}

} // namespace benchloft
