// The links behind the route sheet's QR codes: what a phone's navigation is
// told, and how a long tour is split into links the public form takes.

#include "output/NavigationLinks.h"

#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

using namespace trasovka;

namespace {

// The store where the tour starts and ends.
const TourStop kStore{QStringLiteral("Jihlava"), QStringLiteral("49.396,15.591"), 0, 0};

// Stop i is named P{i} and gets coordinates padded to three digits, so i = 7 gives
// "49.007,16.007". Each stop's point is distinct, and both numbers of the stop are set to i.
TourStops numberedStops(int count)
{
    TourStops stops;
    for (int i = 1; i <= count; ++i)
        stops.append({QStringLiteral("P%1").arg(i), QStringLiteral("49.%1,16.%1").arg(i, 3, 10, QLatin1Char('0')), i, i});
    return stops;
}

// The points a directions link visits, in order: origin, waypoints, destination.
QStringList visited(const QString &url)
{
    // Returns a single marker string in place of points for anything but a Google Maps
    // driving-directions link with api=1. A failed comparison then shows why.
    const QUrl link(url);
    if (link.scheme() != QLatin1String("https") || link.host() != QLatin1String("www.google.com")
        || link.path() != QLatin1String("/maps/dir/"))
        return {QStringLiteral("not a directions link")};
    const QUrlQuery query(link);
    if (query.queryItemValue(QStringLiteral("api")) != QLatin1String("1")
        || query.queryItemValue(QStringLiteral("travelmode")) != QLatin1String("driving"))
        return {QStringLiteral("not the public form")};
    // Waypoints are split on '|' after full decoding, so separators sent as %7C come back as
    // points.
    QStringList points{query.queryItemValue(QStringLiteral("origin"), QUrl::FullyDecoded)};
    const QString waypoints = query.queryItemValue(QStringLiteral("waypoints"), QUrl::FullyDecoded);
    if (!waypoints.isEmpty())
        points += waypoints.split(QLatin1Char('|'));
    points.append(query.queryItemValue(QStringLiteral("destination"), QUrl::FullyDecoded));
    return points;
}

} // namespace

class TestNavigationLinks : public QObject {
    Q_OBJECT

private slots:
    void geoLink_data();
    void geoLink();
    void shortTourIsOneLinkStoreToStore();
    void longToursAreChainedLinks_data();
    void longToursAreChainedLinks();
    void placesWithoutCoordinatesAreLeftOut();
};

void TestNavigationLinks::geoLink_data()
{
    QTest::addColumn<QString>("gps");
    QTest::addColumn<QString>("link");
    // Only a bare "lat,lon" pair gives a geo: link, with blanks trimmed. A place name or extra
    // text gives an empty string.
    QTest::newRow("map's coordinates") << "49.39671,15.59124" << "geo:49.39671,15.59124";
    QTest::newRow("blanks") << " 49.1 , 16.2 " << "geo:49.1,16.2";
    QTest::newRow("none") << "" << "";
    QTest::newRow("a place name") << "Jihlava,Cesko" << "";
    QTest::newRow("something appended") << "49.1,16.2?q=x" << "";
}

void TestNavigationLinks::geoLink()
{
    QFETCH(QString, gps);
    QFETCH(QString, link);
    QCOMPARE(NavigationLinks::geo(gps), link);
}

void TestNavigationLinks::shortTourIsOneLinkStoreToStore()
{
    const TourStops stops = numberedStops(3);
    const QList<NavigationLinks::Directions> links = NavigationLinks::directions(kStore, stops);
    QCOMPARE(links.size(), 1);
    // fromStop and toStop of 0 stand for the store at both ends.
    QCOMPARE(links.first().fromStop, 0);
    QCOMPARE(links.first().toStop, 0);
    QCOMPARE(visited(links.first().url),
             (QStringList{kStore.gps, stops.at(0).gps, stops.at(1).gps, stops.at(2).gps, kStore.gps}));
    // The waypoints' separator travels encoded.
    QVERIFY(links.first().url.contains(QLatin1String("%7C")));
    QVERIFY(!links.first().url.contains(QLatin1Char('|')));
}

void TestNavigationLinks::longToursAreChainedLinks_data()
{
    QTest::addColumn<int>("stops");
    QTest::addColumn<int>("links");
    // store, the stops, store: one link takes ten legs.
    QTest::newRow("9 stops: 10 legs") << 9 << 1;
    QTest::newRow("10 stops: 11 legs") << 10 << 2;
    QTest::newRow("19 stops: 20 legs") << 19 << 2;
    QTest::newRow("50 stops") << 50 << 6;
}

void TestNavigationLinks::longToursAreChainedLinks()
{
    QFETCH(int, stops);
    QFETCH(int, links);
    const TourStops tour = numberedStops(stops);
    const QList<NavigationLinks::Directions> made = NavigationLinks::directions(kStore, tour);
    QCOMPARE(made.size(), links);
    QStringList all;
    for (qsizetype i = 0; i < made.size(); ++i) {
        const QStringList points = visited(made.at(i).url);
        // A link holds at most MaxWaypoints waypoints plus its origin and destination.
        QVERIFY(points.size() <= NavigationLinks::MaxWaypoints + 2);
        if (i > 0) {
            // Each link starts where the one before ended.
            QCOMPARE(made.at(i).fromStop, made.at(i - 1).toStop);
            // A link's origin repeats the previous link's destination, so it is dropped when the
            // points are joined.
            QCOMPARE(points.first(), all.last());
            all += points.mid(1);
        } else {
            all += points;
        }
    }
    QStringList expected{kStore.gps};
    for (const TourStop &stop : tour)
        expected.append(stop.gps);
    expected.append(kStore.gps);
    QCOMPARE(all, expected);
    QCOMPARE(made.first().fromStop, 0);
    QCOMPARE(made.last().toStop, 0);
}

void TestNavigationLinks::placesWithoutCoordinatesAreLeftOut()
{
    TourStops stops = numberedStops(3);
    // A stop without coordinates is skipped, and the link goes from the stop before it to the stop
    // after it.
    stops[1].gps.clear();
    QCOMPARE(visited(NavigationLinks::directions(kStore, stops).first().url),
             (QStringList{kStore.gps, stops.at(0).gps, stops.at(2).gps, kStore.gps}));
    // A store that is not located: the tour from the first stop to the last.
    const QList<NavigationLinks::Directions> noStore = NavigationLinks::directions(TourStop{}, stops);
    QCOMPARE(visited(noStore.first().url), (QStringList{stops.at(0).gps, stops.at(2).gps}));
    QCOMPARE(noStore.first().fromStop, 1);
    QCOMPARE(noStore.first().toStop, 3);
    // No stop located: nothing to navigate to.
    TourStops nowhere = numberedStops(2);
    for (TourStop &stop : nowhere)
        stop.gps.clear();
    // With no stop located, no links are made at all.
    QVERIFY(NavigationLinks::directions(kStore, nowhere).isEmpty());
}

QTEST_GUILESS_MAIN(TestNavigationLinks)
#include "tst_navigationlinks.moc"
