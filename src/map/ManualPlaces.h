#pragma once
// Places the dispatchers put on the map by hand (mapa_psc_rucne), by postal
// code: the places of the document set the service could not locate, those
// placed by hand, and storing or taking back a place. The document set reads
// the table before the enterprise's cache; nothing here touches psc_gps.

#include "app/SessionTable.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace trasovka {

class DbConnection;

namespace ManualPlaces {

// mapa_psc_rucne: who placed a postal code and when, where.
SessionTable table();

// A place of the document set as the list of places not found shows it.
struct Place {
    QString psc;
    QString postOffice;
    QString documents;  // "1001/D05, 1002/D05"
    QString customers;  // "ZD Jihlava, Agro Jihlava"
    QString reason;     // why it is not on the map, or who placed it by hand
    bool byHand = false;
};

// The set's places without coordinates, then those placed by hand, each by
// postal code in its order. Throws DbError.
QList<Place> list(DbConnection &connection);

// Who places: the user and the computer, as the table keeps them.
QString who();

// Stores where the place of this postal code is, for every dispatcher, and
// puts it into the document set at once. Throws DbError.
void store(DbConnection &connection, const QString &psc, double lat, double lng, const QString &who,
           const QDateTime &when);
// Takes a place by hand back: the set's documents of that postal code get
// the enterprise's coordinates again, or none. Throws DbError.
void revert(DbConnection &connection, const QString &psc);

// The postal code and post office of a document of the set; nothing when it
// is not in the set (any more). Throws DbError.
struct PlaceOf {
    QString psc;
    QString postOffice;
};
std::optional<PlaceOf> placeOf(DbConnection &connection, const QString &id);

// Who placed each postal code of the set by hand ("novak (DISPECINK1), 14.12.2026"), by postal code.
QHash<QString, QString> placedBy(DbConnection &connection);

// "49.396100,15.591200": the text the document set keeps coordinates in.
QString coordinatesText(double lat, double lng);

} // namespace ManualPlaces
} // namespace trasovka
