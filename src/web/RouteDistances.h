#pragma once
// The road length of a delivery tour: from the store to the first place of the
// overview, from each place to the next, and from the last place back to the
// store, each leg asked of the distance matrix service.
//
// The measurement knows nothing of windows. Its requests run on a thread of
// its own, so the window that shows it keeps working; it reports through
// signals on the thread it lives on, and every start() ends with exactly one
// of finished(), failed() or cancelled(), followed by ended().

#include "app/ServiceSettings.h"
#include "app/TourStop.h"
#include "web/DistanceMatrix.h"
#include "web/UncachedFetch.h"

#include <QJsonObject>

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace trasovka {

class DistanceCache;

// A stop on the tour: its place name (post office), its coordinates text and
// the overview row it begins at (for the messages).
using RouteStop = TourStop;

namespace RouteDistances {

// The distance request from origin to destination (each a coordinates text
// "lat,lng" or a place text such as "Trebic,Cesko"): the query keys units,
// origins, destinations and key in this order. The values are percent-encoded
// with ',' left as it is, so ordinary coordinates and place texts go out
// exactly as written; a blank becomes %20, and '&', '#' or '+' cannot break
// the query.
QString requestUrl(const ServiceSettings &settings, const QString &origin, const QString &destination);

// No road in Europe is longer; a reply that says so (or gives less than
// nothing) is not to be believed, used or kept.
constexpr double MaxLegKm = 5000;

// The distance in km of a reply, or nothing when the reply is not the
// service's (an error page, broken JSON), the request failed as a whole
// (quota, refused key), its element has no route (NOT_FOUND, ZERO_RESULTS)
// or its distance is no road's (negative, or beyond MaxLegKm).
// The display text is read with a decimal point and a thousands comma
// whatever the locale: "12.3 km" is 12.3, "0.9 km" 0.9, "45 m" 0.045,
// "3,670 km" 3670.
std::optional<double> zpracuj(const QString &replyText);

// The distance a display text stands for, in km; the reading behind zpracuj().
std::optional<double> displayedKm(const QString &text);

// One element of a reply: its distance read as zpracuj() reads it, and its
// time. Nothing for an element without a route or an unreadable distance.
std::optional<LegDistance> legDistance(const QJsonObject &element);

// The legs a measurement of store -> stops -> store asks for, in its order:
// none between two stops of the same place name.
QList<Leg> legs(const QString &sklad, const QList<RouteStop> &stops);

struct Summary {
    bool ok = false;
    QString total;   // "cca: 1 235 km"
    QString hint;    // the legs that are not 0, each followed by " * "
    QString message; // why there is no total
};

// The tour's total and legs. km(from, to) gives a leg's distance, or a
// negative value when it was not obtained; stepDone(i) follows every stop i
// (0-based) and the way back (stops.size()). A leg that was not obtained is
// told by the overview row of its stop. A stop without coordinates or no
// stop at all is the caller's to refuse before.
Summary summarise(const QString &sklad, const QList<RouteStop> &stops,
                  const std::function<double(const QString &, const QString &)> &km,
                  const std::function<void(int)> &stepDone = {});

} // namespace RouteDistances

class RouteMeasurement : public QObject {
    Q_OBJECT
public:
    using Stop = RouteStop;

    explicit RouteMeasurement(const ServiceSettings &settings, QObject *parent = nullptr);
    // Aborts a measurement under way and waits for its thread, which gives up
    // its request within a few tens of milliseconds. Emits nothing.
    ~RouteMeasurement() override;

    void setSettings(const ServiceSettings &settings) { m_settings = settings; }
    // Where each reply is stored (default: google.txt in the program's folder);
    // after a measurement it holds the last reply.
    void setReplyFile(const QString &path) { m_replyFile = path; }
    QString replyFile() const { return m_replyFile; }
    void setFetchTimeouts(const FetchTimeouts &timeouts) { m_timeouts = timeouts; }
    // Legs measured before are taken from the cache, and every leg measured is
    // stored there; without a cache every leg is asked for.
    void setCache(DistanceCache *cache) { m_cache = cache; }

    // Measures store -> stops -> store; sklad is the store place text. A
    // measurement under way is cancelled first. An empty list or a stop
    // without coordinates fails at once, without any request and without
    // started(). A leg between two stops of the same place name is 0 and asks
    // nothing.
    void start(const QString &sklad, const QList<Stop> &stops);
    // Drops the request under way and ends the measurement with cancelled();
    // nothing of it arrives afterwards. Harmless when idle.
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    // The number of steps: the stops and the way back.
    void started(int maximum);
    // Steps done: i + 1 after the leg to stop i, maximum after the way back.
    void progressChanged(int value);
    // total: "cca: 1 235 km"; hint: the legs that are not 0, each followed by " * ".
    void finished(const QString &total, const QString &hint);
    void failed(const QString &message);
    void cancelled();
    // After each of the three above.
    void ended();

private:
    struct Plan {
        ServiceSettings settings;
        QString replyFile;
        FetchTimeouts timeouts;
        QString sklad;
        QList<Stop> stops;
        LegDistances known;
    };

    // Runs on the measurement's thread.
    void measure(const Plan &plan, quint64 run);
    // Back on the object's thread; reports of an earlier run are dropped.
    void onProgress(quint64 run, int value);
    void onEnd(quint64 run, bool ok, const QString &first, const QString &second, const LegDistances &fetched);
    void stopWorker();

    ServiceSettings m_settings;
    QString m_replyFile;
    FetchTimeouts m_timeouts;
    DistanceCache *m_cache = nullptr;
    std::thread m_worker;
    std::atomic<bool> m_abort{false};
    quint64 m_run = 0;
    bool m_running = false;
};

} // namespace trasovka
