#pragma once
// The visiting order of a delivery tour: the store, every place once, and the
// store again, as short as the distances between them allow.
//
// The distances come as a square matrix whose row and column 0 are the store
// and 1..n the places. A distance may differ by direction (one-way streets,
// a motorway exit on one side only), so nothing here assumes the matrix is
// symmetric. Up to ExactLimit places the order is found exactly (dynamic
// programming over subsets of places); above that a local search finds a
// tour close to the best one within a time budget.
//
// The dispatcher may keep places where they are: every search takes pins,
// and a pinned place is at its position in every order it returns.
//
// Everything here is pure: no requests, no database, no widgets.

#include <QList>

#include <chrono>
#include <cstdint>
#include <vector>

namespace trasovka {

class TourMatrix {
public:
    TourMatrix() = default;
    // size ends (the store and size - 1 places), every distance 0.
    explicit TourMatrix(int size);

    int size() const { return m_size; }
    int places() const { return m_size > 0 ? m_size - 1 : 0; }
    double at(int from, int to) const { return m_cost[std::size_t(from) * std::size_t(m_size) + std::size_t(to)]; }
    void set(int from, int to, double cost) { m_cost[std::size_t(from) * std::size_t(m_size) + std::size_t(to)] = cost; }

private:
    int m_size = 0;
    std::vector<double> m_cost;
};

namespace TourOrder {

// Above this many places the exact order is no longer sought: its work grows
// with 2^n * n^2.
constexpr int ExactLimit = 12;

// pins[k] is the place (1..n) that must be the k-th of the order; 0 where
// any place may be. Shorter than the order: the positions after it are free.
// A pin naming no place, or a place pinned before, is left out.
using Pins = QList<int>;

// The length of store -> order... -> store, where order lists place indexes
// 1..n, each once.
double length(const TourMatrix &matrix, const QList<int> &order);

// The shortest order exactly. Ties go to the order found first; callers that
// care about keeping the dispatcher's order compare lengths themselves.
// Meant for at most ExactLimit places (it works up to 20, slowly).
QList<int> exact(const TourMatrix &matrix, const Pins &pins = {});

struct Budget {
    std::chrono::milliseconds time{200};
    // The search is random; the same seed and the same matrix give the same
    // tour when the time budget is not what ends it.
    std::uint64_t seed = 1;
    // 0: as many restarts as the time allows.
    int maxRestarts = 0;
};

// A short order by construction followed by 2-opt and Or-opt moves, restarted
// from perturbed tours while the budget lasts; the best tour seen is returned.
// With pins, the free places move among the free positions only.
QList<int> heuristic(const TourMatrix &matrix, const Budget &budget = {}, const Pins &pins = {});

// exact() up to ExactLimit places, heuristic() above. The identity order for
// one place, an empty order for none.
QList<int> best(const TourMatrix &matrix, const Budget &budget = {}, const Pins &pins = {});

} // namespace TourOrder

} // namespace trasovka
