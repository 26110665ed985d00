#pragma once
// The local search for a tour whose pinned places stay where they are: only
// the free places move, among the free positions. Moving a place across a
// pinned one shifts the free places between, never the pinned place, so
// none of the moves of the unpinned search (which turn the whole tour) keep
// a pin; this search has its own: swapping two free places, reversing the
// free places of a stretch and moving one free place elsewhere.

#include "web/TourCosts.h"

#include <QList>

#include <chrono>
#include <cstdint>

namespace trasovka::tour {

// A short order (places 1..n) in which every pinned place is at its
// position; restarted from perturbed orders until the deadline or
// maxRestarts (0: as many as the time allows).
QList<int> pinnedSearch(const Costs &costs, const Pinned &pinned, std::uint64_t seed,
                        std::chrono::steady_clock::time_point deadline, int maxRestarts);

} // namespace trasovka::tour
