// The distance matrix service's reply (web/RouteDistances.h): a distance taken
// from it is added into the tour's length.
//
// Input: the reply body, read as UTF-8 the way the program reads it. The same
// text also goes to displayedKm directly, as if it were the display text.

#include "FuzzCheck.h"

#include "web/RouteDistances.h"

#include <cmath>
#include <cstdint>

using namespace trasovka;

namespace {

void checkDistance(const std::optional<double> &km)
{
    if (km) {
        FUZZ_CHECK(std::isfinite(*km));
        FUZZ_CHECK(*km >= 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<double> km = RouteDistances::zpracuj(reply);
    checkDistance(km);
    if (km)
        FUZZ_CHECK(reply.contains(QLatin1String("OK")));
    checkDistance(RouteDistances::displayedKm(reply));
    return 0;
}
