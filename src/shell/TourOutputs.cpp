#include "shell/TourOutputs.h"

#include "app/Database.h"
#include "output/ui/GpxExport.h"
#include "selection/Overview.h"
#include "selection/TourSheet.h"

namespace trasovka {

TourOutputs::TourOutputs(DbConnection &connection, Overview &overview, QObject *parent)
    : QObject(parent), m_connection(connection), m_overview(overview), m_gpx(new GpxExport(this)),
      m_routeSheet(new RouteSheetPrintout(connection, this))
{
}

void TourOutputs::setContext(const Context &context)
{
    m_context = context;
    m_gpx->setFolder(context.folder);
    m_routeSheet->setContext(context.routeSheet);
}

void TourOutputs::setWindow(QWidget *window)
{
    m_gpx->setWindow(window);
    m_routeSheet->setWindow(window);
}

void TourOutputs::setDesignerMode(bool designer)
{
    m_routeSheet->setDesignerMode(designer);
}

TourSheet TourOutputs::sheet()
{
    // The lines' customers and goods are read from the document set, which
    // a lost connection took along: the overview then waits for a refresh.
    m_connection.requireSessionTables();
    return TourSheet::make(m_overview, m_context.store ? m_context.store() : TourStop{}, m_connection);
}

void TourOutputs::exportGpx()
{
    m_gpx->run(sheet());
}

void TourOutputs::routeSheet()
{
    m_routeSheet->run(sheet());
}

void TourOutputs::routeSheetAfterList()
{
    m_routeSheet->run(sheet(), RouteSheetPrintout::LoadQuestion::AskedAlready);
}

} // namespace trasovka
