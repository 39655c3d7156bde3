#include "list_container.h"

#include "components/theme.h"

#include <QPainter>
#include <QPainterPath>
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
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::cardRadius, theme::cardRadius);
    painter.fillPath(box, theme::white);
    painter.strokePath(box, QPen(theme::divider, 1));
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (qsizetype i = 0; i + 1 < m_entries.size(); ++i) {
        const QRect entry = m_entries[i]->geometry();
        painter.fillRect(QRect(entry.left() + 14, entry.bottom() + 1, entry.width() - 28, 1), theme::divider);
    }
}

} // namespace benchloft
