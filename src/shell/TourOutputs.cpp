#include "shell/TourOutputs.h"

#include "app/Database.h"
#include "output/ui/GpxExport.h"
#include "selection/Overview.h"
#include "selection/TourSheet.h"

namespace trasovka {

TourOutputs::TourOutputs(DbConnection &connection, Overview &overview, QObject *parent)
    : QObject(parent), m_connection(connection), m_overview(overview), m_gpx(new GpxExport(this))
{
}

void TourOutputs::setContext(const Context &context)
{
    m_context = context;
    m_gpx->setFolder(context.folder);
}

void TourOutputs::setWindow(QWidget *window)
{
    m_gpx->setWindow(window);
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

} // namespace trasovka
