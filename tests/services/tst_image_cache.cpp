/*
 * Checks ImageCache against real PNG files written into a temporary folder. In every case the
 * decoded size is the next power of two at or above the drawn side, never larger than the file and
 * never above 2048 on a side. bytes() counts four bytes per decoded pixel. Pictures are evicted
 * least recently requested first once the byte budget is exceeded. Anything other than a readable
 * regular file under the size cap yields no picture. arrived() turns the cache's asynchronous
 * loading into a plain call by polling isPending.
 */
#include "services/common/image_cache.h"

#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace benchloft;

// Pictures decoded at the size they are drawn, from real files in a temporary folder.
class TestImageCache : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes a solid-filled picture of the given size, so decoded sizes can be compared with the
    // file's own size.
    QString picture(const QString& name, QSize size)
    {
        const QString path = m_dir.filePath(name);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(path, "PNG");
        return path;
    }

    // The picture once the cache has it (or a null one when it settled on none).
    static QImage arrived(ImageCache& cache, const QString& path, QSize drawn)
    {
        // The first request may only start a decode, so a pending path or a null image means
        // waiting.
        QImage image = cache.image(path, drawn);
        if (cache.isPending(path) || image.isNull()) {
            // qWaitFor keeps processing events, so the decode result can be delivered; after 5 s
            // it only warns and returns whatever the cache holds, which makes the caller's check
            // fail.
            if (!QTest::qWaitFor([&] { return !cache.isPending(path); }, 5000))
                qWarning("picture never arrived");
            image = cache.image(path, drawn);
        }
        return image;
    }

private slots:
    void picturesAreDecodedAtTheSizeDrawn_data()
    {
        QTest::addColumn<QSize>("file");
        QTest::addColumn<QSize>("drawn");
        QTest::addColumn<QSize>("decoded");
        // 40 rounds up to 64, so 2048x2048 decodes at 64x64.
        QTest::newRow("nominal: a large picture drawn small") << QSize(2048, 2048) << QSize(40, 40) << QSize(64, 64);
        // 400 rounds up to 512 and the 2:1 shape is kept, giving 512x256.
        QTest::newRow("nominal: wide, drawn at 400") << QSize(2000, 1000) << QSize(400, 200) << QSize(512, 256);
        QTest::newRow("edge: drawn larger than the file") << QSize(100, 50) << QSize(800, 400) << QSize(100, 50);
        // An empty size means no drawn size: 4096x1024 is capped at 2048 on its longest side,
        // giving 2048x512.
        QTest::newRow("edge: no size asked: up to the largest side")
            << QSize(4096, 1024) << QSize() << QSize(2048, 512);
    }
    void picturesAreDecodedAtTheSizeDrawn()
    {
        QFETCH(QSize, file);
        QFETCH(QSize, drawn);
        QFETCH(QSize, decoded);
        ImageCache cache;
        const QString path = picture("p.png", file);
        QCOMPARE(arrived(cache, path, drawn).size(), decoded);
        // For 64x64 that is 64*64*4 = 16384 bytes, so only the decoded copy is counted.
        QCOMPARE(cache.bytes(), qint64(decoded.width()) * decoded.height() * 4);
    }

    void zoomingInDecodesAgainLarger()
    {
        ImageCache cache;
        const QString path = picture("p.png", QSize(1024, 1024));
        QCOMPARE(arrived(cache, path, QSize(50, 50)).size(), QSize(64, 64));
        // Created after the first decode, so it catches only the larger one.
        QSignalSpy loaded(&cache, &ImageCache::loaded);
        // The small one is shown until the larger one is there.
        QCOMPARE(cache.image(path, QSize(300, 300)).size(), QSize(64, 64));
        QVERIFY(loaded.wait());
        // 300 rounds up to 512; the budget then holds only the 512 copy, so the 64 copy was
        // replaced rather than kept beside it.
        QCOMPARE(cache.image(path, QSize(300, 300)).size(), QSize(512, 512));
        QCOMPARE(cache.bytes(), qint64(512) * 512 * 4);
        // Zooming out keeps what is there.
        QCOMPARE(cache.image(path, QSize(10, 10)).size(), QSize(512, 512));
    }

    // The budget holds three pictures as drawn; the one asked for longest ago goes first, however
    // early it arrived.
    void theLeastRecentlyUsedPictureGoesFirst()
    {
        // One 64x64 picture is 16384 bytes, so the budget is 49152 and a fourth picture overflows
        // it.
        const qint64 each = 64 * 64 * 4;
        ImageCache cache(nullptr, 3 * each);
        QStringList paths;
        for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
            paths << picture(QString::fromLatin1(name), QSize(64, 64));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!arrived(cache, paths[i], QSize(64, 64)).isNull());
        // Requesting a again marks it most recently used, although it arrived first.
        QVERIFY(!cache.image(paths[0], QSize(64, 64)).isNull()); // a is used again: b is now the oldest
        // d pushes the total over the budget, so b, now the least recently requested, is evicted.
        QVERIFY(!arrived(cache, paths[3], QSize(64, 64)).isNull());
        QVERIFY(!cache.peek(paths[0]).isNull());
        QVERIFY(cache.peek(paths[1]).isNull());
        QVERIFY(!cache.peek(paths[2]).isNull());
        QCOMPARE(cache.bytes(), 3 * each);
    }

    void onlyRegularFilesAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("robustness: a named pipe") << "fifo";
        QTest::newRow("robustness: a directory") << "directory";
        QTest::newRow("robustness: a file over the size cap") << "oversized";
        // For "missing" nothing is created at the path.
        QTest::newRow("robustness: missing") << "missing";
    }
    void onlyRegularFilesAreRead()
    {
        QFETCH(QString, kind);
        const QString path = m_dir.filePath(kind + ".png");
        if (kind != "missing")
            QVERIFY(test::makeUnreadable(kind, path, ImageCache::maxFileBytes + 1));
        ImageCache cache;
        QVERIFY(arrived(cache, path, QSize(100, 100)).isNull());
        // A refused file must leave nothing in the cache.
        QCOMPARE(cache.bytes(), 0);
    }
};

QTEST_MAIN(TestImageCache)
#include "tst_image_cache.moc"
