#include "theme.h"

#include "drop_shadow.h"
#include "font_preload.h"
#include "rounded_shape.h"

#include <QApplication>
#include <QCache>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QResource>
#include <QStaticText>
#include <QTextOption>
#include <QThread>
#include <QToolTip>
#include <QWidget>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace benchloft::theme {

namespace {

QString iconFamily()
{
    // Registered on first use; the resource is part of this library.
    static const QString family = [] {
        awaitFontConfiguration();
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/benchloft-icons.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("benchLoft Icons") : families.first();
    }();
    return family;
}

QStringList textFamilies()
{
    // A humanist sans where the system has one.
    return {QStringLiteral("Inter"), QStringLiteral("Cantarell"), QStringLiteral("Noto Sans"),
            QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")};
}

// The family text is drawn in: the first of textFamilies() the system has, as the font matching
// picks it, asked of the font database once (so no font is loaded to answer). Fonts name it alone:
// given the whole list, every font loaded first searched the system's configuration for the
// families it lacks, a search costing as much as loading the font.
const QString& textFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const QString& name : textFamilies()) {
            if (installed.contains(name, Qt::CaseInsensitive))
                return name;
        }
        QFont listed;
        listed.setFamilies(textFamilies());
        return QFontInfo(listed).family();
    }();
    return family;
}

// The text font as every text is drawn, before its weight is chosen.
QFont textFont(int pixelSize)
{
    awaitFontConfiguration();
    QFont result;
    result.setFamilies({textFamily()});
    result.setPixelSize(pixelSize);
    result.setWeight(QFont::Normal);
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

// The weights the text family the system resolved offers. Every distinct weight asked for costs
// a font of its own to load, so asks for a weight the family lacks go to the one it would be drawn
// with anyway.
const QList<int>& availableWeights()
{
    static const QList<int> weights = [] {
        const QString& family = textFamily();
        QList<int> found;
        for (const QString& style : QFontDatabase::styles(family)) {
            if (QFontDatabase::italic(family, style))
                continue;
            const int weight = QFontDatabase::weight(family, style);
            if (weight > 0 && !found.contains(weight))
                found.append(weight);
        }
        std::sort(found.begin(), found.end());
        return found;
    }();
    return weights;
}

// The nearest weight the family has on the same side of semi-bold: a bold ask never becomes a
// regular face (that is drawn emboldened), nor a regular ask a bold one.
QFont::Weight drawnWeight(QFont::Weight wanted)
{
    const bool bold = wanted >= QFont::DemiBold;
    int best = -1;
    for (const int weight : availableWeights()) {
        if ((weight >= QFont::DemiBold) != bold)
            continue;
        if (best < 0 || std::abs(weight - int(wanted)) < std::abs(best - int(wanted)))
            best = weight;
    }
    return best < 0 ? wanted : QFont::Weight(best);
}

} // namespace

void apply(QApplication& application)
{
    awaitFontConfiguration();
    QPalette palette = application.palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, onSurface);
    palette.setColor(QPalette::Base, surfaceContainerLowest);
    palette.setColor(QPalette::AlternateBase, surfaceContainer);
    palette.setColor(QPalette::Text, onSurface);
    palette.setColor(QPalette::PlaceholderText, onSurfaceVariant);
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::ButtonText, onSurface);
    palette.setColor(QPalette::Highlight, seed);
    palette.setColor(QPalette::HighlightedText, onPrimary);
    palette.setColor(QPalette::ToolTipBase, inverseSurface);
    palette.setColor(QPalette::ToolTipText, inverseOnSurface);
    palette.setColor(QPalette::Link, primary);
    application.setPalette(palette);
    QToolTip::setPalette(palette);
    application.setFont(font(14));
    iconFamily();
}

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont result = textFont(pixelSize);
    result.setWeight(drawnWeight(weight));
    return result;
}

namespace {

// The pixel sizes the logo was pre-scaled to at build time (":/assets/logo-<pixels>.argb").
const QList<int>& scaledLogoSizes()
{
    static const QList<int> sizes = [] {
        QList<int> found;
        // Matched by hand: a name filter compiles a regular expression, a start-up cost of its own.
        const QStringList names = QDir(QStringLiteral(":/assets")).entryList(QDir::Files);
        for (const QString& name : names) {
            if (name.startsWith(QLatin1String("logo-")) && name.endsWith(QLatin1String(".argb")))
                found.append(name.mid(5, name.size() - 10).toInt());
        }
        std::sort(found.begin(), found.end());
        return found;
    }();
    return sizes;
}

// A pre-scaled logo straight from the resource's memory: raw premultiplied pixels, no decoding.
QImage scaledLogo(int pixels)
{
    const QResource resource(QStringLiteral(":/assets/logo-%1.argb").arg(pixels));
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
        resource.size() != qint64(pixels) * pixels * 4)
        return {};
    return QImage(resource.data(), pixels, pixels, QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QPixmap logo(int size)
{
    static QHash<int, QPixmap> shown;
    const auto found = shown.constFind(size);
    if (found != shown.constEnd())
        return *found;
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const int pixels = qCeil(size * ratio);
    // The smallest pre-scaled picture that is large enough; the full logo only for larger sizes.
    QImage image;
    for (int available : scaledLogoSizes()) {
        if (available >= pixels) {
            image = scaledLogo(available);
            break;
        }
    }
    if (image.isNull())
        image = QImage(QStringLiteral(":/assets/logo.png"));
    if (image.isNull())
        return *shown.insert(size, QPixmap()); // not asked of the disk again
    if (image.width() != pixels)
        image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    return *shown.insert(size, pixmap);
}

QIcon windowIcon()
{
    QIcon icon;
    for (int pixels : {64, 128}) {
        const QImage image = scaledLogo(pixels);
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QFont iconFont(int pixelSize)
{
    QFont result(iconFamily());
    result.setPixelSize(pixelSize);
    result.setStyleStrategy(QFont::NoFontMerging);
    return result;
}

void paintIcon(QPainter& painter, const QRectF& rect, char16_t glyph, int size, const QColor& color)
{
    // Every size is drawn from one loaded icon font, scaled: each font size loaded costs a lookup
    // in the system's font configuration, while a scaled glyph is only rendered at its size.
    constexpr int drawnSize = 20;
    painter.save();
    painter.setFont(iconFont(drawnSize));
    painter.setPen(color);
    if (size == drawnSize) {
        paintLine(painter, rect, Qt::AlignCenter, QString(QChar(glyph)));
    } else {
        const qreal scale = qreal(size) / drawnSize;
        painter.translate(rect.center());
        painter.scale(scale, scale);
        const QSizeF box = rect.size() / scale;
        paintLine(painter, QRectF(QPointF(-box.width() / 2, -box.height() / 2), box), Qt::AlignCenter,
                  QString(QChar(glyph)));
    }
    painter.restore();
}

namespace {

// The body size every scaled text is drawn from.
constexpr int scaledTextBase = 14;

} // namespace

namespace {

bool onInterfaceThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

// Laid-out lines by text, font and the painter's scale, the most recently drawn kept.
using LineKey = std::pair<std::pair<QString, QFont>, std::pair<qreal, qreal>>;
QCache<LineKey, QStaticText>& laidOutLines()
{
    static QCache<LineKey, QStaticText> lines(2000);
    return lines;
}

// Elided forms by text, font, and width and elision mode.
using ElidedKey = std::pair<std::pair<QString, QFont>, std::pair<int, int>>;
QCache<ElidedKey, QString>& elidedLines()
{
    static QCache<ElidedKey, QString> lines(2000);
    return lines;
}

} // namespace

void paintLine(QPainter& painter, const QRectF& box, int flags, const QString& text, Qt::TextElideMode elide)
{
    const QFont& font = painter.font();
    const QTransform& transform = painter.worldTransform();
    // The kept layouts belong to the user-interface thread; a turned or sheared painter would need
    // a layout of its own each time.
    if (!onInterfaceThread() || transform.type() > QTransform::TxScale) {
        const QString shown =
            elide == Qt::ElideNone ? text : QFontMetrics(font).elidedText(text, elide, int(box.width()));
        painter.drawText(box, flags, shown);
        return;
    }
    QString shown = text;
    if (elide != Qt::ElideNone) {
        const ElidedKey key{{text, font}, {int(box.width()), int(elide)}};
        if (const QString* cached = elidedLines().object(key)) {
            shown = *cached;
        } else {
            shown = QFontMetrics(font).elidedText(text, elide, int(box.width()));
            elidedLines().insert(key, new QString(shown));
        }
    }
    if (shown.isEmpty())
        return;
    // Laid out for the painter's scale; a move alone needs no new layout.
    const QTransform scale = QTransform::fromScale(transform.m11(), transform.m22());
    const LineKey key{{shown, font}, {scale.m11(), scale.m22()}};
    QStaticText* line = laidOutLines().object(key);
    if (!line) {
        line = new QStaticText(shown);
        line->setTextFormat(Qt::PlainText);
        line->prepare(scale, font);
        laidOutLines().insert(key, line);
    }
    const QSizeF size = line->size();
    qreal x = box.left();
    if (flags & Qt::AlignRight)
        x = box.right() - size.width();
    else if (flags & Qt::AlignHCenter)
        x = box.left() + (box.width() - size.width()) / 2;
    qreal y = box.top();
    if (flags & Qt::AlignBottom)
        y = box.bottom() - size.height();
    else if (flags & Qt::AlignVCenter)
        y = box.top() + (box.height() - size.height()) / 2;
    painter.drawStaticText(QPointF(x, y), *line);
}

namespace {

// Wrapped text in box, from a layout kept between paints (by text, font, width and the painter's
// scale): a paragraph's layout, unlike its glyphs, is otherwise made anew on every paint.
void paintParagraph(QPainter& painter, const QRectF& box, int flags, const QString& text)
{
    const QTransform& transform = painter.worldTransform();
    if (!onInterfaceThread() || transform.type() > QTransform::TxScale) {
        painter.drawText(box, flags, text);
        return;
    }
    using ParagraphKey = std::pair<std::pair<QString, QFont>, std::pair<qreal, std::pair<qreal, int>>>;
    static QCache<ParagraphKey, QStaticText> paragraphs(100);
    const QTransform scale = QTransform::fromScale(transform.m11(), transform.m22());
    const ParagraphKey key{{text, painter.font()}, {box.width(), {scale.m11(), int(flags & Qt::AlignHorizontal_Mask)}}};
    QStaticText* paragraph = paragraphs.object(key);
    if (!paragraph) {
        paragraph = new QStaticText(text);
        paragraph->setTextFormat(Qt::PlainText);
        paragraph->setTextWidth(box.width());
        paragraph->setTextOption(QTextOption(Qt::Alignment(flags & Qt::AlignHorizontal_Mask)));
        paragraph->prepare(scale, painter.font());
        paragraphs.insert(key, paragraph);
    }
    const qreal height = paragraph->size().height();
    qreal y = box.top();
    if (flags & Qt::AlignBottom)
        y = box.bottom() - height;
    else if (flags & Qt::AlignVCenter)
        y = box.top() + (box.height() - height) / 2;
    painter.drawStaticText(QPointF(box.left(), y), *paragraph);
}

} // namespace

void paintScaledText(QPainter& painter, const QRectF& rect, int flags, const QString& text, int pixelSize,
                     QFont::Weight weight)
{
    const qreal scale = qreal(pixelSize) / scaledTextBase;
    painter.save();
    painter.setFont(font(scaledTextBase, weight));
    painter.translate(rect.topLeft());
    painter.scale(scale, scale);
    const QRectF box(QPointF(0, 0), rect.size() / scale);
    if (flags & Qt::TextWordWrap)
        paintParagraph(painter, box, flags, text);
    else
        painter.drawText(box, flags, text);
    painter.restore();
}

namespace {

// The picture paintKept draws: size in the widget's units, drawn at its pixel ratio.
QPixmap keptPicture(const QWidget& widget, const QSize& size, const QString& key,
                    const std::function<void(QPainter&)>& draw, const QColor& backdrop)
{
    const qreal ratio = widget.devicePixelRatioF();
    // Composed piece by piece: a page's frame looks up a score of these, and formatting a number
    // into a pattern costs more than the lookup.
    const QString fullKey = QLatin1String("benchloft-kept:") + QString::number(size.width()) + QLatin1Char('x') +
                            QString::number(size.height()) + QLatin1Char('@') + QString::number(qRound(ratio * 100)) +
                            QLatin1Char(':') + QString::number(backdrop.rgba()) + QLatin1Char(':') + key;
    QPixmap picture;
    if (!onInterfaceThread() || !QPixmapCache::find(fullKey, &picture)) {
        picture = QPixmap((QSizeF(size) * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        picture.fill(backdrop);
        QPainter painter(&picture);
        painter.setFont(widget.font());
        painter.setPen(widget.palette().color(widget.foregroundRole()));
        draw(painter);
        painter.end();
        if (onInterfaceThread())
            QPixmapCache::insert(fullKey, picture);
    }
    return picture;
}

} // namespace

void paintKept(QWidget& widget, const QString& key, const std::function<void(QPainter&)>& draw, const QColor& backdrop)
{
    if (widget.width() <= 0 || widget.height() <= 0)
        return;
    QPainter(&widget).drawPixmap(0, 0, keptPicture(widget, widget.size(), key, draw, backdrop));
}

void paintKeptPart(QPainter& painter, const QWidget& widget, const QRect& rect, const QString& key,
                   const std::function<void(QPainter&)>& draw, const QColor& backdrop)
{
    if (rect.isEmpty())
        return;
    painter.drawPixmap(rect.topLeft(), keptPicture(widget, rect.size(), key, draw, backdrop));
}

QSizeF scaledTextSize(const QString& text, int pixelSize, QFont::Weight weight)
{
    // Layouts ask again and again, and headings come back with every visit of a page.
    using Key = std::pair<QString, std::pair<int, int>>;
    static QCache<Key, QSizeF> measured(500);
    const Key key{text, {pixelSize, int(weight)}};
    const bool keep = onInterfaceThread();
    if (const QSizeF* size = keep ? measured.object(key) : nullptr)
        return *size;
    const QFontMetricsF metrics(font(scaledTextBase, weight));
    const qreal scale = qreal(pixelSize) / scaledTextBase;
    const QSizeF size(std::ceil(metrics.horizontalAdvance(text) * scale), std::ceil(metrics.height() * scale));
    if (keep)
        measured.insert(key, new QSizeF(size));
    return size;
}

namespace {

int clampedRadius(const QRect& rect, int radius)
{
    return std::max(0, std::min({radius, rect.width() / 2, rect.height() / 2}));
}

// The four corners of a rounded rectangle as antialiased quarter discs of radius.
void paintCornerPies(QPainter& painter, const QRect& rect, int radius, const QColor& color)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const int d = 2 * radius;
    painter.drawPie(QRect(rect.left(), rect.top(), d, d), 90 * 16, 90 * 16);
    painter.drawPie(QRect(rect.right() - d + 1, rect.top(), d, d), 0, 90 * 16);
    painter.drawPie(QRect(rect.left(), rect.bottom() - d + 1, d, d), 180 * 16, 90 * 16);
    painter.drawPie(QRect(rect.right() - d + 1, rect.bottom() - d + 1, d, d), 270 * 16, 90 * 16);
}

// The four corner pies of a radius and colour, painted once into a picture at a pixel ratio.
const QImage& cornerPies(int radius, const QColor& color, qreal ratio)
{
    using Key = std::pair<std::pair<int, QRgb>, qreal>;
    static QCache<Key, QImage> pictures(64);
    const Key key{{radius, color.rgba()}, ratio};
    if (const QImage* picture = pictures.object(key))
        return *picture;
    auto* picture = new QImage(QSize(2 * radius, 2 * radius) * ratio, QImage::Format_ARGB32_Premultiplied);
    picture->setDevicePixelRatio(ratio);
    picture->fill(Qt::transparent);
    QPainter painter(picture);
    paintCornerPies(painter, QRect(0, 0, 2 * radius, 2 * radius), radius, color);
    painter.end();
    pictures.insert(key, picture);
    return *pictures.object(key);
}

// The four corners of a rounded rectangle, each a quarter disc of radius: from a picture of
// them where the painter draws whole device pixels as they are (rasterising a pie is most of
// the cost of a small card), else as pies.
void fillCorners(QPainter& painter, const QRect& rect, int radius, const QColor& color)
{
    const QTransform& transform = painter.worldTransform();
    const bool plain = transform.type() <= QTransform::TxTranslate && transform.dx() == std::floor(transform.dx()) &&
                       transform.dy() == std::floor(transform.dy()) &&
                       painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    if (!plain || !onInterfaceThread() || !painter.device()) {
        paintCornerPies(painter, rect, radius, color);
        return;
    }
    const qreal ratio = painter.device()->devicePixelRatio();
    const QImage& pies = cornerPies(radius, color, ratio);
    const qreal side = radius * ratio;
    auto quarter = [side](int column, int row) { return QRectF(column * side, row * side, side, side); };
    painter.drawImage(QRectF(rect.left(), rect.top(), radius, radius), pies, quarter(0, 0));
    painter.drawImage(QRectF(rect.right() - radius + 1, rect.top(), radius, radius), pies, quarter(1, 0));
    painter.drawImage(QRectF(rect.left(), rect.bottom() - radius + 1, radius, radius), pies, quarter(0, 1));
    painter.drawImage(QRectF(rect.right() - radius + 1, rect.bottom() - radius + 1, radius, radius), pies,
                      quarter(1, 1));
}

void fillRoundedRectOnce(QPainter& painter, const QRect& rect, int radius, const QColor& color)
{
    radius = clampedRadius(rect, radius);
    const int middle = rect.height() - 2 * radius;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect.adjusted(radius, 0, -radius, 0), color);
    painter.fillRect(QRect(rect.left(), rect.top() + radius, radius, middle), color);
    painter.fillRect(QRect(rect.right() - radius + 1, rect.top() + radius, radius, middle), color);
    if (radius > 0)
        fillCorners(painter, rect, radius, color);
}

// Of a rounded rectangle, only what an opaque fill inset by width leaves showing: bands of width
// along the straight edges and the corners. The fill then covers the rest, so no pixel is written
// twice over the whole area.
void fillRoundedFrame(QPainter& painter, const QRect& rect, int radius, int width, const QColor& color)
{
    radius = clampedRadius(rect, radius);
    const int middle = rect.height() - 2 * radius;
    const int straight = rect.width() - 2 * radius;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(rect.left() + radius, rect.top(), straight, width), color);
    painter.fillRect(QRect(rect.left() + radius, rect.bottom() - width + 1, straight, width), color);
    painter.fillRect(QRect(rect.left(), rect.top() + radius, width, middle), color);
    painter.fillRect(QRect(rect.right() - width + 1, rect.top() + radius, width, middle), color);
    if (radius > 0)
        fillCorners(painter, rect, radius, color);
}

} // namespace

void paintRoundedShape(QPainter& painter, const QRect& rect, qreal radius, const QColor& fill, const QColor& border,
                       qreal borderWidth)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    QImage picture =
        shape::roundedRect((QSizeF(rect.size()) * ratio).toSize(), radius * ratio, fill, border, borderWidth * ratio);
    picture.setDevicePixelRatio(ratio);
    painter.drawImage(rect.topLeft(), picture);
}

void fillRoundedRect(QPainter& painter, const QRect& rect, int radius, const QColor& fill, const QColor& border,
                     int borderWidth)
{
    painter.save();
    if (borderWidth > 0 && border.isValid()) {
        const QRect inner = rect.adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth);
        // An opaque fill hides the border's middle: only its frame is drawn then.
        if (fill.alpha() == 255 && radius >= borderWidth && clampedRadius(rect, radius) == radius &&
            inner.width() > 2 * (radius - borderWidth) && inner.height() > 2 * (radius - borderWidth))
            fillRoundedFrame(painter, rect, radius, borderWidth, border);
        else
            fillRoundedRectOnce(painter, rect, radius, border);
        fillRoundedRectOnce(painter, inner, radius - borderWidth, fill);
    } else {
        fillRoundedRectOnce(painter, rect, radius, fill);
    }
    painter.restore();
}

QString thinScrollBarStyleSheet()
{
    return QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
        "QScrollBar::handle:vertical { background: rgba(35,25,24,60); border-radius: 2px; min-height: 24px; }"
        "QScrollBar::add-line, QScrollBar::sub-line, QScrollBar::add-page, QScrollBar::sub-page "
        "{ height: 0; background: none; }");
}

QWidget* dividerLine(QWidget* parent, const QColor& color)
{
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("separator"));
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    return line;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

void addShadow(QWidget* widget, qreal blurRadius, qreal offsetY, int alpha, qreal cornerRadius)
{
    new DropShadow(widget, {blurRadius, offsetY, alpha, cornerRadius});
}

} // namespace benchloft::theme
