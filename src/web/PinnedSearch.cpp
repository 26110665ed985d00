#include "web/PinnedSearch.h"

#include <algorithm>
#include <cmath>

namespace trasovka::tour {

namespace {

// A move reaches at most this many free positions away: the gains of moves
// further apart are rare, and their cost grows with the stretch they span.
constexpr int kSpan = 50;

class Search {
public:
    Search(const Costs &costs, const Pinned &pinned, std::uint64_t seed,
           std::chrono::steady_clock::time_point deadline)
        : m_costs(costs), m_n(costs.ends - 1), m_random(seed), m_deadline(deadline), m_order(std::size_t(m_n), 0)
    {
        for (int k = 0; k < m_n; ++k) {
            if (pinned.at[std::size_t(k)] > 0)
                m_order[std::size_t(k)] = pinned.at[std::size_t(k)];
            else
                m_slots.push_back(k);
        }
        for (int end = 1; end <= m_n; ++end) {
            if (!pinned.kept[std::size_t(end)])
                m_unpinned.push_back(end);
        }
        m_free = int(m_slots.size());
    }

    QList<int> run(int maxRestarts)
    {
        nearestNeighbour();
        descend();
        std::vector<int> best = m_sequence;
        double bestLength = legs(0, m_n - 1);
        for (int restart = 0; m_free > 1 && (maxRestarts <= 0 || restart < maxRestarts); ++restart) {
            if (std::chrono::steady_clock::now() >= m_deadline)
                break;
            kick();
            descend();
            const double l = legs(0, m_n - 1);
            if (l <= bestLength) {
                best = m_sequence;
                bestLength = l;
            } else {
                m_sequence = best;
                place(0, m_free - 1);
            }
        }
        m_sequence = best;
        place(0, m_free - 1);
        return QList<int>(m_order.begin(), m_order.end());
    }

private:
    int end(int position) const { return position < 0 || position >= m_n ? 0 : m_order[std::size_t(position)]; }

    // The legs into the positions first..last and out of the last one.
    double legs(int first, int last) const
    {
        double sum = 0.0;
        for (int k = first - 1; k <= last; ++k)
            sum += m_costs(end(k), end(k + 1));
        return sum;
    }

    // The free places from free index lo to hi into their positions.
    void place(int lo, int hi)
    {
        for (int i = lo; i <= hi; ++i)
            m_order[std::size_t(m_slots[std::size_t(i)])] = m_sequence[std::size_t(i)];
    }

    void nearestNeighbour()
    {
        std::vector<char> used(std::size_t(m_n) + 1, 0);
        m_sequence.assign(std::size_t(m_free), 0);
        for (int i = 0; i < m_free; ++i) {
            const int from = end(m_slots[std::size_t(i)] - 1);
            int next = -1;
            for (int candidate : m_unpinned) {
                if (!used[std::size_t(candidate)] && (next < 0 || m_costs(from, candidate) < m_costs(from, next)))
                    next = candidate;
            }
            used[std::size_t(next)] = 1;
            m_sequence[std::size_t(i)] = next;
            m_order[std::size_t(m_slots[std::size_t(i)])] = next;
        }
    }

    double threshold() const { return -(m_costs.tolerance + 1e-13 * std::abs(legs(0, m_n - 1))); }

    // Each move is made, measured on the stretch it touches and undone when
    // it gains nothing; true when it stays.
    bool trySwap(int i, int j, double gain)
    {
        const int p = m_slots[std::size_t(i)], q = m_slots[std::size_t(j)];
        const auto around = [&] { return q == p + 1 ? legs(p, q) : legs(p, p) + legs(q, q); };
        const double before = around();
        std::swap(m_sequence[std::size_t(i)], m_sequence[std::size_t(j)]);
        place(i, i);
        place(j, j);
        if (around() - before < gain)
            return true;
        std::swap(m_sequence[std::size_t(i)], m_sequence[std::size_t(j)]);
        place(i, i);
        place(j, j);
        return false;
    }

    bool tryReverse(int i, int j, double gain)
    {
        const int p = m_slots[std::size_t(i)], q = m_slots[std::size_t(j)];
        const double before = legs(p, q);
        std::reverse(m_sequence.begin() + i, m_sequence.begin() + j + 1);
        place(i, j);
        if (legs(p, q) - before < gain)
            return true;
        std::reverse(m_sequence.begin() + i, m_sequence.begin() + j + 1);
        place(i, j);
        return false;
    }

    // The free place at index from goes to index to, the ones between shift.
    bool tryMove(int from, int to, double gain)
    {
        const int lo = std::min(from, to), hi = std::max(from, to);
        const int p = m_slots[std::size_t(lo)], q = m_slots[std::size_t(hi)];
        const double before = legs(p, q);
        const auto first = m_sequence.begin() + lo, last = m_sequence.begin() + hi + 1;
        if (from < to)
            std::rotate(first, first + 1, last);
        else
            std::rotate(first, last - 1, last);
        place(lo, hi);
        if (legs(p, q) - before < gain)
            return true;
        if (from < to)
            std::rotate(first, last - 1, last);
        else
            std::rotate(first, first + 1, last);
        place(lo, hi);
        return false;
    }

    void descend()
    {
        // Every move kept shortens the tour, so this ends; the cap only
        // guards against rounding that makes nothing look like a gain.
        const int sweeps = 10 * m_free + 100;
        for (int sweep = 0; sweep < sweeps; ++sweep) {
            bool improved = false;
            for (int i = 0; i < m_free; ++i) {
                if (std::chrono::steady_clock::now() >= m_deadline)
                    return;
                const double gain = threshold();
                const int last = std::min(m_free - 1, i + kSpan);
                for (int j = i + 1; j <= last; ++j) {
                    improved |= trySwap(i, j, gain);
                    improved |= tryReverse(i, j, gain);
                    improved |= tryMove(i, j, gain);
                    improved |= tryMove(j, i, gain);
                }
            }
            if (!improved)
                return;
        }
    }

    // Two neighbouring stretches of free places swap; too few free places
    // for that swap two of them.
    void kick()
    {
        if (m_free < 8) {
            const int i = m_random.below(m_free);
            const int j = (i + 1 + m_random.below(m_free - 1)) % m_free;
            std::swap(m_sequence[std::size_t(i)], m_sequence[std::size_t(j)]);
        } else {
            const int longest = std::max(1, std::min(kSpan, (m_free - 1) / 3));
            const int first = 1 + m_random.below(longest);
            const int second = 1 + m_random.below(longest);
            const int start = m_random.below(m_free - first - second + 1);
            const auto b = m_sequence.begin() + start;
            std::rotate(b, b + first, b + first + second);
        }
        place(0, m_free - 1);
    }

    const Costs &m_costs;
    const int m_n;
    Random m_random;
    const std::chrono::steady_clock::time_point m_deadline;
    std::vector<int> m_order;    // the end at each position
    std::vector<int> m_slots;    // the free positions, in order
    std::vector<int> m_unpinned; // the ends that are not pinned
    std::vector<int> m_sequence; // the free ends in the order of the free positions
    int m_free = 0;
};

} // namespace

QList<int> pinnedSearch(const Costs &costs, const Pinned &pinned, std::uint64_t seed,
                        std::chrono::steady_clock::time_point deadline, int maxRestarts)
{
    if (costs.ends < 2)
        return {};
    return Search(costs, pinned, seed, deadline).run(maxRestarts);
}

} // namespace trasovka::tour
