/*
 * Merges saved canvases and Markdown files into one list, keeps only the newest entries, and words
 * how long ago a time was.
 */
#include "recent_item.h"

#include "db/saved_canvas.h"
#include "services/markdown/markdown_file.h"

#include <algorithm>

namespace benchloft {

QList<RecentItem> newestRecentItems(const QList<SavedCanvas>& canvases, const QList<MarkdownFile>& files, int limit)
{
    QList<RecentItem> items;
    items.reserve(canvases.size() + files.size());
    for (const SavedCanvas& canvas : canvases)
        items.append({QString::number(canvas.id), canvas.name, ActivityType::canvas,
                      QDateTime::fromMSecsSinceEpoch(canvas.updatedAt, Qt::UTC)});
    for (const MarkdownFile& file : files)
        items.append({file.path, file.name, ActivityType::markdown, file.modified});
    // A negative limit keeps nothing, and a limit above the total keeps everything. partial_sort
    // orders only that prefix, newest first; equal times come in no set order.
    const qsizetype kept = std::min<qsizetype>(std::max(limit, 0), items.size());
    std::partial_sort(items.begin(), items.begin() + kept, items.end(),
                      [](const RecentItem& a, const RecentItem& b) { return a.time > b.time; });
    items.resize(kept);
    return items;
}

QString timeAgo(const QDateTime& time, const QDateTime& now)
{
    // Integer division truncates toward zero, so a time in the future counts as no time at all.
    const qint64 elapsed = time.msecsTo(now);
    // For example, 30 hours gives days 1, so "Yesterday", and 50 minutes gives "50 min ago".
    const qint64 days = elapsed / (24 * 3600 * 1000LL);
    const qint64 hours = elapsed / (3600 * 1000LL);
    const qint64 minutes = elapsed / (60 * 1000LL);
    if (days > 1)
        return QStringLiteral("%1 days ago").arg(days);
    if (days == 1)
        return QStringLiteral("Yesterday");
    if (hours >= 1)
        return QStringLiteral("%1 hr ago").arg(hours);
    if (minutes >= 1)
        return QStringLiteral("%1 min ago").arg(minutes);
    return QStringLiteral("Just now");
}

} // namespace benchloft
