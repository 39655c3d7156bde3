#include "drop_shadow.h"

#include "theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <algorithm>
#include <array>
#include <vector>

namespace benchloft {

namespace {

// One box blur of an 8-bit alpha image along rows (horizontal) or columns, in place.
void boxBlur(QImage& image, int radius, bool horizontal)
{
    const int lines = horizontal ? image.height() : image.width();
    const int length = horizontal ? image.width() : image.height();
    const qsizetype stride = image.bytesPerLine();
    const qsizetype step = horizontal ? 1 : stride;
    std::vector<uchar> line(static_cast<size_t>(length));
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        uchar* first = horizontal ? image.scanLine(l) : image.bits() + l;
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = first[i * step];
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? line[size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            first[i * step] = uchar(sum / window);
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            sum += (entering < length ? line[size_t(entering)] : 0) - (leaving >= 0 ? line[size_t(leaving)] : 0);
        }
    }
}

} // namespace

DropShadow::DropShadow(QWidget* target, const Style& style) : m_target(target), m_style(style)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    target->installEventFilter(this);
    // The shadow goes with its widget.
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

QImage DropShadow::render(const QSize& size, const Style& style)
{
    // The blur hides all detail, so a wide one is made at half size and scaled up: a quarter of
    // the pixels to blur.
    const qreal scale = style.blurRadius >= 8 ? 0.5 : 1.0;
    const int pad = qCeil(style.blurRadius);
    const QSize full = size + QSize(2 * pad, 2 * pad);
    QImage mask((QSizeF(full) * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        const qreal radius = style.cornerRadius < 0 ? size.height() / 2.0 : style.cornerRadius;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(pad, pad, size.width(), size.height()), radius, radius);
        painter.fillPath(shape, QColor(0, 0, 0, style.alpha));
    }
    // Three box blurs come close to a Gaussian whose spread matches the effect's blur radius.
    const int boxRadius = std::max(1, int(style.blurRadius * scale / 3));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(mask, boxRadius, true);
        boxBlur(mask, boxRadius, false);
    }
    QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(theme::shadowTint);
    QPainter painter(&shadow);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
    painter.end();
    return scale == 1.0 ? shadow : shadow.scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void DropShadow::follow()
{
    if (!m_target)
        return;
    QWidget* parent = m_target->parentWidget();
    if (parentWidget() != parent) {
        // A shadow of a top-level widget would be a window of its own: it waits for a parent.
        setParent(parent);
        hide();
    }
    if (!parent)
        return;
    const int pad = qCeil(m_style.blurRadius);
    setGeometry(m_target->geometry().adjusted(-pad, -pad, pad, pad).translated(0, qRound(m_style.offsetY)));
    stackUnder(m_target);
    setVisible(m_target->isVisibleTo(parent));
}

bool DropShadow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    // Hidden or shown while its parent is not yet on screen: no Show or Hide comes then.
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
        follow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void DropShadow::paintEvent(QPaintEvent*)
{
    if (!m_target)
        return;
    // The blurred shape is made once for the smallest rect with the same corners and blur (its
    // middle row and column are then constant) and stretched in nine pieces to the widget's size,
    // once per size; widgets of one style and size share both through the pixmap cache.
    const QSize targetSize = m_target->size();
    const qreal ratio = devicePixelRatioF();
    const int pad = qCeil(m_style.blurRadius);
    const qreal radius = m_style.cornerRadius < 0 ? targetSize.height() / 2.0 : m_style.cornerRadius;
    const int corner = qCeil(radius) + pad; // from the shape's edge to where the sides are straight
    const QSize baseSize(std::min(targetSize.width(), 2 * corner + 1), std::min(targetSize.height(), 2 * corner + 1));
    const QString styleKey =
        QStringLiteral("@%1:%2:%3:%4").arg(ratio).arg(m_style.blurRadius).arg(m_style.alpha).arg(radius);
    // The shadow at this widget's size, drawn in one piece: stretching pieces on every frame costs
    // far more than copying one picture.
    const QString fullKey = QStringLiteral("benchloft-shadow-full:%1x%2").arg(width()).arg(height()) + styleKey;
    QPixmap whole;
    if (QPixmapCache::find(fullKey, &whole)) {
        QPainter(this).drawPixmap(0, 0, whole);
        return;
    }
    const QString key =
        QStringLiteral("benchloft-shadow:%1x%2").arg(baseSize.width()).arg(baseSize.height()) + styleKey;
    QPixmap base;
    if (!QPixmapCache::find(key, &base)) {
        Style scaled = m_style;
        scaled.blurRadius *= ratio;
        scaled.cornerRadius = radius * ratio;
        base = QPixmap::fromImage(render(baseSize * ratio, scaled));
        base.setDevicePixelRatio(ratio);
        QPixmapCache::insert(key, base);
    }
    // Split each axis into the part before the middle line, the middle line stretched, and the rest.
    auto pieces = [pad](int baseLength, int target) {
        const int full = baseLength + 2 * pad;
        const int middle = baseLength / 2 + pad;
        const int stretch = target - baseLength + 1;
        struct Piece {
            int source, sourceLength, target, targetLength;
        };
        return std::array<Piece, 3>{Piece{0, middle, 0, middle}, Piece{middle, 1, middle, stretch},
                                    Piece{middle + 1, full - middle - 1, middle + stretch, full - middle - 1}};
    };
    whole = QPixmap(size() * ratio);
    whole.setDevicePixelRatio(ratio);
    whole.fill(Qt::transparent);
    QPainter painter(&whole);
    for (const auto& column : pieces(baseSize.width(), targetSize.width())) {
        for (const auto& row : pieces(baseSize.height(), targetSize.height())) {
            if (column.targetLength <= 0 || row.targetLength <= 0)
                continue;
            painter.drawPixmap(QRect(column.target, row.target, column.targetLength, row.targetLength), base,
                               QRectF(column.source * ratio, row.source * ratio, column.sourceLength * ratio,
                                      row.sourceLength * ratio));
        }
    }
    painter.end();
    QPixmapCache::insert(fullKey, whole);
    QPainter(this).drawPixmap(0, 0, whole);
}

} // namespace benchloft
