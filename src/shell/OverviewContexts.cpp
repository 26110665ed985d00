/*
 * Fills the overview, printout and tour contexts from the filter header, the map controller and
 * the startup paths, and builds the store source for the distance service. The lambdas hold raw
 * pointers and read the header on every call, so they see its current values.
 */
#include "shell/OverviewContexts.h"

#include "app/Error.h"
#include "data/ui/FilterHeader.h"
#include "map/ui/MapPageController.h"
#include "shell/StartupPaths.h"
#include "web/StoreLocation.h"

#include <QDir>

namespace trasovka {

OverviewContexts makeOverviewContexts(FilterHeader *header, MapPageController *map, const StartupPaths &paths)
{
    OverviewContexts made;

    Tprehld::Context &overview = made.overview;
    overview.orders = [header] { return header->orders(); };
    overview.sessionFolder = paths.sessionFolder;
    overview.userIni = paths.userIni();

    ListPrintout::Context &print = made.printout;
    // Sharing the overview's orders function keeps both reading the same header.
    print.orders = overview.orders;
    print.centres = [header] { return header->centres(); };
    print.programFolder = paths.programFolder;
    print.dataFolder = paths.dataFolder;

    TourOutputs::Context &tour = made.tour;
    tour.folder = paths.dataFolder;
    // Forwards the callback unchanged, so the picture arrives whenever the map finishes drawing
    // it.
    tour.routeSheet.mapPicture = [map](const TourStops &stops, std::function<void(const QImage &)> done) {
        map->pictureOfTour(stops, std::move(done));
    };
    tour.routeSheet.file = {paths.programFolder, paths.dataFolder, QStringLiteral("trasa.fr3")};
    return made;
}

std::function<TourStore()> headerStore(FilterHeader *header, StoreLocation *store)
{
    return [header, store] {
        // The store place is derived once per call, and the coordinates are looked up only when
        // the inner function runs.
        const QString sklad = storePlace(header->storeText());
        return TourStore(header->storeShown(), header->storeText(), [store, sklad] {
            try {
                return store->coordinates(sklad);
            } catch (const Error &e) {
                qWarning("Trasovka: store place not located for the tour: %s", qPrintable(e.message()));
                return QString();
            }
        });
    };
}

} // namespace trasovka
