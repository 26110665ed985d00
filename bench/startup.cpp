// bench/startup: the time from the start of the program to its map page drawn
// with 500 places (every one located already) on the demo database, against
// the time the plainest Qt WebEngine program (bench/minimal-browser) takes to
// show the very map.html the program wrote (a copy of it: the program removes
// its own when it ends), in a view of the same size.
//
//   startup [places=500] [runs=5]
//
// Both run offscreen with the same environment; one warm-up run of each, then
// the runs alternate and the medians count. "Drawn" is when the page's script
// has placed every marker, the next frame is drawn and the page takes input
// again (asked through the engine's remote debugging port, see
// map-run/MapRun.h). A private database server (port from 33800-33899) and the
// stand-in for the map services are started for the run and stopped at the
// end. The last line is ratio=<program/minimal>.

#include "Smoke.h"
#include "MapRun.h"

#include <QCoreApplication>

#include <cstdio>

using namespace bench;

int main(int argc, char *argv[])
{
    const bool smoke = trasovka::bench::takeSmokeFlag(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int places = args.size() > 1 ? args.at(1).toInt() : trasovka::bench::sized(smoke, 500, 50);
    const int runs = args.size() > 2 ? args.at(2).toInt() : trasovka::bench::sized(smoke, 5, 1);
    if (places < 1 || runs < 1) {
        std::fprintf(stderr, "usage: startup [places] [runs]\n");
        return 2;
    }

    QString error;
    ProgramSetup setup;
    if (!setup.prepare(places, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    // The warm-up run also tells which map.html the program writes and how
    // large its page is.
    const RunOptions options;
    const auto first = setup.runProgram(options, &error);
    if (!first) {
        std::fprintf(stderr, "program: %s\n", qPrintable(error));
        return 1;
    }
    const PageDrawn page = first->drawn;
    std::printf("places: %d, markers drawn: %d, page %d x %d, %s\n", places, page.markers, page.width, page.height,
                qPrintable(page.file));
    std::printf("the minimal browser shows a copy of it: %s\n", qPrintable(setup.mapCopy()));
    if (page.markers != places) {
        std::fprintf(stderr, "the program drew %d markers for %d places\n", page.markers, places);
        return 1;
    }
    if (!setup.runMinimal(setup.mapCopy(), page.width, page.height, options, &error)) {
        std::fprintf(stderr, "minimal browser: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("warm-up: program %.0f ms\n", first->toDrawnMs);
    std::fflush(stdout);

    std::vector<double> ours, minimal;
    for (int i = 0; i < runs; ++i) {
        const auto a = setup.runProgram(options, &error);
        if (!a) {
            std::fprintf(stderr, "program: %s\n", qPrintable(error));
            return 1;
        }
        const auto b = setup.runMinimal(setup.mapCopy(), page.width, page.height, options, &error);
        if (!b) {
            std::fprintf(stderr, "minimal browser: %s\n", qPrintable(error));
            return 1;
        }
        if (b->drawn.markers != page.markers || b->drawn.width != page.width || b->drawn.height != page.height) {
            std::fprintf(stderr, "the minimal browser showed %d markers in %d x %d\n", b->drawn.markers,
                         b->drawn.width, b->drawn.height);
            return 1;
        }
        ours.push_back(a->toDrawnMs);
        minimal.push_back(b->toDrawnMs);
        std::printf("run %d: program %.0f ms (page %.0f ms of it), minimal %.0f ms (page %.0f ms of it)\n", i + 1,
                    a->toDrawnMs, a->drawn.sinceNavigationMs, b->toDrawnMs, b->drawn.sinceNavigationMs);
        std::fflush(stdout);
    }
    const double a = median(ours);
    const double b = median(minimal);
    std::printf("program, start to map drawn (median of %d): %.0f ms\n", runs, a);
    std::printf("minimal browser, start to the same map drawn (median of %d): %.0f ms\n", runs, b);
    std::printf("ratio=%.3f\n", a / b);
    return 0;
}
