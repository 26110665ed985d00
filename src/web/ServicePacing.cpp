/*
 * Keeps one pacing per service address, created on first use and never dropped, so the reference
 * of() returns stays valid. All pacings share one mutex, so no two bookings of any service
 * overlap.
 */
#include "web/ServicePacing.h"

#include <QHash>

#include <memory>
#include <mutex>
#include <thread>

namespace trasovka {

namespace {

std::mutex &pacingMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

ServicePacing &ServicePacing::of(const QString &serviceUrl)
{
    static QHash<QString, std::shared_ptr<ServicePacing>> services;
    const std::lock_guard lock(pacingMutex());
    // The query is cut off: "u?a=1" and "u?b=2" share a pacing.
    const QString key = serviceUrl.section(QLatin1Char('?'), 0, 0);
    auto &pacing = services[key];
    if (!pacing)
        pacing.reset(new ServicePacing);
    return *pacing;
}

ServicePacing::Clock::time_point ServicePacing::book(std::chrono::milliseconds gap)
{
    const std::lock_guard lock(pacingMutex());
    const Clock::time_point now = Clock::now();
    // The first booking goes now; later ones at now or the gap after the last, whichever is later.
    // Example: last at t with a gap of 1000 ms, asked at t+300 ms, gives t+1000 ms.
    const Clock::time_point turn = m_booked ? std::max(now, m_last + gap) : now;
    m_last = turn;
    m_booked = true;
    return turn;
}

void ServicePacing::waitForTurn(std::chrono::milliseconds gap)
{
    std::this_thread::sleep_until(book(gap));
}

} // namespace trasovka
