#include "web/DistanceProvider.h"

#include <QSet>

#include <algorithm>

namespace trasovka {

bool isRoad(const LegDistance &distance)
{
    return distance.metres >= 0 && distance.km() <= MaxLegKm;
}

std::unique_ptr<DistanceProvider> makeDistanceProvider(const ServiceSettings &settings)
{
    const DistanceProviderEntry *fallback = nullptr;
    for (const DistanceProviderEntry *entry : distanceProviderEntries()) {
        if (settings.distanceProvider.compare(QLatin1String(entry->name), Qt::CaseInsensitive) == 0)
            return entry->make(settings);
        if (qstrcmp(entry->name, "google") == 0)
            fallback = entry;
    }
    if (!settings.distanceProvider.isEmpty())
        qWarning("Trasovka: no road distance provider \"%s\"; the Distance Matrix measures instead",
                 qPrintable(settings.distanceProvider.left(40)));
    return fallback->make(settings);
}

QList<DistanceBlock> distanceBlocks(const QStringList &ends, const QList<Leg> &wanted, const DistanceLimits &limits)
{
    // Square slices of the matrix, as large as the limits allow: a block is
    // a slice of origins against a slice of destinations.
    int slice = std::max(1, std::min(limits.maxOrigins, limits.maxDestinations));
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
