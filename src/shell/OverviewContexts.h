#pragma once
// What the overview and the driver's outputs need of the main window, made
// in one place: the header's store, document kind and centres as they are
// at the moment of asking, the store's located place, the program's folders
// and the map's picture of a tour. The main window hands these over and
// connects the commands; the work stays with the windows that do it.

#include "output/ui/ListPrintout.h"
#include "selection/ui/Prehld.h"
#include "shell/TourOutputs.h"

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
OverviewContexts makeOverviewContexts(FilterHeader *header, StoreLocation *store, MapPageController *map,
                                      const StartupPaths &paths);

} // namespace trasovka
