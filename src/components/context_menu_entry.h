#pragma once

#include "context_menu_item.h"

#include <QColor>
#include <QWidget>

namespace benchloft {

// One row of a context action menu, 40 logical pixels high: the icon at 18, a gap of 12 and the
// label at 14 in medium weight; red when the item is destructive, grey and near-black otherwise.
// Emits chosen() on a click, or on Return while it has the focus.
class ContextMenuEntry : public QWidget {
    Q_OBJECT
public:
    explicit ContextMenuEntry(const ContextMenuItem& item, QWidget* parent = nullptr);

    QString label() const { return m_item.label; }
    QColor iconColor() const;
    QColor labelColor() const;
    QSize sizeHint() const override;

signals:
    void chosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ContextMenuItem m_item;
};

} // namespace benchloft
