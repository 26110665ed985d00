// The geocoding service's reply (web/Geocoding.h): what the program takes
// from it goes into the page's script and the postal-code cache as written.
//
// Input: the reply body, read as UTF-8 the way the program reads it.

#include "FuzzCheck.h"

#include "web/Geocoding.h"

#include <cmath>
#include <cstdint>

using namespace trasovka;

namespace {

// A plain number: an optional minus, digits, and a decimal point followed by
// digits. Nothing that could end a string, a statement or an SQL literal.
bool plainNumber(const QString &text)
{
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    qsizetype digits = 0, point = -1;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'.' && point < 0 && digits > 0)
            point = i;
        else if (c.unicode() >= u'0' && c.unicode() <= u'9')
            ++digits;
        else
            return false;
    }
    return digits > 0 && point != text.size() - 1;
}

void checkCoordinate(const QString &text, double limit)
{
    FUZZ_CHECK(plainNumber(text));
    bool ok = false;
    const double value = text.toDouble(&ok);
    FUZZ_CHECK(ok && std::isfinite(value));
    FUZZ_CHECK(value >= -limit && value <= limit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const Geocoding::Coordinates cut = Geocoding::cutCoordinates(reply);
    // Each as the reply writes it, within the window after its start tag.
    FUZZ_CHECK(cut.lat.size() <= 25 && cut.lng.size() <= 25);
    FUZZ_CHECK(!cut.lat.contains(QLatin1String("</lat>")) && !cut.lng.contains(QLatin1String("</lng>")));
    if (!cut.lat.isEmpty())
        FUZZ_CHECK(reply.contains(QLatin1String("<lat>") + cut.lat + QLatin1String("</lat>")));
    if (!cut.lng.isEmpty())
        FUZZ_CHECK(reply.contains(QLatin1String("<lng>") + cut.lng + QLatin1String("</lng>")));

    const Geocoding::Coordinates found = Geocoding::foundCoordinates(reply);
    // Both or neither.
    FUZZ_CHECK(found.lat.isEmpty() == found.lng.isEmpty());
    if (!found.lat.isEmpty()) {
        FUZZ_CHECK(found == cut);
        FUZZ_CHECK(reply.contains(QLatin1String("<status>OK</status>")));
        checkCoordinate(found.lat, 90);
        checkCoordinate(found.lng, 180);
    }
    return 0;
}
