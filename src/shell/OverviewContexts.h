#pragma once
// What the overview and the driver's outputs need of the main window, made
// in one place: the header's document kind and centres as they are at the
// moment of asking, the store as the header shows it, the program's folders
// and the map's picture of a tour. The main window hands these over and
// connects the commands; the work stays with the windows that do it.

#include "app/TourStore.h"
#include "output/ui/ListPrintout.h"
#include "output/ui/TourOutputs.h"
#include "selection/ui/Prehld.h"

#include <functional>

namespace trasovka {

class FilterHeader;
class MapPageController;
class StoreLocation;
struct StartupPaths;

struct OverviewContexts {
    Tprehld::Context overview;
    // Without its route sheet: that is the tour outputs' command, which the
    // main window owns.
    ListPrintout::Context printout;
    TourOutputs::Context tour;
};

// The parts must outlive the windows given these contexts.
OverviewContexts makeOverviewContexts(FilterHeader *header, MapPageController *map, const StartupPaths &paths);

// The store as the header shows it now, located through store when asked.
std::function<TourStore()> headerStore(FilterHeader *header, StoreLocation *store);

} // namespace trasovka
