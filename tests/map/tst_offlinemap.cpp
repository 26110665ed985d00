// The shipped map page without the internet: the countries and their borders
// drawn from the files beside the page in place of the tiles that fail, gone
// again when tiles come, and a page without those files still showing its
// places.

#include "app/ui/BrowserEngine.h"
#include "map/MapWindowFixture.h"
#include "support/PageServer.h"
#include "support/Prompts.h"

#include <QBuffer>
#include <QWebEngineProfile>
#include <QtTest>

#include <atomic>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// Only local files reach the page, and the map tiles when the test serves
// them: every tile address is sent to the one tile of the loopback server.
class TileInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    void serveTiles(const QUrl &tile) { m_tile = tile.toString(); m_serving = true; }
    void failTiles() { m_serving = false; }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme();
        if (scheme == QLatin1String("file") || scheme == QLatin1String("data") || scheme == QLatin1String("qrc"))
            return;
        if (url.host() == QLatin1String("127.0.0.1"))
            return;
        const bool tile = url.host().endsWith(QLatin1String("openstreetmap.org")) || url.host().endsWith(QLatin1String("opentopomap.org"));
        if (tile && m_serving)
            info.redirect(QUrl(m_tile));
        else
            info.block(true);
    }

private:
    QString m_tile;
    std::atomic<bool> m_serving{false};
};

// The borders' colour (#7a5a3c), blended a little with what lies around it.
bool isBorder(const QColor &c)
{
    return c.red() >= 95 && c.red() <= 150 && c.green() >= 65 && c.green() <= 115 && c.blue() >= 35 && c.blue() <= 90
        && c.red() - c.blue() >= 40;
}

int borderPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (isBorder(image.pixelColor(x, y)))
                ++count;
    return count;
}

int borderPixels(const QImage &image) { return borderPixels(image, image.rect()); }

const QColor kTileColour(60, 140, 90);

int tilePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == kTileColour)
                ++count;
    return count;
}

QByteArray tilePng()
{
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(kTileColour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    return png;
}

const QList<Order> kOrders{{"1", "58601", "Jihlava", "A1", "x"}, {"2", "67401", "Třebíč", "B1", "y"}};

const QString kCountriesShown = QStringLiteral("offlineLayer !== null && map.hasLayer(offlineLayer)");

} // namespace

class TestOfflineMap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_server.addPage(QStringLiteral("/tile.png"), tilePng(), "image/png");
        QVERIFY(m_server.isRunning());
        m_engine = std::make_unique<BrowserEngine>();
        m_engine->profile()->setUrlRequestInterceptor(&m_interceptor);
    }
    void init() { m_interceptor.failTiles(); }
    void cleanupTestCase() { m_engine.reset(); }

    void countriesStandInForFailedTiles();
    void noCountriesWhileTilesCome();
    void countriesGoWhenTilesCome();
    void pageWithoutTheCountriesShowsThePlaces_data();
    void pageWithoutTheCountriesShowsThePlaces();

private:
    // The shipped page with the two places, shown in a window of its own.
    bool showPlaces(MapWindow &m)
    {
        m.addOrders(kOrders);
        m.addCached("58601", kJihlavaGps);
        m.addCached("67401", kTrebicGps);
        return m.show(m_engine->profile(), kPlacesDrawn);
    }

    QImage snapshot(MapWindow &m)
    {
        QImage image;
        browser(m.w)->TakeSnapshot(image);
        return image;
    }

    // Where a point lies in the view, as the page places it.
    QPoint pointOf(MapWindow &m, double lat, double lng)
    {
        const QStringList xy = m.eval(QStringLiteral("var p = map.latLngToContainerPoint([%1, %2]); "
                                                     "Math.round(p.x) + ',' + Math.round(p.y)")
                                          .arg(lat)
                                          .arg(lng))
                                   .toString()
                                   .split(u',');
        return xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : QPoint(-1000, -1000);
    }

    PageServer m_server;
    TileInterceptor m_interceptor;
    std::unique_ptr<BrowserEngine> m_engine;
};

void TestOfflineMap::countriesStandInForFailedTiles()
{
    MapWindow m;
    Prompts &prompts = m.prompts;
    if (!m.useShippedTemplate() || !m.useOfflineMapFiles())
        QSKIP("Leaflet or the countries are not installed beside the program (scripts/install-leaflet.sh)");
    QVERIFY(showPlaces(m));

    QTRY_VERIFY_WITH_TIMEOUT(m.eval(kCountriesShown).toBool(), 20000);
    QVERIFY2(m.eval(QStringLiteral("offlineCountries.getLayers().length")).toInt() > 200,
             qPrintable(m.eval(QStringLiteral("offlineCountries.getLayers().length")).toString()));
    QVERIFY(m.eval(QStringLiteral("map.attributionControl.getContainer().textContent")).toString().contains(
        QStringLiteral("Natural Earth")));

    // The whole country in view, as the demo shows it.
    m.eval(QStringLiteral("map.setView([49.8, 15.5], 7, { animate: false }); true"));
    const QPoint prague = pointOf(m, 50.08, 14.42);
    // Where Bohemia meets Bavaria and Austria (Plechý), and Saxony and Poland (Hrádek nad Nisou).
    const QPoint southWest = pointOf(m, 48.771, 13.839);
    const QPoint north = pointOf(m, 50.870, 14.823);
    QImage picture;
    QTRY_VERIFY_WITH_TIMEOUT((picture = snapshot(m), borderPixels(picture) > 400), 10000);
    const QRect near(-8, -8, 17, 17);
    QVERIFY2(borderPixels(picture, near.translated(southWest)) > 0, qPrintable(QStringLiteral("%1,%2").arg(southWest.x()).arg(southWest.y())));
    QVERIFY2(borderPixels(picture, near.translated(north)) > 0, qPrintable(QStringLiteral("%1,%2").arg(north.x()).arg(north.y())));
    // Inside the country the land is light, not the sea's blue or a border.
    const QColor land = picture.pixelColor(prague);
    QVERIFY2(land.red() > 225 && land.green() > 225 && land.blue() > 210 && land.blue() < land.red(),
             qPrintable(land.name()));
    QCOMPARE(borderPixels(picture, near.translated(prague)), 0);

    // The places stand on top of the countries.
    QCOMPARE(m.eval(QStringLiteral("document.querySelectorAll('.leaflet-marker-icon.misto').length")).toInt(), 2);
    QCOMPARE(m.scriptErrors, QStringList());
    QCOMPARE(prompts.texts(), QStringList());
}

void TestOfflineMap::noCountriesWhileTilesCome()
{
    MapWindow m;
    Prompts &prompts = m.prompts;
    if (!m.useShippedTemplate() || !m.useOfflineMapFiles())
        QSKIP("Leaflet or the countries are not installed beside the program (scripts/install-leaflet.sh)");
    m_interceptor.serveTiles(m_server.url(QStringLiteral("/tile.png")));
    QVERIFY(showPlaces(m));
    QTRY_VERIFY_WITH_TIMEOUT(m.eval(QStringLiteral("tileWatch.loaded > 0")).toBool(), 20000);
    // Past the time after which a map without any tile gets the countries.
    QTest::qWait(6000);
    QCOMPARE(m.eval(QStringLiteral("offlineLayer === null && document.querySelectorAll('script[src*=\"world-atlas\"]').length")).toInt(), 0);
    QImage picture;
    QTRY_VERIFY_WITH_TIMEOUT((picture = snapshot(m), tilePixels(picture) > picture.width() * picture.height() / 2), 10000);
    QCOMPARE(borderPixels(picture), 0);
    QCOMPARE(m.scriptErrors, QStringList());
    QCOMPARE(prompts.texts(), QStringList());
}

void TestOfflineMap::countriesGoWhenTilesCome()
{
    MapWindow m;
    Prompts &prompts = m.prompts;
    if (!m.useShippedTemplate() || !m.useOfflineMapFiles())
        QSKIP("Leaflet or the countries are not installed beside the program (scripts/install-leaflet.sh)");
    QVERIFY(showPlaces(m));
    QTRY_VERIFY_WITH_TIMEOUT(m.eval(kCountriesShown).toBool(), 20000);

    // The connection is back; the map is moved and asks for new tiles.
    m_interceptor.serveTiles(m_server.url(QStringLiteral("/tile.png")));
    m.eval(QStringLiteral("map.setView([49.8, 15.5], 8, { animate: false }); true"));
    QTRY_VERIFY_WITH_TIMEOUT(m.eval(QStringLiteral("tileWatch.loaded > 0")).toBool(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!m.eval(kCountriesShown).toBool(), 10000);
    QVERIFY(!m.eval(QStringLiteral("document.getElementById('map_canvas').classList.contains('bez-dlazdic')")).toBool());
    QImage picture;
    QTRY_VERIFY_WITH_TIMEOUT((picture = snapshot(m), tilePixels(picture) > picture.width() * picture.height() / 2), 10000);
    QCOMPARE(borderPixels(picture), 0);

    // Lost again, while the map moves on: the countries come back.
    m_interceptor.failTiles();
    m.eval(QStringLiteral("map.setView([50.5, 17.5], 9, { animate: false }); true"));
    QTRY_VERIFY_WITH_TIMEOUT(m.eval(kCountriesShown).toBool(), 20000);
    QCOMPARE(m.scriptErrors, QStringList());
    QCOMPARE(prompts.texts(), QStringList());
}

// What lies beside the page of the files the countries are drawn from.
void TestOfflineMap::pageWithoutTheCountriesShowsThePlaces_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QByteArray>("atlas");
    QTest::newRow("none") << QStringList() << QByteArray();
    QTest::newRow("the reader alone") << QStringList{kOfflineMapFiles[0]} << QByteArray();
    QTest::newRow("the countries alone") << QStringList{kOfflineMapFiles[1]} << QByteArray();
    QTest::newRow("an atlas without countries")
        << QStringList{kOfflineMapFiles[0]}
        << QByteArray("window.worldAtlasCountries50m = {\"type\": \"Topology\", \"objects\": {}, \"arcs\": []};\n");
    QTest::newRow("countries that are no topology")
        << QStringList{kOfflineMapFiles[0]}
        << QByteArray("window.worldAtlasCountries50m = {\"objects\": {\"countries\": {\"type\": \"GeometryCollection\", "
                      "\"geometries\": [{\"type\": \"Polygon\", \"arcs\": [[7]]}]}}};\n");
}

void TestOfflineMap::pageWithoutTheCountriesShowsThePlaces()
{
    QFETCH(QStringList, files);
    QFETCH(QByteArray, atlas);
    MapWindow m;
    Prompts &prompts = m.prompts;
    if (!m.useShippedTemplate() || !QFileInfo::exists(besideLeaflet(kOfflineMapFiles[0])))
        QSKIP("Leaflet or the countries are not installed beside the program (scripts/install-leaflet.sh)");
    for (const QString &file : std::as_const(files)) {
        QVERIFY(QDir().mkpath(QFileInfo(m.app.path(file)).path()));
        QVERIFY(QFile::copy(besideLeaflet(file), m.app.path(file)));
    }
    if (!atlas.isEmpty()) {
        QVERIFY(QDir().mkpath(m.app.path(QStringLiteral("world-atlas"))));
        QFile f(m.app.path(kOfflineMapFiles[1]));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(atlas);
    }
    QVERIFY(showPlaces(m));

    QTRY_VERIFY_WITH_TIMEOUT(m.eval(QStringLiteral("tileWatch.filesAsked")).toBool(), 20000);
    // The files are read (or found missing) within a moment.
    QTest::qWait(1500);
    QVERIFY(m.eval(QStringLiteral("offlineLayer === null")).toBool());
    QCOMPARE(m.eval(QStringLiteral("document.querySelectorAll('.leaflet-marker-icon.misto').length")).toInt(), 2);
    QCOMPARE(m.scriptErrors, QStringList());
    QCOMPARE(prompts.texts(), QStringList());
}

QTEST_MAIN(TestOfflineMap)
#include "tst_offlinemap.moc"
