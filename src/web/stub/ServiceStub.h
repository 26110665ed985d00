#pragma once
// A loopback stand-in for the two map web services (geocoding and distance
// matrix), for the tests and for the offline demo. It serves on 127.0.0.1 from a
// background thread and answers in the real services' reply layouts:
//
//   .../geocode/xml?key=K&address=PSC,Post+office&sensor=false
//       XML GeocodeResponse; the place is looked up by the postal code (the
//       address up to its first comma, blanks removed), or else by its name
//       (a store place "Trebic,Cesko": letters compared without diacritics).
//   .../table/v1/driving/lng,lat;lng,lat?annotations=distance&sources=0&destinations=1
//       JSON of an OSRM server's table service: the metres of each pair
//       (null without a route), at most 100 coordinates; the distances as
//       below, the ends being the coordinates "lat,lng".
//   .../distancematrix/json?units=metrics&origins=A|B&destinations=C|D&key=K
//       JSON in the service's layout (three-space indent, "status" : "OK"), a
//       row per origin and an element per destination, within the service's
//       limits (MaxMatrixEnds, MaxMatrixElements; beyond them the service's
//       MAX_DIMENSIONS_EXCEEDED or MAX_ELEMENTS_EXCEEDED); each
//       distance is taken from setDistanceText() or setDistance(), else derived
//       from the two ends (great-circle distance times RoadFactor) when both
//       are coordinates ("lat,lng") or names of places given to setPlace()
//       ("Trebic,Cesko" finds Třebíč); an end it cannot locate gives the
//       element status NOT_FOUND, as the service does.
//   /redirect?to=URL
//       a redirect (302) to URL.
//
// It may serve https as well, on a port of its own with a certificate of its
// own; both ports give the same answers.
//
// Every request is recorded with the time it arrived. Any key is accepted.

#include "app/ServiceSettings.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace trasovka {

class ServiceStub {
public:
    enum class Failure {
        None,
        ZeroResults,    // the service knows no such place / route
        OverQueryLimit, // quota exceeded
        RequestDenied,  // key refused
        HtmlErrorPage,  // HTTP 500 with an HTML page instead of the service's reply
        ErrorStatus,    // the normal reply whole, under the HTTP error status
                        // setErrorStatus() gives (503 unless told)
        Slow,           // the normal reply, after slowDelay()
        Broken,         // headers and half of the body, then the connection drops
        // The replies below hold the normal reply whole, so a client that
        // does not refuse them takes it.
        HugeBody,       // the normal reply followed by 2 MB of blanks
        SlowDrip,       // the normal reply a few bytes at a time, then a blank
                        // now and then, never ending
        EndlessStream,  // the normal reply, then blanks as fast as they go, never ending
        RedirectToHttp, // over https: a redirect to the same request over http
                        // (which answers normally); over http the normal reply
        // No reply to take at all.
        EmptyBody,      // status 200, nothing in the body
        Malformed,      // the reply with its syntax broken: an XML element left
                        // open, a JSON object without its closing brace
    };

    static constexpr int HugePaddingBytes = 2 * 1024 * 1024;
    static constexpr int DripBytes = 64;
    static constexpr int DripMs = 25;

    struct Request {
        QString path;
        QString target;               // path and query exactly as sent
        QMap<QString, QString> query; // decoded values
        QMap<QString, QString> headers; // names in lower case
        QDateTime time;
        std::chrono::steady_clock::time_point steady;
    };

    ServiceStub();
    ~ServiceStub(); // stops the server
    ServiceStub(const ServiceStub &) = delete;
    ServiceStub &operator=(const ServiceStub &) = delete;

    // Starts serving on 127.0.0.1; port 0 picks a free one. Returns the bound
    // port, or -1 when the port cannot be had.
    int start(int port = 0);
    // Also serves https on 127.0.0.1, with a certificate for 127.0.0.1 made
    // with the openssl command. Returns the bound port, or -1 when the port or
    // the certificate cannot be had.
    int startHttps(int port = 0);
    // Stops serving (both ports); a slow reply under way is cut short.
    void stop();
    bool isRunning() const;
    int port() const;
    QString baseUrl() const; // http://127.0.0.1:<port>
    // Settings that send both services here, with the given key.
    ServiceSettings settings(const QString &apiKey = QStringLiteral("stub-key")) const;
    // The same with road distances from the OSRM table service here.
    ServiceSettings osrmSettings() const;
    int httpsPort() const;
    QString httpsBaseUrl() const; // https://127.0.0.1:<port>
    ServiceSettings httpsSettings(const QString &apiKey = QStringLiteral("stub-key")) const;
    // The https certificate (PEM), for a client to trust.
    QString certificateFile() const;

    // The table of places. Postal codes are compared without blanks; lat and lng
    // are written into the reply exactly as given. A name also makes the place
    // usable as a distance end ("Pardubice" or "Pardubice,Cesko").
    void setPlace(const QString &psc, const QString &lat, const QString &lng, const QString &name = QString());
    void setFailure(const QString &psc, Failure failure);
    // Reads lines "psc<TAB>lat,lng[<TAB>name]" or "psc<TAB>ZERO_RESULTS" (also
    // OVER_QUERY_LIMIT, REQUEST_DENIED, HTML_ERROR, HTTP_ERROR, SLOW, BROKEN); blank lines
    // and lines starting with '#' are skipped. Returns an error text, empty on success.
    QString loadPlaces(const QString &fileName);

    // Distances in km between exact origin and destination texts (one direction).
    void setDistance(const QString &origin, const QString &destination, double km);
    // The distance's display text exactly as given ("0 km", "12,3 km"): replies
    // the real service might write otherwise than distanceText() does.
    void setDistanceText(const QString &origin, const QString &destination, const QString &text);
    void setDistanceFailure(const QString &origin, const QString &destination, Failure failure);

    // Every reply waits this long first (the real service's reply time).
    void setReplyDelay(int ms);
    // How long a Failure::Slow reply waits.
    void setSlowDelay(int ms);
    // The status of a Failure::ErrorStatus reply.
    void setErrorStatus(int status);

    QList<Request> requests() const;
    void clearRequests();
    // Called on the server's thread for every request as it arrives.
    void setRequestObserver(std::function<void(const Request &)> observer);

    // The reply texts, public so that tests can compare against the layout.
    static QByteArray geocodeXml(const QString &status, const QString &formattedAddress, const QString &lat,
                                 const QString &lng, const QString &errorMessage = QString());
    // One element; status is its own ("OK", "NOT_FOUND", "ZERO_RESULTS"), the
    // reply's is "OK". text replaces distanceText(metres) when given.
    static QByteArray distanceJson(const QString &origin, const QString &destination, const QString &status,
                                   int metres, const QString &text = QString());
    struct Element {
        QString status; // "OK", "NOT_FOUND", "ZERO_RESULTS"
        int metres = 0;
        QString text;   // replaces distanceText(metres) when not null
    };
    // Elements row by row: origins.size() * destinations.size() of them.
    static QByteArray distanceMatrixJson(const QStringList &origins, const QStringList &destinations,
                                         const QList<Element> &elements);
    // The service's limits on one matrix request.
    static constexpr int MaxMatrixEnds = 25;
    static constexpr int MaxMatrixElements = 100;
    // As the service writes a distance in metric units: "1 m" for the same
    // point, "45 m" below 100 m, "0.9 km" and "12.3 km" (one decimal) below
    // 100 km, "206 km" and "3,670 km" (whole km, thousands with a comma) above.
    static QString distanceText(int metres);
    static double greatCircleKm(double lat1, double lng1, double lat2, double lng2);
    // Roads are this much longer than the great circle, on average.
    static constexpr double RoadFactor = 1.25;

    // The inside, which the answers of the services (a file each) work on.
    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace trasovka
