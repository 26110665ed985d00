// A distance provider's reply (web/DistanceProvider.h): a distance taken from
// it is added into the tour's length and kept in mapa_km.
//
// Input: the reply body, as every provider reads it for a block of two
// origins and two destinations, and as the one-leg reading of the Distance
// Matrix (zpracuj) reads it.

#include "FuzzCheck.h"

#include "web/DistanceProvider.h"
#include "web/RouteDistances.h"

#include <cmath>
#include <cstdint>

using namespace trasovka;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<double> km = RouteDistances::zpracuj(QString::fromUtf8(reply));
    if (km) {
        FUZZ_CHECK(std::isfinite(*km));
        FUZZ_CHECK(*km >= 0 && *km <= MaxLegKm);
        FUZZ_CHECK(reply.contains("OK"));
    }
    const DistanceBlock block{{QStringLiteral("49.1,16.1"), QStringLiteral("49.2,16.2")},
                              {QStringLiteral("49.2,16.2"), QStringLiteral("49.3,16.3")}};
    for (const DistanceProviderEntry *entry : distanceProviderEntries()) {
        const auto legs = entry->make(ServiceSettings{})->legs(reply, block);
        if (!legs)
            continue;
        FUZZ_CHECK(legs->legs.size() + legs->failures.size() <= 3); // the end to itself is no leg
        for (auto it = legs->legs.cbegin(); it != legs->legs.cend(); ++it) {
            FUZZ_CHECK(block.origins.contains(it.key().origin) && block.destinations.contains(it.key().destination));
            FUZZ_CHECK(isRoad(it.value()));
            FUZZ_CHECK(it.value().seconds >= 0);
        }
    }
    return 0;
}
