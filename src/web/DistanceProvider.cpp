/*
 * Holds what every distance provider shares: the rule for a usable leg, the reading of
 * matrix-shaped JSON replies, the choice of provider from the settings, and the cutting of a
 * matrix into blocks within a provider's limits. The blocks from distanceBlocks are what a
 * provider's request is built from, and readMatrixReply checks a reply against that same block. It
 * sorts each cell into a measured leg or a failure with its reason.
 */
#include "web/DistanceProvider.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace trasovka {

bool isRoad(const LegDistance &distance)
{
    // Example: 0 m passes and -1 m fails; 5000 km passes and 5000.001 km fails.
    return distance.metres >= 0 && distance.km() <= MaxLegKm;
}

std::optional<BlockReply> readMatrixReply(const QByteArray &reply, const DistanceBlock &block, const MatrixReply &shape)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    // Any other status, a refused request say, makes the whole reply unusable rather than a set of
    // failed legs.
    if (root.value(shape.statusKey).toString() != shape.statusAnswered)
        return std::nullopt;
    const QJsonArray rows = root.value(shape.rowsKey).toArray();
    if (rows.size() != block.origins.size())
        return std::nullopt;

    BlockReply result;
    for (qsizetype o = 0; o < rows.size(); ++o) {
        const QJsonArray cells = shape.cells(rows.at(o));
        if (cells.size() != block.destinations.size())
            return std::nullopt;
        for (qsizetype d = 0; d < cells.size(); ++d) {
            const Leg leg{block.origins.at(o), block.destinations.at(d)};
            // A block may cross the diagonal; an end to itself is no leg.
            if (leg.origin == leg.destination)
                continue;
            const MatrixReply::Cell cell = shape.read(cells.at(d));
            // A cell without kilometres is kept as a failure with the provider's own reason, so
            // the caller can tell legs that could not be measured from legs that were never asked.
            if (!cell.km) {
                result.failures.insert(leg, cell.failure);
                continue;
            }
            // Checked before it becomes whole metres: "2,147,484 km" would not fit them.
            const LegDistance distance{*cell.km >= 0 && *cell.km <= MaxLegKm ? int(std::lround(*cell.km * 1000.0)) : -1,
                                       std::max(0, cell.seconds)};
            // Kilometres out of range were turned into -1 metres above, so this refuses them.
            // Example: 6000 km gives "no road is that long: 6000 km". Negative seconds were raised
            // to 0, which counts as unknown.
            if (!isRoad(distance)) {
                result.failures.insert(leg, QStringLiteral("no road is that long: %1 km").arg(*cell.km));
                continue;
            }
            // Example: 12.3456 km is rounded to the nearest metre, 12346 m.
            result.legs.insert(leg, distance);
        }
    }
    return result;
}

std::unique_ptr<DistanceProvider> makeDistanceProvider(const ServiceSettings &settings)
{
    const auto made = [&settings](const DistanceProviderEntry *entry) {
        ServiceSettings own = settings;
        // A blank or whitespace-only address falls back to the entry's default. Only the copy is
        // changed, so the caller's settings stay as they were.
        if (own.distanceMatrixUrl.trimmed().isEmpty())
            own.distanceMatrixUrl = QString::fromLatin1(entry->defaultUrl);
        return entry->make(own);
    };
    const DistanceProviderEntry *fallback = nullptr;
    for (const DistanceProviderEntry *entry : distanceProviderEntries()) {
        // Names match without regard to case, so "Google" picks the entry named google.
        if (settings.distanceProvider.compare(QLatin1String(entry->name), Qt::CaseInsensitive) == 0)
            return made(entry);
        // The google entry is remembered during the loop, so an empty or unknown name is measured
        // by it.
        if (qstrcmp(entry->name, "google") == 0)
            fallback = entry;
    }
    // Only a non-empty unknown name is logged, and only its first 40 characters.
    if (!settings.distanceProvider.isEmpty())
        qWarning("Trasovka: no road distance provider \"%s\"; the Distance Matrix measures instead",
                 qPrintable(settings.distanceProvider.left(40)));
    return made(fallback);
}

QList<DistanceBlock> distanceBlocks(const QStringList &ends, const QList<Leg> &wanted, const DistanceLimits &limits)
{
    // Square slices of the matrix, as large as the limits allow: a block is
    // a slice of origins against a slice of destinations.
    int slice = std::max(1, std::min(limits.maxOrigins, limits.maxDestinations));
    // The slice never drops below 1, whatever the limits. Example: origins and destinations 25,
    // elements 100 and ends 50 start at 25 and shrink to 10, since 10 × 10 = 100 and 20 ends fit.
    // With maxEnds 2 the slice is 1.
    while (slice > 1 && (slice * slice > limits.maxElements || 2 * slice > limits.maxEnds))
        --slice;

    // Ends are told apart by their text: two places at the same point are one end.
    QStringList distinct;
    for (const QString &end : ends) {
        if (!distinct.contains(end))
            distinct.append(end);
    }
    QSet<Leg> want;
    for (const Leg &leg : wanted) {
        if (leg.origin != leg.destination && distinct.contains(leg.origin) && distinct.contains(leg.destination))
            want.insert(leg);
    }

    QList<DistanceBlock> result;
    for (qsizetype o = 0; o < distinct.size(); o += slice) {
        const QStringList originSlice = distinct.mid(o, slice);
        for (qsizetype d = 0; d < distinct.size(); d += slice) {
            const QStringList destinationSlice = distinct.mid(d, slice);
            DistanceBlock block;
            for (const QString &origin : originSlice) {
                for (const QString &destination : destinationSlice) {
                    if (!want.contains({origin, destination}))
                        continue;
                    if (!block.origins.contains(origin))
                        block.origins.append(origin);
                    if (!block.destinations.contains(destination))
                        block.destinations.append(destination);
                }
            }
            // A pair of slices that holds no wanted leg makes no request.
            if (block.origins.isEmpty())
                continue;
            // The order of the ends as given, whatever order the legs came in.
            QStringList destinations;
            for (const QString &end : destinationSlice) {
                if (block.destinations.contains(end))
                    destinations.append(end);
            }
            block.destinations = destinations;
            result.append(block);
        }
    }
    return result;
}

} // namespace trasovka
