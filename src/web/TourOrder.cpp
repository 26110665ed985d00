#include "web/TourOrder.h"

#include "web/PinnedSearch.h"
#include "web/TourCosts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace trasovka {

TourMatrix::TourMatrix(int size)
    : m_size(std::max(size, 0))
    , m_cost(std::size_t(m_size) * std::size_t(m_size), 0.0)
{
}

namespace {

using tour::Costs;
using tour::Pinned;
using tour::Random;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Subset tables beyond this many places would take gigabytes.
constexpr int kExactMaximum = 20;

QList<int> heuristicOrder(const Costs &costs, const TourOrder::Budget &budget, const Pinned &pinned);

// Held-Karp: the cheapest way from the store through each subset of places,
// ending at each of its places, built up from the smaller subsets. A subset
// of k places fills the first k positions, so the place that may come next
// is known from its size alone: the pinned one, or any place not pinned.
QList<int> exactOrder(const Costs &costs, const TourOrder::Budget &budget, const Pinned &pinned)
{
    const int n = costs.ends - 1;
    if (n <= 0)
        return {};
    if (n == 1)
        return {1};
    if (n > kExactMaximum)
        return heuristicOrder(costs, budget, pinned);

    const std::size_t subsets = std::size_t(1) << n;
    const std::size_t width = std::size_t(n);
    const std::uint32_t all = std::uint32_t(subsets - 1);
    std::uint32_t free = all;
    for (int j = 0; j < n; ++j) {
        if (pinned.kept[std::size_t(j) + 1])
            free &= ~(1u << j);
    }
    std::vector<std::uint32_t> allowed(width);
    for (int k = 0; k < n; ++k)
        allowed[std::size_t(k)] = pinned.at[std::size_t(k)] > 0 ? 1u << (pinned.at[std::size_t(k)] - 1) : free;

    std::vector<double> best(subsets * width, kInfinity);
    std::vector<std::uint8_t> previous(subsets * width, 0);
    for (std::uint32_t first = allowed[0]; first != 0; first &= first - 1) {
        const int j = std::countr_zero(first);
        best[(std::size_t(1) << j) * width + std::size_t(j)] = costs(0, j + 1);
    }

    for (std::uint32_t visited = 1; visited < all; ++visited) {
        const double *here = best.data() + std::size_t(visited) * width;
        const std::uint32_t next = all & ~visited & allowed[std::size_t(std::popcount(visited))];
        if (next == 0)
            continue;
        for (std::uint32_t ends = visited; ends != 0; ends &= ends - 1) {
            const int last = std::countr_zero(ends);
            const double sofar = here[last];
            if (sofar == kInfinity)
                continue;
            const double *row = costs.row(last + 1) + 1;
            for (std::uint32_t open = next; open != 0; open &= open - 1) {
                const int next = std::countr_zero(open);
                const std::size_t cell = std::size_t(visited | (1u << next)) * width + std::size_t(next);
                const double v = sofar + row[next];
                if (v < best[cell]) {
                    best[cell] = v;
                    previous[cell] = std::uint8_t(last);
                }
            }
        }
    }

    int last = 0;
    double shortest = kInfinity;
    for (int j = 0; j < n; ++j) {
        const double v = best[std::size_t(all) * width + std::size_t(j)] + costs(j + 1, 0);
        if (v < shortest) {
            shortest = v;
            last = j;
        }
    }
    QList<int> order(n);
    std::uint32_t visited = all;
    for (int k = n - 1; k >= 0; --k) {
        order[k] = last + 1;
        const int before = previous[std::size_t(visited) * width + std::size_t(last)];
        visited &= ~(1u << last);
        last = before;
    }
    return order;
}

// Iterated local search on one cyclic tour of all ends (the store is an end
// like any other; the tour is turned to start at it only when it is read).
//
// Reversing a stretch of a tour reverses every leg inside it, which in an
// asymmetric matrix changes their cost. Prefix sums of the legs in both
// directions along the current tour give that change for any stretch at once.
class Search {
public:
    Search(const Costs &costs, std::uint64_t seed, std::chrono::steady_clock::time_point deadline)
        : m_costs(costs)
        , m_n(costs.ends)
        , m_random(seed)
        , m_deadline(deadline)
    {
        buildNeighbours();
        m_tour.resize(std::size_t(m_n));
        m_pos.resize(std::size_t(m_n));
        m_forward.resize(std::size_t(m_n) + 1);
        m_backward.resize(std::size_t(m_n) + 1);
        m_buffer.resize(std::size_t(m_n));
        m_active.assign(std::size_t(m_n), 0);
    }

    QList<int> run(int maxRestarts)
    {
        nearestNeighbour();
        for (int end = m_n - 1; end >= 0; --end)
            activate(end);
        descend();
        std::vector<int> best = m_tour;
        double bestLength = length();

        for (int restart = 0; maxRestarts <= 0 || restart < maxRestarts; ++restart) {
            if (std::chrono::steady_clock::now() >= m_deadline)
                break;
            kick();
            descend();
            const double l = length();
            // Equal tours are taken too: drifting across a plateau finds
            // ways out of it that the same tour kicked again would not.
            if (l <= bestLength) {
                best = m_tour;
                bestLength = l;
            } else {
                m_tour = best;
                refresh();
            }
        }
        return storeFirst(best);
    }

private:
    struct Move {
        enum Kind { None, TwoOpt, OrOpt } kind = None;
        double delta = 0.0;
        int i = 0; // 2-opt: position of the end before the stretch; Or-opt: first position of the segment
        int j = 0; // 2-opt: position of the stretch's last end; Or-opt: position after which it goes
        int length = 0;
        bool reversed = false;
    };

    int wrap(int position) const { return position >= m_n ? position - m_n : position < 0 ? position + m_n : position; }
    double length() const { return m_forward[std::size_t(m_n)]; }

    // Cost of the legs from position u forward to position v, as they run
    // now and as they would run reversed.
    double forwardPath(int u, int v) const
    {
        return u <= v ? m_forward[v] - m_forward[u] : m_forward[m_n] - m_forward[u] + m_forward[v];
    }
    double backwardPath(int u, int v) const
    {
        return u <= v ? m_backward[v] - m_backward[u] : m_backward[m_n] - m_backward[u] + m_backward[v];
    }

    void refresh()
    {
        m_forward[0] = 0.0;
        m_backward[0] = 0.0;
        for (int k = 0; k < m_n; ++k) {
            const int a = m_tour[k];
            const int b = m_tour[k + 1 == m_n ? 0 : k + 1];
            m_pos[a] = k;
            m_forward[k + 1] = m_forward[k] + m_costs(a, b);
            m_backward[k + 1] = m_backward[k] + m_costs(b, a);
        }
    }

    void activate(int end)
    {
        if (!m_active[end]) {
            m_active[end] = 1;
            m_queue.push_back(end);
        }
    }

    void buildNeighbours()
    {
        m_k = std::min(m_n - 1, 10);
        m_out.resize(std::size_t(m_n) * std::size_t(m_k));
        m_in.resize(std::size_t(m_n) * std::size_t(m_k));
        std::vector<int> others;
        others.reserve(std::size_t(m_n));
        for (int a = 0; a < m_n; ++a) {
            others.clear();
            for (int b = 0; b < m_n; ++b) {
                if (b != a)
                    others.push_back(b);
            }
            const auto pick = [&](std::vector<int> &into, auto cost) {
                std::partial_sort(others.begin(), others.begin() + m_k, others.end(), [&](int x, int y) {
                    const double cx = cost(x), cy = cost(y);
                    return cx < cy || (cx == cy && x < y);
                });
                std::copy_n(others.begin(), m_k, into.begin() + std::ptrdiff_t(a) * m_k);
            };
            pick(m_out, [&](int b) { return m_costs(a, b); });
            pick(m_in, [&](int b) { return m_costs(b, a); });
        }
    }

    void nearestNeighbour()
    {
        std::vector<char> used(std::size_t(m_n), 0);
        int at = 0;
        used[0] = 1;
        m_tour[0] = 0;
        for (int k = 1; k < m_n; ++k) {
            int next = -1;
            for (int b = 0; b < m_n; ++b) {
                if (!used[b] && (next < 0 || m_costs(at, b) < m_costs(at, next)))
                    next = b;
            }
            used[next] = 1;
            m_tour[k] = next;
            at = next;
        }
        refresh();
    }

    // A double bridge: two neighbouring stretches swap places. No local move
    // of the search undoes it in one step, and nothing is reversed, which
    // keeps the legs' directions. Short stretches keep the change local, so
    // the tour stays as good elsewhere.
    void kick()
    {
        const int longest = std::max(1, std::min(50, (m_n - 1) / 3));
        const int start = m_random.below(m_n);
        const int first = 1 + m_random.below(longest);
        const int second = 1 + m_random.below(longest);
        const int b = wrap(start + 1);
        const int c = wrap(start + 1 + first);
        for (int k = 0; k < second; ++k)
            m_buffer[k] = m_tour[wrap(c + k)];
        for (int k = 0; k < first; ++k)
            m_buffer[second + k] = m_tour[wrap(b + k)];
        for (int k = 0; k < first + second; ++k)
            m_tour[wrap(b + k)] = m_buffer[k];
        activate(m_tour[start]);
        activate(m_tour[b]);
        activate(m_tour[wrap(b + second - 1)]);
        activate(m_tour[wrap(b + second)]);
        activate(m_tour[wrap(b + first + second - 1)]);
        activate(m_tour[wrap(b + first + second)]);
        refresh();
    }

    // 2-opt: legs x -> x' and y -> y' give way to x -> y and x' -> y', the
    // stretch x'..y running backwards.
    void tryTwoOpt(int i, int j, Move &best) const
    {
        i = wrap(i);
        j = wrap(j);
        const int i1 = wrap(i + 1);
        if (j == i || j == i1)
            return;
        const int j1 = wrap(j + 1);
        const int x = m_tour[i], x1 = m_tour[i1], y = m_tour[j], y1 = m_tour[j1];
        const double delta = m_costs(x, y) + m_costs(x1, y1) - m_costs(x, x1) - m_costs(y, y1)
                + backwardPath(i1, j) - forwardPath(i1, j);
        if (delta < best.delta) {
            best.kind = Move::TwoOpt;
            best.delta = delta;
            best.i = i;
            best.j = j;
        }
    }

    // Or-opt: the segment of length places from position s moves between
    // position p and the one after it, either way round.
    void tryOrOpt(int s, int length, int p, Move &best) const
    {
        p = wrap(p);
        if (wrap(p - s) < length || wrap(p + 1 - s) < length)
            return;
        const int e = wrap(s + length - 1);
        const int prev = m_tour[wrap(s - 1)], next = m_tour[wrap(e + 1)];
        const int first = m_tour[s], last = m_tour[e];
        const int a = m_tour[p], b = m_tour[wrap(p + 1)];
        const double removed = m_costs(prev, first) + m_costs(last, next) + m_costs(a, b);
        const double bridged = m_costs(prev, next);
        const double ahead = bridged + m_costs(a, first) + m_costs(last, b) - removed;
        if (ahead < best.delta) {
            best = {Move::OrOpt, ahead, s, p, length, false};
        }
        if (length > 1) {
            const double back = bridged + m_costs(a, last) + m_costs(first, b) - removed + backwardPath(s, e)
                    - forwardPath(s, e);
            if (back < best.delta)
                best = {Move::OrOpt, back, s, p, length, true};
        }
    }

    Move bestMoveAround(int a) const
    {
        Move best;
        best.delta = -(m_costs.tolerance + 1e-13 * std::abs(length()));
        const int at = m_pos[a];
        const int *out = m_out.data() + std::ptrdiff_t(a) * m_k;
        const int *in = m_in.data() + std::ptrdiff_t(a) * m_k;
        for (int k = 0; k < m_k; ++k) {
            const int o = m_pos[out[k]];
            const int i = m_pos[in[k]];
            tryTwoOpt(at, o, best);          // a -> neighbour after a
            tryTwoOpt(at - 1, o - 1, best);  // a -> neighbour after the end before a
            tryTwoOpt(i, at, best);          // neighbour -> a
            tryTwoOpt(i - 1, at - 1, best);  // neighbour -> the end after a
        }
        if (m_n < 5)
            return best;
        for (int length = 1; length <= 3 && length <= m_n - 3; ++length) {
            for (int s : {at, wrap(at - length + 1)}) {
                const int e = wrap(s + length - 1);
                const int first = m_tour[s], last = m_tour[e];
                const int *firstOut = m_out.data() + std::ptrdiff_t(first) * m_k;
                const int *firstIn = m_in.data() + std::ptrdiff_t(first) * m_k;
                const int *lastOut = m_out.data() + std::ptrdiff_t(last) * m_k;
                const int *lastIn = m_in.data() + std::ptrdiff_t(last) * m_k;
                for (int k = 0; k < m_k; ++k) {
                    tryOrOpt(s, length, m_pos[lastOut[k]] - 1, best);
                    tryOrOpt(s, length, m_pos[firstIn[k]], best);
                    if (length > 1) {
                        tryOrOpt(s, length, m_pos[firstOut[k]] - 1, best);
                        tryOrOpt(s, length, m_pos[lastIn[k]], best);
                    }
                }
                if (length == 1)
                    break;
            }
        }
        return best;
    }

    void apply(const Move &move)
    {
        if (move.kind == Move::TwoOpt) {
            const int i1 = wrap(move.i + 1);
            const int j1 = wrap(move.j + 1);
            activate(m_tour[move.i]);
            activate(m_tour[i1]);
            activate(m_tour[move.j]);
            activate(m_tour[j1]);
            const int count = wrap(move.j - i1) + 1;
            for (int u = i1, v = move.j, k = 0; k < count / 2; ++k, u = wrap(u + 1), v = wrap(v - 1))
                std::swap(m_tour[u], m_tour[v]);
        } else {
            const int s = move.i, e = wrap(move.i + move.length - 1);
            activate(m_tour[wrap(s - 1)]);
            activate(m_tour[wrap(e + 1)]);
            activate(m_tour[move.j]);
            activate(m_tour[wrap(move.j + 1)]);
            activate(m_tour[s]);
            activate(m_tour[e]);
            int w = 0;
            for (int k = wrap(e + 1), left = m_n - move.length; left > 0; k = wrap(k + 1), --left) {
                m_buffer[w++] = m_tour[k];
                if (k == move.j) {
                    for (int q = 0; q < move.length; ++q)
                        m_buffer[w++] = m_tour[move.reversed ? wrap(e - q) : wrap(s + q)];
                }
            }
            std::swap(m_tour, m_buffer);
        }
        refresh();
    }

    void descend()
    {
        // Every move shortens the tour, so this ends; the cap only guards
        // against rounding that makes nothing look like a gain forever. A
        // descent from the nearest-neighbour tour takes far fewer moves.
        long long moves = 0;
        const long long cap = 20LL * m_n * m_n + 1000;
        while (!m_queue.empty()) {
            const int a = m_queue.back();
            m_queue.pop_back();
            m_active[a] = 0;
            const Move move = bestMoveAround(a);
            if (move.kind == Move::None)
                continue;
            apply(move);
            activate(a);
            if (++moves >= cap
                || ((moves & 255) == 0 && std::chrono::steady_clock::now() >= m_deadline)) {
                break;
            }
        }
        for (int end : m_queue)
            m_active[end] = 0;
        m_queue.clear();
    }

    QList<int> storeFirst(const std::vector<int> &tour) const
    {
        const auto store = std::find(tour.begin(), tour.end(), 0) - tour.begin();
        QList<int> order;
        order.reserve(m_n - 1);
        for (int k = 1; k < m_n; ++k)
            order.append(tour[std::size_t((store + k) % m_n)]);
        return order;
    }

    const Costs &m_costs;
    const int m_n;
    Random m_random;
    const std::chrono::steady_clock::time_point m_deadline;
    int m_k = 0;
    std::vector<int> m_out, m_in; // the m_k cheapest ends to go to and to come from, per end
    std::vector<int> m_tour, m_pos, m_buffer;
    std::vector<double> m_forward, m_backward;
    std::vector<char> m_active;
    std::vector<int> m_queue;
};

QList<int> heuristicOrder(const Costs &costs, const TourOrder::Budget &budget, const Pinned &pinned)
{
    // With three places or fewer there is nothing to search for.
    if (costs.ends - 1 <= 3)
        return exactOrder(costs, budget, pinned);
    // A budget beyond a day means no limit; the clock must not overflow.
    const auto time = std::clamp(budget.time, std::chrono::milliseconds(0), std::chrono::milliseconds(std::chrono::hours(24)));
    const auto deadline = std::chrono::steady_clock::now() + time;
    if (pinned.any())
        return tour::pinnedSearch(costs, pinned, budget.seed, deadline, budget.maxRestarts);
    return Search(costs, budget.seed, deadline).run(budget.maxRestarts);
}

} // namespace

namespace TourOrder {

double length(const TourMatrix &matrix, const QList<int> &order)
{
    // A leg nobody could tell makes the tour impossible, not shorter: NaN
    // would make any comparison of lengths false.
    const auto leg = [&](int from, int to) {
        if (from < 0 || to < 0 || from >= matrix.size() || to >= matrix.size())
            return kInfinity;
        const double v = matrix.at(from, to);
        return std::isfinite(v) ? v : kInfinity;
    };
    if (order.isEmpty())
        return 0.0;
    double sum = leg(0, order.first());
    for (qsizetype k = 1; k < order.size(); ++k)
        sum += leg(order[k - 1], order[k]);
    return sum + leg(order.last(), 0);
}

QList<int> exact(const TourMatrix &matrix, const Pins &pins)
{
    if (matrix.size() < 2)
        return {};
    return exactOrder(tour::costsOf(matrix), Budget{}, Pinned(pins, matrix.places()));
}

QList<int> heuristic(const TourMatrix &matrix, const Budget &budget, const Pins &pins)
{
    if (matrix.size() < 2)
        return {};
    return heuristicOrder(tour::costsOf(matrix), budget, Pinned(pins, matrix.places()));
}

QList<int> best(const TourMatrix &matrix, const Budget &budget, const Pins &pins)
{
    return matrix.places() <= ExactLimit ? exact(matrix, pins) : heuristic(matrix, budget, pins);
}

} // namespace TourOrder

} // namespace trasovka
