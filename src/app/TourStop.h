#pragma once
// The stops of a tour: the overview's places in visiting order, each once
// for the entries of it that follow each other. Measuring, ordering and
// drawing the tour all read the same stops, made by the overview.

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace trasovka {

struct TourStop {
    QString place; // the post office; the store's place text for the store
    QString gps;   // "lat,lng": the place's first entry's, for every stop of the place
    int order = 0; // 0 for the store, 1... for the places in visiting order
    int row = 0;   // the overview row (from 1) where the stop begins; 0 when not from the overview
    friend bool operator==(const TourStop &, const TourStop &) = default;
};

using TourStops = QList<TourStop>;

// A coordinates text "lat,lng" (decimal points, blanks allowed around the
// numbers) as its two numbers' texts, or nothing when it is no place on
// Earth. Whatever goes from a stop's gps into a page, a file or a link is
// read through here, so nothing but the two numbers can get there.
std::optional<std::pair<QString, QString>> coordinatesOf(const QString &gps);

// The store as the map services are asked about it: the store box's text
// with its diacritics folded, followed by ",Cesko"; empty for a blank box.
QString storePlace(const QString &storeBoxText);

} // namespace trasovka
