#pragma once
// The links a phone's navigation opens from the route sheet's QR codes: a
// stop as a geo: link, and the tour as directions in Google Maps' public URL
// form (no key needed), split into links of as many waypoints as that form
// takes, each starting where the one before ends.

#include "app/TourStop.h"

#include <QList>
#include <QString>

namespace trasovka::NavigationLinks {

// The waypoints one directions link may carry between its origin and its
// destination.
constexpr int MaxWaypoints = 9;

// "geo:49.396,15.591"; empty for coordinates that are no place.
QString geo(const QString &gps);

struct Directions {
    int fromStop = 0; // the order of its origin: 0 for the store
    int toStop = 0;   // the order of its destination: 0 for the store at the end
    QString url;
};

// store -> stops -> store as directions links; stops without coordinates
// (and a store without them) are left out.
QList<Directions> directions(const TourStop &store, const TourStops &stops);

} // namespace trasovka::NavigationLinks
