#pragma once
// The road length of a delivery tour: from the store to the first place of
// the overview, from each place to the next, and from the last place back to
// the store, each leg asked of the distance provider (LegFetch).
//
// The measurement knows nothing of windows. Its requests run on a thread of
// their own, so the window that shows it keeps working; it reports through
// signals on the thread it lives on, and every start() ends with exactly one
// of finished(), failed() or cancelled(), followed by ended().

#include "app/TourStop.h"
#include "web/DistanceProvider.h"
#include "web/LegFetch.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace trasovka {

// A stop on the tour: its place name (post office), its coordinates text and
// the overview row it begins at (for the messages).
using RouteStop = TourStop;

namespace RouteDistances {

// The distance in km of a Distance Matrix reply for one leg, or nothing when
// the reply is not the service's (an error page, broken JSON), the request
// failed as a whole (quota, refused key), its element has no route
// (NOT_FOUND, ZERO_RESULTS) or its distance is no road's (negative, or
// beyond MaxLegKm). The display text is read with a decimal point and a
// thousands comma whatever the locale: "12.3 km" is 12.3, "0.9 km" 0.9,
// "45 m" 0.045, "3,670 km" 3670.
std::optional<double> zpracuj(const QString &replyText);

// The legs a measurement of store -> stops -> store asks for, in its order:
// none between two stops of the same place name. The store's gps is the end
// the provider is asked with (its place text, or its coordinates).
QList<Leg> legs(const TourStop &store, const TourStops &stops);

struct Summary {
    bool ok = false;
    QString total;   // "cca: 1 235 km"
    QString hint;    // the legs that are not 0, each followed by " * "
    QString message; // why there is no total
    // The km of each leg: to every stop in order (0 within one place), then
    // the way back; and their sum.
    QList<double> legKm;
    double totalKm = 0;
};

// The tour's total and legs, from the legs had: the one sum of a tour,
// whoever measured it. A leg is had as isRoad() says, the way back like
// any other; one not had is told by the overview row of its stop, or as the
// way back. stepDone(i) follows every stop i (0-based) and the way back
// (stops.size()). A stop without
// coordinates or no stop at all is the caller's to refuse before.
Summary summarise(const TourStop &store, const TourStops &stops, const LegDistances &legs,
                  const std::function<void(int)> &stepDone = {});

// The total of a tour just optimised and what the new order saved against
// the order before, both summed from the same legs: "cca:  412 km, o 57 km
// (12 %) kratší", or "cca:  412 km, pořadí už bylo nejkratší" when it saved
// nothing; the blanks after the comma do not break. Only the total when the
// order before has no length (beforeKm not a positive number).
QString optimisedTotal(double beforeKm, double afterKm);

} // namespace RouteDistances

class RouteMeasurement : public QObject {
    Q_OBJECT
public:
    using Stop = RouteStop;

    // Legs measured before are taken from the service's cache, and every leg
    // measured is stored there.
    explicit RouteMeasurement(const DistanceService &service, QObject *parent = nullptr);
    // Aborts a measurement under way and waits for its thread, which gives up
    // its request within a few tens of milliseconds. Emits nothing.
    ~RouteMeasurement() override;

    // Measures store -> stops -> store; the store's place is its name in the
    // summary, its gps the end it is asked with. A measurement under way is
    // cancelled first. An empty list or a stop without coordinates fails at
    // once, without any request and without started(). A leg between two
    // stops of the same place name is 0 and asks nothing.
    void start(const TourStop &store, const TourStops &stops);
    // A store asked about by its place text.
    void start(const QString &sklad, const TourStops &stops) { start(TourStop{sklad, sklad}, stops); }
    // Drops the request under way and ends the measurement with cancelled();
    // nothing of it arrives afterwards. Harmless when idle.
    void cancel() { m_fetch->cancel(); }
    bool isRunning() const { return m_fetch->isRunning(); }
    // What the last measurement that finished found, its legs' km with it;
    // not ok until one finished.
    const RouteDistances::Summary &summary() const { return m_summary; }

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
    // Reports the steps the legs had so far reach; the summary of them.
    RouteDistances::Summary advance();

    LegFetch *m_fetch;
    TourStop m_store;
    TourStops m_stops;
    LegDistances m_legs;
    RouteDistances::Summary m_summary;
    int m_stepsReported = 0;
};

} // namespace trasovka
