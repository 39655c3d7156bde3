#pragma once

#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QTextDocument>

class QUrl;

namespace benchloft {

class ImageCache;

// A QTextDocument for rendered Markdown that reads no file itself. A plain QTextDocument reads and
// decodes an <img>'s file while it lays out, on the UI thread; here pictures come from an
// ImageCache, which does that off the UI thread. Only local files are shown (absolute paths and
// file: URLs, or paths relative to baseUrl() when it is a local folder); nothing is fetched from
// the network, and no other resource (a linked style sheet) is loaded. A picture not decoded yet
// takes no room: waitingPictures() names them, so the owner lays the text out again in a new
// document once the cache has them. Pictures wider than the text width are scaled down to it.
class MarkdownTextDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit MarkdownTextDocument(ImageCache* pictures, QObject* parent = nullptr);

    // Pictures to use as they are, by local path, before asking the cache; with no cache (a document
    // laid out off the UI thread) the only pictures shown, the others are named as waiting.
    void setPictureSnapshot(QHash<QString, QImage> pictures) { m_snapshot = std::move(pictures); }

    // Paths of the pictures asked for that were still being read.
    const QSet<QString>& waitingPictures() const { return m_waiting; }
    // Whether a picture was placed, so that the layout depends on the width it was made at.
    bool placedPictures() const { return m_placedPictures; }

    // The local file name refers to, or empty when it is none.
    static QString localPath(const QUrl& name, const QUrl& base = {});

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    ImageCache* m_pictures;
    QHash<QString, QImage> m_snapshot;
    QSet<QString> m_waiting;
    bool m_placedPictures = false;
};

} // namespace benchloft
