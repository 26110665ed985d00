#pragma once
// The tour as the driver gets it: the store, then each stop in visiting order
// with the document lines to unload there. Made from the overview (whose
// order is the visiting order) and the customers and goods the document set
// holds for its lines; the route sheet and the GPX export read it.

#include "app/TourStop.h"
#include "selection/Overview.h"
#include "selection/Vehicle.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace trasovka {

class DbConnection;

// What the document set says of a line beyond what the overview keeps.
struct LineDetails {
    QString customer; // odb_podnik
    QString goods;    // nazevosiva
};

struct SheetLine {
    OverviewEntry entry;
    LineDetails details;
};

struct SheetStop {
    TourStop stop;
    QList<SheetLine> lines;
    // The stop's customers and document labels, each once, in line order.
    QStringList customers() const;
    QStringList documents() const;
};

struct TourSheet {
    TourStop store; // order 0; its gps empty when the store is not located
    QList<SheetStop> stops;
    std::optional<Vehicle> vehicle; // the overview's; none: "bez vozidla"

    // The stops of the overview (Overview::tourStops()) with their lines;
    // a line without details gets empty ones.
    static TourSheet make(const Overview &overview, const TourStop &store,
                          const QHash<QString, LineDetails> &details);
    // The same, with the details of the overview's lines read from the
    // document set.
    static TourSheet make(const Overview &overview, const TourStop &store, DbConnection &connection);
    // The customers and goods of the lines with these ids, by id.
    static QHash<QString, LineDetails> readDetails(DbConnection &connection, const QStringList &ids);

    TourStops tourStops() const;
    // The lines' quantities summed for each row of Units::totals().
    QList<long double> totals() const;
};

} // namespace trasovka
