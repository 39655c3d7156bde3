/*
 * Supplies the images of a rendered document from memory: Qt calls loadResource for each <img>
 * while laying out. localPath turns the name into a local file path. The picture is then taken
 * from the snapshot set by setPictureSnapshot, else from the ImageCache. A path whose picture is
 * not ready is added to m_waiting for the owner to read, and each miss returns a 1×1 transparent
 * image. A picture that is found is scaled down to textWidth(), stored with addResource under its
 * name, and sets m_placedPictures.
 */
#include "markdown_text_document.h"

#include "services/common/image_cache.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QThread>
#include <QUrl>

namespace benchloft {

MarkdownTextDocument::MarkdownTextDocument(ImageCache* pictures, QObject* parent)
    : QTextDocument(parent), m_pictures(pictures)
{
}

QString MarkdownTextDocument::localPath(const QUrl& name, const QUrl& base)
{
    QUrl url = name;
    if (url.isRelative() && !url.path().startsWith(QLatin1Char('/'))) {
        if (!base.isLocalFile())
            return {};
        url = base.resolved(url);
    }
    if (url.isLocalFile())
        return url.host().isEmpty() ? QDir::cleanPath(url.toLocalFile()) : QString();
    // A path without a scheme, as written in <img src="/home/…">.
    if (url.scheme().isEmpty() && url.host().isEmpty() && url.path().startsWith(QLatin1Char('/')))
        return QDir::cleanPath(url.path());
    return {};
}

QVariant MarkdownTextDocument::loadResource(int type, const QUrl& name)
{
    // Every other resource type gets an empty QVariant, so nothing else is loaded.
    if (type != ImageResource)
        return {};
    // Never a null image: for one, Qt's image handler would read the file itself.
    static const QImage nothing = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }();
    const QString path = localPath(name, baseUrl());
    if (path.isEmpty())
        return nothing;
    QImage picture = m_snapshot.value(path);
    // With no cache, a path missing from the snapshot is only recorded as waiting.
    if (picture.isNull() && !m_pictures) {
        m_waiting.insert(path);
        return nothing;
    }
    if (picture.isNull())
        picture = m_pictures->image(path);
    if (picture.isNull()) {
        // A path the cache is not reading (unreadable or absent) is not recorded as waiting.
        if (m_pictures->isPending(path))
            m_waiting.insert(path);
        return nothing;
    }
    m_placedPictures = true;
    const qreal width = textWidth();
    // For a text width of 400.5 and a picture 800 pixels wide, the picture is scaled to 400. A
    // width of 0 or less means no width is set, so there is no scaling.
    if (width > 0 && picture.width() > width)
        picture = picture.scaledToWidth(qMax(1, int(width)), Qt::SmoothTransformation);
    // Kept in the document, so painting does not convert the picture again each time.
    const bool uiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    // A QPixmap is made only on the GUI thread, where Qt allows pixmaps; off it, the QImage is
    // stored.
    const QVariant resource = uiThread ? QVariant(QPixmap::fromImage(std::move(picture))) : QVariant(picture);
    addResource(type, name, resource);
    return resource;
}

} // namespace benchloft
