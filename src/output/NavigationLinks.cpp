#include "output/NavigationLinks.h"

#include <QUrl>

namespace trasovka::NavigationLinks {

namespace {

struct Point {
    int order;
    QString coordinates; // "lat,lng", both numbers checked
};

// The commas between the numbers may stand as they are, which keeps the
// codes small enough to scan from paper; anything else is encoded.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, ","));
}

QString directionsUrl(const QList<Point> &points)
{
    QString url = QStringLiteral("https://www.google.com/maps/dir/?api=1&origin=") + encoded(points.first().coordinates)
                  + QStringLiteral("&destination=") + encoded(points.last().coordinates);
    if (points.size() > 2) {
        QStringList waypoints;
        for (qsizetype i = 1; i + 1 < points.size(); ++i)
            waypoints.append(points.at(i).coordinates);
        url += QStringLiteral("&waypoints=") + encoded(waypoints.join(QLatin1Char('|')));
    }
    return url + QStringLiteral("&travelmode=driving");
}

} // namespace

QString geo(const QString &gps)
{
    const auto latLng = coordinatesOf(gps);
    return latLng ? QStringLiteral("geo:") + latLng->first + QLatin1Char(',') + latLng->second : QString();
}

QList<Directions> directions(const TourStop &store, const TourStops &stops)
{
    QList<Point> points;
    const auto storePoint = coordinatesOf(store.gps);
    if (storePoint)
        points.append({0, storePoint->first + QLatin1Char(',') + storePoint->second});
    for (const TourStop &stop : stops) {
        if (const auto latLng = coordinatesOf(stop.gps))
            points.append({stop.order, latLng->first + QLatin1Char(',') + latLng->second});
    }
    if (points.size() == (storePoint ? 1 : 0))
        return {}; // no stop to go to
    if (storePoint)
        points.append(points.first());

    QList<Directions> links;
    // Each link goes from its origin over at most MaxWaypoints points to its
    // destination, which is the next link's origin.
    constexpr qsizetype span = MaxWaypoints + 1;
    for (qsizetype start = 0; start + 1 < points.size(); start += span) {
        const QList<Point> part = points.mid(start, span + 1);
        links.append({part.first().order, part.last().order, directionsUrl(part)});
    }
    return links;
}

} // namespace trasovka::NavigationLinks
