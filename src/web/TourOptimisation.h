#pragma once
// The shortest visiting order of the overview's places: the distances between
// the store and every place (LegFetch: the cache, then the provider in
// blocks of the matrix), then the order that makes store -> places -> store
// shortest, searched on the run's own thread.
//
// Every start() that gets as far as started() ends with exactly one of
// finished(), failed() or cancelled(), followed by ended().

#include "app/TourStop.h"
#include "web/DistanceProvider.h"
#include "web/LegFetch.h"
#include "web/TourOrder.h"

#include <QList>
#include <QObject>
#include <QString>

namespace trasovka {

class TourOptimisation : public QObject {
    Q_OBJECT
public:
    explicit TourOptimisation(const DistanceService &service, QObject *parent = nullptr);
    // Aborts a run under way and waits for its thread. Emits nothing.
    ~TourOptimisation() override;

    // How long the search for an order of many places may take.
    void setBudget(const TourOrder::Budget &budget) { m_budget = budget; }

    // Orders the places (each once, in the dispatcher's order) for the store
    // (its gps the end it is asked with); a place whose locked is true stays
    // at its position. A place without coordinates fails at once, without
    // any request and without started(). A run under way is cancelled first.
    void start(const TourStop &store, const TourStops &places, const QList<bool> &locked = {});
    void start(const QString &sklad, const TourStops &places, const QList<bool> &locked = {})
    {
        start(TourStop{sklad, sklad}, places, locked);
    }
    void cancel() { m_fetch->cancel(); }
    bool isRunning() const { return m_fetch->isRunning(); }

signals:
    // The number of requests the run makes (0 when every leg is known).
    void started(int requests);
    void progressChanged(int requestsDone);
    // order: indexes into the places given to start(), the shortest tour's
    // visiting order; the dispatcher's own order when nothing is shorter.
    // legs: every leg between the store and the places, enough to sum up any
    // order without asking again.
    void finished(const QList<int> &order, const trasovka::LegDistances &legs);
    void failed(const QString &message);
    void cancelled();
    void ended();

private:
    LegFetch *m_fetch;
    TourOrder::Budget m_budget{std::chrono::milliseconds(300)};
};

} // namespace trasovka
