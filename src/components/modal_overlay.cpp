#include "modal_overlay.h"

#include "accessibility.h"
#include "theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace benchloft {

namespace {

constexpr qreal blurScale = 0.25; // blur a quarter-size picture: far less work, same look once scaled up
constexpr int blurRadius = 3;     // box radius at that scale; three passes approach a Gaussian

// One horizontal box-blur pass over a 32-bit image, written transposed so that two calls blur
// both directions.
QImage boxBlurTransposed(const QImage& source, int radius)
{
    const int w = source.width();
    const int h = source.height();
    QImage target(h, w, QImage::Format_ARGB32_Premultiplied);
    const int window = 2 * radius + 1;
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](QRgb pixel, int sign) {
            sum[0] += sign * qAlpha(pixel);
            sum[1] += sign * qRed(pixel);
            sum[2] += sign * qGreen(pixel);
            sum[3] += sign * qBlue(pixel);
        };
        for (int i = -radius; i <= radius; ++i)
            add(line[qBound(0, i, w - 1)], 1);
        for (int x = 0; x < w; ++x) {
            auto* out = reinterpret_cast<QRgb*>(target.scanLine(x));
            out[y] = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
            add(line[qBound(0, x + radius + 1, w - 1)], 1);
            add(line[qBound(0, x - radius, w - 1)], -1);
        }
    }
    return target;
}

QImage blurredSnapshot(QWidget* host)
{
    const QImage shot = host->grab().toImage();
    if (shot.isNull())
        return {};
    QImage image = shot.scaled(shot.size() * blurScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int pass = 0; pass < 3; ++pass)
        image = boxBlurTransposed(boxBlurTransposed(image, blurRadius), blurRadius);
    return image;
}

} // namespace

ModalOverlay::ModalOverlay(QWidget* host, QWidget* content, Placement placement, QMargins margins, Backdrop backdrop)
    : QWidget(host), m_content(content), m_placement(placement), m_margins(margins), m_backdrop(backdrop)
{
    setObjectName(QStringLiteral("modalOverlay"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(this, QAccessible::Dialog);
    setAccessibleName(content->accessibleName().isEmpty() ? tr("Dialog") : content->accessibleName());
    if (backdrop == Backdrop::BlurredBarrier)
        m_blurred = blurredSnapshot(host);
    content->setParent(this);
    setGeometry(host->rect());
    host->installEventFilter(this);
    layoutContent();
}

ModalOverlay* ModalOverlay::open(QWidget* anchor, QWidget* content, Placement placement, QMargins margins,
                                 Backdrop backdrop)
{
    QWidget* host = anchor->window();
    QWidget* focused = QApplication::focusWidget();
    auto* overlay = new ModalOverlay(host, content, placement, margins, backdrop);
    if (focused && focused->window() == host)
        overlay->m_focusBefore = focused;
    overlay->show();
    overlay->raise();
    content->show();
    overlay->setFocus(Qt::PopupFocusReason);
    return overlay;
}

ModalOverlay* ModalOverlay::current(QWidget* anchor)
{
    const auto overlays = anchor->window()->findChildren<ModalOverlay*>(Qt::FindDirectChildrenOnly);
    for (ModalOverlay* overlay : overlays) {
        if (!overlay->isDismissed())
            return overlay;
    }
    return nullptr;
}

void ModalOverlay::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    // Focus moves before the overlay hides: a focused widget that is hidden hands the focus to
    // the next one in the tab chain, as if Tab had been pressed (the menu button, with its
    // keyboard focus ring, and Space would then open the window menu).
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        if (m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled())
            m_focusBefore->setFocus(Qt::PopupFocusReason);
        else
            window()->setFocus(Qt::PopupFocusReason);
    }
    hide();
    emit dismissed();
    deleteLater();
}

void ModalOverlay::layoutContent()
{
    if (!m_content)
        return;
    // Whatever the window's size, the content stays inside it, so its own close control is
    // always reachable: larger content is given the room there is.
    constexpr int padding = 8;
    const int top = m_placement == Placement::TopCenter ? std::max(padding, m_margins.top()) : padding;
    const QRect room = rect().adjusted(padding, top, -padding, -padding);
    const QSize wanted = m_content->size().isEmpty() ? m_content->sizeHint() : m_content->size();
    const QSize size = wanted.boundedTo(room.size().expandedTo(QSize(1, 1)));
    QPoint topLeft;
    switch (m_placement) {
    case Placement::TopCenter:
        topLeft = {(width() - size.width()) / 2, m_margins.top()};
        break;
    case Placement::Center:
        topLeft = {(width() - size.width()) / 2, (height() - size.height()) / 2};
        break;
    case Placement::BottomRight:
        topLeft = {width() - m_margins.right() - size.width(), height() - m_margins.bottom() - size.height()};
        break;
    case Placement::Anchored: {
        // As pop-up menus go: open at the anchor's left edge, or end at its right edge when the
        // anchor lies in the right half; start at its top; then keep the whole menu on screen.
        constexpr int anchorSize = 40;
        const QRect anchor(m_margins.left(), m_margins.top(), anchorSize, anchorSize);
        const int spaceLeft = anchor.left();
        const int spaceRight = width() - anchor.right();
        int x = spaceLeft > spaceRight ? anchor.right() + 1 - size.width() : anchor.left();
        int y = anchor.top();
        x = qBound(padding, x, qMax(padding, width() - padding - size.width()));
        y = qBound(padding, y, qMax(padding, height() - padding - size.height()));
        topLeft = {x, y};
        break;
    }
    }
    topLeft.setX(std::clamp(topLeft.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    topLeft.setY(std::clamp(topLeft.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    m_content->setGeometry(QRect(topLeft, size));
}

void ModalOverlay::paintEvent(QPaintEvent*)
{
    if (m_backdrop == Backdrop::Clear)
        return;
    QPainter painter(this);
    if (m_backdrop == Backdrop::DarkBarrier)
        return painter.fillRect(rect(), theme::darkBarrier);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_blurred.isNull())
        painter.drawImage(rect(), m_blurred);
    else
        painter.fillRect(rect(), theme::background);
    painter.fillRect(rect(), theme::barrier);
}

void ModalOverlay::mousePressEvent(QMouseEvent* event)
{
    // Presses the content leaves unhandled bubble up to here; only those on the barrier dismiss.
    event->accept();
    if (m_content && m_content->geometry().contains(event->position().toPoint()))
        return;
    dismiss();
}

void ModalOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutContent();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace benchloft
