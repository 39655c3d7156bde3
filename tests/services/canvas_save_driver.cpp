// Saves one canvas over and over until killed, reporting progress on stdout:
// "canvas <id>" once, then "saved <round>" after each completed save of nodesForRound(round).
#include "db/app_database.h"
#include "services/canvas/canvas_service.h"

#include "support/crash_rounds.h"

#include <QCoreApplication>

#include <cstdio>

using namespace benchloft;

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: canvas_save_driver DATABASE\n");
        return 2;
    }
    AppDatabase database(QString::fromLocal8Bit(argv[1]));
    CanvasService service(database);
    CanvasSaveRequest request;
    request.name = QStringLiteral("Crash test");
    const qint64 id = service.saveCanvas(request).result();
    std::printf("canvas %lld\n", static_cast<long long>(id));
    std::fflush(stdout);
    request.canvasId = id;
    for (int round = 1;; ++round) {
        request.items = test::nodesForRound(round);
        service.saveCanvas(request).waitForFinished();
        std::printf("saved %d\n", round);
        std::fflush(stdout);
    }
}
