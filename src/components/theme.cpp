#include "theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QToolTip>
#include <QtConcurrent>

namespace benchloft::theme {

namespace {

QString iconFamily()
{
    // Registered on first use; the resource is part of this library.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return family;
}

} // namespace

void apply(QApplication& application)
{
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
    // A humanist sans where the system has one; Qt falls back through the list.
    QFont result;
    result.setFamilies({QStringLiteral("Inter"), QStringLiteral("Cantarell"), QStringLiteral("Noto Sans"),
                        QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

QFuture<QImage> preloadLogo()
{
    static const QFuture<QImage> decoded =
        QtConcurrent::run([] { return QImage(QStringLiteral(":/assets/logo.png")); });
    return decoded;
}

QPixmap logo(int size)
{
    static QHash<int, QPixmap> scaled;
    auto found = scaled.constFind(size);
    if (found != scaled.constEnd())
        return *found;
    const QImage source = preloadLogo().result();
    if (source.isNull())
        return {};
    return *scaled.insert(size,
                          QPixmap::fromImage(source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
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
    painter.save();
    painter.setFont(iconFont(size));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, QString(QChar(glyph)));
    painter.restore();
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

void addShadow(QWidget* widget, qreal blurRadius, qreal offsetY, int alpha)
{
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setBlurRadius(blurRadius);
    effect->setOffset(0, offsetY);
    effect->setColor(QColor(0x3A, 0x24, 0x1C, alpha));
    widget->setGraphicsEffect(effect);
}

void paintShadow(QPainter& painter, const QRectF& rect, qreal radius, qreal spread, int alpha)
{
    // Concentric rounded rects with falling alpha approximate a Gaussian falloff cheaply.
    painter.save();
    painter.setPen(Qt::NoPen);
    const int steps = qMax(1, int(spread));
    for (int i = steps; i > 0; --i) {
        const qreal t = qreal(i) / steps;
        const qreal grow = spread * t;
        QColor color(0x3A, 0x24, 0x1C, int(alpha * (1.0 - t) * (1.0 - t) / 3.0) + 1);
        QPainterPath path;
        path.addRoundedRect(rect.adjusted(-grow, -grow * 0.6, grow, grow * 1.2), radius + grow, radius + grow);
        painter.fillPath(path, color);
    }
    painter.restore();
}

} // namespace benchloft::theme
