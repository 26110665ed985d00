#pragma once
// Road distances between many ends at once. The distance service answers a
// request of several origins and destinations with a matrix, a row per origin;
// it takes at most MaxEnds origins, MaxEnds destinations and MaxElements
// elements per request, so a larger matrix is asked for in blocks.

#include "app/ServiceSettings.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace trasovka {

// One leg: from one end to another, each the text the service is asked with
// ("lat,lng" of a place, or the store's place text). Direction matters.
struct Leg {
    QString origin;
    QString destination;
    friend bool operator==(const Leg &, const Leg &) = default;
};

inline size_t qHash(const Leg &leg, size_t seed = 0)
{
    return qHashMulti(seed, leg.origin, leg.destination);
}

// A leg's length as the service's display text gives it (so a total made of
// cached legs equals one made of fresh replies) and its driving time.
struct LegDistance {
    int metres = 0;
    int seconds = 0;
    double km() const { return metres / 1000.0; }
    friend bool operator==(const LegDistance &, const LegDistance &) = default;
};

using LegDistances = QHash<Leg, LegDistance>;

namespace DistanceMatrix {

constexpr int MaxEnds = 25;
constexpr int MaxElements = 100;

// The request of every origin to every destination. With one of each it is
// exactly the single-leg request; several ends are separated by an encoded
// '|', each end percent-encoded as in the single-leg request.
QString requestUrl(const ServiceSettings &settings, const QStringList &origins, const QStringList &destinations);

struct Block {
    QStringList origins;
    QStringList destinations;
    friend bool operator==(const Block &, const Block &) = default;
};

// Requests within the service's limits that together ask every wanted leg
// between the ends (legs from an end to itself are never wanted). Each block
// is a rectangle of the matrix, so it may ask a few legs besides the wanted.
QList<Block> blocks(const QStringList &ends, const QList<Leg> &wanted);

// The legs of a reply to a block's request that the service measured: an
// element without a route (NOT_FOUND, ZERO_RESULTS) or with a distance text
// that cannot be read is left out. Nothing when the reply is not the
// service's matrix for this block (an error page, broken JSON, a refused
// request, rows or elements missing).
std::optional<LegDistances> legs(const QString &replyText, const Block &block);

} // namespace DistanceMatrix

} // namespace trasovka
