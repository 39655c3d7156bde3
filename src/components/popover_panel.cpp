/*
 * Builds the frame shared by the saved-item popovers. A header sits on top of a body whose stacked
 * layout holds three pages, added in this order: a loading indicator, one label used for both the
 * empty and failure texts, and a scroll area for the entries. The loading page shows until a
 * subclass calls showEmpty, showFailure or showEntries, usually from an asynchronous callback.
 * Each of these calls records the state that state() reports. showEntries rebuilds the whole list
 * on every call and keeps the scroll position.
 */
#include "popover_panel.h"

#include "accessibility.h"

#include "busy_indicator.h"
#include "data_card.h"
#include "popover_header.h"
#include "theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace benchloft {

PopoverPanel::PopoverPanel(const QString& title, const QString& emptyText, char16_t glyph,
                           std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_glyph(glyph), m_emptyText(emptyText)
{
    setAccessibleName(title);
    setObjectName(QStringLiteral("popoverPanel"));
    setFixedSize(420, 550);
    theme::addShadow(this, 40, 12, 60, theme::panelRadius);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    // onClose is moved into the header, so subclasses that also need it pass a copy here.
    layout->addWidget(new PopoverHeader(title, std::move(onClose), this));

    auto* body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    layout->addWidget(body, 1);

    auto* loading = new QWidget(body);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new BusyIndicator(loading), 0, Qt::AlignCenter);
    // The first widget added to a QStackedLayout becomes its current one, so the panel starts in
    // State::Loading on this page.
    m_stack->addWidget(loading);

    m_emptyPage = new QLabel(emptyText, body);
    m_emptyPage->setObjectName(QStringLiteral("emptyText"));
    m_emptyPage->setAlignment(Qt::AlignCenter);
    m_emptyPage->setWordWrap(true);
    // The text can be selected with the mouse but never takes keyboard focus.
    m_emptyPage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_emptyPage->setFocusPolicy(Qt::NoFocus);
    m_emptyPage->setFont(theme::font(14));
    theme::setTextColor(m_emptyPage, theme::textMuted);
    m_stack->addWidget(m_emptyPage);

    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(QStringLiteral("entryList"));
    setAccessibleRole(m_scroll, QAccessible::List);
    m_scroll->setAccessibleName(title);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A transparent viewport and scroll area let the rounded background painted by paintEvent show
    // through behind the cards.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }") +
                            theme::thinScrollBarStyleSheet());
    m_stack->addWidget(m_scroll);
}

void PopoverPanel::showEmpty()
{
    m_state = State::Empty;
    // The default text and muted colour are set again because showFailure may have replaced both
    // on this same label.
    m_emptyPage->setText(m_emptyText);
    theme::setTextColor(m_emptyPage, theme::textMuted);
    m_stack->setCurrentWidget(m_emptyPage);
}

void PopoverPanel::showFailure(const QString& text)
{
    m_state = State::Failed;
    m_emptyPage->setText(text);
    theme::setTextColor(m_emptyPage, theme::error);
    m_stack->setCurrentWidget(m_emptyPage);
}

void PopoverPanel::showEntries(const QList<Entry>& entries)
{
    // An empty list switches to the empty page instead of showing a blank scroll area.
    if (entries.isEmpty())
        return showEmpty();
    // The position is read before the list is replaced, so a refresh, such as a live database
    // update, keeps the user's place.
    const int scrollPosition = m_scroll->verticalScrollBar()->value();
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(0);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        // The flags tell each card whether it is the first or last in the column. With a single
        // entry, both flags are true.
        column->addWidget(
            buildDataCard(entry.subtitle, i == 0, i == entries.size() - 1, entry.onTap, entry.title, m_glyph, list));
    }
    // The trailing stretch keeps a short list packed at the top instead of spreading the cards
    // over the height.
    column->addStretch(1);
    // takeWidget hands back ownership of the previous list, which is then deleted. On the first
    // call it returns null, and deleting null does nothing.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(list);
    m_scroll->verticalScrollBar()->setValue(scrollPosition);
    m_state = State::Entries;
    m_stack->setCurrentWidget(m_scroll);
}

void PopoverPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(rect(), theme::panelRadius, theme::panelRadius);
    painter.fillPath(panel, theme::background);
}

} // namespace benchloft
