/*
 * Turns a distance matrix into the costs the tour searches use, and maps pins onto positions.
 * costsOf() clamps every finite distance to a limit that keeps a tour's sum finite and gives each
 * unknown distance a cost well above the largest known one. It also derives a comparison tolerance
 * from the typical known distance. Pinned records, for each position, the end pinned there and,
 * for each end, whether it is pinned.
 */
#include "web/TourCosts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trasovka::tour {

Costs costsOf(const TourMatrix &matrix)
{
    Costs costs;
    const int n = matrix.size();
    costs.ends = n;
    costs.cost.assign(std::size_t(n) * std::size_t(n), 0.0);
    // Keeps every sum over a tour finite, even of absurd distances.
    const double limit = std::numeric_limits<double>::max() / (4.0 * double(n + 1));
    double largest = 0.0;
    double total = 0.0; // of the known distances, each divided by how many there can be
    // The number of off-diagonal entries; with one end it is 1, not 0, so the division below is
    // defined.
    const double pairs = double(n) * double(std::max(n - 1, 1));
    int known = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double v = matrix.at(i, j);
            if (i != j && std::isfinite(v)) {
                largest = std::max(largest, std::min(std::abs(v), limit));
                total += std::min(std::abs(v), limit) / pairs;
                ++known;
            }
        }
    }
    // Example: with the largest known distance at 120 and n = 10, an unknown leg costs 121 * 2 *
    // 11 = 2662.
    const double unknown = std::min((largest + 1.0) * 2.0 * double(n + 1), limit);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double v = matrix.at(i, j);
            costs.cost[std::size_t(i) * std::size_t(n) + std::size_t(j)] =
                    i == j ? 0.0 : std::isfinite(v) ? std::clamp(v, -limit, limit) : unknown;
        }
    }
    // Dividing each term first keeps the running sum from overflowing; multiplying back gives the
    // mean. Example: pairs 6 and known 10, 20, 30, 40 give 100/6 * 6/4 = 25.
    const double typical = known > 0 ? std::min(total * (pairs / known), limit) : 1.0;
    costs.tolerance = 1e-9 * std::max(typical, std::numeric_limits<double>::min());
    return costs;
}

// pins[k] is the end pinned at position k. An end outside 1..places, or one pinned earlier, is
// skipped, so with 3 places, pins 0, 3, 3 pin end 3 at position 1 and leave position 2 at -1.
Pinned::Pinned(const TourOrder::Pins &pins, int places)
    : at(std::size_t(std::max(places, 0)), -1), kept(std::size_t(std::max(places, 0)) + 1, 0)
{
    for (qsizetype k = 0; k < pins.size() && k < places; ++k) {
        const int end = pins.at(k);
        if (end < 1 || end > places || kept[std::size_t(end)])
            continue;
        at[std::size_t(k)] = end;
        kept[std::size_t(end)] = 1;
        ++count;
    }
}

} // namespace trasovka::tour
