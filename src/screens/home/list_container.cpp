/*
 * Lays a section's entries out in one column and paints the white rounded card behind them, with a
 * divider under every entry except the last. addEntry both adds an entry to the layout and records
 * it, so paintEvent can read each entry's geometry when it places the lines.
 */
#include "list_container.h"

#include "components/theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace benchloft {

namespace {
constexpr int inset = 6; // keeps the entries' highlights inside the rounded corners
} // namespace

ListContainer::ListContainer(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("listContainer"));
    m_layout->setContentsMargins(inset, inset, inset, inset);
    m_layout->setSpacing(1); // room for the line between two entries
    // Fixed height: the box is exactly as tall as its entries and margins.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ListContainer::addEntry(QWidget* entry)
{
    m_layout->addWidget(entry);
    m_entries.append(entry);
}

void ListContainer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    theme::fillRoundedRect(painter, rect(), theme::cardRadius, theme::white, theme::divider, 1);
    for (qsizetype i = 0; i + 1 < m_entries.size(); ++i) {
        const QRect entry = m_entries[i]->geometry();
        // The divider fills the one-pixel spacing just below the entry and is inset 14 px on each
        // side. For example, an entry at x 6 that is 300 wide gets a line from x 20 that is 272
        // wide.
        painter.fillRect(QRect(entry.left() + 14, entry.bottom() + 1, entry.width() - 28, 1), theme::divider);
    }
}

} // namespace benchloft
