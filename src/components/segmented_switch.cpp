/*
 * Builds one PillButton per segment in a padded row and keeps the buttons in segment order. Every
 * button is restyled whenever the selection changes. Clicking a segment selects it and then emits
 * selected with its index. The widget paints itself as a white pill, and its size is fixed once to
 * the row's size hint.
 */
#include "segmented_switch.h"

#include "pill_button.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace benchloft {

SegmentedSwitch::SegmentedSwitch(const QList<Segment>& segments, int selectedIndex, QWidget* parent)
    : QWidget(parent), m_selected(selectedIndex)
{
    setObjectName(QStringLiteral("segmentedSwitch"));
    theme::addShadow(this, 16, 3, 30);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    for (int i = 0; i < segments.size(); ++i) {
        auto* button = new PillButton(segments[i].glyph, segments[i].label, this);
        button->setObjectName(QStringLiteral("segment%1").arg(i));
        button->setPadding(14, 34);
        button->setIconSize(17);
        // i is captured by value, so each button reports its own index.
        connect(button, &QAbstractButton::clicked, this, [this, i] {
            // The new style is applied before the signal, so receivers already see the chosen
            // segment filled.
            setSelectedIndex(i);
            emit selected(i);
        });
        row->addWidget(button);
        m_buttons.append(button);
    }
    // The fonts are set before the row is measured, because the selected segment uses a heavier
    // weight.
    applyStyle();
    setFixedSize(row->sizeHint());
}

void SegmentedSwitch::setSelectedIndex(int index)
{
    // The index is not range-checked: a value matching no button leaves every segment unfilled.
    m_selected = index;
    applyStyle();
}

void SegmentedSwitch::applyStyle()
{
    for (int i = 0; i < m_buttons.size(); ++i) {
        PillButton* button = m_buttons[i];
        const bool on = i == m_selected;
        button->setFill(on ? theme::seed : QColor(Qt::transparent));
        button->setForeground(on ? theme::white : theme::textGrey);
        button->setHoverFill(on ? theme::hoverOnFill : theme::hoverOverlay);
        button->setLabelFont(theme::font(13, on ? QFont::DemiBold : QFont::Medium));
        // The accessible description announces the selection, which the fill alone conveys only
        // visually.
        button->setAccessibleDescription(on ? tr("selected") : QString());
    }
}

void SegmentedSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    theme::fillRoundedRect(painter, rect(), height(), theme::white);
}

} // namespace benchloft
