#pragma once
// One run that gets road distances, whatever the provider: the legs known
// from the cache are taken, the rest are asked of the provider in requests
// within its limits (and its pause between them), and what was fetched is
// kept in the cache. Measuring a tour and ordering it both go this way.
//
// The requests run on a thread of the run's own, so the window that waits
// keeps working; the run reports on the thread it lives on. Every start()
// ends with exactly one of finished() or cancelled(), followed by ended();
// reports of a run that was cancelled or replaced never arrive.

#include "web/DistanceProvider.h"
#include "web/DistanceService.h"

#include <QObject>

#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace trasovka {

class LegFetch : public QObject {
    Q_OBJECT
public:
    enum class Shape {
        // Each leg a request of its own, in the order given; the run stops
        // at the first leg that cannot be had (a tour measured leg by leg).
        Path,
        // The legs in blocks of the matrix of their ends, as large as the
        // provider takes; a leg without a route does not stop the others.
        Matrix,
    };

    // Work on the run's thread once the legs are there (the search for an
    // order); what it makes comes with finished(). It is to give up soon
    // once abort is set.
    using Work = std::function<std::any(const LegDistances &legs, const std::atomic<bool> &abort)>;

    struct Outcome {
        LegDistances legs;      // every wanted leg that could be had, known or fetched
        int requests = 0;       // requests the run had to make
        int failedRequest = -1; // the request (from 0) that got no usable answer; -1 none
        QString failure;        // what the service said of it, when it said anything ("... HTTP 503.")
        QString error;          // a file that could not be written; empty otherwise
        std::any work;
    };

    // The provider, the cache, the reply file and the time-outs are the
    // service's as they are when a run starts; it must outlive the run.
    explicit LegFetch(const DistanceService &service, QObject *parent = nullptr);
    // Drops a run under way and waits for its thread, which gives up its
    // request within a few tens of milliseconds. Emits nothing.
    ~LegFetch() override;

    const DistanceService &service() const { return m_service; }

    // Gets the wanted legs between the ends (a run under way is cancelled
    // first). started() tells how many requests it makes.
    void start(const QList<Leg> &wanted, Shape shape, Work work = {});
    // The legs of the run under way that the cache had.
    const LegDistances &known() const { return m_known; }
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    void started(int requests);
    // After each request: how many are done, and the legs that one brought.
    void progressChanged(int done, const trasovka::LegDistances &fetched);
    void finished(const trasovka::LegFetch::Outcome &outcome);
    void cancelled();
    void ended();

private:
    struct Plan;
    void run(std::shared_ptr<const Plan> plan, quint64 run);
    void onProgress(quint64 run, int done, const LegDistances &fetched);
    void onEnd(quint64 run, Outcome outcome, const LegDistances &fetched);
    void stopWorker();

    const DistanceService &m_service;
    // What the run under way was started with.
    std::shared_ptr<const DistanceProvider> m_provider;
    DistanceCache *m_cache = nullptr;
    LegDistances m_known;
    std::thread m_worker;
    std::atomic<bool> m_abort{false};
    quint64 m_run = 0;
    bool m_running = false;
};

} // namespace trasovka

Q_DECLARE_METATYPE(trasovka::LegFetch::Outcome)
