// The map page with the database and in the main window: the place query as
// MapPage::readPlaces reads it, and the pages the window writes from the
// document set and shows in its real browser, with no network (requests other
// than local files are blocked; the map services are the loopback stand-in).
// The shipped Leaflet template, the built-in page, the store place located
// through the service, and links of the page to other sites.

#include "app/Database.h"
#include "app/ui/BrowserEngine.h"
#include "map/MapPage.h"
#include "map/ui/MapPageController.h"
#include "map/MapWindowFixture.h"
#include "selection/Overview.h"
#include "support/AppFixture.h"
#include "support/Prompts.h"
#include "web/stub/ServiceStub.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtTest>

#include <memory>
#include <optional>

using namespace trasovka;
using namespace trasovka::test;

namespace {

using Places = QList<MapPage::Place>;

// A place as one line, for comparisons that show what differs.
QStringList described(const Places &places)
{
    // Runs MapPage::readPlaces against a real test database, and the map window's pages in a real
    // browser engine, using the MapWindow fixture to set up orders, cached coordinates, the
    // service stub and the template. One BrowserEngine serves the whole run with an interceptor on
    // its profile, and every page comes from that profile, so a script added to it must be removed
    // before the next test. On an enterprise server init skips all but readPlaces. A page counts
    // as shown once a script condition holds, and each window test ends by checking no prompt or
    // script error is left and the window closes fully.
    QStringList lines;
    // Coordinates are shown in quotes, or as NULL when unset, so an empty text and a missing value
    // read differently in a failed comparison.
    for (const MapPage::Place &p : places)
        lines << QStringLiteral("%1 | %2 | %3 | %4 | %5")
                     .arg(p.ids, p.psc, p.postOffice, p.gps ? QString(u'"' + *p.gps + u'"') : QStringLiteral("NULL"),
                          p.lines);
    return lines;
}

// A stand-in for the Google Maps library (its real script is blocked here): it
// records the markers the built-in page makes and lets a test press them.
const char kFakeMapsApi[] = R"JS(
window.fakeMarkers = [];
window.google = { maps: {
  Geocoder: function () { this.geocode = function () {}; },
  Map: function () {},
  LatLng: function (lat, lng) { this.lat = lat; this.lng = lng; },
  MapTypeId: { ROADMAP: "roadmap", TERRAIN: "terrain" },
  GeocoderStatus: { OK: "OK" },
  Marker: function (options) {
    var self = this;
    this.options = options;
    this.listeners = {};
    this.addListener = function (name, fn) { self.listeners[name] = fn; };
    this.setIcon = function (icon) { self.options.icon = icon; };
    this.setLabel = function (label) { self.options.label = label; };
    window.fakeMarkers.push(this);
  },
  event: {}
} };
window.google.maps.Marker.MAX_ZINDEX = 1000000;
)JS";

} // namespace

// QFETCH needs both list types registered as metatypes.
Q_DECLARE_METATYPE(Places)
Q_DECLARE_METATYPE(QList<Order>)

class TestMapWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void readPlaces_data();
    void readPlaces();

    void builtInPageKeepsHostileValuesInStrings();
    void leafletShowsEveryLocatedPlace_data();
    void leafletShowsEveryLocatedPlace();
    void leafletMarkerClickChoosesAndReleases();
    void leafletHostileValuesStayText();
    void leafletStore_data();
    void leafletStore();
    void storeMarkerOnShippedTemplate();
    void attributionClickFollowedByRefresh();

private:
    // One engine for all tests; its profile carries the interceptor and any injected scripts.
    std::unique_ptr<BrowserEngine> m_engine;
    // Declared after m_engine, so it is destroyed first; cleanupTestCase detaches it and destroys
    // the engine beforehand, so the profile never refers to a destroyed interceptor.
    OfflineInterceptor m_interceptor;
};

void TestMapWindow::initTestCase()
{
    m_engine = std::make_unique<BrowserEngine>();
    // Set on the profile, the interceptor sees the requests of every page made from it.
    m_engine->profile()->setUrlRequestInterceptor(&m_interceptor);
}

void TestMapWindow::cleanupTestCase()
{
    // Guards against initTestCase having failed before the engine was made.
    if (m_engine)
        m_engine->profile()->setUrlRequestInterceptor(nullptr);
    m_engine.reset();
}

void TestMapWindow::init()
{
    // The place query runs against both servers; what the page makes of the
    // places does not depend on the server's settings.
    if (TestDatabase::enterpriseServer() && qstrcmp(QTest::currentTestFunction(), "readPlaces") != 0)
        QSKIP("does not depend on the server's settings");
}

// ---------------------------------------------------------------- the place query

void TestMapWindow::readPlaces_data()
{
    QTest::addColumn<Places>("rows"); // rows of _map_obj: identrad, odb_psc, odb_posta, gps, ozn
    QTest::addColumn<Places>("places");

    QTest::newRow("no rows") << Places{} << Places{};

    // Rows read back as stored: chyba and the empty text kept, NULL left as no value.
    const Places unlocated{{"1", "11000", "Praha 1", QStringLiteral("chyba"), "x|1"},
                           {"2", "58601", "Jihlava", kJihlavaGps, "A1/D1|Oves 2 t"},
                           {"3", "67401", "Třebíč", std::nullopt, "y|2"},
                           {"4", "68201", "Vyškov", QString(), "z|3"}};
    QTest::newRow("NULL stays unset; chyba, empty and coordinates as stored") << unlocated << unlocated;

    // Places come back sorted by postal code whatever the insertion order.
    QTest::newRow("postal codes in order")
        << Places{{"3", "67401", "Třebíč", kTrebicGps, "c"}, {"1", "11000", "Praha 1", std::nullopt, "a"},
                  {"2", "58601", "Jihlava", kJihlavaGps, "b"}}
        << Places{{"1", "11000", "Praha 1", std::nullopt, "a"}, {"2", "58601", "Jihlava", kJihlavaGps, "b"},
                  {"3", "67401", "Třebíč", kTrebicGps, "c"}};

    // Rows of one postal code merge into one place: ids joined with '|' and lines with '@', 1201
    // before 1202.
    QTest::newRow("lines of one postal code joined")
        << Places{{"1201", "58601", "Jihlava", kJihlavaGps, "A1/D1|Oves 2 t"},
                  {"1305", "67401", "Třebíč", kTrebicGps, "B1/D2|Pšenice 5 t"},
                  {"1202", "58601", "Jihlava", kJihlavaGps, "A2/D1|Jecmen 1 t"}}
        << Places{{"1201|1202", "58601", "Jihlava", kJihlavaGps, "A1/D1|Oves 2 t@A2/D1|Jecmen 1 t"},
                  {"1305", "67401", "Třebíč", kTrebicGps, "B1/D2|Pšenice 5 t"}};

    QTest::newRow("letters, quotes and backslashes as stored")
        << Places{{"7", "59101", R"(Žďár "nad" Sázavou\)", QStringLiteral("49.5630,15.9390"), R"(D1/A|Pšenice 'ozimá' \n 5 t)"}}
        << Places{{"7", "59101", R"(Žďár "nad" Sázavou\)", QStringLiteral("49.5630,15.9390"), R"(D1/A|Pšenice 'ozimá' \n 5 t)"}};

    // Far beyond the server's default limit of 1024 bytes for a joined text.
    Places many;
    // Each line is 49 characters, so eighty of them joined by '@' make 3999 characters for one
    // place.
    QStringList ids;
    QStringList lines;
    for (int i = 0; i < 80; ++i) {
        const QString id = QString::number(1000 + i);
        const QString line = QStringLiteral("%1/D05|Pšenice ozimá Bohemia 25.000 T (12.000)").arg(id);
        many.append({id, "53002", "Pardubice", QStringLiteral("50.0343,15.7812"), line});
        ids << id;
        lines << line;
    }
    QTest::newRow("eighty lines of one place are not cut short")
        << many << Places{{ids.join(u'|'), "53002", "Pardubice", QStringLiteral("50.0343,15.7812"), lines.join(u'@')}};
}

void TestMapWindow::readPlaces()
{
    QFETCH(Places, rows);
    QFETCH(Places, places);

    TestDatabase db;
    const auto c = db.connect();
    // The temporary table exists only on this connection and uses cp1250, which readPlaces reads.
    c->execute(QStringLiteral("create temporary table _map_obj (identrad varchar(20), odb_psc varchar(10), "
                              "odb_posta varchar(60), gps varchar(40), ozn varchar(1000)) default character set cp1250"));
    // Values go in escaped by the connection and double-quoted.
    const auto quoted = [&c](const QString &value) { return u'"' + c->escape(value) + u'"'; };
    for (const MapPage::Place &p : rows) {
        c->execute(QStringLiteral("insert into _map_obj (identrad, odb_psc, odb_posta, gps, ozn) values (%1, %2, %3, %4, %5)")
                       .arg(quoted(p.ids), quoted(p.psc), quoted(p.postOffice),
                            p.gps ? quoted(*p.gps) : QStringLiteral("NULL"), quoted(p.lines)));
    }
    // Compared as described lines so a failure shows whole places.
    QCOMPARE(described(MapPage::readPlaces(*c)), described(places));
}

// ---------------------------------------------------------------- pages in the window

// Without script.txt the window shows the built-in page: neither the key nor
// the data can leave the strings they stand in.
void TestMapWindow::builtInPageKeepsHostileValuesInStrings()
{
    QWebEngineScript fakeApi;
    fakeApi.setName(QStringLiteral("fake-maps-api"));
    fakeApi.setSourceCode(QString::fromLatin1(kFakeMapsApi));
    fakeApi.setInjectionPoint(QWebEngineScript::DocumentCreation);
    fakeApi.setWorldId(QWebEngineScript::MainWorld);
    m_engine->profile()->scripts()->insert(fakeApi);
    auto removeFake = qScopeGuard([&] { m_engine->profile()->scripts()->remove(fakeApi); });

    // Store text with quotes and a key holding a quote, a script end tag and '&'.
    MapWindow m(headerValues(true, QStringLiteral(R"(Sklad"); alert(3); (")")), QStringLiteral(R"(k"</script>&x)"));
    Prompts &prompts = m.prompts;
    // Without script.txt the window falls back to the built-in page.
    QVERIFY(QFile::remove(m.app.paths.programFolder + QStringLiteral("script.txt")));
    const QList<Order> orders{{"1", "58601", "Jihlava", "D1", R"(Oves "2" t\)"},
                              {"2", "60200", R"(Brno"); alert(1); (")", "B", "x"},
                              {"3", "67401", R"(</script><script>alert(2)</script>\)", "C", "y"}};
    m.addOrders(orders);
    m.addCached("58601", kJihlavaGps);
    m.addCached("60200", QStringLiteral("49.1951,16.6068"));
    m.addCached("67401", kTrebicGps);
    QVERIFY(m.show(m_engine->profile(), QStringLiteral("typeof fakeMarkers !== 'undefined' && fakeMarkers.length === 3")));

    // The missing template is reported once, at start-up.
    QCOMPARE(prompts.count(), 1);
    QVERIFY2(prompts.texts().first().contains(QStringLiteral("script.txt")), qPrintable(prompts.texts().first()));

    // The first script is the library include; its src must end with the key percent-encoded.
    QVERIFY(m.eval(QStringLiteral("document.scripts[0].src")).toString().endsWith(
        QStringLiteral("&key=k%22%3C%2Fscript%3E%26x")));
    // Titles match the values as given, quotes and tags included, in the order of the orders.
    QCOMPARE(m.eval(QStringLiteral("fakeMarkers.map(function (m) { return m.options.title; })")).toStringList(),
             (QStringList{orders[0].postOffice + u'\n' + markerLine(orders[0]),
                          orders[1].postOffice + u'\n' + markerLine(orders[1]),
                          orders[2].postOffice + u'\n' + markerLine(orders[2])}));

    // A click chooses the place: identrad becomes A plus the ids and the label 1; a second click
    // gives Z plus the ids and the label 0.
    QCOMPARE(m.eval(QStringLiteral("fakeMarkers[1].listeners.click(); document.getElementById('identrad').value"))
                 .toString(),
             QStringLiteral("A2"));
    QCOMPARE(m.eval(QStringLiteral("fakeMarkers[1].options.label")).toString(), QStringLiteral("1"));
    QCOMPARE(m.eval(QStringLiteral("fakeMarkers[1].listeners.click(); document.getElementById('identrad').value"))
                 .toString(),
             QStringLiteral("Z2"));
    QCOMPARE(m.eval(QStringLiteral("fakeMarkers[1].options.label")).toString(), QStringLiteral("0"));

    // Written anew while the overview holds a document of the third place,
    // the page shows that place chosen.
    m.w->overview().append({QStringLiteral("2"), QStringLiteral("T"), QStringLiteral("3"), QString(), QStringLiteral("C"),
                            QStringLiteral("3"), orders[2].postOffice, kTrebicGps});
    // The spy is set before zobraz(true) rewrites the page, so the load's end cannot be missed.
    QSignalSpy loads(browser(m.w), &ChromiumBrowser::LoadEnd);
    m.map()->zobraz(true);
    QVERIFY(loads.wait(20000));
    // On the rewritten page the place of the overview's document is chosen from the start: labels
    // 0,0,1.
    QTRY_COMPARE_WITH_TIMEOUT(m.eval(QStringLiteral("fakeMarkers.map(function (m) { return m.options.label; }).join()"))
                                  .toString(),
                              QStringLiteral("0,0,1"), 20000);
    QCOMPARE(m.eval(QStringLiteral("fakeMarkers[2].listeners.click(); document.getElementById('identrad').value"))
                 .toString(),
             QStringLiteral("Z3"));

    QTest::qWait(700); // the store and centring calls run after 500 ms
    // The one prompt is still the start-up report, so the page raised no alert.
    QCOMPARE(prompts.count(), 1); // no alert of the page
    QCOMPARE(m.scriptErrors, QStringList());
    QVERIFY(closeFully(*m.w));
}

void TestMapWindow::leafletShowsEveryLocatedPlace_data()
{
    QTest::addColumn<QList<Order>>("orders");
    QTest::addColumn<QStringList>("cache"); // psc=gps
    QTest::addColumn<int>("mapType");
    QTest::addColumn<int>("markers");
    QTest::addColumn<QString>("tiles");
    QTest::addColumn<int>("unlocated");
    QTest::addColumn<QString>("unlocatedList"); // when there are any

    // Forty orders with postal codes 50000 to 53900 and coordinates stepping by 0.05 and 0.15; i =
    // 2 gives 50200 at 48.7,12.5.
    QList<Order> many;
    QStringList cache;
    for (int i = 0; i < 40; ++i) {
        const QString psc = QString::number(50000 + i * 100);
        many.append({QString::number(100 + i), psc, QStringLiteral("Obec %1").arg(i), "D1", "Oves"});
        cache << psc + QStringLiteral("=%1,%2").arg(48.6 + i * 0.05).arg(12.2 + i * 0.15);
    }
    // One the service cannot find, one known not to be locatable.
    many.append({"999", "99999", "Nikde", "D1", "Oves"});
    many.append({"998", "99998", "Chyba", "D1", "Oves"});
    // 99999 has no cache entry, 99998 is cached as chyba; both are unlocated and listed by postal
    // code.
    cache << QStringLiteral("99998=chyba");

    // With no cache entry nothing is drawn; road type 0 loads OpenStreetMap tiles and terrain type
    // 1 OpenTopoMap tiles.
    QTest::newRow("none") << QList<Order>{{"1", "58601", "Jihlava", "D1", "Oves"}} << QStringList{} << 0 << 0
                          << QStringLiteral("tile.openstreetmap.org") << 1 << QStringLiteral("|58601  Jihlava");
    QTest::newRow("one, terrain") << QList<Order>{{"1", "58601", "Jihlava", "D1", "Oves"}}
                                  << QStringList{QStringLiteral("58601=") + kJihlavaGps} << 1 << 1
                                  << QStringLiteral("tile.opentopomap.org") << 0 << QString();
    QTest::newRow("forty located of forty-two, road") << many << cache << 0 << 40
                                                      << QStringLiteral("tile.openstreetmap.org") << 2
                                                      << QStringLiteral("|99998  Chyba|99999  Nikde");
}

void TestMapWindow::leafletShowsEveryLocatedPlace()
{
    QFETCH(QList<Order>, orders);
    QFETCH(QStringList, cache);
    QFETCH(int, mapType);
    QFETCH(int, markers);
    QFETCH(QString, tiles);
    QFETCH(int, unlocated);
    QFETCH(QString, unlocatedList);

    MapWindow m(headerValues(false, QString(), mapType));
    Prompts &prompts = m.prompts;
    // Fails with a message saying where Leaflet was expected when the shipped template cannot be
    // used.
    QVERIFY2(m.useShippedTemplate(), qPrintable(QStringLiteral("Leaflet is not installed in %1 (run "
                                                                "scripts/install-leaflet.sh <build>/bin, or set "
                                                                "TRASOVKA_LEAFLET_DIR)").arg(leafletDir())));
    m.addOrders(orders);
    for (const QString &entry : std::as_const(cache))
        m.addCached(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    QVERIFY(m.show(m_engine->profile(), kPlacesDrawn));

    QCOMPARE(m.eval(QStringLiteral("document.querySelectorAll('.leaflet-marker-icon').length")).toInt(), markers);
    // Every place marker carries the misto class.
    QCOMPARE(m.eval(QStringLiteral("document.querySelectorAll('.leaflet-marker-icon.misto').length")).toInt(), markers);
    QVERIFY(m.eval(QStringLiteral("document.querySelector('.leaflet-tile-pane img').src")).toString().contains(tiles));

    auto *indicator = m.w->findChild<QLabel *>(QStringLiteral("unlocatedIndicator"));
    QVERIFY(indicator);
    // The indicator is visible only when some place is unlocated.
    QCOMPARE(indicator->isVisibleTo(m.w), unlocated > 0);
    if (unlocated > 0) {
        QCOMPARE(indicator->text(), QStringLiteral("Nenalezená místa: %1").arg(unlocated));
        // The hidden label carries the list for the other windows.
        QCOMPARE(part<QLabel>(header(m.w), "Label1")->text(), unlocatedList);
    }
    // No prompt, so nothing was reported missing or wrong.
    QCOMPARE(prompts.texts(), QStringList());
    QCOMPARE(m.scriptErrors, QStringList());
    QVERIFY(closeFully(*m.w));
}

void TestMapWindow::leafletMarkerClickChoosesAndReleases()
{
    MapWindow m;
    Prompts &prompts = m.prompts;
    QVERIFY(m.useShippedTemplate());
    const QList<Order> orders{{"1201", "58601", "Jihlava", "D1", "Oves"},
                              {"1202", "58601", "Jihlava", "D1", "Jecmen"},
                              {"1305", "67401", "Třebíč", "D2", "Pšenice"}};
    m.addOrders(orders);
    m.addCached("58601", kJihlavaGps);
    m.addCached("67401", kTrebicGps);
    QVERIFY(m.show(m_engine->profile(), kPlacesDrawn));

    // Script expression for the marker icons whose title starts with Jihlava.
    const QString jihlava = QStringLiteral("Array.prototype.filter.call(document.querySelectorAll('.leaflet-marker-icon'),"
                                           " function (e) { return e.title.indexOf('Jihlava') === 0; })");
    // Both orders of 58601 share one marker, and its title lists their lines in order.
    const QString title = QStringLiteral("Jihlava\n") + markerLine(orders[0]) + u'\n' + markerLine(orders[1]);
    QCOMPARE(m.eval(jihlava + QStringLiteral("[0].title")).toString(), title);
    QCOMPARE(m.eval(jihlava + QStringLiteral("[0].textContent")).toString(), QStringLiteral("0"));

    const QString click = jihlava + QStringLiteral("[0].dispatchEvent(new MouseEvent('click', {bubbles: true, "
                                                   "cancelable: true, view: window})); "
                                                   "document.getElementById('identrad').value");
    // A click chooses both ids of the marker at once.
    QCOMPARE(m.eval(click).toString(), QStringLiteral("A1201|1202"));
    QCOMPARE(m.eval(jihlava + QStringLiteral("[0].textContent")).toString(), QStringLiteral("1"));
    // The page's load ending only now (its tiles took their time) brings the
    // program's choice, which has not heard of the click yet: the click stands.
    QCOMPARE(m.eval(QStringLiteral("markChosen([])")).toInt(), 1);
    QCOMPARE(m.eval(jihlava + QStringLiteral("[0].textContent")).toString(), QStringLiteral("1"));
    // A second click releases it and turns its label back to 0.
    QCOMPARE(m.eval(click).toString(), QStringLiteral("Z1201|1202"));
    QCOMPARE(m.eval(jihlava + QStringLiteral("[0].textContent")).toString(), QStringLiteral("0"));

    // A cancelled choice redraws the place: its marker is drawn anew in place,
    // unchosen, and nothing lies on top of it.
    QCOMPARE(m.eval(click).toString(), QStringLiteral("A1201|1202"));
    m.eval(QStringLiteral(R"(codeAddress2("49.3961", "15.5912", "%1", "Jihlava", "1202|1201");)")
               .arg(MapPage::jsString(title)));
    // The redraw replaces the marker in place: still one for Jihlava and two place markers in all.
    QCOMPARE(m.eval(jihlava + QStringLiteral(".length")).toInt(), 1);
    QCOMPARE(m.eval(QStringLiteral("placeMarkers.length")).toInt(), 2);
    QCOMPARE(m.eval(jihlava + QStringLiteral("[0].textContent")).toString(), QStringLiteral("0"));
    QCOMPARE(m.eval(jihlava + QStringLiteral("[0].title")).toString(), title);
    // The next click reports the ids of the redraw.
    QCOMPARE(m.eval(click).toString(), QStringLiteral("A1202|1201"));
    QCOMPARE(prompts.texts(), QStringList());
    QCOMPARE(m.scriptErrors, QStringList());
    QVERIFY(closeFully(*m.w));
}

void TestMapWindow::leafletHostileValuesStayText()
{
    MapWindow m;
    Prompts &prompts = m.prompts;
    QVERIFY(m.useShippedTemplate());
    // Values with quotes, script tags and assignments to window.injected.
    const QList<Order> orders{{"1", "60200", R"(Brno"); alert(1); window.injected=1; (")", "D1", R"(Oves "2" t\)"},
                              {"2", "67401", R"(</script><script>alert(2)</script>\)", "D2",
                               R"(</script><script>alert(2);window.injected=2;</script>\)"},
                              {"3", "58601", "Jihlava'); alert(3);//", "C1", "y"}};
    m.addOrders(orders);
    m.addCached("60200", QStringLiteral("49.1951,16.6068"));
    m.addCached("67401", kTrebicGps);
    m.addCached("58601", kJihlavaGps);
    QVERIFY(m.show(m_engine->profile(), kPlacesDrawn));

    // placeMarkers follows postal code order: 58601, 60200, then 67401.
    QCOMPARE(m.eval(QStringLiteral("placeMarkers.map(function (p) { return p.title; })")).toStringList(),
             (QStringList{orders[2].postOffice + u'\n' + markerLine(orders[2]),
                          orders[0].postOffice + u'\n' + markerLine(orders[0]),
                          orders[1].postOffice + u'\n' + markerLine(orders[1])}));
    QCOMPARE(m.eval(QStringLiteral("placeMarkers.map(function (p) { return p.place; })")).toStringList(),
             (QStringList{orders[2].postOffice, orders[0].postOffice, orders[1].postOffice}));
    QCOMPARE(m.eval(QStringLiteral("document.querySelectorAll('.leaflet-marker-icon').length")).toInt(), 3);
    // window.injected is still undefined, so no value ran as script.
    QCOMPARE(m.eval(QStringLiteral("typeof window.injected")).toString(), QStringLiteral("undefined"));
    QCOMPARE(prompts.texts(), QStringList());
    QCOMPARE(m.scriptErrors, QStringList());
    QVERIFY(closeFully(*m.w));
}

// Where the service does not know the store place, the shipped page finds it
// among what it knows itself.
void TestMapWindow::leafletStore_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("asked");    // the address the service was asked for
    QTest::addColumn<QString>("position"); // of the store marker, or empty
    QTest::addColumn<QString>("notice");

    // Coordinates as store text are asked for with ',Cesko' and the marker stands at them.
    QTest::newRow("coordinates") << QStringLiteral("49.6,15.2") << QStringLiteral("49.6,15.2,Cesko")
                                 << QStringLiteral("49.6,15.2") << QString();
    // The folded name is asked for, and the marker stands on the place Třebíč 1 at its cached
    // coordinates.
    QTest::newRow("place name with diacritics") << QStringLiteral("Třebíč") << QStringLiteral("Trebic,Cesko")
                                               << QStringLiteral("49.2149,15.8817") << QString();
    // A postal code with a blank matches the place 58601, whose post office begins with it.
    QTest::newRow("postal code of a place") << QStringLiteral("586 01") << QStringLiteral("586 01,Cesko")
                                           << QStringLiteral("49.3961,15.5912") << QString();
    // An unknown place gives no store marker and a notice naming the address.
    QTest::newRow("unknown place") << QStringLiteral("Horní Dolní") << QStringLiteral("Horni Dolni,Cesko") << QString()
                                   << QStringLiteral("Sklad nenalezen: Horni Dolni,Cesko");
}

void TestMapWindow::leafletStore()
{
    QFETCH(QString, store);
    QFETCH(QString, asked);
    QFETCH(QString, position);
    QFETCH(QString, notice);

    MapWindow m(headerValues(true, store));
    Prompts &prompts = m.prompts;
    QVERIFY(m.useShippedTemplate());
    m.addOrders({{"1", "58601", "586 01 Jihlava", "A1", "x"}, {"2", "67401", "Třebíč 1", "B1", "y"}});
    m.addCached("58601", kJihlavaGps);
    m.addCached("67401", kTrebicGps);
    QVERIFY(m.show(m_engine->profile(), kPlacesDrawn));

    // The service is asked exactly once, for the folded address.
    QCOMPARE(m.askedAddresses(), QStringList{asked});
    // The written page has the two-argument store line, so the page had no coordinates from the
    // window.
    QVERIFY(readFile(m.mapFile()).contains("    codeAddress(\"" + asked.toUtf8() + "\", \"Sklad\");\r\n"));
    QCOMPARE(m.eval(QStringLiteral("document.querySelectorAll('.leaflet-marker-icon.misto').length")).toInt(), 2);
    QCOMPARE(m.eval(QStringLiteral("storeMarkers.map(function (m) { var p = m.getLatLng(); "
                                   "return p.lat + ',' + p.lng; }).join('|')"))
                 .toString(),
             position);
    // A store marker, when there is one, carries the sklad class.
    QCOMPARE(m.eval(QStringLiteral("document.querySelectorAll('.leaflet-marker-icon.sklad').length")).toInt(),
             position.isEmpty() ? 0 : 1);
    // The notice element may be absent; that reads as an empty text.
    QCOMPARE(m.eval(QStringLiteral("(document.getElementById('upozorneni') || {}).textContent || ''")).toString(),
             notice);
    QCOMPARE(prompts.texts(), QStringList());
    QCOMPARE(m.scriptErrors, QStringList());
    QVERIFY(closeFully(*m.w));
}

// A store place that is none of the document places: the shipped page cannot
// find it by itself, so the window locates it through the service once, keeps
// it in mapa_sklad_gps and hands the coordinates to the page.
void TestMapWindow::storeMarkerOnShippedTemplate()
{
    MapWindow m(headerValues(true, QStringLiteral("Žďár nad Sázavou")));
    Prompts &prompts = m.prompts;
    // The stub knows the store's postal code, so the service answers with these coordinates.
    m.stub.setPlace(QStringLiteral("59101"), QStringLiteral("49.5630"), QStringLiteral("15.9390"),
                    QStringLiteral("Žďár nad Sázavou"));
    QVERIFY(m.useShippedTemplate());
    m.addOrders({{"1", "58601", "Jihlava", "A1", "x"}, {"2", "67401", "Třebíč", "B1", "y"}});
    m.addCached("58601", kJihlavaGps);
    m.addCached("67401", kTrebicGps);
    // Three-argument store line: the coordinates the service gave, as text.
    const QByteArray storeLine = "    codeAddress(\"Zdar nad Sazavou,Cesko\", \"Sklad\", \"49.5630,15.9390\");\r\n";
    const QString storeAt = QStringLiteral("storeMarkers.map(function (m) { var p = m.getLatLng(); "
                                           "return p.lat + ',' + p.lng; }).join('|')");

    QVERIFY(m.show(m_engine->profile(), kPlacesDrawn));
    QCOMPARE(m.askedAddresses(), QStringList{QStringLiteral("Zdar nad Sazavou,Cesko")});
    QVERIFY2(readFile(m.mapFile()).contains(storeLine), readFile(m.mapFile()).constData());
    QCOMPARE(m.eval(QStringLiteral("document.querySelectorAll('.sklad').length")).toInt(), 1);
    // Read back as numbers, the coordinates lose their trailing zeros.
    QCOMPARE(m.eval(storeAt).toString(), QStringLiteral("49.563,15.939"));
    QCOMPARE(m.eval(QStringLiteral("document.querySelectorAll('.misto').length")).toInt(), 2);
    QCOMPARE(m.eval(QStringLiteral("document.getElementById('upozorneni') === null")).toBool(), true);

    {
        // The store place is kept under the asked address with the service's coordinates as text.
        const auto c = m.app.db.connect();
        DbQuery kept(*c);
        kept.setSql(QStringLiteral("select misto, gps from mapa_sklad_gps"));
        kept.open();
        QCOMPARE(kept.recordCount(), 1);
        QCOMPARE(kept.text(QStringLiteral("misto")), QStringLiteral("Zdar nad Sazavou,Cesko"));
        QCOMPARE(kept.text(QStringLiteral("gps")), QStringLiteral("49.5630,15.9390"));
    }
    // Windows closed before the second run so it starts afresh.
    QVERIFY(m.closeWindows());

    // The next run takes the store from the table.
    m.stub.clearRequests();
    // The map file removed so the check reads a newly written one.
    QVERIFY(QFile::remove(m.mapFile()));
    QVERIFY(m.show(m_engine->profile(), kPlacesDrawn));
    // No request this time: the coordinates come from mapa_sklad_gps.
    QCOMPARE(m.askedAddresses(), QStringList());
    QVERIFY(readFile(m.mapFile()).contains(storeLine));
    QCOMPARE(m.eval(QStringLiteral("document.querySelectorAll('.sklad').length")).toInt(), 1);
    QCOMPARE(m.eval(storeAt).toString(), QStringLiteral("49.563,15.939"));

    QCOMPARE(prompts.texts(), QStringList());
    QCOMPARE(m.scriptErrors, QStringList());
    QVERIFY(closeFully(*m.w));
}

// A link of the map page to another site (the map's attribution) opens on the
// desktop and leaves the map where it is; and should the browser show some
// other page all the same, the refresh brings the map back instead of
// reloading that page.
void TestMapWindow::attributionClickFollowedByRefresh()
{
    MapWindow m;
    Prompts &prompts = m.prompts;
    // Two links inserted right after the body tag of the minimal template.
    const QByteArray pageTemplate = minimalTemplate().replace(
        "<body style=\"margin:0\">",
        "<body style=\"margin:0\"><a id=\"osm\" href=\"https://www.openstreetmap.org/copyright\" "
        "style=\"display:block;width:300px;height:30px\">OpenStreetMap</a>\n"
        "<a id=\"other\" href=\"http://example.org/mapy\" "
        "style=\"display:block;width:300px;height:30px\">Mapy</a>\n");
    // replace does nothing when the body tag is not found, so the links are checked.
    QVERIFY(pageTemplate.contains("id=\"osm\"") && pageTemplate.contains("id=\"other\""));
    m.app.writeTemplate(pageTemplate);
    m.addOrders({{"1", "58601", "Jihlava", "A1", "x"}});
    m.addCached("58601", kJihlavaGps);
    const QString ready = QStringLiteral("typeof markers !== 'undefined' && markers.length === 1");
    QVERIFY(m.show(m_engine->profile(), ready));

    QWebEngineView *view = browser(m.w)->mainView();
    // The render widget appears only after the page is up, and clicks must go to it.
    QTRY_VERIFY_WITH_TIMEOUT(view->focusProxy(), 20000);
    QWidget *render = view->focusProxy();
    QSignalSpy external(browser(m.w), &ChromiumBrowser::ExternalLinkOpened);
    // The engine announces a refused navigation and then reports it stopped;
    // a page that arrived (or failed) would have replaced the map.
    QList<QUrl> started;
    QList<QUrl> stopped;
    QList<QUrl> arrived;
    // Context for the connection: destroying it at the end of the test cuts the lambda, whose
    // captures refer to these locals.
    QObject watch; // ends the watching with the test, however it ends
    connect(m.page(), &QWebEnginePage::loadingChanged, &watch, [&](const QWebEngineLoadingInfo &info) {
        // A started load is the refused navigation; a stopped one is its end, and any other status
        // means a page arrived or failed.
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            started << info.url();
        else if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus)
            stopped << info.url();
        else
            arrived << info.url();
    });
    // A flag that survives only while the same document stays.
    m.eval(QStringLiteral("window.stillHere = true"));

    const QList<QPair<QString, QUrl>> links{{QStringLiteral("osm"), QUrl("https://www.openstreetmap.org/copyright")},
                                             {QStringLiteral("other"), QUrl("http://example.org/mapy")}};
    QList<QUrl> opened;
    for (const auto &[id, url] : links) {
        // Clicks the centre of the link's box as the page reports it.
        const QVariantList r = m.eval(QStringLiteral("(function () { var r = document.getElementById('%1')"
                                                     ".getBoundingClientRect(); return [r.left, r.top, r.width, "
                                                     "r.height]; })()")
                                          .arg(id))
                                   .toList();
        QCOMPARE(r.size(), 4);
        const QPoint at = QRectF(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble()).center().toPoint();
        // Count taken before the click, since the signal may come before wait starts.
        const qsizetype before = external.count();
        QTest::mouseClick(render, Qt::LeftButton, {}, at);
        QVERIFY2(external.wait(20000) || external.count() > before, qPrintable(id));
        opened << url;
        // The second signal argument is the link's address.
        QCOMPARE(external.last().at(1).toUrl(), url);
        // Links opened on the desktop build up in order.
        QCOMPARE(prompts.opened, opened);
    }
    // The map stayed: the same document, and nothing was loaded.
    QTRY_COMPARE_WITH_TIMEOUT(stopped, started, 20000);
    QCOMPARE(m.eval(QStringLiteral("window.stillHere === true")).toBool(), true);
    QCOMPARE(arrived, QList<QUrl>());
    QCOMPARE(browser(m.w)->currentUrl(), m.mapUrl());
    // The clicks were presses in the page: the page's marker report is asked
    // for a second later, and answers before anything else is loaded.
    QTRY_VERIFY_WITH_TIMEOUT(!timer(m.w, "Timer3")->isActive(), 20000);
    // A script round trip once the timer has stopped, before the next load begins.
    m.eval(QStringLiteral("1"));

    // Another page in the main browser, then the refresh.
    const QString foreign = m.app.path(QStringLiteral("cizi.html"));
    {
        QFile f(foreign);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The block closes the file before the browser loads it.
        f.write("<html><head><meta charset=\"utf-8\"><title>Cizi</title></head><body>Cizi stranka</body></html>");
    }
    QSignalSpy finished(m.page(), &QWebEnginePage::loadFinished);
    browser(m.w)->LoadURL(QUrl::fromLocalFile(foreign));
    QVERIFY(finished.wait(20000) || finished.count() > 0);
    QCOMPARE(browser(m.w)->currentUrl(), QUrl::fromLocalFile(foreign));

    // Cleared so only the refresh's loads are counted.
    started.clear();
    QSignalSpy written(m.w, &TRuzaZeduzovFrm::mapPageWritten);
    // The refresh button of the header.
    part<QPushButton>(header(m.w), "suiButton1")->click();
    QVERIFY(written.wait(20000) || written.count() > 0);
    QVERIFY(m.mapShown(ready));
    // The refresh loads the map's own address once and does not reload the other page.
    QCOMPARE(started, QList<QUrl>{m.mapUrl()});
    QCOMPARE(m.eval(QStringLiteral("document.body.innerText.indexOf('Cizi') < 0")).toBool(), true);

    QCOMPARE(prompts.texts(), QStringList());
    QCOMPARE(m.scriptErrors, QStringList());
    QVERIFY(closeFully(*m.w));
}

// The browser needs a full widget application, unlike the guiless page tests.
QTEST_MAIN(TestMapWindow)
#include "tst_mapwindow.moc"
