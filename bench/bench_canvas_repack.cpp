// A repacking save of three 200 MB pictures: the peak resident memory it adds, against the size of
// one picture. Pictures stream into their rows one after another; what remains is SQLite building
// each row with its zero-filled blob in memory (twice the picture, briefly), since the blob is not
// the row's last column. Runs the save once, in a fresh process, so the peak belongs to it alone.
#include "db/app_database.h"
#include "services/canvas/canvas_service.h"

#include "support/await.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

using namespace benchloft;

namespace {

long peakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool writePicture(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < chunk.size(); ++i)
        chunk[i] = char(i * 131 + (i >> 8));
    for (qint64 written = 0; written < bytes; written += chunk.size())
        if (file.write(chunk) != chunk.size())
            return false;
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const qint64 pictureBytes = qint64(200) << 20;
    QTemporaryDir directory;
    QList<CanvasItemInput> items;
    for (int i = 0; i < 3; ++i) {
        const QString path = directory.filePath(QStringLiteral("picture-%1.png").arg(i));
        if (!writePicture(path, pictureBytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        items.append({std::nullopt, QStringLiteral("image"), path, 100.0 * i, 0, 400, 300});
    }
    AppDatabase database(directory.filePath(QStringLiteral("repack.sqlite")));
    CanvasService service(database);
    test::await(service.saveCanvas({std::nullopt, {}, QStringLiteral("warm-up")}));

    const long before = peakResidentKb();
    QElapsedTimer timer;
    timer.start();
    CanvasSaveRequest request;
    request.name = QStringLiteral("Three large pictures");
    request.items = items;
    request.repack = true;
    test::await(service.saveCanvas(request));
    const double seconds = timer.nsecsElapsed() / 1e9;
    const long added = peakResidentKb() - before;
    std::printf("repack of 3 x 200 MB: %.2f s, peak resident memory added %ld KB = %.2fx one picture\n", seconds, added,
                double(added) * 1024 / double(pictureBytes));
    return 0;
}
