/*
 * Holds the text helpers and reply builders for the local map service. Postal codes and place
 * names are normalised into lookup keys, text is escaped for XML and JSON, and distances and
 * durations become display text. These pieces feed geocodeXml and distanceMatrixJson, which write
 * the geocoding XML and distance-matrix JSON bodies. distanceJson is the one-origin,
 * one-destination case of the matrix, and failureStatus and failureMessage supply the status and
 * error text a Failure puts into a geocoding reply. malformed and htmlErrorPage give bodies a
 * client cannot parse as the reply it asked for.
 */
#include "web/stub/StubImpl.h"

#include "app/TextHelpers.h"

#include <QStringList>

#include <cmath>

namespace trasovka {

namespace stub {

QString normalisedPsc(const QString &psc)
{
    // Every blank is dropped, so "586 01" and "58601" give the same key; trimmed then takes off
    // only other whitespace, such as a tab, at either end.
    QString s = psc;
    s.remove(QLatin1Char(' '));
    return s.trimmed();
}

// Place names are matched the way the program writes them into requests:
// folded, any case, '+' or blank alike.
QString placeKey(const QString &name)
{
    // Only the part before the first comma counts, so "Trebic,Cesko" and "Trebic" share one key.
    QString s = FoldDiacritics(name.section(QLatin1Char(','), 0, 0)).toLower();
    s.replace(QLatin1Char('+'), QLatin1Char(' '));
    // simplified collapses runs of blanks and trims the ends, so "Nove+Mesto" and "nove  mesto"
    // meet.
    return s.simplified();
}

QString xmlEscaped(const QString &text)
{
    // toHtmlEscaped replaces <, >, & and the double quote with entities, which is enough for XML
    // element text.
    return text.toHtmlEscaped();
}

QString jsonEscaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString formattedPsc(const QString &psc)
{
    // Only a five-character code is split three and two, so "58601" reads "586 01"; any other
    // length comes back as given.
    return psc.size() == 5 ? psc.left(3) + QLatin1Char(' ') + psc.mid(3) : psc;
}

QString durationText(int seconds)
{
    // Seconds round to the nearest minute, half up, and never below one: 29 s gives 0 and then 1
    // min, 90 s gives 2 mins.
    const int minutes = qMax(1, (seconds + 30) / 60);
    const auto mins = [](int m) { return QStringLiteral("%1 %2").arg(m).arg(m == 1 ? "min" : "mins"); };
    if (minutes < 60)
        return mins(minutes);
    const int hours = minutes / 60;
    const QString h = QStringLiteral("%1 %2").arg(hours).arg(hours == 1 ? "hour" : "hours");
    // A zero remainder is left out: 3600 s reads "1 hour", and 3690 s rounds to 62 minutes and
    // reads "1 hour 2 mins".
    return minutes % 60 ? h + QLatin1Char(' ') + mins(minutes % 60) : h;
}

// The metres a display text stands for, roughly: for the "value" beside a
// text that a test has set.
int metresOfText(const QString &text)
{
    // The first word is the number with its thousands commas stripped, so "1,234 km" gives 1234000
    // and "850 m" gives 850; a text that does not parse gives 0.
    QString number = text.section(QLatin1Char(' '), 0, 0);
    number.remove(QLatin1Char(','));
    const double value = number.toDouble();
    return int(std::lround(text.endsWith(QLatin1String(" km")) ? value * 1000.0 : value));
}

QByteArray htmlErrorPage()
{
    // A fixed HTML error page, sent where the client expects an XML or JSON body.
    return QByteArrayLiteral("<!DOCTYPE html>\n<html lang=en>\n  <meta charset=utf-8>\n"
                             "  <title>Error 500 (Server Error)!!1</title>\n"
                             "  <p><b>500.</b> <ins>That\xe2\x80\x99s an error.</ins>\n"
                             "  <p>There was an error. Please try again later. "
                             "<ins>That\xe2\x80\x99s all we know.</ins>\n</html>\n");
}

// The reply with its syntax broken, the rest of it as it was.
QByteArray malformed(QByteArray body, bool xml)
{
    if (xml) {
        // Dropping the closing location tag leaves an unbalanced element; the match needs the
        // three-blank indent that geocodeXml writes, and a body without that line comes back
        // unchanged.
        body.replace("   </location>\n", "");
        return body;
    }
    // JSON loses its last closing brace, so the top-level object is never closed; a body with no
    // brace comes back whole.
    const qsizetype end = body.lastIndexOf('}');
    return end < 0 ? body : body.left(end) + body.mid(end + 1);
}

QString failureStatus(ServiceStub::Failure failure)
{
    switch (failure) {
    case ServiceStub::Failure::ZeroResults: return QStringLiteral("ZERO_RESULTS");
    case ServiceStub::Failure::OverQueryLimit: return QStringLiteral("OVER_QUERY_LIMIT");
    case ServiceStub::Failure::RequestDenied: return QStringLiteral("REQUEST_DENIED");
    // Every other Failure reads OK, so the body itself reports success.
    default: return QStringLiteral("OK");
    }
}

QString failureMessage(ServiceStub::Failure failure)
{
    switch (failure) {
    case ServiceStub::Failure::OverQueryLimit:
        return QStringLiteral("You have exceeded your daily request quota for this API.");
    case ServiceStub::Failure::RequestDenied: return QStringLiteral("The provided API key is invalid.");
    // Only the quota and denied cases carry an error text; the null string makes geocodeXml leave
    // out the error_message element.
    default: return QString();
    }
}

} // namespace stub

using namespace stub;

QByteArray ServiceStub::geocodeXml(const QString &status, const QString &formattedAddress, const QString &lat,
                                   const QString &lng, const QString &errorMessage)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GeocodeResponse>\n");
    // The status is written as given, without escaping.
    xml += QStringLiteral(" <status>%1</status>\n").arg(status);
    if (!errorMessage.isEmpty())
        xml += QStringLiteral(" <error_message>%1</error_message>\n").arg(xmlEscaped(errorMessage));
    // Only OK gets a result element; any other status gives an envelope that holds the status and,
    // if set, the error message.
    if (status == QLatin1String("OK")) {
        QString viewport;
        bool okLat = false, okLng = false;
        const double la = lat.toDouble(&okLat), ln = lng.toDouble(&okLng);
        // The viewport is added only when both coordinates parse; the location element still
        // carries lat and lng verbatim either way.
        if (okLat && okLng) {
            const auto corner = [](const char *tag, double a, double b) {
                return QStringLiteral("    <%1>\n     <lat>%2</lat>\n     <lng>%3</lng>\n    </%1>\n")
                    .arg(QLatin1String(tag), QString::number(a, 'f', 7), QString::number(b, 'f', 7));
            };
            // The box reaches 0.03 degrees of latitude and 0.05 of longitude on each side of the
            // point, at seven decimals: latitude 49.2149 spans 49.1849000 to 49.2449000.
            viewport = QStringLiteral("   <viewport>\n") + corner("southwest", la - 0.03, ln - 0.05)
                       + corner("northeast", la + 0.03, ln + 0.05) + QStringLiteral("   </viewport>\n");
        }
        xml += QStringLiteral(" <result>\n"
                              "  <type>postal_code</type>\n"
                              "  <formatted_address>%1</formatted_address>\n"
                              "  <address_component>\n"
                              "   <long_name>Czechia</long_name>\n"
                              "   <short_name>CZ</short_name>\n"
                              "   <type>country</type>\n"
                              "   <type>political</type>\n"
                              "  </address_component>\n"
                              "  <geometry>\n"
                              "   <location>\n"
                              "    <lat>%2</lat>\n"
                              "    <lng>%3</lng>\n"
                              "   </location>\n"
                              "   <location_type>APPROXIMATE</location_type>\n")
                   .arg(xmlEscaped(formattedAddress), lat, lng);
        xml += viewport;
        xml += QStringLiteral("  </geometry>\n"
                              "  <place_id>stub</place_id>\n"
                              " </result>\n");
    }
    xml += QStringLiteral("</GeocodeResponse>\n");
    return xml.toUtf8();
}

QByteArray ServiceStub::distanceJson(const QString &origin, const QString &destination, const QString &status,
                                     int metres, const QString &text)
{
    // A one-by-one matrix: a single origin, destination and element.
    return distanceMatrixJson({origin}, {destination}, {Element{status, metres, text}});
}

QByteArray ServiceStub::distanceMatrixJson(const QStringList &origins, const QStringList &destinations,
                                           const QList<Element> &elements)
{
    const auto addresses = [](const QStringList &ends) {
        QStringList quoted;
        for (const QString &end : ends)
            quoted.append(QLatin1Char('"') + jsonEscaped(end) + QLatin1Char('"'));
        return QStringLiteral("[ ") + quoted.join(QStringLiteral(", ")) + QStringLiteral(" ]");
    };
    const auto elementJson = [](const Element &e) {
        QString json = QStringLiteral("            {\n");
        // Only an OK element carries distance and duration; every other element holds just its
        // status.
        if (e.status == QLatin1String("OK")) {
            // For example, 10000 m gives 600 s, which reads "10 mins".
            const int seconds = int(std::lround(e.metres * 0.06)); // 60 km/h on country roads
            // A null text falls back to distanceText, while an empty but non-null text is written
            // out empty.
            json += QStringLiteral("               \"distance\" : {\n"
                                   "                  \"text\" : \"%1\",\n"
                                   "                  \"value\" : %2\n"
                                   "               },\n"
                                   "               \"duration\" : {\n"
                                   "                  \"text\" : \"%3\",\n"
                                   "                  \"value\" : %4\n"
                                   "               },\n")
                        .arg(jsonEscaped(e.text.isNull() ? distanceText(e.metres) : e.text))
                        .arg(e.metres)
                        .arg(durationText(seconds))
                        .arg(seconds);
        }
        json += QStringLiteral("               \"status\" : \"%1\"\n").arg(e.status);
        return json + QStringLiteral("            }");
    };

    QStringList rows;
    for (qsizetype o = 0; o < origins.size(); ++o) {
        QStringList row;
        for (qsizetype d = 0; d < destinations.size(); ++d)
            row.append(elementJson(elements.value(o * destinations.size() + d, Element{QStringLiteral("NOT_FOUND"), 0, {}})));
        rows.append(QStringLiteral("      {\n"
                                   "         \"elements\" : [\n")
                    + row.join(QStringLiteral(",\n"))
                    + QStringLiteral("\n"
                                     "         ]\n"
                                     "      }"));
    }
    // The top-level status is always OK, whatever the elements say; destinations are listed before
    // origins.
    const QString json = QStringLiteral("{\n"
                                        "   \"destination_addresses\" : %1,\n"
                                        "   \"origin_addresses\" : %2,\n"
                                        "   \"rows\" : [\n")
                             .arg(addresses(destinations), addresses(origins))
                         + rows.join(QStringLiteral(",\n"))
                         + QStringLiteral("\n"
                                          "   ],\n"
                                          "   \"status\" : \"OK\"\n"
                                          "}\n");
    return json.toUtf8();
}

QString ServiceStub::distanceText(int metres)
{
    if (metres < 100)
        return QStringLiteral("%1 m").arg(qMax(1, metres)); // never "0 m", not even for the same point
    // Rounded in whole metres, half up, so that 850 m reads 0.9 km; a double
    // would round 0.85 down.
    if (metres < 99950) {
        // Adding 50 and dividing by 100 gives tenths, half up: 850 gives 9 and reads "0.9 km",
        // 12345 gives 123 and reads "12.3 km". Below 99950 the tenths stay under 1000, so no value
        // reads 100.0 km.
        const int tenths = (metres + 50) / 100;
        return QStringLiteral("%1.%2 km").arg(tenths / 10).arg(tenths % 10);
    }
    // From 99950 m on, whole kilometres are used, rounded half up in 64 bits so that metres near
    // the int limit do not overflow: 99950 gives 100 km.
    QString whole = QString::number((qint64(metres) + 500) / 1000);
    // A comma goes in every three digits from the right, and at > 0 keeps one off the front:
    // 1234567 m becomes 1235, which reads "1,235 km".
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, QLatin1Char(','));
    return whole + QStringLiteral(" km");
}

double ServiceStub::greatCircleKm(double lat1, double lng1, double lat2, double lng2)
{
    constexpr double earthRadiusKm = 6371.0;
    constexpr double rad = M_PI / 180.0;
    const double dLat = (lat2 - lat1) * rad;
    const double dLng = (lng2 - lng1) * rad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
                     + std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::sin(dLng / 2) * std::sin(dLng / 2);
    // Clamping to 1 keeps asin within its domain when rounding lifts sqrt(a) just above 1 for
    // points nearly opposite each other.
    return 2.0 * earthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

} // namespace trasovka
