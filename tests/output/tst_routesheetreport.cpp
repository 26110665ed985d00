// What the route sheet is filled with: a row per line in visiting order with
// its stop's fields, the legs and the km travelled so far, the navigation
// codes' links (a long tour's further link at the stop where the one before
// ends), and the sheet's variables.

#include "output/ReportData.h"
#include "output/RouteSheetReport.h"
#include "selection/Overview.h"
#include "selection/TourSheet.h"

#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

using namespace trasovka;

namespace {

// Builds one overview line for a test place. Besides the place and gps it carries the id as text,
// 1000 + id and the series D01. For id 1 and id 2 the first test expects the stop's doklady field
// to read 1001/D01, 1002/D01.
OverviewRow row(int id, const QString &place, const QString &gps, const QString &quantity = QStringLiteral("2.5"),
                const QString &unit = QStringLiteral("T"))
{
    return OverviewRow{quantity, unit, QString::number(id), QString::number(1000 + id), QStringLiteral("D01"), QString(),
                       place, gps};
}

// Reads one cell by field name, so a test names the column it checks instead of relying on its
// position in the row.
QString field(const ReportData &data, int row, const char *name)
{
    return data.value(row, QLatin1String(name));
}

// Evaluates the stored variable entry, so the test compares the text the sheet prints and not the
// raw entry.
QString variable(const ReportData &data, const char *name)
{
    return ReportData::evaluateVariable(data.variables.value(QLatin1String(name)));
}

// The store every tour here starts from and returns to. Its gps is the origin of the first
// navigation link, and the destination of the last link when a tour is split.
const TourStop kStore{QStringLiteral("Jihlava"), QStringLiteral("49.396,15.591"), 0, 0};

} // namespace

class TestRouteSheetReport : public QObject {
    Q_OBJECT

private slots:
    void rowsFollowTheTourLineByLine();
    void aLongTourContinuesAtTheStopWhereItsLinkEnds();
    void everyFieldTheReportDeclaresIsFilled();
};

// Three lines but two stops: the two Brno lines share a place and gps. Each row therefore carries
// its stop's number, and the two Brno rows repeat the same customers and documents.
void TestRouteSheetReport::rowsFollowTheTourLineByLine()
{
    Overview overview;
    overview.append(row(1, QStringLiteral("Brno"), QStringLiteral("49.19,16.60"), QStringLiteral("25"), QStringLiteral("T")));
    overview.append(row(2, QStringLiteral("Brno"), QStringLiteral("49.19,16.60"), QStringLiteral("1500"), QStringLiteral("KG")));
    // A second place makes a second stop. Its quantity of 0.5 T shows the three-decimal format
    // (0,500) and adds to the T total.
    overview.append(row(3, QStringLiteral("Třebíč"), QStringLiteral("49.215,15.881"), QStringLiteral("0.5"), QStringLiteral("T")));
    const QHash<QString, LineDetails> details{
        {QStringLiteral("1"), {QStringLiteral("ZD Brno"), QStringLiteral("Pšenice ozimá")}},
        {QStringLiteral("2"), {QStringLiteral("Osiva Brno"), QStringLiteral("Hrách")}},
        {QStringLiteral("3"), {QStringLiteral("Agro Třebíč"), QStringLiteral("Kukuřice")}},
    };
    RouteSheetReport::Input input;
    input.sheet = TourSheet::make(overview, kStore, details);
    // One leg per stop plus the way back. The legs are 88.4 km to Brno, 61.25 km on to Třebíč and
    // 35.0 km home. The running km_celkem at Třebíč is therefore 88.40 + 61.25 = 149,65, and the
    // last leg appears only as km_zpet.
    input.legKm = {88.4, 61.25, 35.0};
    // The sheet's total is printed whole: 184.65 becomes "185 km" in km_trasy.
    input.totalKm = 184.65;
    // No limit in KG: only T is filled.
    input.sheet.vehicle = Vehicle{7, QStringLiteral("Avia"), QStringLiteral("1A2 3456"), {24.0L, std::nullopt, 10.0L}};
    // The print time reaches the datum variable as day.month.year and hours:minutes.
    input.printed = QDateTime(QDate(2026, 12, 14), QTime(6, 45));
    // A plain image is enough here: only its size is checked, under mapImage()'s key in
    // data.images.
    QImage map(40, 30, QImage::Format_RGB32);
    map.fill(Qt::white);
    input.map = map;

    const ReportData data = RouteSheetReport::data(input);
    QCOMPARE(data.rows.size(), 3);
    // The stop's fields on each of its lines; the line's own beside them.
    QCOMPARE(field(data, 0, "zastavka"), QStringLiteral("1"));
    QCOMPARE(field(data, 1, "zastavka"), QStringLiteral("1"));
    QCOMPARE(field(data, 2, "zastavka"), QStringLiteral("2"));
    QCOMPARE(field(data, 0, "odberatele"), QStringLiteral("ZD Brno, Osiva Brno"));
    QCOMPARE(field(data, 0, "doklady"), QStringLiteral("1001/D01, 1002/D01"));
    QCOMPARE(field(data, 1, "odberatel"), QStringLiteral("Osiva Brno"));
    QCOMPARE(field(data, 1, "zbozi"), QStringLiteral("Hrách"));
    // Quantities use the Czech form, with a space between thousands, a decimal comma and three
    // decimals: 1500 becomes "1 500,000".
    QCOMPARE(field(data, 1, "mnozstvi"), QStringLiteral("1 500,000"));
    QCOMPARE(field(data, 1, "jednotka"), QStringLiteral("KG"));
    QCOMPARE(field(data, 2, "mnozstvi"), QStringLiteral("0,500"));
    // Each leg, and the km driven on arriving.
    QCOMPARE(field(data, 0, "km_usek"), QStringLiteral("88,40"));
    QCOMPARE(field(data, 2, "km_usek"), QStringLiteral("61,25"));
    QCOMPARE(field(data, 2, "km_celkem"), QStringLiteral("149,65"));
    QCOMPARE(field(data, 2, "geo"), QStringLiteral("geo:49.215,15.881"));
    // A two-stop tour fits one navigation link, so no row carries an onward link.
    QCOMPARE(field(data, 0, "pokracovani"), QString());

    QCOMPARE(variable(data, "sklad"), QStringLiteral("Jihlava"));
    QCOMPARE(variable(data, "datum"), QStringLiteral("14.12.2026 06:45"));
    QCOMPARE(variable(data, "vozidlo"), QStringLiteral("Avia (1A2 3456)"));
    QCOMPARE(variable(data, "naplneni"), QStringLiteral("25,500 / 24,000 T (nad kapacitu), 0,000 / 10,000 L"));
    // Totals are per unit: 25 + 0.5 = 25,500 T, and the 1500 KG line stands apart.
    QCOMPARE(variable(data, "soucty"), QStringLiteral("25,500 T   1 500,000 KG"));
    QCOMPARE(variable(data, "km_trasy"), QStringLiteral("185 km"));
    QCOMPARE(variable(data, "km_zpet"), QStringLiteral("35,00"));
    // Stops are counted, not lines: three rows give 2.
    QCOMPARE(variable(data, "zastavek"), QStringLiteral("2"));
    QCOMPARE(variable(data, "trasa_popis"), QStringLiteral("Navigace celé trasy: sklad → sklad"));
    // The whole-tour link starts at the store. Its waypoints are each stop's gps once, in visiting
    // order, joined by "|". Brno's two lines give one waypoint.
    const QUrlQuery tour(QUrl(variable(data, "trasa")));
    QCOMPARE(tour.queryItemValue(QStringLiteral("origin"), QUrl::FullyDecoded), kStore.gps);
    QCOMPARE(tour.queryItemValue(QStringLiteral("waypoints"), QUrl::FullyDecoded), QStringLiteral("49.19,16.60|49.215,15.881"));
    QCOMPARE(data.images.value(RouteSheetReport::mapImage()).size(), QSize(40, 30));
}

void TestRouteSheetReport::aLongTourContinuesAtTheStopWhereItsLinkEnds()
{
    Overview overview;
    for (int i = 1; i <= 12; ++i)
        overview.append(row(i, QStringLiteral("P%1").arg(i), QStringLiteral("49.%1,16.1").arg(i, 2, 10, QLatin1Char('0'))));
    RouteSheetReport::Input input;
    input.sheet = TourSheet::make(overview, kStore, {});
    // Twelve stops plus the way back need 13 legs.
    input.legKm = QList<double>(13, 10.0);
    const ReportData data = RouteSheetReport::data(input);
    QCOMPARE(data.rows.size(), 12);
    // store -> 1..9 -> 10 on the first code, 10 -> 11, 12 -> store on the next.
    QCOMPARE(variable(data, "trasa_popis"), QStringLiteral("Navigace: sklad → zastávka 10, dál kód u zastávky 10"));
    for (int r = 0; r < 12; ++r) {
        // Only row 9, the tenth stop, where the first link ends, carries the onward link.
        const bool onward = r == 9;
        QCOMPARE(field(data, r, "pokracovani").isEmpty(), !onward);
    }
    QCOMPARE(field(data, 9, "pokracovani_popis"), QStringLiteral("Navigace dál: zastávka 10 → sklad"));
    const QUrlQuery onward(QUrl(field(data, 9, "pokracovani")));
    // The onward link starts at stop 10's gps and ends at the store.
    QCOMPARE(onward.queryItemValue(QStringLiteral("origin"), QUrl::FullyDecoded), QStringLiteral("49.10,16.1"));
    QCOMPARE(onward.queryItemValue(QStringLiteral("destination"), QUrl::FullyDecoded), kStore.gps);
    // No vehicle and no map were set: vozidlo gets its own text, and no image is added.
    QCOMPARE(variable(data, "vozidlo"), QStringLiteral("bez vozidla"));
    QVERIFY(data.images.isEmpty());
}

// Ties the filled data to the report's declarations. The field list is equal and in the same
// order. Every row has one value per field. The variable names match as a set, since QHash keys
// have no order.
void TestRouteSheetReport::everyFieldTheReportDeclaresIsFilled()
{
    Overview overview;
    overview.append(row(1, QStringLiteral("Brno"), QStringLiteral("49.19,16.60")));
    RouteSheetReport::Input input;
    input.sheet = TourSheet::make(overview, kStore, {});
    // One stop needs two legs: there and back.
    input.legKm = {1, 1};
    const ReportData data = RouteSheetReport::data(input);
    QCOMPARE(data.fields, RouteSheetReport::fields());
    QCOMPARE(data.rows.first().size(), data.fields.size());
    QStringList variables = data.variables.keys();
    variables.sort();
    QStringList declared = RouteSheetReport::variables();
    declared.sort();
    QCOMPARE(variables, declared);
}

QTEST_GUILESS_MAIN(TestRouteSheetReport)
#include "tst_routesheetreport.moc"
