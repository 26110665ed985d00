#pragma once
// What leaves the office with the driver, made from the overview's tour: the
// route sheet and the tour as a GPX file for navigation. The main window
// hands the overview's commands here and tells where the store is.

#include "app/TourStop.h"
#include "output/ui/RouteSheetPrintout.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace trasovka {

class DbConnection;
class GpxExport;
class Overview;
struct TourSheet;

class TourOutputs : public QObject {
    Q_OBJECT
public:
    struct Context {
        // The store as the tour starts and ends there: the store box's text
        // and its located coordinates (empty when it is not shown or cannot
        // be located).
        std::function<TourStop()> store;
        QString folder; // proposed for the first GPX file
        // What the route sheet needs beyond the tour.
        RouteSheetPrintout::Context routeSheet;
    };

    TourOutputs(DbConnection &connection, Overview &overview, QObject *parent = nullptr);

    void setContext(const Context &context);
    // The window the file choosers and messages belong to.
    void setWindow(QWidget *window);
    void setDesignerMode(bool designer);

    // "Uložit trasu jako GPX…".
    void exportGpx();
    // "trasový list…"; returns once it is done.
    void routeSheet();
    // The same offered after the list's preview: the load's question has
    // been answered there.
    void routeSheetAfterList();

private:
    TourSheet sheet();

    DbConnection &m_connection;
    Overview &m_overview;
    Context m_context;
    GpxExport *m_gpx;
    RouteSheetPrintout *m_routeSheet;
};

} // namespace trasovka
