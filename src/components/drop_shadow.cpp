#include "drop_shadow.h"

#include "rounded_shape.h"
#include "theme.h"

#include <QCache>
#include <QEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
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

// The picture of a shadow whose blurred shape (base, blurred for the smallest rectangle with the
// same corners, so that its middle row and column are constant) is stretched to size by repeating
// its middle row and column: plain copies, where drawing stretched pieces costs several times more.
QImage stretched(const QImage& base, const QSize& size)
{
    const int middleX = base.width() / 2, middleY = base.height() / 2;
    const int repeatX = size.width() - base.width() + 1, repeatY = size.height() - base.height() + 1;
    if (repeatX < 1 || repeatY < 1)
        return base.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        const int from = y < middleY ? y : y < middleY + repeatY ? middleY : y - repeatY + 1;
        const auto* source = reinterpret_cast<const quint32*>(base.constScanLine(from));
        auto* target = reinterpret_cast<quint32*>(picture.scanLine(y));
        std::copy_n(source, middleX, target);
        std::fill_n(target + middleX, repeatX, source[middleX]);
        std::copy_n(source + middleX + 1, base.width() - middleX - 1, target + middleX + repeatX);
    }
    return picture;
}

// The thread shadows are made on ahead of their first paint: their own, so that they never wait
// behind long tasks of the global pool, and of idle priority, so that they take only a core that
// has nothing else to do (a first run's start-up has its welcome canvas to import meanwhile). A
// picture not ready when its shadow first paints is made then, on the UI thread, as before.
QThreadPool& shadowThread()
{
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool(qApp);
        threads->setMaxThreadCount(1);
        threads->setThreadPriority(QThread::IdlePriority);
        return threads;
    }();
    return *pool;
}

qreal cornerRadius(const DropShadow::Style& style, const QSize& targetSize)
{
    return style.cornerRadius < 0 ? targetSize.height() / 2.0 : style.cornerRadius;
}

// The smallest target size with the same corners and blur as targetSize: its shape's middle row
// and column are constant, so it stretches to any size of the target.
QSize shapeBaseSize(const DropShadow::Style& style, const QSize& targetSize)
{
    const int corner = qCeil(cornerRadius(style, targetSize)) + qCeil(style.blurRadius);
    return {std::min(targetSize.width(), 2 * corner + 1), std::min(targetSize.height(), 2 * corner + 1)};
}

// The blurred shape for the base size of targetSize at pixel ratio, in device pixels.
QImage baseShadow(const DropShadow::Style& style, const QSize& targetSize, qreal ratio)
{
    DropShadow::Style scaled = style;
    scaled.blurRadius *= ratio;
    scaled.cornerRadius = cornerRadius(style, targetSize) * ratio;
    return DropShadow::blurredShape(shapeBaseSize(style, targetSize) * ratio, scaled);
}

// The whole shadow for a widget of size (the target's with the blur's room on every side).
QImage wholeShadow(const QImage& base, const QSize& size, qreal ratio)
{
    QImage whole = stretched(base, (QSizeF(size) * ratio).toSize());
    whole.setDevicePixelRatio(ratio);
    return whole;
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

QImage DropShadow::blurredShape(const QSize& size, const Style& style)
{
    // The blur hides all detail, so a wide one is made at half size and scaled up: a quarter of
    // the pixels to blur.
    const qreal scale = style.blurRadius >= 8 ? 0.5 : 1.0;
    const int pad = qCeil(style.blurRadius);
    const QSize full = size + QSize(2 * pad, 2 * pad);
    const qreal radius = cornerRadius(style, size);
    // The shape is computed rather than painted, which keeps painters (and their first-use set-up)
    // out of it.
    QImage mask = shape::roundedRect((QSizeF(full) * scale).toSize().expandedTo(QSize(1, 1)),
                                     QRectF(pad * scale, pad * scale, size.width() * scale, size.height() * scale),
                                     radius * scale, QColor(0, 0, 0, style.alpha))
                      .convertToFormat(QImage::Format_Alpha8);
    // Three box blurs come close to a Gaussian whose spread matches the effect's blur radius.
    const int boxRadius = std::max(1, int(style.blurRadius * scale / 3));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(mask, boxRadius, true);
        boxBlur(mask, boxRadius, false);
    }
    QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb tint = theme::shadowTint.rgb();
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* alpha = mask.constScanLine(y);
        auto* pixel = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            pixel[x] = qPremultiply(qRgba(qRed(tint), qGreen(tint), qBlue(tint), alpha[x]));
    }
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
    prepare();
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

QString DropShadow::styleKey(const QSize& targetSize, qreal ratio) const
{
    return QLatin1Char('@') + QString::number(ratio) + QLatin1Char(':') + QString::number(m_style.blurRadius) +
           QLatin1Char(':') + QString::number(m_style.alpha) + QLatin1Char(':') +
           QString::number(cornerRadius(m_style, targetSize));
}

QString DropShadow::pictureKey() const
{
    return QLatin1String("benchloft-shadow:") + QString::number(width()) + QLatin1Char('x') +
           QString::number(height()) + styleKey(m_target->size(), devicePixelRatioF());
}

void DropShadow::prepare()
{
    // Made ahead on a thread of its own once the shadow's first size is known, the picture is
    // mostly ready by the first paint (which a window's first frame then does not wait for).
    if (m_painted || !m_target || size().isEmpty() || !isVisibleTo(parentWidget()))
        return;
    const QString key = pictureKey();
    QPixmap kept;
    if (key == m_preparedKey || QPixmapCache::find(key, &kept))
        return;
    m_preparedKey = key;
    m_prepared = QtConcurrent::run(
        &shadowThread(), [style = m_style, targetSize = m_target->size(), size = size(), ratio = devicePixelRatioF()] {
            return wholeShadow(baseShadow(style, targetSize, ratio), size, ratio);
        });
}

void DropShadow::paintEvent(QPaintEvent*)
{
    if (!m_target)
        return;
    m_painted = true;
    // The whole picture is kept per size (widgets of one style and size share it); for a new size
    // it is stretched from the blurred shape kept per corner and blur.
    const QString key = pictureKey();
    QPixmap whole;
    if (!QPixmapCache::find(key, &whole)) {
        QImage picture;
        if (key == m_preparedKey && m_prepared.isFinished()) {
            picture = m_prepared.result();
        } else {
            // Not ready (no core was idle): made here rather than waited for.
            m_prepared.cancel();
            const qreal ratio = devicePixelRatioF();
            const QSize base = shapeBaseSize(m_style, m_target->size());
            const QString baseKey = QString::number(base.width()) + QLatin1Char('x') + QString::number(base.height()) +
                                    styleKey(m_target->size(), ratio);
            static QCache<QString, QImage> bases(32);
            QImage* kept = bases.object(baseKey);
            if (!kept) {
                kept = new QImage(baseShadow(m_style, m_target->size(), ratio));
                bases.insert(baseKey, kept);
            }
            picture = wholeShadow(*kept, size(), ratio);
        }
        m_prepared = {};
        m_preparedKey.clear();
        whole = QPixmap::fromImage(std::move(picture));
        QPixmapCache::insert(key, whole);
    }
    QPainter(this).drawPixmap(0, 0, whole);
}

} // namespace benchloft
