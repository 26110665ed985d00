#pragma once
// A stop of a measured tour as the map draws it: the overview window finds the
// order, the map page shows it.

#include <QList>
#include <QString>

namespace trasovka {

struct TourStop {
    QString place; // the post office; the store's place text for the store
    QString gps;   // "lat,lng"
    int order = 0; // 0 for the store, 1... for the places in visiting order
    friend bool operator==(const TourStop &, const TourStop &) = default;
};

using TourStops = QList<TourStop>;

} // namespace trasovka
