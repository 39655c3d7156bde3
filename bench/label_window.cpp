// The fair yardstick for bench_startup: the bare window showing one label in the app's fonts (so
// fontconfig and FreeType load as they must for any window with text), quitting right after the
// label's first painted frame. Links Qt Widgets only.
#include "first_frame.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    FirstFrame firstFrame(QStringLiteral("label"));
    application.installEventFilter(&firstFrame);
    QMainWindow window;
    window.resize(1280, 820);
    QFont font;
    // The interface font's families, as the app asks for them.
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("Cantarell"), QStringLiteral("Noto Sans"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    font.setPixelSize(14);
    auto* label = new QLabel(QStringLiteral("benchLoft"), &window);
    label->setObjectName(QStringLiteral("label"));
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.show();
    return application.exec();
}
