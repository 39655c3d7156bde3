// Build step: writes the logo pre-scaled to each size the interface shows it at, so the program
// decodes a few small PNGs instead of scaling the full picture while it starts.
//   scale_logo <source.png> <output directory> <size>...   writes <output directory>/logo-<size>.png
#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: scale_logo <source.png> <output directory> <size>...\n");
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
        const QString path = output.filePath(QStringLiteral("logo-%1.png").arg(size));
        if (size <= 0 || !source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(path)) {
            std::fprintf(stderr, "scale_logo: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
