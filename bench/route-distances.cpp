// Measuring a tour of N places against the loopback service stub must take no
// longer than the same requests made back to back by a bare libcurl loop
// (a handle per request, body kept in memory), plus 10 %: the measurement's own
// work (its thread, the reply file, the reading, the reports to the event loop)
// must vanish beside the service's reply time.
//
//   route-distances [N=25] [stub reply delay in ms=50] [rounds=5]
//
// Both sides run alternately, rounds times each; the median of each is
// compared. Prints the figures and, last, ratio=<ours/bare>.

#include "Smoke.h"
#include "web/DistanceService.h"
#include "web/RouteDistances.h"
#include "web/stub/ServiceStub.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace trasovka;

namespace {

size_t keep(char *data, size_t size, size_t count, void *user)
{
    static_cast<std::string *>(user)->append(data, size * count);
    return size * count;
}

// The requests one after the other, nothing else; -1 on any failed request.
// A connection each, like the fetch: a kept-alive connection to the stub's
// server answers more slowly, which would flatter the measurement.
double bareLoopMs(const QStringList &urls)
{
    std::string body;
    QElapsedTimer clock;
    clock.start();
    bool ok = true;
    for (const QString &url : urls) {
        CURL *h = curl_easy_init();
        if (!h)
            return -1;
        body.clear();
        const QByteArray u = url.toUtf8();
        curl_easy_setopt(h, CURLOPT_URL, u.constData());
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_USERAGENT, "zevizuv");
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, keep);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
        ok = ok && curl_easy_perform(h) == CURLE_OK && body.find("\"status\" : \"OK\"") != std::string::npos;
        curl_easy_cleanup(h);
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return ok ? ms : -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    const bool smoke = trasovka::bench::takeSmokeFlag(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int n = args.size() > 1 ? args.at(1).toInt() : trasovka::bench::sized(smoke, 25, 5);
    const int replyDelayMs = args.size() > 2 ? args.at(2).toInt() : trasovka::bench::sized(smoke, 50, 10);
    const int rounds = args.size() > 3 ? args.at(3).toInt() : trasovka::bench::sized(smoke, 5, 1);
    if (n < 1 || replyDelayMs < 0 || rounds < 1) {
        std::fprintf(stderr, "usage: route-distances [N] [reply delay ms] [rounds]\n");
        return 2;
    }
    qputenv("no_proxy", "127.0.0.1,localhost");
    curl_global_init(CURL_GLOBAL_DEFAULT);

    ServiceStub stub;
    if (stub.start() <= 0) {
        std::fprintf(stderr, "the service stub cannot listen\n");
        return 1;
    }
    stub.setPlace(QStringLiteral("67401"), QStringLiteral("49.2149"), QStringLiteral("15.8817"), QStringLiteral("Třebíč"));
    stub.setReplyDelay(replyDelayMs);
    const ServiceSettings settings = stub.settings(QStringLiteral("bench-key"));
    const QString sklad = QStringLiteral("Trebic,Cesko");

    // A tour through n different places, so that every leg is asked.
    QList<RouteMeasurement::Stop> stops;
    for (int i = 0; i < n; ++i)
        stops.append({QStringLiteral("Místo %1").arg(i),
                      QStringLiteral("%1,%2").arg(48.9 + 0.013 * i, 0, 'f', 4).arg(15.5 + 0.017 * ((i * 7) % n), 0, 'f', 4)});
    const auto provider = makeDistanceProvider(settings);
    QStringList urls;
    for (const Leg &leg : RouteDistances::legs(TourStop{sklad, sklad}, stops))
        urls.append(provider->requestUrl({{leg.origin}, {leg.destination}}));

    QTemporaryDir work;
    DistanceService distances(settings);
    RouteMeasurement measurement(distances);
    distances.setReplyFile(work.filePath(QStringLiteral("google.txt")));
    QEventLoop loop;
    QString outcome;
    QString total;
    QObject::connect(&measurement, &RouteMeasurement::finished, &loop, [&](const QString &t, const QString &) {
        outcome = QStringLiteral("finished");
        total = t;
    });
    QObject::connect(&measurement, &RouteMeasurement::failed, &loop, [&](const QString &m) { outcome = m; });
    QObject::connect(&measurement, &RouteMeasurement::ended, &loop, &QEventLoop::quit);

    std::vector<double> bare, ours;
    for (int round = 0; round < rounds; ++round) {
        const double b = bareLoopMs(urls);
        if (b < 0) {
            std::fprintf(stderr, "the bare loop's requests failed\n");
            return 1;
        }
        bare.push_back(b);

        stub.clearRequests();
        outcome.clear();
        QElapsedTimer clock;
        clock.start();
        measurement.start(sklad, stops);
        if (measurement.isRunning())
            loop.exec();
        ours.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (outcome != QLatin1String("finished") || stub.requests().size() != urls.size()) {
            std::fprintf(stderr, "the measurement did not complete: %s, %d requests\n", qPrintable(outcome),
                         int(stub.requests().size()));
            return 1;
        }
        std::printf("round %d: bare=%.1f ms ours=%.1f ms\n", round + 1, b, ours.back());
    }

    const double bareMs = median(bare), oursMs = median(ours);
    std::printf("places: %d, requests: %d, stub reply delay: %d ms, %s\n", n, int(urls.size()), replyDelayMs,
                qPrintable(total));
    std::printf("bare=%.1f ms\n", bareMs);
    std::printf("ours=%.1f ms\n", oursMs);
    std::printf("ratio=%.4f\n", oursMs / bareMs);
    return 0;
}
