#pragma once
// What leaves the office with the driver, made from the overview's tour: the
// route sheet and the tour as a GPX file for navigation. Its commands go
// into the overview window's list of the driver's commands; the store is the
// distance service's, as the header shows it at the moment of asking.

#include "output/ui/RouteSheetPrintout.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

namespace trasovka {

class DbConnection;
class DistanceService;
class GpxExport;
class Overview;
struct TourSheet;

class TourOutputs : public QObject {
    Q_OBJECT
public:
    struct Context {
        QString folder; // proposed for the first GPX file
        // What the route sheet needs beyond the tour.
        RouteSheetPrintout::Context routeSheet;
    };

    TourOutputs(DbConnection &connection, Overview &overview, const DistanceService &distances,
                QObject *parent = nullptr);

    void setContext(const Context &context);
    void setDesignerMode(bool designer);

    // The commands "trasový list…" (routeSheetAction) and "Uložit trasu jako
    // GPX…" (gpxAction), made as the window's own: their questions and
    // messages belong to it.
    QList<QAction *> commandsFor(QWidget *window);

    // "Uložit trasu jako GPX…".
    void exportGpx();
    // "trasový list…"; returns once it is done.
    void routeSheet();
    // The same offered after the list's preview: the load's question has
    // been answered there.
    void routeSheetAfterList();

private:
    // The overview's tour, or nothing (said so) when it has no stop.
    std::optional<TourSheet> sheet();

    DbConnection &m_connection;
    Overview &m_overview;
    const DistanceService &m_distances;
    QPointer<QWidget> m_window;
    GpxExport *m_gpx;
    RouteSheetPrintout *m_routeSheet;
};

} // namespace trasovka
