/*
 * Turns a tour of stops into the legs to ask for, sums whatever legs are at hand into totals and
 * texts, and drives a LegFetch for RouteMeasurement. legs() and summarise() walk the stops alike,
 * with no leg between consecutive stops of the same place, so the gps pairs legs() asks for are
 * the ones summarise() looks up. RouteMeasurement runs summarise() again on every partial result:
 * first on the legs the cache had, then after each request, and last on the outcome. Through
 * m_stepsReported, each step reached is reported once.
 */
#include "web/RouteDistances.h"

#include "app/NumberFormats.h"

#include <QStringList>

#include <cmath>

namespace trasovka {

namespace RouteDistances {

// Reads one reply by treating it as the answer to a one-leg block with fixed origin and
// destination labels. The provider is built for the kind set here rather than from the user's
// settings, and the first leg it parses gives the km.
std::optional<double> zpracuj(const QString &replyText)
{
    ServiceSettings settings;
    settings.distanceProvider = QStringLiteral("google");
    const DistanceBlock block{{QStringLiteral("origin")}, {QStringLiteral("destination")}};
    const auto reply = makeDistanceProvider(settings)->legs(replyText.toUtf8(), block);
    if (!reply || reply->legs.isEmpty())
        return std::nullopt;
    return reply->legs.cbegin().value().km();
}

// Legs are pairs of gps texts, not place names. Example: store S and stops at places A, A, B give
// S-A, A-B, B-S; the second A adds no leg.
QList<Leg> legs(const TourStop &store, const TourStops &stops)
{
    QList<Leg> result;
    if (stops.isEmpty())
        return result;
    result.append({store.gps, stops.first().gps});
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (stops.at(i).place != stops.at(i - 1).place)
            result.append({stops.at(i - 1).gps, stops.at(i).gps});
    }
    // The way back is always asked, even from a stop at the store's place; only identical gps
    // texts make a leg cost 0 without a lookup in summarise().
    result.append({stops.last().gps, store.gps});
    return result;
}

Summary summarise(const TourStop &store, const TourStops &stops, const LegDistances &legs,
                  const std::function<void(int)> &stepDone)
{
    // -1 marks a leg that was not had or that isRoad() rejects, so any distance below 0 means
    // missing.
    const auto km = [&legs](const QString &from, const QString &to) {
        if (from == to)
            return 0.0;
        const auto it = legs.constFind({from, to});
        return it == legs.cend() || !isRoad(*it) ? -1.0 : it->km();
    };
    const auto line = [](const QString &from, const QString &to) { return from + QStringLiteral(" - ") + to; };
    const auto legText = [](double distance) { return NumberFormats::distance(distance) + QStringLiteral(" km"); };
    const auto done = [&](int step) {
        if (stepDone)
            stepDone(step);
    };

    Summary summary;
    if (stops.isEmpty())
        return summary;
    QStringList legList;
    double total = 0;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        double distance;
        QString leg;
        if (i == 0) {
            distance = km(store.gps, stops.at(0).gps);
            leg = line(store.place, stops.at(0).place);
        } else if (stops.at(i).place == stops.at(i - 1).place) {
            distance = 0; // the same place: no request
            leg = line(stops.at(i - 1).place, stops.at(i).place);
        } else {
            distance = km(stops.at(i - 1).gps, stops.at(i).gps);
            leg = line(stops.at(i - 1).place, stops.at(i).place);
        }
        // The first leg without a distance ends the summary, and so the steps reported stop there.
        // The row falls back to the 1-based stop index when the stop carries none: stop i = 2 with
        // row 0 is told as row 3.
        if (distance < 0) {
            const int row = stops.at(i).row > 0 ? stops.at(i).row : int(i) + 1;
            summary.message = QStringLiteral("Nelze zjistit vzdálenost (řádek %1)!").arg(row);
            return summary;
        }
        total += distance;
        summary.legKm.append(distance);
        legList.append(leg + legText(distance));
        // Step i is reported only after leg i is counted.
        done(int(i));
    }

    const double back = km(stops.last().gps, store.gps);
    if (back < 0) {
        summary.message = QStringLiteral("Nelzet zjisti vzdálenost (cesta zpět)!");
        return summary;
    }
    total += back;
    summary.legKm.append(back);
    summary.totalKm = total;
    legList.append(line(stops.last().place, store.place) + legText(back));
    // Step stops.size() is the way back, the last of the stops + 1 steps that start() announces.
    done(int(stops.size()));

    for (const QString &leg : std::as_const(legList)) {
        if (!leg.contains(QLatin1String(" 0,00 km"))) // legs within one place
            summary.hint += leg + QStringLiteral(" * ");
    }
    summary.total = QStringLiteral("cca: ") + NumberFormats::wholeKm(total) + QStringLiteral(" km");
    summary.ok = true;
    return summary;
}

QString optimisedTotal(double beforeKm, double afterKm)
{
    const QString total = QStringLiteral("cca: ") + NumberFormats::wholeKm(afterKm) + QStringLiteral(" km");
    // With no positive, finite length before, or an afterKm that is not finite, only the total is
    // shown.
    if (!(beforeKm > 0) || !std::isfinite(beforeKm) || !std::isfinite(afterKm))
        return total;
    const double saved = beforeKm - afterKm;
    // Below a metre the orders are as long as each other: the legs' km
    // come with two decimals at most, the rest is rounding.
    QString saving;
    // A new order that is longer also lands here, as a saving below 0.001 km.
    if (!(saved >= 0.001)) {
        saving = QStringLiteral("pořadí už bylo nejkratší");
    } else {
        // Example: 100 km before and 88 after save 12 km, shown as wholeKm gives it; 12 % of 100
        // rounds to 12. A saving of 0.3 km shows "méně než 1", and a share under 0.5 % shows "<
        // 1".
        const QString km = saved < 0.5 ? QStringLiteral("méně než 1") : NumberFormats::wholeKm(saved).trimmed();
        const double percent = 100.0 * saved / beforeKm;
        const QString share = percent < 0.5 ? QStringLiteral("< 1") : QString::number(std::lround(percent));
        saving = QStringLiteral("o %1 km (%2 %) kratší").arg(km, share);
    }
    // A line too narrow for the whole text breaks after the total, never
    // inside what was saved.
    return total + QStringLiteral(", ") + saving.replace(QLatin1Char(' '), QChar(0x00a0));
}

} // namespace RouteDistances

// The fetch is a child of this object and is destroyed with it; its destructor waits for its
// thread.
RouteMeasurement::RouteMeasurement(const DistanceService &service, QObject *parent)
    : QObject(parent), m_fetch(new LegFetch(service, this))
{
    // Each request's legs join those had so far, and the steps they now complete are reported.
    connect(m_fetch, &LegFetch::progressChanged, this, [this](int, const LegDistances &fetched) {
        m_legs.insert(fetched);
        advance();
    });
    // A file that could not be written wins over any summary. Otherwise the outcome's legs replace
    // the partial ones and are summed once more; a tour still missing a leg fails with the
    // summary's message, followed by the service's words when it gave any.
    connect(m_fetch, &LegFetch::finished, this, [this](const LegFetch::Outcome &outcome) {
        if (!outcome.error.isEmpty()) {
            emit failed(outcome.error);
            return;
        }
        m_legs = outcome.legs;
        const RouteDistances::Summary summary = advance();
        if (summary.ok) {
            m_summary = summary;
            emit finished(summary.total, summary.hint);
        } else {
            emit failed(outcome.failure.isEmpty() ? summary.message : summary.message + u' ' + outcome.failure);
        }
    });
    connect(m_fetch, &LegFetch::cancelled, this, &RouteMeasurement::cancelled);
    connect(m_fetch, &LegFetch::ended, this, &RouteMeasurement::ended);
}

RouteMeasurement::~RouteMeasurement() = default;

void RouteMeasurement::start(const TourStop &store, const TourStops &stops)
{
    cancel();
    // summary() is not ok again until this measurement finishes.
    m_summary = {};
    if (stops.isEmpty()) {
        emit failed(QStringLiteral("Přehled je prázdný."));
        emit ended();
        return;
    }
    if (const QString unlocated = DistanceService::unlocated(stops); !unlocated.isEmpty()) {
        emit failed(unlocated);
        emit ended();
        return;
    }
    m_store = store;
    m_stops = stops;
    m_legs.clear();
    m_stepsReported = 0;
    // One step per stop plus the way back.
    emit started(int(stops.size()) + 1);
    m_fetch->start(RouteDistances::legs(store, stops), LegFetch::Shape::Path);
    if (!m_fetch->isRunning())
        return; // a receiver cancelled it
    // The legs the cache had reach as far as they do at once.
    m_legs = m_fetch->known();
    advance();
}

RouteDistances::Summary RouteMeasurement::advance()
{
    // The steps the legs had so far reach, each reported once.
    return RouteDistances::summarise(m_store, m_stops, m_legs, [this](int step) {
        // Summaries run again on the same or more legs, so a step is reported only when it passes
        // the count so far, never twice and never backwards.
        if (step + 1 > m_stepsReported) {
            m_stepsReported = step + 1;
            emit progressChanged(m_stepsReported);
        }
    });
}

} // namespace trasovka
