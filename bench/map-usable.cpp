// bench/map-usable: how soon the program's map page with 5,000 places can be
// used, and how quickly it answers then.
//
//   map-usable [places=5000] [runs=3] [--template FILE [--size WxH]]
//
// For each run of the program (offscreen, as in startup.cpp): the time from
// the start of loading map.html to every marker drawn and the page free for
// input again; then a real mouse click (through the engine's input, not a
// script call) on the marker nearest the middle of the map, timed until the
// page has marked the place chosen and drawn the change; then one zoom step
// in, timed until the markers stand at their new places and are drawn.
// The medians count. The last line is ratio=<page usable / 2 s>.
//
// With --template, no program and no database: the page is made from that
// template for the same places and shown in the minimal browser (in a view of
// --size, by default the size of the program's page offscreen), for trying a
// change of the template quickly.

#include "Smoke.h"
#include "MapRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>

#include <cstdio>

using namespace bench;

namespace {

constexpr double kTargetMs = 2000;

struct Interaction {
    double clickMs = 0;
    double zoomMs = 0;
    double panMs = 0;
};

bool mouse(DevTools &devTools, const QString &type, double x, double y)
{
    QString error;
    const bool ok = devTools
                        .call(QStringLiteral("Input.dispatchMouseEvent"),
                              {{QStringLiteral("type"), type},
                               {QStringLiteral("x"), x},
                               {QStringLiteral("y"), y},
                               {QStringLiteral("button"), QStringLiteral("left")},
                               {QStringLiteral("buttons"), type == QLatin1String("mousePressed") ? 1 : 0},
                               {QStringLiteral("clickCount"), 1}},
                              10000, &error)
                        .has_value();
    if (!ok)
        std::fprintf(stderr, "%s: %s\n", qPrintable(type), qPrintable(error));
    return ok;
}

// Clicks at the point and returns how long until the page has taken the click
// (its "identrad" value starts with `expected`) and drawn the next frame.
std::optional<double> clickAndWait(DevTools &devTools, double x, double y, QChar expected)
{
    static const QString settled = QStringLiteral(
        "new Promise(function (r) { requestAnimationFrame(function () { setTimeout(function () {"
        " r(document.getElementById(\"identrad\").value); }, 0); }); })");
    QElapsedTimer clock;
    clock.start();
    if (!mouse(devTools, QStringLiteral("mousePressed"), x, y) || !mouse(devTools, QStringLiteral("mouseReleased"), x, y))
        return std::nullopt;
    while (clock.elapsed() < 10000) {
        const auto value = devTools.evaluate(settled, 10000);
        if (value && value->toString().startsWith(expected))
            return clock.nsecsElapsed() / 1e6;
    }
    return std::nullopt;
}

std::optional<Interaction> interact(DevTools &devTools)
{
    Interaction result;
    QString error;
    const auto point = devTools.evaluate(QStringLiteral(R"JS(
(function () {
  var box = document.getElementById("map_canvas").getBoundingClientRect();
  var size = map.getSize();
  var best = null, distance = Infinity;
  placeMarkers.forEach(function (p) {
    var at = map.latLngToContainerPoint(p.marker.getLatLng());
    var d = Math.abs(at.x - size.x / 2) + Math.abs(at.y - size.y / 2);
    if (d < distance) { distance = d; best = at; }
  });
  document.getElementById("identrad").value = "";
  return best ? { x: box.left + best.x, y: box.top + best.y } : null;
})()
)JS"),
                                         10000, &error);
    if (!point || !point->isObject()) {
        std::fprintf(stderr, "no marker to click: %s\n", qPrintable(error));
        return std::nullopt;
    }
    const double x = point->toObject().value(QLatin1String("x")).toDouble();
    const double y = point->toObject().value(QLatin1String("y")).toDouble();
    const auto chosen = clickAndWait(devTools, x, y, QLatin1Char('A'));
    if (!chosen) {
        std::fprintf(stderr, "a click on the marker at %.0f, %.0f was not taken\n", x, y);
        return std::nullopt;
    }
    // The same marker again takes the choice back.
    const auto cancelled = clickAndWait(devTools, x, y, QLatin1Char('Z'));
    if (!cancelled) {
        std::fprintf(stderr, "a second click on the marker at %.0f, %.0f was not taken\n", x, y);
        return std::nullopt;
    }
    result.clickMs = std::max(*chosen, *cancelled);

    const auto zoom = devTools.evaluate(QStringLiteral(R"JS(
new Promise(function (resolve) {
  var start = performance.now();
  map.once("zoomend", function () {
    requestAnimationFrame(function () {
      setTimeout(function () { resolve(performance.now() - start); }, 0);
    });
  });
  map.setZoom(map.getZoom() + 1, { animate: false });
})
)JS"),
                                        30000, &error);
    if (!zoom || !zoom->isDouble()) {
        std::fprintf(stderr, "zoom: %s\n", qPrintable(error));
        return std::nullopt;
    }
    result.zoomMs = zoom->toDouble();

    const auto pan = devTools.evaluate(QStringLiteral(R"JS(
new Promise(function (resolve) {
  var start = performance.now();
  map.once("moveend", function () {
    requestAnimationFrame(function () {
      setTimeout(function () { resolve(performance.now() - start); }, 0);
    });
  });
  map.panBy([120, 80], { animate: false });
})
)JS"),
                                       30000, &error);
    if (!pan || !pan->isDouble()) {
        std::fprintf(stderr, "pan: %s\n", qPrintable(error));
        return std::nullopt;
    }
    result.panMs = pan->toDouble();
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool smoke = trasovka::bench::takeSmokeFlag(argc, argv);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    QString templateFile;
    int width = 796, height = 653;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--template") && i + 1 < args.size()) {
            templateFile = args[++i];
        } else if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
            const QStringList wh = args[++i].split(u'x');
            width = wh.value(0).toInt();
            height = wh.value(1).toInt();
        } else {
            positional << args[i];
        }
    }
    const int places = positional.size() > 0 ? positional.at(0).toInt() : trasovka::bench::sized(smoke, 5000, 200);
    const int runs = positional.size() > 1 ? positional.at(1).toInt() : trasovka::bench::sized(smoke, 3, 1);
    if (places < 1 || runs < 1 || width < 100 || height < 100) {
        std::fprintf(stderr, "usage: map-usable [places] [runs] [--template FILE [--size WxH]]\n");
        return 2;
    }

    QString error;
    ProgramSetup setup;
    const bool pageOnly = !templateFile.isEmpty();
    if (!(pageOnly ? setup.preparePage(templateFile, places, &error) : setup.prepare(places, &error))) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (pageOnly)
        std::printf("page from %s shown in the minimal browser, %d x %d\n", qPrintable(templateFile), width, height);

    std::vector<double> pageMs, startMs, clickMs, zoomMs, panMs;
    for (int i = 0; i <= runs; ++i) {
        Interaction interaction;
        RunOptions options;
        options.afterDrawn = [&](DevTools &devTools, const PageDrawn &) {
            const auto r = interact(devTools);
            if (r)
                interaction = *r;
            return r.has_value();
        };
        const auto run = pageOnly ? setup.runMinimal(setup.mapCopy(), width, height, options, &error)
                                  : setup.runProgram(options, &error);
        if (!run) {
            std::fprintf(stderr, "%s: %s\n", pageOnly ? "minimal browser" : "program", qPrintable(error));
            return 1;
        }
        if (run->drawn.markers != places) {
            std::fprintf(stderr, "the program drew %d markers for %d places\n", run->drawn.markers, places);
            return 1;
        }
        const char *label = i == 0 ? "warm-up" : "run";
        std::printf("%s %d: page usable %.0f ms after its load began (process start to it %.0f ms); "
                    "click taken and drawn %.0f ms; zoom step %.0f ms; pan %.0f ms\n",
                    label, i, run->drawn.sinceNavigationMs, run->toDrawnMs, interaction.clickMs, interaction.zoomMs, interaction.panMs);
        std::fflush(stdout);
        if (i == 0)
            continue; // the first run fills the caches
        pageMs.push_back(run->drawn.sinceNavigationMs);
        startMs.push_back(run->toDrawnMs);
        clickMs.push_back(interaction.clickMs);
        zoomMs.push_back(interaction.zoomMs);
        panMs.push_back(interaction.panMs);
    }
    std::printf("places: %d; medians of %d runs: page usable %.0f ms, process start to it %.0f ms, "
                "click %.0f ms, zoom step %.0f ms, pan %.0f ms\n",
                places, runs, median(pageMs), median(startMs), median(clickMs), median(zoomMs), median(panMs));
    std::printf("ratio=%.3f\n", median(pageMs) / kTargetMs);
    return 0;
}
