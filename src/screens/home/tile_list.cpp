/*
 * A widget that paints a bold heading and a white rounded card of clickable rows itself, rather
 * than as one child widget per row. Row heights fix the geometry: cardRect, entryRect and entryAt
 * all derive from them, and sizeHint follows the card's bottom. Each row is painted through
 * theme::paintKeptPart under a key built by describe() plus the row's state, while optional
 * trailing widgets are reparented into the list and placed at the right of their rows. Hover,
 * press and focus indices drive per-row repaints through changed(). An accessibility factory,
 * installed once, exposes the list and one button interface per row.
 */
#include "tile_list.h"

#include "components/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCache>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>

#include <algorithm>

namespace benchloft {

namespace {

constexpr int sectionTop = 32;  // above the heading
constexpr int headingGap = 12;  // between the heading and the card
constexpr int headingSize = 17; // pixels, bold
constexpr int inset = 6;        // keeps the entries' highlights inside the card's rounded corners
// Space between a row's edges and its content, and between the row's right edge and its trailing
// element.
constexpr int padding = 14;
// Side of the tinted square behind an entry's glyph, centred vertically in the row.
constexpr int iconBox = 36;
// Space between the icon and the text, and between the text and the trailing element.
constexpr int gap = 12;
// Also the width reserved for a trailing glyph.
constexpr int glyphSize = 20;

QFont titleFont()
{
    return theme::font(14, QFont::DemiBold);
}

QFont subtitleFont()
{
    return theme::font(12);
}

// The few trailing texts ("Just now", "3 days ago") come back on every visit.
int trailingTextWidth(const QString& text)
{
    // No text takes no width, so the title column then runs to the row's padding.
    if (text.isEmpty())
        return 0;
    // Shared by every list and measured with the subtitle font; the cache owns the inserted ints
    // and holds at most 200 of them at cost 1 each.
    static QCache<QString, int> widths(200);
    if (const int* width = widths.object(text))
        return *width;
    const int width = QFontMetrics(subtitleFont()).horizontalAdvance(text);
    widths.insert(text, new int(width));
    return width;
}

// An entry to assistive technology: a button named by its title, described by the rest.
class TileEntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The index is fixed at creation, so this interface always stands for the row at that
    // position, whatever entry sits there later.
    TileEntryAccessible(TileList* list, int index) : m_list(list), m_index(index) {}

    // The QPointer goes null once the list is destroyed, and the index falls out of range when
    // entries shrink; either way the interface reports itself invalid.
    bool isValid() const override { return m_list && m_index < m_list->count(); }
    // Rows are painted, not widgets, so no QObject stands behind an entry.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_list); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Button; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        const TileEntry& entry = m_list->entry(m_index);
        if (kind == QAccessible::Name)
            return entry.title;
        if (kind != QAccessible::Description)
            return {};
        // Subtitle and trailing text, each only if non-empty: "Draft" and "3 days ago" give
        // "Draft, 3 days ago"; with neither, an empty description.
        QStringList parts;
        for (const QString& part : {entry.subtitle, entry.trailingText}) {
            if (!part.isEmpty())
                parts << part;
        }
        return parts.join(QStringLiteral(", "));
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // entryRect is in list coordinates, while assistive tools expect screen coordinates.
        const QRect local = m_list->entryRect(m_index);
        return {m_list->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.focused = isValid() && m_list->focusedEntry() == m_index;
        // An entry that no longer exists, or one in a hidden list, is reported as not shown.
        state.invisible = !isValid() || !m_list->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the action interface is offered, so assistive tools can press an entry through
        // doAction.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // Pressing runs the same path as a click or Enter.
        if (name == pressAction() && isValid())
            m_list->activate(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TileList> m_list;
    int m_index;
};

// The list to assistive technology: a list named by its heading, whose children are the entries.
class TileListAccessible : public QAccessibleWidget {
public:
    explicit TileListAccessible(TileList* list) : QAccessibleWidget(list, QAccessible::List) {}
    // Child interfaces are registered with the accessibility registry and stay there until deleted
    // by id, here along with the list's interface.
    ~TileListAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }

    TileList* list() const { return static_cast<TileList*>(widget()); }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? list()->heading() : QAccessibleWidget::text(kind);
    }
    int childCount() const override { return list()->count(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= list()->count())
            return nullptr;
        // Children are made lazily, up to the index asked for, and kept, so ids stay stable for
        // each row position.
        while (m_children.size() <= index)
            m_children.append(
                QAccessible::registerAccessibleInterface(new TileEntryAccessible(list(), int(m_children.size()))));
        return QAccessible::accessibleInterface(m_children.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < m_children.size(); ++i) {
            if (QAccessible::accessibleInterface(m_children.at(i)) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Points outside every row give -1, which child() turns into nullptr.
        return child(list()->entryAt(list()->mapFromGlobal(QPoint(x, y))));
    }
    QAccessibleInterface* focusChild() const override { return child(list()->focusedEntry()); }

private:
    mutable QList<QAccessible::Id> m_children;
};

// Returns an interface only for an object of exactly TileList's class name; other objects fall
// through to the other factories.
QAccessibleInterface* tileListAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1StringView(TileList::staticMetaObject.className()))
        if (auto* list = qobject_cast<TileList*>(object))
            return new TileListAccessible(list);
    return nullptr;
}

} // namespace

TileList::TileList(const QString& heading, QWidget* parent) : QWidget(parent), m_heading(heading)
{
    // The function-local static runs the lambda once per process, so the factory is installed once
    // however many lists are made.
    static const bool described = [] {
        QAccessible::installFactory(&tileListAccessible);
        return true;
    }();
    Q_UNUSED(described);
    setAccessibleName(heading);
    // Takes focus by Tab only; keyboard focus then moves through the rows inside.
    setFocusPolicy(Qt::TabFocus);
    // Hover highlighting needs move events without a button held.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // paintEvent fills every pixel, the page background around the card included.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TileList::addEntry(TileEntry entry, QWidget* trailing)
{
    if (trailing) {
        // The list becomes the widget's parent, and placeTrailing positions it at the right of its
        // row.
        trailing->setParent(this);
        // Clicks on it belong to the entry.
        trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
        trailing->show();
    }
    // The text width and key are left empty here and filled by describe().
    m_entries.append({std::move(entry), trailing, 0, {}});
    describe(m_entries.last());
    // Each entry adds a row, so the fixed height from sizeHint grows.
    updateGeometry();
    placeTrailing();
    update();
}

void TileList::setSubtitle(int index, const QString& subtitle)
{
    // The index is not checked and must be within range.
    TileEntry& tile = m_entries[index].tile;
    if (tile.subtitle == subtitle)
        return;
    // Only a change between empty and non-empty alters the row's height (56 to 64), shifting every
    // row below it; any other change repaints just this row.
    const bool resized = tile.subtitle.isEmpty() != subtitle.isEmpty();
    tile.subtitle = subtitle;
    describe(m_entries[index]);
    if (resized) {
        updateGeometry();
        placeTrailing();
        update();
    } else {
        changed(index);
    }
}

void TileList::describe(Entry& entry) const
{
    const TileEntry& tile = entry.tile;
    entry.trailingTextWidth = trailingTextWidth(tile.trailingText);
    // Every field that changes the drawing goes into the key, joined with a control character as
    // separator, so two entries drawn alike share a key.
    entry.key = QStringList{QStringLiteral("tile"),
                            QString::number(tile.glyph),
                            QString::number(tile.color.rgba()),
                            tile.title,
                            tile.subtitle,
                            tile.trailingText,
                            QString::number(tile.trailingGlyph),
                            QString::number(tile.trailingGlyphColor.rgba())}
                    .join(QChar(0x1f));
}

int TileList::headingHeight() const
{
    // The heading's scaled text height moves the card, so it feeds cardRect and sizeHint.
    return int(theme::scaledTextSize(m_heading, headingSize, QFont::Bold).height());
}

int TileList::entryHeight(int index) const
{
    // A row with a subtitle is 64 pixels tall, otherwise 56.
    return m_entries.at(index).tile.subtitle.isEmpty() ? 56 : 64;
}

QRect TileList::cardRect() const
{
    // Example: three entries, one with a subtitle, give 2*6 + 2 + 56 + 56 + 64 = 190; the card
    // starts 32 + heading height + 12 from the top.
    int height = 2 * inset + std::max(0, count() - 1); // a line between two entries
    for (int i = 0; i < count(); ++i)
        height += entryHeight(i);
    return {0, sectionTop + headingHeight() + headingGap, width(), height};
}

QRect TileList::entryRect(int index) const
{
    // Each earlier row adds its height plus the one-pixel divider line under it.
    int top = cardRect().top() + inset;
    for (int i = 0; i < index; ++i)
        top += entryHeight(i) + 1;
    // Rows are inset on both sides, so a row spans the width minus 12.
    return {inset, top, width() - 2 * inset, entryHeight(index)};
}

int TileList::entryAt(const QPoint& position) const
{
    for (int i = 0; i < count(); ++i) {
        if (entryRect(i).contains(position))
            return i;
    }
    // Points on the heading, gaps, insets or divider lines hit no entry.
    return -1;
}

void TileList::activate(int index)
{
    // Ignores -1 from entryAt, and m_focused on an empty list.
    if (index < 0 || index >= count())
        return;
    // The action may rebuild the page: the list goes later, but its entries may change now.
    const std::function<void()> tap = m_entries.at(index).tile.onTap;
    // The copy keeps the callback alive while it runs, even if it replaces m_entries.
    if (tap)
        tap();
}

QSize TileList::sizeHint() const
{
    // Preferred width 360 plus the insets; the height reaches the card's last pixel row.
    return {360 + 2 * inset, cardRect().bottom() + 1};
}

QSize TileList::minimumSizeHint() const
{
    return {160 + 2 * inset, sizeHint().height()};
}

int TileList::trailingWidth(int index) const
{
    const Entry& entry = m_entries.at(index);
    // The reserved width is the widget's own width, else the glyph size, else the measured text
    // width, and 0 with no trailing element.
    if (entry.trailing)
        return entry.trailing->width();
    if (entry.tile.trailingGlyph)
        return glyphSize;
    return entry.trailingTextWidth;
}

void TileList::placeTrailing()
{
    for (int i = 0; i < count(); ++i) {
        if (QWidget* trailing = m_entries.at(i).trailing) {
            const QRect rect = entryRect(i);
            // rect.right() + 1 is the row's exclusive right edge; the widget sits padding pixels
            // in from it, centred vertically.
            trailing->move(rect.right() + 1 - padding - trailing->width(),
                           rect.top() + (rect.height() - trailing->height()) / 2);
        }
    }
}

void TileList::resizeEvent(QResizeEvent*)
{
    // Rows span the whole width, so trailing widgets move whenever it changes.
    placeTrailing();
}

void TileList::paintEvent(QPaintEvent*)
{
    // The list paints the page's plain background around its card as well: being opaque, it is
    // left out of the page's own background fill.
    QPainter painter(this);
    const QColor page = palette().color(QPalette::Window);
    const QColor headingColour = theme::onSurface;
    const QRect heading(0, sectionTop, width(), headingHeight());
    const QRect card = cardRect();
    // The page colour fills the strip above the heading, then the gaps between heading and card
    // and below the card.
    painter.fillRect(QRect(0, 0, width(), heading.top()), page);
    theme::paintKeptPart(
        painter, *this, heading,
        QStringList{QStringLiteral("listHeading"), m_heading, QString::number(headingColour.rgba())}.join(QChar(0x1f)),
        [this, heading, headingColour](QPainter& part) {
            part.setPen(headingColour);
            theme::paintScaledText(part, QRectF(QPointF(0, 0), QSizeF(heading.size())),
                                   Qt::AlignLeft | Qt::AlignVCenter, m_heading, headingSize, QFont::Bold);
        },
        page);
    painter.fillRect(QRect(0, heading.bottom() + 1, width(), card.top() - heading.bottom() - 1), page);
    painter.fillRect(QRect(0, card.bottom() + 1, width(), height() - card.bottom() - 1), page);
    // Page-coloured squares under the card's four corners give the area outside the curves a
    // background, since the card's rounded fill leaves it unpainted.
    const int corner = theme::cardRadius;
    for (const QPoint& at : {card.topLeft(), QPoint(card.right() - corner + 1, card.top()),
                             QPoint(card.left(), card.bottom() - corner + 1),
                             QPoint(card.right() - corner + 1, card.bottom() - corner + 1)})
        painter.fillRect(QRect(at, QSize(corner, corner)), page);
    paintCardAround(painter, card);
    for (int i = 0; i < count(); ++i) {
        paintEntry(painter, i);
        // Between rows, a one-pixel white line carries a divider stroke inset 14 pixels on each
        // side, so the stroke stops short of the row edges.
        if (i + 1 < count()) {
            const QRect entry = entryRect(i);
            const QRect between(entry.left(), entry.bottom() + 1, entry.width(), 1);
            painter.fillRect(between, theme::white);
            painter.fillRect(between.adjusted(14, 0, -14, 0), theme::divider);
        }
    }
}

void TileList::paintCardAround(QPainter& painter, const QRect& card) const
{
    // The entries paint their rows whole: the card itself is painted only in the bands around them
    // (its rounded corners and border are there), each a plain rectangle to clip to.
    if (count() == 0) {
        // With no entries the card is just its two insets tall and is painted whole.
        theme::fillRoundedRect(painter, card, theme::cardRadius, theme::white, theme::divider, 1);
        return;
    }
    // The union covers every row and the divider lines between them; the four bands are the inset
    // strips around it.
    const QRect entries = entryRect(0).united(entryRect(count() - 1));
    const QRect bands[] = {
        QRect(QPoint(card.left(), card.top()), QPoint(card.right(), entries.top() - 1)),
        QRect(QPoint(card.left(), entries.bottom() + 1), card.bottomRight()),
        QRect(QPoint(card.left(), entries.top()), QPoint(entries.left() - 1, entries.bottom())),
        QRect(QPoint(entries.right() + 1, entries.top()), QPoint(card.right(), entries.bottom())),
    };
    for (const QRect& band : bands) {
        if (band.isEmpty())
            continue;
        // Clipping to one band at a time keeps the card fill off the rows, which paintEntry paints
        // whole.
        painter.setClipRect(band);
        theme::fillRoundedRect(painter, card, theme::cardRadius, theme::white, theme::divider, 1);
    }
    // Clipping is turned off again before the rows are painted.
    painter.setClipping(false);
}

void TileList::paintEntry(QPainter& painter, int index) const
{
    const QRect rect = entryRect(index);
    // The press look needs the pointer still over the pressed row; moving off drops it, and coming
    // back restores it while m_pressed stays set.
    const bool down = m_pressed == index && m_hovered == index;
    const bool hovered = m_hovered == index;
    const bool ring = hasFocus() && m_focusFromKeyboard && m_focused == index;
    // The state adds three bits: down 1, hovered 2, ring 4; a row pressed under the pointer gives
    // 3.
    const QString key = m_entries.at(index).key + QChar(0x1f) + QString::number(trailingWidth(index)) + QChar(0x1f) +
                        QString::number(int(down) + 2 * int(hovered) + 4 * int(ring));
    // Entries lie on the card's white.
    theme::paintKeptPart(
        painter, *this, rect, key,
        [this, index, size = rect.size(), down, hovered, ring](QPainter& part) {
            // drawEntry paints in the row's own coordinates, at the row's size.
            drawEntry(part, index, size, down, hovered, ring);
        },
        theme::white);
}

void TileList::drawEntry(QPainter& painter, int index, const QSize& size, bool down, bool hovered, bool ring) const
{
    const TileEntry& tile = m_entries.at(index).tile;
    const int width = size.width(), height = size.height();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Rounded, so the highlight stays inside the card's rounded corners.
    QPainterPath row;
    // The half-pixel inset keeps the antialiased edge and the ring's stroke within the row.
    row.addRoundedRect(QRectF(0, 0, width, height).adjusted(0.5, 0.5, -0.5, -0.5), theme::tileRadius,
                       theme::tileRadius);
    if (down)
        painter.fillPath(row, theme::pressOverlay);
    else if (hovered)
        painter.fillPath(row, theme::hoverOverlay);
    if (ring)
        painter.strokePath(row, QPen(theme::seed, 1.5));

    // Centred vertically: in a 56-pixel row the box spans 10 to 46.
    const QRectF icon(padding, (height - iconBox) / 2.0, iconBox, iconBox);
    QColor tint = tile.color;
    tint.setAlpha(0x24);
    theme::fillRoundedRect(painter, icon.toRect(), theme::tileRadius, tint);
    theme::paintIcon(painter, icon, tile.glyph, glyphSize, tile.color);

    const int trailing = trailingWidth(index);
    const qreal textLeft = icon.right() + gap;
    // Example: the text starts at 14 + 36 + 12 = 62 and ends padding, trailing width and gap
    // before the right edge.
    const qreal textRight = width - padding - (trailing > 0 ? trailing + gap : 0);
    // Clamped so a very narrow row gets a zero-width text column rather than a negative one.
    const qreal textWidth = std::max<qreal>(0, textRight - textLeft);
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics subtitleMetrics(subtitleFont());
    // Title, then 2 pixels, then subtitle; the block is centred vertically in the row.
    const qreal blockHeight = titleMetrics.height() + (tile.subtitle.isEmpty() ? 0 : 2 + subtitleMetrics.height());
    const qreal top = (height - blockHeight) / 2;
    painter.setFont(titleFont());
    painter.setPen(theme::onSurface);
    theme::paintLine(painter, QRectF(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     tile.title, Qt::ElideRight);
    if (!tile.subtitle.isEmpty()) {
        painter.setFont(subtitleFont());
        painter.setPen(theme::textMuted);
        theme::paintLine(painter,
                         QRectF(textLeft, top + titleMetrics.height() + 2, textWidth, subtitleMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, tile.subtitle, Qt::ElideRight);
    }
    const QRectF trailingBox(width - padding - trailing, 0, trailing, height);
    // A trailing widget is a child of the list; the row only leaves room for it.
    if (m_entries.at(index).trailing) {
        // Drawn by the widget itself.
    } else if (tile.trailingGlyph) {
        theme::paintIcon(painter, QRectF(trailingBox.left(), (height - glyphSize) / 2.0, glyphSize, glyphSize),
                         tile.trailingGlyph, glyphSize, tile.trailingGlyphColor);
    } else if (!tile.trailingText.isEmpty()) {
        painter.setFont(subtitleFont());
        painter.setPen(theme::textMuted);
        theme::paintLine(painter, trailingBox, Qt::AlignRight | Qt::AlignVCenter, tile.trailingText);
    }
}

void TileList::changed(int index)
{
    if (index < 0 || index >= count())
        return;
    // Repaints only that row's rectangle; out-of-range indices, -1 among them, do nothing.
    update(entryRect(index));
}

void TileList::announceFocus()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    // The child index tells assistive tools which entry now has focus.
    focus.setChild(m_focused);
    QAccessible::updateAccessibility(&focus);
}

void TileList::setHovered(int index)
{
    if (index == m_hovered)
        return;
    // After the swap, index holds the old hovered row, so both the old and the new rows are
    // repainted.
    std::swap(m_hovered, index);
    changed(index);
    changed(m_hovered);
    if (m_hovered >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

bool TileList::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = entryAt(help->pos());
        // The tooltip shows the full title, which the row may elide, and stays up only while the
        // pointer is within that row's rectangle.
        if (index >= 0)
            QToolTip::showText(help->globalPos(), entry(index).title, this, entryRect(index));
        else
            QToolTip::hideText();
        // Handled either way, so the widget's own tooltip never shows.
        return true;
    }
    return QWidget::event(event);
}

void TileList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A press outside every row leaves m_pressed at -1, and its release then goes to the base
    // class.
    m_pressed = entryAt(event->position().toPoint());
    setHovered(m_pressed);
    // setHovered repaints only when hover changes, so the pressed row is repainted here as well.
    changed(m_pressed);
}

void TileList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressed < 0)
        return QWidget::mouseReleaseEvent(event);
    const int pressed = std::exchange(m_pressed, -1);
    changed(pressed);
    // Activates only when the release lands on the row that was pressed, so dragging off a row
    // cancels it.
    if (entryAt(event->position().toPoint()) == pressed)
        activate(pressed);
}

void TileList::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(entryAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void TileList::leaveEvent(QEvent* event)
{
    setHovered(-1);
    QWidget::leaveEvent(event);
}

void TileList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // On an empty list m_focused is 0, which activate ignores.
        activate(m_focused);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TileList::focusInEvent(QFocusEvent* event)
{
    // Tab comes in at the first entry, Shift+Tab at the last; the ring shows for the keyboard only.
    if (event->reason() == Qt::TabFocusReason)
        m_focused = 0;
    else if (event->reason() == Qt::BacktabFocusReason)
        m_focused = count() - 1;
    // Other reasons keep the earlier row; the clamp keeps it valid after entries change, and at 0
    // for an empty list.
    m_focused = std::clamp(m_focused, 0, std::max(0, count() - 1));
    // The focus ring shows only when focus came by Tab or Shift+Tab.
    m_focusFromKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    changed(m_focused);
    announceFocus();
    QWidget::focusInEvent(event);
}

void TileList::focusOutEvent(QFocusEvent* event)
{
    m_focusFromKeyboard = false;
    changed(m_focused);
    QWidget::focusOutEvent(event);
}

bool TileList::focusNextPrevChild(bool next)
{
    // Tab moves from entry to entry, and on past the last one.
    const int target = m_focused + (next ? 1 : -1);
    // Tab moves between rows while the list has focus; past either end, focus leaves for the next
    // widget. With three entries and the third focused, Tab gives target 3 and leaves the list.
    if (hasFocus() && target >= 0 && target < count()) {
        changed(std::exchange(m_focused, target));
        m_focusFromKeyboard = true;
        changed(m_focused);
        announceFocus();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

} // namespace benchloft
