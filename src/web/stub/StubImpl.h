#pragma once
// The stand-in's inside, shared by its files: the server and what it was
// told (ServiceStub.cpp), the texts of the replies (StubTexts.cpp), and an
// answer per service, each in a file of its own (GeocodeReply.cpp,
// DistanceMatrixReply.cpp, OsrmTableReply.cpp) that declares which requests
// it answers: another provider's answer is another such file.

#include "web/stub/ServiceStub.h"

#include <QPair>
#include <QTemporaryDir>

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace trasovka {

namespace stub {
// Helpers of the replies (StubTexts.cpp).
QString normalisedPsc(const QString &psc);
// Place names are matched the way the program writes them into requests:
// folded, any case, '+' or blank alike.
QString placeKey(const QString &name);
QString xmlEscaped(const QString &text);
QString jsonEscaped(const QString &text);
QString formattedPsc(const QString &psc);
QString durationText(int seconds);
// The metres a display text stands for, roughly: for the "value" beside a
// text that a test has set.
int metresOfText(const QString &text);
QByteArray htmlErrorPage();
// The reply with its syntax broken, the rest of it as it was.
QByteArray malformed(QByteArray body, bool xml);
QString failureStatus(ServiceStub::Failure failure);
QString failureMessage(ServiceStub::Failure failure);
} // namespace stub

struct ServiceStub::Impl {
    struct Place {
        QString lat, lng, name;
    };
    using Pair = QPair<QString, QString>;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    QMap<QString, Place> places; // by postal code without blanks
    QMap<QString, Failure> failures;
    QMap<Pair, double> distances;
    QMap<Pair, QString> distanceTexts;
    QMap<Pair, Failure> distanceFailures;
    int replyDelay = 0;
    int slowDelay = 3000;
    int errorStatus = 503;
    QList<Request> requests;
    std::function<void(const Request &)> observer;

    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = -1;
    std::unique_ptr<httplib::Server> tlsServer;
    std::thread tlsThread;
    int tlsPort = -1;
    std::unique_ptr<QTemporaryDir> certificateDir;

    // Waits unless the stub is stopping; false when it is.
    bool pause(int ms);

    void record(const httplib::Request &req);

    // Coordinates of a distance end: "lat,lng" as such, or a named place.
    std::optional<std::pair<double, double>> resolve(const QString &end) const;

    void send(const httplib::Request &req, httplib::Response &res, const QByteArray &body, const char *contentType,
              Failure failure, bool secure);

    // A free-form address (the store place) names a place instead of a code.
    std::optional<Place> placeNamed(QString text) const;

    // One element of a distance reply: between two exact end texts.
    Element element(const QString &origin, const QString &destination, Failure *failure) const;

    void route(httplib::Server &srv, bool secure);

    // Binds and runs srv on its own thread; the bound port, or -1.
    static int serve(httplib::Server &srv, int wanted, std::thread &thread);

    // A self-signed certificate for 127.0.0.1; false when openssl cannot make one.
    bool makeCertificate();
};

namespace stub {
// What a <Service>Reply.cpp declares of itself, under its file's name: the
// requests it answers (a regular expression of the path) and its answer.
// The build lists the files it finds.
struct ReplyEntry {
    const char *pathPattern;
    void (*answer)(ServiceStub::Impl &stub, const httplib::Request &req, httplib::Response &res, bool secure);
};
const QList<const ReplyEntry *> &replyEntries();
} // namespace stub

} // namespace trasovka
