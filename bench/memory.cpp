// bench/memory: the memory of all the program's processes (the engine's
// helper processes included) with 2,000 places drawn on its map, against that
// of the plainest Qt WebEngine program (bench/minimal-browser) showing the very
// map.html the program wrote (a copy of it), in a view of the same size.
//
//   memory [places=2000] [runs=5] [settle ms=3000]
//
// Measured the settle time after the map is drawn (see startup.cpp and
// map-run/MapRun.h), over every process of the started process's session.
// Three figures per run: VmRSS summed, which counts the pages the processes
// share (the engine's libraries) once in each of them; Pss summed, which
// divides each shared page among its sharers and so adds up to what the
// processes really hold together; and the private pages summed (USS), which no
// other process maps. Pss is the fair figure, but a library page shared with
// processes outside (other Qt WebEngine programs running at the same time)
// counts less the more of them there are, so on a busy machine Pss varies from
// run to run while RSS and USS stay put. The ratio is of the Pss medians; the
// RSS and USS ratios are printed before it. The last line is
// ratio=<program/minimal>.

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
    const int places = args.size() > 1 ? args.at(1).toInt() : trasovka::bench::sized(smoke, 2000, 100);
    const int runs = args.size() > 2 ? args.at(2).toInt() : trasovka::bench::sized(smoke, 5, 1);
    const int settleMs = args.size() > 3 ? args.at(3).toInt() : trasovka::bench::sized(smoke, 3000, 500);
    if (places < 1 || runs < 1 || settleMs < 0) {
        std::fprintf(stderr, "usage: memory [places] [runs] [settle ms]\n");
        return 2;
    }

    QString error;
    ProgramSetup setup;
    if (!setup.prepare(places, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The warm-up run tells which map.html the program writes and how large its page is.
    const auto first = setup.runProgram(RunOptions{}, &error);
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

    RunOptions options;
    options.settleMs = settleMs;
    std::vector<double> oursRss, oursPss, oursUss, minimalRss, minimalPss, minimalUss;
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
        if (b->drawn.markers != page.markers) {
            std::fprintf(stderr, "the minimal browser showed %d markers\n", b->drawn.markers);
            return 1;
        }
        oursRss.push_back(a->memory.rssKb / 1024.0);
        oursPss.push_back(a->memory.pssKb / 1024.0);
        minimalRss.push_back(b->memory.rssKb / 1024.0);
        minimalPss.push_back(b->memory.pssKb / 1024.0);
        oursUss.push_back(a->memory.ussKb / 1024.0);
        minimalUss.push_back(b->memory.ussKb / 1024.0);
        std::printf("run %d: program %d processes, RSS %.1f MiB, PSS %.1f MiB, USS %.1f MiB; "
                    "minimal %d processes, RSS %.1f MiB, PSS %.1f MiB, USS %.1f MiB\n",
                    i + 1, a->memory.processes, oursRss.back(), oursPss.back(), oursUss.back(), b->memory.processes,
                    minimalRss.back(), minimalPss.back(), minimalUss.back());
        std::fflush(stdout);
    }
    std::printf("program (median of %d): RSS %.1f MiB, PSS %.1f MiB, USS %.1f MiB\n", runs, median(oursRss),
                median(oursPss), median(oursUss));
    std::printf("minimal browser (median of %d): RSS %.1f MiB, PSS %.1f MiB, USS %.1f MiB\n", runs,
                median(minimalRss), median(minimalPss), median(minimalUss));
    std::printf("RSS ratio: %.3f\n", median(oursRss) / median(minimalRss));
    std::printf("USS ratio: %.3f\n", median(oursUss) / median(minimalUss));
    std::printf("ratio=%.3f\n", median(oursPss) / median(minimalPss));
    return 0;
}
