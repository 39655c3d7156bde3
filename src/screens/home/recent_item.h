#pragma once

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace benchloft {

struct MarkdownFile;
struct SavedCanvas;

enum class ActivityType { canvas, markdown };

// A canvas or a Markdown document as "Jump Back In" lists it. id is the canvas id in decimal or
// the document's full path; time is the canvas's updatedAt or the file's modification time, in UTC:
// comparing local times asks the C library for the time zone, which reads it from disk each time.
struct RecentItem {
    QString id;
    QString title;
    ActivityType type = ActivityType::canvas;
    QDateTime time;

    bool operator==(const RecentItem&) const = default;
};

// What Home listed on its last visit, kept by the main screen: the next visit draws it in its first
// frame while a fresh list loads.
struct HomeMemory {
    std::optional<QList<RecentItem>> recentItems;
    // The banner's pictures as last decoded (or being decoded), and the size in pixels they cover:
    // a visit left before they were ready leaves them to the next one instead of decoding again.
    QFuture<std::array<QImage, 4>> bannerPictures;
    QSize bannerPicturesSize;
};

// The limit newest of the canvases and documents together, newest first.
QList<RecentItem> newestRecentItems(const QList<SavedCanvas>& canvases, const QList<MarkdownFile>& files, int limit);

// How long ago time was, seen from now, counting whole days, hours and minutes: "3 days ago",
// "Yesterday" (24 to 47 hours), "5 hr ago", "59 min ago", and "Just now" under a minute or for a
// time in the future.
QString timeAgo(const QDateTime& time, const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace benchloft
