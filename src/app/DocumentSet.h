#pragma once
// Values read from the document set `_map_obj` that pass between the
// subsystems; nobody hands on the cursor they were read with.

#include <QList>
#include <QString>

namespace trasovka {

// A postal code of the document set without coordinates: what the geocoding
// run asks the service about, and the document it names when the code cannot
// be located.
struct PlaceToLocate {
    QString psc;        // odb_psc as stored
    QString postOffice; // odb_posta
    QString document;   // dispozice of one of its rows
    friend bool operator==(const PlaceToLocate &, const PlaceToLocate &) = default;
};

using PlacesToLocate = QList<PlaceToLocate>;

} // namespace trasovka
