/*
 * Offers the tour's outputs, a GPX export and a route sheet, as actions for a window. Each command
 * first builds a TourSheet from the overview and stops with a message when the overview is empty.
 * The window, the folder and the route-sheet context are passed on to the two workers, which do
 * the rest.
 */
#include "output/ui/TourOutputs.h"

#include "app/Database.h"
#include "app/ui/MessageBoxes.h"
#include "output/ui/GpxExport.h"
#include "selection/Overview.h"
#include "selection/TourSheet.h"
#include "web/DistanceService.h"

#include <QAction>

namespace trasovka {

TourOutputs::TourOutputs(DbConnection &connection, Overview &overview, const DistanceService &distances,
                         QObject *parent)
    : QObject(parent), m_connection(connection), m_overview(overview), m_distances(distances),
      m_gpx(new GpxExport(this)), m_routeSheet(new RouteSheetPrintout(distances, this))
{
}

void TourOutputs::setContext(const Context &context)
{
    m_gpx->setFolder(context.folder);
    m_routeSheet->setContext(context.routeSheet);
}

void TourOutputs::setDesignerMode(bool designer)
{
    m_routeSheet->setDesignerMode(designer);
}

// Each call creates new actions parented to the given window and points both workers at it, so the
// window passed last is the one they use.
QList<QAction *> TourOutputs::commandsFor(QWidget *window)
{
    m_window = window;
    m_gpx->setWindow(window);
    m_routeSheet->setWindow(window);
    auto *routeSheetAction = new QAction(QStringLiteral("trasový list…"), window);
    routeSheetAction->setObjectName(QStringLiteral("routeSheetAction"));
    connect(routeSheetAction, &QAction::triggered, this, &TourOutputs::routeSheet);
    auto *gpxAction = new QAction(QStringLiteral("Uložit trasu jako GPX…"), window);
    gpxAction->setObjectName(QStringLiteral("gpxAction"));
    connect(gpxAction, &QAction::triggered, this, &TourOutputs::exportGpx);
    return {routeSheetAction, gpxAction};
}

std::optional<TourSheet> TourOutputs::sheet()
{
    // An empty overview ends here, so neither worker is reached without stops.
    if (m_overview.isEmpty()) {
        ShowError(QStringLiteral("Přehled je prázdný, trasa nemá žádné zastávky."), QStringLiteral("Trasovka"));
        return std::nullopt;
    }
    // The lines' customers and goods are read from the document set, which
    // a lost connection took along: the overview then waits for a refresh.
    m_connection.requireSessionTables();
    return TourSheet::make(m_overview, m_distances.store().stop(), m_connection);
}

void TourOutputs::exportGpx()
{
    if (const std::optional<TourSheet> tour = sheet())
        m_gpx->run(*tour);
}

void TourOutputs::routeSheet()
{
    if (const std::optional<TourSheet> tour = sheet())
        m_routeSheet->run(*tour);
}

// For the list's printout, which has asked about the vehicle's load already, so the question is
// not repeated.
void TourOutputs::routeSheetAfterList()
{
    if (const std::optional<TourSheet> tour = sheet())
        m_routeSheet->run(*tour, RouteSheetPrintout::LoadQuestion::AskedAlready);
}

} // namespace trasovka
