#include "shell/OverviewContexts.h"

#include "app/Error.h"
#include "app/Settings.h"
#include "app/TourStop.h"
#include "data/ui/FilterHeader.h"
#include "map/ui/MapPageController.h"
#include "shell/StartupPaths.h"
#include "web/RouteDistances.h"
#include "web/StoreLocation.h"

#include <QDir>

namespace trasovka {

OverviewContexts makeOverviewContexts(FilterHeader *header, StoreLocation *store, MapPageController *map,
                                      const StartupPaths &paths)
{
    OverviewContexts made;
    const auto sklad = [header] { return storePlace(header->storeText()); };
    const auto storeCoordinates = [store, sklad] {
        try {
            return store->coordinates(sklad());
        } catch (const Error &e) {
            qWarning("Trasovka: store place not located for the tour: %s", qPrintable(e.message()));
            return QString();
        }
    };

    Tprehld::Context &overview = made.overview;
    overview.sklad = sklad;
    overview.storeCoordinates = storeCoordinates;
    overview.storeShown = [header] { return header->storeShown(); };
    overview.orders = [header] { return header->orders(); };
    overview.sessionFolder = paths.sessionFolder;
    overview.userIni = paths.userIni();
    overview.services = readServiceSettings(paths.programIni);

    ListPrintout::Context &print = made.printout;
    print.orders = overview.orders;
    print.centres = [header] { return header->centres(); };
    print.programFolder = paths.programFolder;
    print.dataFolder = paths.dataFolder;

    TourOutputs::Context &tour = made.tour;
    tour.store = [header, storeCoordinates] {
        if (!header->storeShown() || header->storeText().trimmed().isEmpty())
            return TourStop{};
        return TourStop{header->storeText().trimmed(), storeCoordinates()};
    };
    tour.folder = paths.dataFolder;
    tour.routeSheet.measuredStore = [header, sklad, storeCoordinates](const DistanceProvider &provider,
                                                                     QString *problem) {
        return RouteDistances::tourStore(header->storeShown(), sklad(), storeCoordinates, provider, problem);
    };
    tour.routeSheet.mapPicture = [map](const TourStops &stops, std::function<void(const QImage &)> done) {
        map->pictureOfTour(stops, std::move(done));
    };
    tour.routeSheet.services = overview.services;
    tour.routeSheet.replyFile = QDir(paths.sessionFolder).filePath(QStringLiteral("google.txt"));
    tour.routeSheet.file = {paths.programFolder, paths.dataFolder, QStringLiteral("trasa.fr3")};
    return made;
}

} // namespace trasovka
