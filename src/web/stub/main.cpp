// trasovka-service-stub --port N [--places FILE] [--reply-delay MS]
// Serves the stand-in for the map web services on 127.0.0.1 until SIGTERM or
// SIGINT, logging each request to stdout (without its key). The places of FILE
// answer geocoding requests by postal code, and distance requests between
// coordinates or place names ("Trebic,Cesko"); --reply-delay makes every reply
// as slow as the real service's.

#include "web/stub/ServiceStub.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <mutex>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: trasovka-service-stub --port N [--places FILE] [--reply-delay MS]\n"
                         "  FILE: lines psc<TAB>lat,lng[<TAB>name] or psc<TAB>ZERO_RESULTS|OVER_QUERY_LIMIT|"
                         "REQUEST_DENIED|HTML_ERROR|HTTP_ERROR|SLOW|BROKEN\n"
                         "  distances: great-circle x %.2f between coordinates or named places;\n"
                         "  a place it cannot locate is NOT_FOUND\n",
                 trasovka::ServiceStub::RoadFactor);
    return 2;
}

// The request line as sent, without its key.
QString withoutKey(const trasovka::ServiceStub::Request &r)
{
    const qsizetype q = r.target.indexOf(QLatin1Char('?'));
    if (q < 0)
        return r.target;
    QStringList kept;
    for (const QString &item : r.target.mid(q + 1).split(QLatin1Char('&'))) {
        if (item.section(QLatin1Char('='), 0, 0).compare(QLatin1String("key"), Qt::CaseInsensitive) != 0)
            kept.append(item);
    }
    return kept.isEmpty() ? r.target.left(q) : r.target.left(q + 1) + kept.join(QLatin1Char('&'));
}

} // namespace

int main(int argc, char **argv)
{
    // Signals are taken with sigwait below; the server threads must not get them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    int port = -1;
    int replyDelay = 0;
    QString placesFile;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--port") && i + 1 < args.size()) {
            bool ok = false;
            port = args[++i].toInt(&ok);
            if (!ok || port < 0 || port > 65535)
                return usage();
        } else if (args[i] == QLatin1String("--places") && i + 1 < args.size()) {
            placesFile = args[++i];
        } else if (args[i] == QLatin1String("--reply-delay") && i + 1 < args.size()) {
            bool ok = false;
            replyDelay = args[++i].toInt(&ok);
            if (!ok || replyDelay < 0)
                return usage();
        } else {
            return usage();
        }
    }
    if (port < 0)
        return usage();

    trasovka::ServiceStub stub;
    stub.setReplyDelay(replyDelay);
    if (!placesFile.isEmpty()) {
        const QString error = stub.loadPlaces(placesFile);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    static std::mutex outMutex;
    stub.setRequestObserver([](const trasovka::ServiceStub::Request &r) {
        std::lock_guard lock(outMutex);
        std::printf("%s GET %s\n", qPrintable(r.time.toString(Qt::ISODateWithMs)), qPrintable(withoutKey(r)));
        std::fflush(stdout);
    });

    const int bound = stub.start(port);
    if (bound < 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("listening on 127.0.0.1:%d\n", bound);
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    stub.stop();
    return 0;
}
