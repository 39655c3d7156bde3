// Build step: writes the logo pre-scaled to each size the interface shows it at, as raw
// premultiplied ARGB32 pixels, so the program wraps resource memory in an image instead of
// decoding or scaling anything while it starts. With --png it writes PNG files instead, for the
// icon theme of an installed program.
//   scale_logo [--png] <source.png> <output directory> <size>...
//   writes <output directory>/logo-<size>.argb (or logo-<size>.png)
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    const bool png = argc > 1 && std::strcmp(argv[1], "--png") == 0;
    if (png) {
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: scale_logo [--png] <source.png> <output directory> <size>...\n");
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "scale_logo: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir output(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        const QString path =
            output.filePath(QStringLiteral("logo-%1.%2").arg(size).arg(QLatin1String(png ? "png" : "argb")));
        if (size <= 0) {
            std::fprintf(stderr, "scale_logo: bad size %s\n", argv[i]);
            return 2;
        }
        // A square canvas, the picture centred, rows without padding: size × size × 4 bytes.
        QImage scaled(size, size, QImage::Format_ARGB32_Premultiplied);
        scaled.fill(Qt::transparent);
        const QImage fitted = source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < fitted.height(); ++y) {
            const int top = (size - fitted.height()) / 2 + y;
            const int left = (size - fitted.width()) / 2;
            std::memcpy(scaled.scanLine(top) + 4 * left, fitted.constScanLine(y), 4 * fitted.width());
        }
        if (png) {
            if (!scaled.save(path, "PNG")) {
                std::fprintf(stderr, "scale_logo: cannot write %s\n", qPrintable(path));
                return 1;
            }
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(scaled.constBits()),
                                                           scaled.sizeInBytes()) != scaled.sizeInBytes()) {
            std::fprintf(stderr, "scale_logo: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
