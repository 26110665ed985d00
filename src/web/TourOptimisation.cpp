/*
 * Turns a store and its places into a visiting order. start() asks LegFetch for every directed leg
 * between distinct coordinates. A callback run on the fetch's thread then fills a TourMatrix from
 * those legs and calls TourOrder::best. It hands its result back inside the fetch outcome as a
 * Search wrapped in std::any, which the constructor's handler unpacks into finished() or failed().
 * started, progress, cancelled and ended are passed straight on from LegFetch. Places are 1-based
 * inside the matrix and 0-based in the emitted order.
 */
#include "web/TourOptimisation.h"

namespace trasovka {

namespace {

// What the search on the run's thread makes.
struct Search {
    // Indexes into the places given to start(), 0-based; left empty whenever message is set.
    QList<int> order;
    QString message; // why there is no order
};

} // namespace

TourOptimisation::TourOptimisation(const DistanceService &service, QObject *parent)
    : QObject(parent), m_fetch(new LegFetch(service, this))
{
    connect(m_fetch, &LegFetch::started, this, &TourOptimisation::started);
    connect(m_fetch, &LegFetch::progressChanged, this, [this](int done) { emit progressChanged(done); });
    // Checked in order: a fetch error, then a failed request, then the search's own result; only
    // when all three pass does finished() carry the order.
    connect(m_fetch, &LegFetch::finished, this, [this](const LegFetch::Outcome &outcome) {
        if (!outcome.error.isEmpty()) {
            emit failed(outcome.error);
            return;
        }
        if (outcome.failedRequest >= 0) {
            // failedRequest counts from 0, so the first request reads as dotaz 1 of the total.
            const QString message = QStringLiteral("Nelze zjistit vzdálenosti mezi místy (dotaz %1 z %2)!")
                                        .arg(outcome.failedRequest + 1)
                                        .arg(outcome.requests);
            emit failed(outcome.failure.isEmpty() ? message : message + u' ' + outcome.failure);
            return;
        }
        // work holds whatever the callback returned; a null pointer means it is not a Search,
        // which is reported with a fixed message.
        const auto *search = std::any_cast<Search>(&outcome.work);
        if (!search || !search->message.isEmpty()) {
            emit failed(search ? search->message : QStringLiteral("Pořadí míst nelze určit."));
            return;
        }
        emit finished(search->order, outcome.legs);
    });
    connect(m_fetch, &LegFetch::cancelled, this, &TourOptimisation::cancelled);
    connect(m_fetch, &LegFetch::ended, this, &TourOptimisation::ended);
}

TourOptimisation::~TourOptimisation() = default;

void TourOptimisation::start(const TourStop &store, const TourStops &places, const QList<bool> &locked)
{
    cancel();
    if (const QString unlocated = DistanceService::unlocated(places); !unlocated.isEmpty()) {
        emit failed(unlocated);
        // ended() follows failed() here as well, although started() never came.
        emit ended();
        return;
    }

    // The matrix: 0 is the store, 1... the places.
    QList<TourStop> ends{store};
    ends.append(places);
    QList<Leg> wanted;
    for (const TourStop &from : std::as_const(ends)) {
        for (const TourStop &to : std::as_const(ends)) {
            // A leg between two ends at the same coordinates is not asked for; its cell keeps the
            // matrix's zero.
            if (from.gps != to.gps)
                wanted.append({from.gps, to.gps});
        }
    }

    // The places are numbered in the dispatcher's order, so a locked place
    // is pinned where it is.
    TourOrder::Pins pins;
    for (qsizetype k = 0; k < places.size(); ++k)
        pins.append(locked.value(k) ? int(k) + 1 : 0);
    const TourOrder::Budget budget = m_budget;
    // ends, budget and pins are captured by value because the callback runs on the fetch's thread
    // after start() has returned.
    m_fetch->start(wanted, LegFetch::Shape::Matrix, [ends, budget, pins](const LegDistances &legs, const std::atomic<bool> &abort) {
        Search search;
        const qsizetype n = ends.size() - 1;
        TourMatrix matrix(int(n + 1));
        for (qsizetype from = 0; from <= n; ++from) {
            for (qsizetype to = 0; to <= n; ++to) {
                if (from == to || ends.at(from).gps == ends.at(to).gps)
                    continue;
                const auto it = legs.constFind({ends.at(from).gps, ends.at(to).gps});
                // A leg absent from legs, or one that isRoad rejects, ends the search with the
                // pair's names instead of an order.
                if (it == legs.cend() || !isRoad(*it)) {
                    search.message = QStringLiteral("Nelze zjistit vzdálenost: %1 - %2!")
                                         .arg(ends.at(from).place, ends.at(to).place);
                    return std::any(search);
                }
                matrix.set(int(from), int(to), it->metres);
            }
        }
        QList<int> given;
        for (int i = 1; i <= n; ++i)
            given.append(i);
        // After an abort the search is skipped; the identity order then survives the comparison
        // below, since it is not strictly shorter than itself.
        QList<int> order = abort ? given : TourOrder::best(matrix, budget, pins);
        // A tour no shorter than the dispatcher's own leaves the order alone.
        if (order.size() != given.size() || !(TourOrder::length(matrix, order) < TourOrder::length(matrix, given)))
            order = given;
        // The store is 0 in the matrix, so matrix place k is index k - 1 in the places list.
        for (int &index : order)
            --index;
        search.order = order;
        return std::any(search);
    });
}

} // namespace trasovka
