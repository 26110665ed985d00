#pragma once
// Requests to one web service go out one at a time and at least a set gap
// apart, whoever sends them: the geocoding run and the store's place both ask
// the geocoding service, and neither knows when the other asked last.
//
// A sender books the next free moment and sends then; the booking itself
// keeps the service's next sender the gap behind it. Safe from any thread.

#include <QString>

#include <chrono>

namespace trasovka {

class ServicePacing {
public:
    using Clock = std::chrono::steady_clock;

    // The pacing of the service at this address (its URL without the query).
    static ServicePacing &of(const QString &serviceUrl);

    // The moment the caller may send its request: now, or the gap after the
    // moment booked last. Booked for the caller.
    Clock::time_point book(std::chrono::milliseconds gap);
    // Books and waits until then (blocking the calling thread).
    void waitForTurn(std::chrono::milliseconds gap);

private:
    ServicePacing() = default;
    Clock::time_point m_last{};
    bool m_booked = false;
};

} // namespace trasovka
