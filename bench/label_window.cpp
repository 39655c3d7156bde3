// The fair yardstick for bench_startup: the bare window showing one label in the app's fonts (so
// fontconfig and FreeType load as they must for any window with text), quitting right after the
// label's first painted frame. Links Qt Widgets only.
#include "first_frame.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    FirstFrame firstFrame(QStringLiteral("label"));
    application.installEventFilter(&firstFrame);
    QMainWindow window;
    window.resize(1280, 820);
    // The interface font as the app asks for it: the first of its families the system has, named
    // alone.
    const QStringList families{QStringLiteral("Inter"), QStringLiteral("Cantarell"), QStringLiteral("Noto Sans"),
                               QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")};
    const QStringList installed = QFontDatabase::families();
    QFont font;
    font.setFamilies(families);
    for (const QString& family : families) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            font.setFamilies({family});
            break;
        }
    }
    font.setPixelSize(14);
    auto* label = new QLabel(QStringLiteral("benchLoft"), &window);
    label->setObjectName(QStringLiteral("label"));
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.show();
    return application.exec();
}
