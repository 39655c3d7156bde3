#include "modal_overlay.h"

#include "theme.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace benchloft {

namespace {

constexpr qreal blurScale = 0.5; // blur a half-size picture: four times less work, same look
constexpr qreal blurRadius = 7;

QImage blurredSnapshot(QWidget* host)
{
    const QImage shot = host->grab().toImage();
    if (shot.isNull())
        return {};
    const QImage small = shot.scaled(shot.size() * blurScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QGraphicsScene scene;
    auto* item = scene.addPixmap(QPixmap::fromImage(small));
    auto* blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(blurRadius);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    QImage result(small.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(theme::background);
    QPainter painter(&result);
    scene.render(&painter, QRectF(QPointF(0, 0), small.size()), QRectF(QPointF(0, 0), small.size()));
    return result;
}

} // namespace

ModalOverlay::ModalOverlay(QWidget* host, QWidget* content, Placement placement, QMargins margins,
                           Backdrop backdrop)
    : QWidget(host), m_content(content), m_placement(placement), m_margins(margins), m_backdrop(backdrop)
{
    setObjectName(QStringLiteral("modalOverlay"));
    setFocusPolicy(Qt::StrongFocus);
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
    auto* overlay = new ModalOverlay(host, content, placement, margins, backdrop);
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
    hide();
    emit dismissed();
    deleteLater();
}

void ModalOverlay::layoutContent()
{
    if (!m_content)
        return;
    const QSize size = m_content->size().isEmpty() ? m_content->sizeHint() : m_content->size();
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
        constexpr int padding = 8;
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
    m_content->setGeometry(QRect(topLeft, size));
}

void ModalOverlay::paintEvent(QPaintEvent*)
{
    if (m_backdrop == Backdrop::Clear)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_blurred.isNull())
        painter.drawImage(rect(), m_blurred);
    else
        painter.fillRect(rect(), theme::background);
    painter.fillRect(rect(), theme::barrier);
}

void ModalOverlay::mousePressEvent(QMouseEvent* event)
{
    // Presses on the content never reach here; what does is the barrier.
    event->accept();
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
