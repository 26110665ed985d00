/*
 * Gathers the table declarations of saved lists, the distance cache, vehicles and manual places
 * into one list.
 */
#include "shell/ProgramTables.h"

#include "map/ManualPlaces.h"
#include "output/SavedLists.h"
#include "selection/VehicleStore.h"
#include "web/DistanceCache.h"

namespace trasovka {

QList<SessionTable> programTables()
{
    return {SavedLists::table(), DistanceCache::table(), VehicleStore::table(), ManualPlaces::table()};
}

} // namespace trasovka
