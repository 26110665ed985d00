#pragma once
// The document set `_map_obj`: the connection's temporary table with a row
// per document line, built by the document set builder, given coordinates by
// the geocoding run, and read by the map page, the marker selection and the
// printout. Its columns are declared here once, and every statement that
// names them is written through MapObj::sql(). Values read from it pass
// between the subsystems as values; nobody hands on the cursor they were
// read with.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace trasovka {

namespace MapObj {

// "_map_obj", {table} in a statement.
QString table();
// The columns the program names: those of the enterprise system's obj it
// reads, and the three the builder adds (gps, ozn, cislodokla).
const QStringList &columns();
// A column's type as the server shows it ("varchar(60)", "int(10) unsigned"):
// obj's for its columns, the builder's for the three it adds.
QString type(QStringView name);
// "identrad char(10), ode_ico varchar(10), ...": every column with its type,
// for a table made like the set.
QString columnDefinitions();
// The three added to a set made like obj, as an "alter table" adds them.
QString addedColumns();
// A column's name, checked to be one of them (for reading a field).
QString column(QStringView name);
// A statement with its names written as placeholders: {table} and {column}
// for each column above, so that they are the declared ones. A placeholder
// that names no column is the program's own error, and throws.
QString sql(QStringView text);

} // namespace MapObj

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
