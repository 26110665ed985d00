#pragma once
// Road distances between many ends at once, whoever computes them. A
// provider knows its service's request, its reply and its limits; the rest
// (the cache, the blocks within the limits, the thread, the tour's sums) is
// the same for every provider (LegFetch, RouteDistances).
//
// Providers live in src/web/providers, a file each; the build lists the
// files found there, so a new provider is a new file (and the stand-in's
// reply for its tests).

#include "app/ServiceSettings.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace trasovka {

// One leg: from one end to another, each the text the service is asked with
// ("lat,lng" of a place, or a place name where the provider takes names).
// Direction matters.
struct Leg {
    QString origin;
    QString destination;
    friend bool operator==(const Leg &, const Leg &) = default;
};

inline size_t qHash(const Leg &leg, size_t seed = 0)
{
    return qHashMulti(seed, leg.origin, leg.destination);
}

// A leg's length (as the provider reports it, so that a total made of cached
// legs equals one made of fresh replies) and its driving time (0 unknown).
struct LegDistance {
    int metres = 0;
    int seconds = 0;
    double km() const { return metres / 1000.0; }
    friend bool operator==(const LegDistance &, const LegDistance &) = default;
};

using LegDistances = QHash<Leg, LegDistance>;

// No road in Europe is longer; a distance beyond it (or below nothing) is a
// wrong reply, never used or kept.
constexpr double MaxLegKm = 5000;
// The one rule for a leg had, whoever asks: the cache keeps and reads
// exactly these, and the tour's sums and its order use them. 0 m between two
// different ends is an answer (both snap to one point of the road), so a
// tour with such a leg is measured, and the leg kept is believed next time.
bool isRoad(const LegDistance &distance);

// What one request may ask: origins, destinations, their product, and all
// the ends together; and how long to wait between two requests.
struct DistanceLimits {
    int maxOrigins = 1;
    int maxDestinations = 1;
    int maxElements = 1;
    int maxEnds = 2;
    std::chrono::milliseconds pause{0};
};

// One request: every origin to every destination.
struct DistanceBlock {
    QStringList origins;
    QStringList destinations;
    friend bool operator==(const DistanceBlock &, const DistanceBlock &) = default;
};

// The legs of one answer: those measured, and those the provider could not
// measure with its reason (no route, a place it does not know, a distance
// no road has).
struct BlockReply {
    LegDistances legs;
    QHash<Leg, QString> failures;
};

class DistanceProvider {
public:
    virtual ~DistanceProvider() = default;

    // The name its legs are kept under ("google", "osrm"): [Services]
    // DistanceProvider and the provider column of mapa_km.
    virtual QString name() const = 0;
    virtual DistanceLimits limits() const = 0;
    // Whether an end may be a place name ("Trebic,Cesko"); otherwise only
    // coordinates "lat,lng" are asked about.
    virtual bool takesPlaceNames() const = 0;
    virtual QString requestUrl(const DistanceBlock &block) const = 0;
    // The legs of a reply to the block's request; nothing when the reply is
    // no answer to it at all (an error page, broken JSON, a refused request,
    // rows or elements missing).
    virtual std::optional<BlockReply> legs(const QByteArray &reply, const DistanceBlock &block) const = 0;
};

// The shape most answers share: a JSON object whose status says the request
// was answered, with a row per origin and a cell per destination. A provider
// says where its status, rows and cells are and how a cell is read; the rest
// (the counts checked against the block, an end to itself no leg, a
// distance no road has refused) is the same for every such provider.
struct MatrixReply {
    QString statusKey;
    QString statusAnswered;
    QString rowsKey;
    std::function<QJsonArray(const QJsonValue &row)> cells;
    // A cell read: the kilometres and seconds of a leg, or why it has none.
    struct Cell {
        std::optional<double> km;
        int seconds = 0;
        QString failure;
    };
    std::function<Cell(const QJsonValue &cell)> read;
};
std::optional<BlockReply> readMatrixReply(const QByteArray &reply, const DistanceBlock &block, const MatrixReply &shape);

// What a provider file declares of itself: its name, the address it is
// asked at when the settings give none, and how it is made. make() gets the
// settings with that address filled in.
struct DistanceProviderEntry {
    const char *name;
    const char *defaultUrl;
    std::unique_ptr<DistanceProvider> (*make)(const ServiceSettings &settings);
};
// Every provider the build found in src/web/providers.
const QList<const DistanceProviderEntry *> &distanceProviderEntries();

// The provider the settings name; the Distance Matrix when they name none
// or one that is not known.
std::unique_ptr<DistanceProvider> makeDistanceProvider(const ServiceSettings &settings);

// Requests within the limits that together ask every wanted leg between the
// ends (an end to itself is never wanted). Each block is a rectangle of the
// matrix, so it may ask a few legs besides the wanted.
QList<DistanceBlock> distanceBlocks(const QStringList &ends, const QList<Leg> &wanted, const DistanceLimits &limits);

} // namespace trasovka
