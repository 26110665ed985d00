#pragma once
// What the searches for a visiting order share inside the library: the
// distances as they search them, the random numbers they draw and the places
// the dispatcher keeps where they are. Not for use outside src/web.

#include "web/TourOrder.h"

#include <cstdint>
#include <vector>

namespace trasovka::tour {

// The distances as the search sees them: one flat array, every value finite.
// A distance nobody could tell (infinite, not a number) costs more than any
// tour of known distances, so a tour takes one only when there is no other
// way, and as few of them as it can.
struct Costs {
    int ends = 0;
    std::vector<double> cost;
    // How small a change of length still counts as one, given the magnitude
    // of the distances.
    double tolerance = 0.0;

    double operator()(int from, int to) const { return cost[std::size_t(from) * std::size_t(ends) + std::size_t(to)]; }
    const double *row(int from) const { return cost.data() + std::size_t(from) * std::size_t(ends); }
};

Costs costsOf(const TourMatrix &matrix);

// A small generator of our own: the standard distributions may differ
// between libraries, and a seed must give the same tour everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    int below(int bound) { return int(next() % std::uint64_t(bound)); }

private:
    std::uint64_t m_state;
};

// Where the kept places stand: at[k] is the end (1..n) that must be k-th in
// the order, -1 where any free end may go; kept[end] says whether an end
// stands fixed. Pins that name no place or a place already pinned are
// dropped: the order they ask for could not exist.
struct Pinned {
    std::vector<int> at;
    std::vector<char> kept; // by end, 0..n; the store is never kept here
    int count = 0;

    Pinned(const TourOrder::Pins &pins, int places);
    bool any() const { return count > 0; }
};

} // namespace trasovka::tour
