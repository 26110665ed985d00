#pragma once
// The shortest visiting order of the overview's places: the distances between
// the store and every place, from the cache and in blocks from the distance
// service, then the order that makes store -> places -> store shortest.
//
// Like the route measurement it asks on a thread of its own and reports on
// the thread it lives on; every start() that gets as far as started() ends
// with exactly one of finished(), failed() or cancelled(), followed by ended().

#include "app/ServiceSettings.h"
#include "web/DistanceMatrix.h"
#include "web/RouteDistances.h"
#include "web/TourOrder.h"
#include "web/UncachedFetch.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

namespace trasovka {

class DistanceCache;

class TourOptimisation : public QObject {
    Q_OBJECT
public:
    explicit TourOptimisation(const ServiceSettings &settings, QObject *parent = nullptr);
    // Aborts a run under way and waits for its thread. Emits nothing.
    ~TourOptimisation() override;

    void setSettings(const ServiceSettings &settings) { m_settings = settings; }
    void setReplyFile(const QString &path) { m_replyFile = path; }
    void setFetchTimeouts(const FetchTimeouts &timeouts) { m_timeouts = timeouts; }
    void setCache(DistanceCache *cache) { m_cache = cache; }
    // How long the search for an order of many places may take.
    void setBudget(const TourOrder::Budget &budget) { m_budget = budget; }

    // Orders the places (each once, in the dispatcher's order) for the store
    // place sklad. A place without coordinates fails at once, without any
    // request and without started(). A run under way is cancelled first.
    void start(const QString &sklad, const QList<RouteStop> &places);
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    // The number of requests the run makes (0 when every leg is known).
    void started(int requests);
    void progressChanged(int requestsDone);
    // order: indexes into the places given to start(), the shortest tour's
    // visiting order; the dispatcher's own order when nothing is shorter.
    // legs: every leg between the store and the places, enough to sum up any
    // order without asking again.
    void finished(const QList<int> &order, const LegDistances &legs);
    void failed(const QString &message);
    void cancelled();
    void ended();

private:
    struct Plan {
        ServiceSettings settings;
        QString replyFile;
        FetchTimeouts timeouts;
        TourOrder::Budget budget;
        QString sklad;
        QList<RouteStop> places;
        LegDistances known;
        QList<DistanceMatrix::Block> blocks;
    };

    void run(const Plan &plan, quint64 run);
    void onProgress(quint64 run, int value);
    void onEnd(quint64 run, bool ok, const QString &message, const QList<int> &order, const LegDistances &legs,
               const LegDistances &fetched);
    void stopWorker();

    ServiceSettings m_settings;
    QString m_replyFile;
    FetchTimeouts m_timeouts;
    TourOrder::Budget m_budget{std::chrono::milliseconds(300)};
    DistanceCache *m_cache = nullptr;
    std::thread m_worker;
    std::atomic<bool> m_abort{false};
    quint64 m_run = 0;
    bool m_running = false;
};

} // namespace trasovka
