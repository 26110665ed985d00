/*
 * Turns a tour sheet into report data: one row for each line of each stop, in the order of
 * fields(). Each row is the stop's nine values (its order, place, customers, documents, leg and
 * running km, position, onward navigation) followed by the line's five. Sheet-wide values go into
 * quoted variables, and the map goes in as an image under mapImage(). The navigation links are
 * computed once and are used both for the rows and for the route variables.
 */
#include "output/RouteSheetReport.h"

#include "app/NumberFormats.h"
#include "app/Units.h"
#include "output/ListReport.h"
#include "output/NavigationLinks.h"
#include "selection/VehicleLoad.h"

namespace trasovka::RouteSheetReport {

namespace {

QString km(double value)
{
    return NumberFormats::distance(value).trimmed();
}

// Order 0 gets the fixed name, and every other order its number.
QString stopName(int order)
{
    return order == 0 ? QStringLiteral("sklad") : QStringLiteral("zastávka %1").arg(order);
}

QString way(const NavigationLinks::Directions &link)
{
    return stopName(link.fromStop) + QStringLiteral(" → ") + stopName(link.toStop);
}

} // namespace

// The names must stay in the order in which data() builds each row: the nine stop values first,
// then the five line values.
QStringList fields()
{
    return {
        // the stop's
        QStringLiteral("zastavka"), QStringLiteral("misto"), QStringLiteral("odberatele"), QStringLiteral("doklady"),
        QStringLiteral("km_usek"), QStringLiteral("km_celkem"), QStringLiteral("geo"), QStringLiteral("pokracovani"),
        QStringLiteral("pokracovani_popis"),
        // the line's
        QStringLiteral("doklad"), QStringLiteral("odberatel"), QStringLiteral("zbozi"), QStringLiteral("mnozstvi"),
        QStringLiteral("jednotka"),
    };
}

QStringList variables()
{
    return {QStringLiteral("sklad"),       QStringLiteral("datum"),      QStringLiteral("vozidlo"),
            QStringLiteral("naplneni"),    QStringLiteral("soucty"),     QStringLiteral("km_trasy"),
            QStringLiteral("km_zpet"),     QStringLiteral("zastavek"),   QStringLiteral("trasa"),
            QStringLiteral("trasa_popis")};
}

QString mapImage()
{
    return QStringLiteral("mapa");
}

ReportData data(const Input &input)
{
    const TourSheet &sheet = input.sheet;
    const QList<NavigationLinks::Directions> links = NavigationLinks::directions(sheet.store, sheet.tourStops());

    ReportData data;
    data.fields = fields();
    data.printed = input.printed;
    double travelled = 0;
    // legKm is indexed by the stop's position on the sheet; a missing entry counts as 0 km.
    // travelled is the running total up to and including this stop.
    for (qsizetype s = 0; s < sheet.stops.size(); ++s) {
        const SheetStop &stop = sheet.stops.at(s);
        const double leg = input.legKm.value(s);
        travelled += leg;
        // A stop where the first link's navigation ends carries the next one.
        QString onward, onwardText;
        // The first link is skipped. If several links start at this stop, the last one wins.
        for (const NavigationLinks::Directions &link : links.mid(1)) {
            if (link.fromStop == stop.stop.order) {
                onward = link.url;
                onwardText = QStringLiteral("Navigace dál: ") + way(link);
            }
        }
        const QStringList stopValues{
            QString::number(stop.stop.order),
            stop.stop.place,
            stop.customers().join(QStringLiteral(", ")),
            stop.documents().join(QStringLiteral(", ")),
            km(leg),
            km(travelled),
            NavigationLinks::geo(stop.stop.gps),
            onward,
            onwardText,
        };
        // A stop with no lines adds no rows.
        for (const SheetLine &line : stop.lines) {
            data.rows.append(stopValues
                             + QStringList{line.entry.label(), line.details.customer, line.details.goods,
                                           NumberFormats::quantity(line.entry.quantity).trimmed(), line.entry.unit});
        }
    }

    QString linkText;
    // With one link the text describes the whole route. With more, it names the first link and the
    // stop whose code continues it.
    if (!links.isEmpty()) {
        linkText = links.size() == 1 ? QStringLiteral("Navigace celé trasy: ") + way(links.first())
                                     : QStringLiteral("Navigace: ") + way(links.first())
                                           + QStringLiteral(", dál kód u zastávky %1").arg(links.first().toStop);
    }
    // Every variable is stored through ListReport::quotedText.
    const auto set = [&data](const QString &name, const QString &text) {
        data.variables.insert(name, ListReport::quotedText(text));
    };
    set(QStringLiteral("sklad"), sheet.store.place);
    set(QStringLiteral("datum"), input.printed.toString(QStringLiteral("d.M.yyyy hh:mm")));
    const QList<long double> totals = sheet.totals();
    set(QStringLiteral("vozidlo"), sheet.vehicle ? sheet.vehicle->caption() : QStringLiteral("bez vozidla"));
    set(QStringLiteral("naplneni"),
        sheet.vehicle ? VehicleLoad::fillText(VehicleLoad::fills(*sheet.vehicle, totals)) : QString());
    set(QStringLiteral("soucty"), Units::totalsText(totals));
    set(QStringLiteral("km_trasy"), NumberFormats::wholeKm(input.totalKm).trimmed() + QStringLiteral(" km"));
    set(QStringLiteral("km_zpet"), km(input.legKm.value(sheet.stops.size())));
    set(QStringLiteral("zastavek"), QString::number(sheet.stops.size()));
    set(QStringLiteral("trasa"), links.isEmpty() ? QString() : links.first().url);
    set(QStringLiteral("trasa_popis"), linkText);
    // A null map adds no image.
    if (!input.map.isNull())
        data.images.insert(mapImage(), input.map);
    return data;
}

} // namespace trasovka::RouteSheetReport
