#pragma once
// A tour as a GPX 1.1 file for navigation devices and apps: a waypoint for
// the store and each stop, and the route through them in visiting order.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>


namespace trasovka::GpxFile {

struct Point {
    QString lat;     // decimal degrees with a point, as the map has them
    QString lng;
    QString name;    // "1 Jihlava"
    QString comment; // the customers
    QString description; // the documents
};

struct Tour {
    QString name;              // the file's and the route's name
    QDateTime created;
    QList<Point> waypoints;    // the store first (when located), then the stops
    QList<Point> route;        // the visiting order, the store at both ends
};

// The file's bytes: UTF-8, every text escaped.
QByteArray document(const Tour &tour);
// Writes the file whole or not at all (an existing file stays as it was
// when writing fails). The reason in Czech when it fails, empty otherwise.
QString write(const QString &path, const Tour &tour);

} // namespace trasovka::GpxFile
