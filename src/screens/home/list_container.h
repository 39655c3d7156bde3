#pragma once

#include <QWidget>

class QVBoxLayout;

namespace benchloft {

// The white rounded box of a dashboard section: its entries one below the other, separated by thin
// lines, as tall as they are (it never scrolls by itself).
class ListContainer : public QWidget {
    Q_OBJECT
public:
    explicit ListContainer(QWidget* parent = nullptr);

    void addEntry(QWidget* entry);
    QList<QWidget*> entries() const { return m_entries; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_layout;
    QList<QWidget*> m_entries;
};

} // namespace benchloft
