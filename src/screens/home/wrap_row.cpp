/*
 * Lays the widgets out as a grid of equal cells. The column count comes from the widest minimum
 * width, and every cell takes the tallest size hint as its height. heightForWidth and resizeEvent
 * both derive their result from columnsFor, so the height a layout asks for always matches the
 * placement. addWidget reparents the widget and calls updateGeometry, so the parent asks for the
 * sizes again.
 */
#include "wrap_row.h"

#include <algorithm>

namespace benchloft {

WrapRow::WrapRow(int spacing, QWidget* parent) : QWidget(parent), m_spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag, parent layouts never call heightForWidth and the wrapped rows would
    // overlap what follows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrapRow::addWidget(QWidget* widget)
{
    widget->setParent(this);
    m_widgets.append(widget);
    updateGeometry();
}

int WrapRow::cellHeight() const
{
    int height = 0;
    for (const QWidget* w : m_widgets)
        height = std::max(height, w->sizeHint().height());
    return height;
}

int WrapRow::columnsFor(int width) const
{
    if (m_widgets.isEmpty())
        return 1;
    int minimum = 1;
    for (const QWidget* w : m_widgets)
        minimum = std::max(minimum, w->minimumSizeHint().width());
    // With width 500, spacing 10 and widest minimum 120, (500+10)/(120+10) gives 3 columns; the
    // clamp keeps at least one column and no more columns than widgets.
    const int fit = (width + m_spacing) / (minimum + m_spacing);
    return std::clamp(fit, 1, int(m_widgets.size()));
}

int WrapRow::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    // Ceiling division: 5 widgets in 3 columns make 2 rows.
    const int rows = int((m_widgets.size() + columns - 1) / columns);
    return rows * cellHeight() + std::max(0, rows - 1) * m_spacing;
}

QSize WrapRow::sizeHint() const
{
    int width = 0;
    for (const QWidget* w : m_widgets)
        width += w->sizeHint().width();
    width += std::max<int>(0, int(m_widgets.size()) - 1) * m_spacing;
    return {width, cellHeight()};
}

QSize WrapRow::minimumSizeHint() const
{
    int width = 0;
    for (const QWidget* w : m_widgets)
        width = std::max(width, w->minimumSizeHint().width());
    return {width, cellHeight()};
}

void WrapRow::resizeEvent(QResizeEvent*)
{
    const int columns = columnsFor(width());
    // Any remainder of the integer division is left empty at the right edge.
    const int cellWidth = (width() - (columns - 1) * m_spacing) / columns;
    const int height = cellHeight();
    for (int i = 0; i < m_widgets.size(); ++i) {
        const int row = i / columns, column = i % columns;
        m_widgets[i]->setGeometry(column * (cellWidth + m_spacing), row * (height + m_spacing), cellWidth, height);
    }
}

} // namespace benchloft
