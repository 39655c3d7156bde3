#include "side_banner.h"

#include "components/rounded_shape.h"
#include "components/theme.h"
#include "core/when_finished.h"
#include "recent_item.h"
#include "services/common/run_in_pool.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace benchloft {

namespace {

QString picturePath(int index)
{
    return QStringLiteral(":/assets/images/sidebanner-images/sb%1.jpg").arg(index + 1);
}

// The picture scaled to cover size, cropped to it around its centre, and darkened by the scrim
// once here rather than on every paint.
QImage cover(const QImage& picture, const QSize& size)
{
    if (picture.isNull() || size.isEmpty())
        return {};
    const QImage scaled = picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage covered = scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2,
                                 size.width(), size.height());
    QPainter(&covered).fillRect(covered.rect(), theme::bannerScrim);
    return covered;
}

// What lies outside a rounded corner of radius (device pixels) in colour, transparent inside it,
// for the top-left corner: drawn over the pictures, it rounds them as a clip would, at a fraction
// of a clip's cost.
QImage cornerOutside(int radius, const QColor& colour)
{
    QImage corner(radius, radius, QImage::Format_ARGB32_Premultiplied);
    corner.fill(colour);
    QPainter painter(&corner);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.drawImage(0, 0,
                      shape::roundedRect(corner.size(), QRectF(0, 0, 2.0 * radius, 2.0 * radius), radius, Qt::black));
    return corner;
}

// The four corners' outsides (top left, top right, bottom left, bottom right) for radius (device
// pixels) in colour, made once: every visit of the page makes a new banner.
const std::array<QImage, 4>& cornersOutside(int radius, qreal ratio, const QColor& colour)
{
    static std::array<QImage, 4> corners;
    static std::tuple<int, qreal, QRgb> madeFor;
    const auto key = std::make_tuple(radius, ratio, colour.rgba());
    if (corners[0].isNull() || madeFor != key) {
        const QImage topLeft = cornerOutside(radius, colour);
        corners = {topLeft, topLeft.mirrored(true, false), topLeft.mirrored(false, true), topLeft.mirrored(true, true)};
        for (QImage& corner : corners)
            corner.setDevicePixelRatio(ratio);
        madeFor = key;
    }
    return corners;
}

int nearestPage(qreal position)
{
    return ((int(std::lround(position)) % SideBanner::pageCount) + SideBanner::pageCount) % SideBanner::pageCount;
}

} // namespace

SideBanner::SideBanner(int currentPicture, QStringList quotes, HomeMemory* memory, QWidget* parent)
    : QWidget(parent), m_quotes(std::move(quotes)), m_currentPicture(currentPicture), m_position(currentPicture),
      m_timer(new QTimer(this)), m_animation(new QVariantAnimation(this)), m_memory(memory)
{
    setObjectName(QStringLiteral("sideBanner"));
    // Every pixel is painted, before the pictures are in too: what lies beneath is not.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::OpenHandCursor);

    // CSS ease-in-out.
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_animation->setEasingCurve(easeInOut);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setPosition(value.toReal()); });

    // Owned by the banner: it stops when the page goes.
    m_timer->setInterval(intervalMs);
    connect(m_timer, &QTimer::timeout, this, &SideBanner::advance);
    m_timer->start();
}

QString SideBanner::shownQuote() const
{
    const int page = nearestPage(m_position);
    return page < m_quotes.size() ? m_quotes.at(page) : QString();
}

void SideBanner::advance()
{
    animateTo((m_currentPicture + 1) % pageCount, animationMs);
}

void SideBanner::animateTo(qreal target, int durationMs)
{
    m_animation->stop();
    m_animation->setDuration(durationMs);
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(target);
    m_animation->start();
}

void SideBanner::setPosition(qreal position)
{
    m_position = std::clamp<qreal>(position, 0, pageCount - 1);
    m_currentPicture = nearestPage(m_position);
    update();
}

bool SideBanner::takeRememberedPictures()
{
    if (!m_memory || m_memory->bannerPicturesSize != size() * devicePixelRatio() ||
        m_memory->bannerPictures.resultCount() == 0)
        return false;
    m_picturesSize = size();
    ++m_loadGeneration; // a load still under way is for another size
    setPictures(m_memory->bannerPictures.result());
    return true;
}

void SideBanner::setPictures(const std::array<QImage, pageCount>& pictures)
{
    m_pictures = pictures;
}

void SideBanner::loadPictures()
{
    if (size() == m_picturesSize)
        return;
    if (takeRememberedPictures()) {
        update();
        return;
    }
    m_picturesSize = size();
    const int generation = ++m_loadGeneration;
    const QSize target = size() * devicePixelRatio();
    QFuture<std::array<QImage, pageCount>> pictures;
    if (m_memory && m_memory->bannerPicturesSize == target && m_memory->bannerPictures.isRunning()) {
        pictures = m_memory->bannerPictures; // still being decoded for an earlier visit
    } else {
        pictures = runInPool([target, ratio = devicePixelRatio()] {
            std::array<QImage, pageCount> covered;
            for (int i = 0; i < pageCount; ++i) {
                covered[i] = cover(QImage(picturePath(i)), target);
                covered[i].setDevicePixelRatio(ratio);
            }
            return covered;
        });
        if (m_memory) {
            m_memory->bannerPictures = pictures;
            m_memory->bannerPicturesSize = target;
        }
    }
    // The banner goes with its page, maybe before the pictures are ready.
    whenFinished(pictures, this, [this, generation](QFuture<std::array<QImage, pageCount>> loaded) {
        if (generation != m_loadGeneration || loaded.resultCount() == 0)
            return;
        setPictures(loaded.result());
        update();
    });
}

void SideBanner::resizeEvent(QResizeEvent*)
{
    if (m_painted)
        loadPictures();
    else
        takeRememberedPictures(); // before the first frame, so that it draws them
}

void SideBanner::paintCorners(QPainter& painter)
{
    // What lies around the panel is the page's own plain background.
    const qreal ratio = devicePixelRatio();
    const int radius = std::min({theme::panelRadius, width() / 2, height() / 2});
    if (radius <= 0)
        return;
    const std::array<QImage, 4>& corners =
        cornersOutside(qRound(radius * ratio), ratio, palette().color(QPalette::Window));
    painter.drawImage(QPointF(0, 0), corners[0]);
    painter.drawImage(QPointF(width() - radius, 0), corners[1]);
    painter.drawImage(QPointF(0, height() - radius), corners[2]);
    painter.drawImage(QPointF(width() - radius, height() - radius), corners[3]);
}

void SideBanner::paintEvent(QPaintEvent*)
{
    if (!m_painted) {
        // Decoding waits until the first frame is out; pictures decoded on an earlier visit at
        // this size are in the first frame, drawn by this very paint.
        m_painted = true;
        if (!takeRememberedPictures())
            QMetaObject::invokeMethod(this, &SideBanner::loadPictures, Qt::QueuedConnection);
    }
    QPainter painter(this);
    // Pictures cover the whole panel once they are in: the backdrop is for the time before.
    const bool covered = std::all_of(m_pictures.begin(), m_pictures.end(), [](const QImage& p) { return !p.isNull(); });
    if (!covered)
        painter.fillRect(rect(), theme::bannerBackdrop);
    for (int i = 0; i < pageCount; ++i) {
        const qreal offset = (i - m_position) * width();
        if (std::abs(offset) >= width() || m_pictures[i].isNull())
            continue;
        painter.drawImage(QPointF(offset, 0), m_pictures[i]);
    }
    paintCorners(painter);

    const QString quote = shownQuote();
    if (quote.isEmpty())
        return;
    painter.setPen(theme::white);
    theme::paintScaledText(painter, QRectF(rect().adjusted(28, 28, -28, -28)), Qt::AlignCenter | Qt::TextWordWrap,
                           quote, 26, QFont::Bold);
}

void SideBanner::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    if (step == 0 || m_animation->state() == QAbstractAnimation::Running)
        return event->accept();
    animateTo(std::clamp(m_currentPicture + (step < 0 ? 1 : -1), 0, pageCount - 1), animationMs / 2);
    event->accept();
}

void SideBanner::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || width() <= 0)
        return QWidget::mousePressEvent(event);
    m_animation->stop();
    m_dragFrom = event->position().x() / width();
    m_dragStartPosition = m_position;
    setCursor(Qt::ClosedHandCursor);
}

void SideBanner::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragFrom)
        setPosition(m_dragStartPosition - (event->position().x() / width() - *m_dragFrom));
}

void SideBanner::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragFrom)
        return QWidget::mouseReleaseEvent(event);
    m_dragFrom.reset();
    setCursor(Qt::OpenHandCursor);
    animateTo(nearestPage(m_position), animationMs / 2);
}

} // namespace benchloft
