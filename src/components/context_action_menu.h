#pragma once

#include "context_menu_item.h"

#include <QFuture>
#include <QList>
#include <QPoint>
#include <QWidget>

namespace benchloft {

class ContextMenuEntry;

// The card of a context action menu: one entry per item, top to bottom, a one-pixel divider
// between neighbours, corner radius 12 on a white card raised by a soft shadow.
class ContextActionMenu : public QWidget {
    Q_OBJECT
public:
    explicit ContextActionMenu(const QList<ContextMenuItem>& items, QWidget* parent = nullptr);

    QList<ContextMenuEntry*> entries() const { return m_entries; }
    // The item chosen, if any, once the menu has closed.
    int chosenIndex() const { return m_chosen; }

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<ContextMenuEntry*> m_entries;
    int m_chosen = -1;
};

// Opens a pop-up menu of items next to position (global coordinates, the pointer) over the window
// of context. It is modal: a click outside or Escape closes it and runs nothing; choosing an entry
// closes it and then runs that item's onTap. The future finishes when the menu has closed (and the
// chosen action has run).
QFuture<void> showContextActionMenu(QWidget* context, const QList<ContextMenuItem>& items, const QPoint& position);

} // namespace benchloft
