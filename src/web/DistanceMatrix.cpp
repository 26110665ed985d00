/*
 * Turns a set of ends and wanted legs into matrix requests for the distance service, and reads the
 * replies back. blocks cuts the distinct ends into slices and keeps only the slice pairs holding a
 * wanted leg. requestUrl builds one block's request. legs matches the reply's rows and elements to
 * that same block by position, so it must get the block the request was built from.
 */
#include "web/DistanceMatrix.h"

#include "web/RouteDistances.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

#include <cmath>

namespace trasovka::DistanceMatrix {

namespace {

QString queryValue(const QStringList &ends)
{
    QStringList encoded;
    for (const QString &end : ends)
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(end, ",")));
    return encoded.join(QStringLiteral("%7C"));
}

// Ten by ten keeps every block within the element limit; the ends are cut
// into slices of that size, and each pair of slices is one request at most.
constexpr int SliceSize = 10;
// Checked at compile time: 10 × 10 = 100 elements and 10 ends per side stay within the service's
// limits.
static_assert(SliceSize * SliceSize <= MaxElements && SliceSize <= MaxEnds);

} // namespace

QString requestUrl(const ServiceSettings &settings, const QStringList &origins, const QStringList &destinations)
{
    return settings.distanceMatrixUrl + QStringLiteral("?units=metrics&origins=") + queryValue(origins)
           + QStringLiteral("&destinations=") + queryValue(destinations) + QStringLiteral("&key=")
           + queryValue({settings.apiKey});
}

QList<Block> blocks(const QStringList &ends, const QList<Leg> &wanted)
{
    // Ends are told apart by their text: two places at the same point are one end.
    QStringList distinct;
    for (const QString &end : ends) {
        if (!distinct.contains(end))
            distinct.append(end);
    }
    QSet<Leg> want;
    for (const Leg &leg : wanted) {
        // Legs from an end to itself, or naming an end that is not given, are dropped, so they
        // never cause a block.
        if (leg.origin != leg.destination && distinct.contains(leg.origin) && distinct.contains(leg.destination))
            want.insert(leg);
    }

    QList<Block> result;
    // Example: 23 distinct ends give slices starting at 0, 10 and 20, so at most 3 × 3 = 9 blocks;
    // pairs of slices with no wanted leg make none.
    for (qsizetype o = 0; o < distinct.size(); o += SliceSize) {
        const QStringList originSlice = distinct.mid(o, SliceSize);
        for (qsizetype d = 0; d < distinct.size(); d += SliceSize) {
            const QStringList destinationSlice = distinct.mid(d, SliceSize);
            Block block;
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
            // Example: origin A wants only D2 and origin B only D1, so the destinations were
            // gathered as D2, D1. They are rebuilt as D1, D2, and the block asks all four legs
            // between A, B and D1, D2.
            if (!block.origins.isEmpty()) {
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
    }
    return result;
}

std::optional<LegDistances> legs(const QString &replyText, const Block &block)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(replyText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject reply = doc.object();
    if (reply.value(QLatin1String("status")).toString() != QLatin1String("OK"))
        return std::nullopt;
    const QJsonArray rows = reply.value(QLatin1String("rows")).toArray();
    // Rows stand for origins by position, so a count that differs means the reply does not belong
    // to this block.
    if (rows.size() != block.origins.size())
        return std::nullopt;

    LegDistances result;
    for (qsizetype o = 0; o < rows.size(); ++o) {
        const QJsonArray elements = rows.at(o).toObject().value(QLatin1String("elements")).toArray();
        if (elements.size() != block.destinations.size())
            return std::nullopt;
        for (qsizetype d = 0; d < elements.size(); ++d) {
            // A block may cross the diagonal; an end to itself is no leg.
            if (block.origins.at(o) == block.destinations.at(d))
                continue;
            // An element without a readable distance leaves only its own leg out; the rest of the
            // block is still used.
            if (const auto distance = RouteDistances::legDistance(elements.at(d).toObject()))
                result.insert({block.origins.at(o), block.destinations.at(d)}, *distance);
        }
    }
    return result;
}

} // namespace trasovka::DistanceMatrix
