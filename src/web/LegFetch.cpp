#include "web/LegFetch.h"

#include "app/Error.h"
#include "web/DistanceCache.h"

#include <QSet>

#include <chrono>
#include <exception>

namespace trasovka {

struct LegFetch::Plan {
    std::shared_ptr<const DistanceProvider> provider;
    QString replyFile;
    FetchTimeouts timeouts;
    Shape shape = Shape::Path;
    QList<DistanceBlock> blocks;
    LegDistances known;
    Work work;
};

namespace {

// The provider's pause between two requests, given up at once when the run is.
void pauseBetweenRequests(std::chrono::milliseconds pause, const std::atomic<bool> &abort)
{
    const auto until = std::chrono::steady_clock::now() + pause;
    while (!abort && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(AbortCheckMs), until - std::chrono::steady_clock::now()));
}

} // namespace

LegFetch::LegFetch(const DistanceService &service, QObject *parent) : QObject(parent), m_service(service) {}

LegFetch::~LegFetch()
{
    stopWorker();
}

void LegFetch::stopWorker()
{
    m_abort = true;
    if (m_worker.joinable())
        m_worker.join();
}

void LegFetch::start(const QList<Leg> &wanted, Shape shape, Work work)
{
    cancel();
    stopWorker();

    m_provider = m_service.provider();
    m_cache = m_service.cache();
    auto plan = std::make_shared<Plan>();
    plan->provider = m_provider;
    plan->replyFile = m_service.replyFile();
    plan->timeouts = m_service.fetchTimeouts();
    plan->shape = shape;
    plan->work = std::move(work);
    if (m_cache)
        plan->known = m_cache->find(m_provider->name(), wanted);
    m_known = plan->known;

    QList<Leg> missing;
    QSet<Leg> seen;
    for (const Leg &leg : wanted) {
        if (leg.origin != leg.destination && !plan->known.contains(leg) && !seen.contains(leg)) {
            seen.insert(leg);
            missing.append(leg);
        }
    }
    if (shape == Shape::Path) {
        for (const Leg &leg : std::as_const(missing))
            plan->blocks.append({{leg.origin}, {leg.destination}});
    } else {
        QStringList ends;
        for (const Leg &leg : wanted) {
            if (!ends.contains(leg.origin))
                ends.append(leg.origin);
            if (!ends.contains(leg.destination))
                ends.append(leg.destination);
        }
        plan->blocks = distanceBlocks(ends, missing, m_provider->limits());
    }

    m_running = true;
    const quint64 run = ++m_run;
    emit started(int(plan->blocks.size()));
    if (!m_running || run != m_run)
        return; // a receiver cancelled it, or started another

    m_abort = false;
    m_worker = std::thread(&LegFetch::run, this, std::shared_ptr<const Plan>(std::move(plan)), run);
}

void LegFetch::cancel()
{
    if (!m_running)
        return;
    m_running = false;
    ++m_run;
    stopWorker();
    emit cancelled();
    emit ended();
}

void LegFetch::run(std::shared_ptr<const Plan> plan, quint64 run)
{
    Outcome outcome;
    outcome.requests = int(plan->blocks.size());
    outcome.legs = plan->known;
    LegDistances fetched;
    const auto end = [&] {
        QMetaObject::invokeMethod(
            this, [this, run, outcome, fetched] { onEnd(run, outcome, fetched); }, Qt::QueuedConnection);
    };

    try {
        const DistanceLimits limits = plan->provider->limits();
        for (qsizetype i = 0; i < plan->blocks.size(); ++i) {
            const DistanceBlock &block = plan->blocks.at(i);
            if (i > 0 && limits.pause.count() > 0)
                pauseBetweenRequests(limits.pause, m_abort);
            if (m_abort)
                return;
            // The reply is read from memory: another request may rewrite the
            // shared reply file meanwhile.
            QByteArray reply;
            int status = 0;
            const FetchResult result =
                FetchReply(plan->provider->requestUrl(block), plan->replyFile, plan->timeouts, m_abort, reply, &status);
            if (m_abort)
                return;
            const std::optional<BlockReply> answer =
                result == FetchResult::Whole ? plan->provider->legs(reply, block) : std::nullopt;
            if (!answer) {
                outcome.failedRequest = int(i);
                if (result == FetchResult::ErrorStatus)
                    outcome.failure = httpErrorText(status);
                end();
                return;
            }
            fetched.insert(answer->legs);
            outcome.legs.insert(answer->legs);
            QMetaObject::invokeMethod(
                this, [this, run, done = int(i) + 1, legs = answer->legs] { onProgress(run, done, legs); },
                Qt::QueuedConnection);
            if (plan->shape == Shape::Path && !answer->failures.isEmpty())
                break; // the tour cannot go on past a leg without a distance
        }
        if (plan->work)
            outcome.work = plan->work(outcome.legs, m_abort);
        if (m_abort)
            return;
    } catch (const Error &e) {
        outcome.error = e.message();
    } catch (const std::exception &e) {
        outcome.error = QString::fromLocal8Bit(e.what());
    }
    end();
}

void LegFetch::onProgress(quint64 run, int done, const LegDistances &fetched)
{
    if (m_running && run == m_run)
        emit progressChanged(done, fetched);
}

void LegFetch::onEnd(quint64 run, Outcome outcome, const LegDistances &fetched)
{
    if (!m_running || run != m_run)
        return;
    m_running = false;
    // The report was the thread's last act.
    if (m_worker.joinable())
        m_worker.join();
    // Legs had before a later request failed are as good as any.
    if (m_cache)
        m_cache->store(m_provider->name(), fetched);
    emit finished(outcome);
    emit ended();
}

} // namespace trasovka
