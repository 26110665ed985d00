// The map page: generation from the document set in the database, and the pages
// really shown in the browser engine with no network (requests other than local
// files are blocked), the offline Leaflet template included.

#include "app/Database.h"
#include "app/Error.h"
#include "map/MapPage.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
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

namespace {

struct Place {
    QString identrad;
    QString psc;
    QString posta;
    std::optional<QString> gps;
    QString ozn;
};
using Places = QList<Place>;

const QString kJihlavaGps = QStringLiteral("49.3961,15.5912");
const QString kTrebicGps = QStringLiteral("49.2149,15.8817");

QByteArray crlfLines(std::initializer_list<QByteArray> lines)
{
    QByteArray page;
    for (const QByteArray &line : lines)
        page += line + "\r\n";
    return page;
}

// Only local files reach the page: the tests show what works offline.
class OfflineInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != QLatin1String("file") && scheme != QLatin1String("data"))
            info.block(true);
    }
};

// Keeps what the page tried to show instead of opening boxes nobody can close.
class RecordingPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    QStringList dialogs;
    QStringList scriptErrors;

protected:
    void javaScriptAlert(const QUrl &, const QString &msg) override { dialogs << msg; }
    bool javaScriptConfirm(const QUrl &, const QString &msg) override
    {
        dialogs << msg;
        return false;
    }
    bool javaScriptPrompt(const QUrl &, const QString &msg, const QString &, QString *) override
    {
        dialogs << msg;
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &) override
    {
        if (level == ErrorMessageLevel && message.startsWith(QLatin1String("Uncaught")))
            scriptErrors << QStringLiteral("%1 (line %2)").arg(message).arg(line);
    }
};

class Browser {
public:
    explicit Browser(QWebEngineProfile *profile) : page(profile)
    {
        view.setPage(&page);
        view.resize(900, 700);
        view.show();
    }
    ~Browser() { view.setPage(nullptr); }

    bool load(const QString &file)
    {
        QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl::fromLocalFile(file));
        return finished.wait(60000) && finished.first().first().toBool();
    }

    QVariant eval(const QString &script)
    {
        QVariant result;
        bool done = false;
        page.runJavaScript(script, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 20000))
            qWarning("script did not finish: %s", qPrintable(script.left(80)));
        return result;
    }

    RecordingPage page;
    QWebEngineView view;
};

// A stand-in for the Google Maps library (its real script is blocked here): it
// records the markers the default page makes and lets a test press them.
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

Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Places)
Q_DECLARE_METATYPE(MapPage::Options)

class TestMapPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void generate_data();
    void generate();
    void jsString_data();
    void jsString();
    void lineEnds_data();
    void lineEnds();
    void readTemplate_data();
    void readTemplate();
    void readTemplateMissing();
    void writeFile();
    void writeFileFailure();

    void defaultPageKeepsHostileValuesInStrings();
    void leafletShowsEveryLocatedPlace_data();
    void leafletShowsEveryLocatedPlace();
    void leafletMarkerClickChoosesAndReleases();
    void leafletHostileValuesStayText();
    void leafletStore_data();
    void leafletStore();

private:
    MapPage::Result generatePage(const Places &places, const QByteArray &pageTemplate,
                                 const MapPage::Options &options);
    QString offlineFolder(); // temp folder with leaflet/ beside where map.html goes
    QString leafletDir() const;

    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<DbConnection> m_connection;
    std::unique_ptr<QTemporaryDir> m_temp;
    QWebEngineProfile *m_profile = nullptr;
    OfflineInterceptor m_interceptor;
    int m_folders = 0;
};

void TestMapPage::initTestCase()
{
    m_db = std::make_unique<test::TestDatabase>();
    m_connection = std::make_unique<DbConnection>(m_db->params());
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_profile = new QWebEngineProfile(this); // off the record
    m_profile->setUrlRequestInterceptor(&m_interceptor);
}

void TestMapPage::cleanupTestCase()
{
    delete m_profile;
    m_profile = nullptr;
    m_connection.reset();
    m_db.reset();
}

MapPage::Result TestMapPage::generatePage(const Places &places, const QByteArray &pageTemplate,
                                          const MapPage::Options &options)
{
    DbConnection &c = *m_connection;
    c.execute(QStringLiteral("drop temporary table if exists _map_obj"));
    c.execute(QStringLiteral("create temporary table _map_obj (identrad varchar(20), odb_psc varchar(10), "
                             "odb_posta varchar(60), gps varchar(40), ozn varchar(1000))"));
    const auto quoted = [&c](const QString &value) { return u'"' + c.escape(value) + u'"'; };
    for (const Place &p : places) {
        c.execute(QStringLiteral("insert into _map_obj (identrad, odb_psc, odb_posta, gps, ozn) values (%1, %2, %3, %4, %5)")
                      .arg(quoted(p.identrad), quoted(p.psc), quoted(p.posta),
                           p.gps ? quoted(*p.gps) : QStringLiteral("NULL"), quoted(p.ozn)));
    }
    DbQuery query(c);
    query.setSql(MapPage::placeQuery());
    query.open();
    MapPage::Result result = MapPage::generate(pageTemplate, options, query);
    query.close();
    return result;
}

QString TestMapPage::leafletDir() const
{
    const QString fromEnv = qEnvironmentVariable("TRASOVKA_LEAFLET_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/leaflet"));
}

QString TestMapPage::offlineFolder()
{
    const QString leaflet = leafletDir();
    if (!QFile::exists(leaflet + QStringLiteral("/leaflet.js")))
        return {};
    const QString folder = m_temp->filePath(QStringLiteral("page%1").arg(++m_folders));
    QDir().mkpath(folder + QStringLiteral("/leaflet"));
    for (const QString &name : {QStringLiteral("leaflet.js"), QStringLiteral("leaflet.css")})
        QFile::copy(leaflet + u'/' + name, folder + QStringLiteral("/leaflet/") + name);
    return folder;
}

#define REQUIRE_LEAFLET(folder)                                                                                  \
    if ((folder).isEmpty())                                                                                      \
        QFAIL(qPrintable(QStringLiteral("Leaflet is not installed in %1 (run scripts/install-leaflet.sh "       \
                                        "<build>/bin, or set TRASOVKA_LEAFLET_DIR)")                             \
                             .arg(leafletDir())));

static QByteArray offlineTemplate()
{
    return MapPage::readTemplate(test::TestDatabase::sourceDir() + QStringLiteral("/resources/script.txt"));
}

// ---------------------------------------------------------------- generation

void TestMapPage::generate_data()
{
    QTest::addColumn<Places>("places");
    QTest::addColumn<QByteArray>("pageTemplate");
    QTest::addColumn<MapPage::Options>("options");
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("unlocated");
    QTest::addColumn<int>("unlocatedCount");

    const QByteArray tmpl = "<p>#typ_mapy#</p>\n#0#\n#1#\nend";
    const MapPage::Options road;
    const Place jihlava{"1", "58601", "Jihlava", kJihlavaGps, "A1/D1|Oves 2 t"};
    const QByteArray jihlavaLine = R"(    codeAddress2("49.3961", "15.5912", "Jihlava\nA1/D1 Oves 2 t", "Jihlava", "1");)";

    QTest::newRow("no located place: #1# simply removed")
        << Places{{"1", "58601", "Jihlava", std::nullopt, "A1/D1|Oves 2 t"}} << tmpl << road
        << crlfLines({"<p>roadmap</p>", "", "", "end"}) << QStringLiteral("|58601  Jihlava") << 1;

    QTest::newRow("chyba and NULL places are unlocated")
        << Places{{"1", "11000", "Praha 1", QStringLiteral("chyba"), "x"},
                  {"2", "58601", "Jihlava", kJihlavaGps, "A1/D1|Oves 2 t"},
                  {"3", "67401", "Třebíč", std::nullopt, "y"}}
        << tmpl << road
        << crlfLines({"<p>roadmap</p>", "",
                      R"(    codeAddress2("49.3961", "15.5912", "Jihlava\nA1/D1 Oves 2 t", "Jihlava", "2");)", "end"})
        << QStringLiteral("|11000  Praha 1|67401  Třebíč") << 2;

    QTest::newRow("two places in postal code order, UTF-8 values")
        << Places{{"7", "67401", "Třebíč", kTrebicGps, "B1/D2|Pšenice 5 t"}, jihlava} << tmpl << road
        << crlfLines({"<p>roadmap</p>", "", jihlavaLine,
                      R"(    codeAddress2("49.2149", "15.8817", "Třebíč\nB1/D2 Pšenice 5 t", "Třebíč", "7");)", "end"})
        << QString() << 0;

    QTest::newRow("two document lines of one place")
        << Places{jihlava, {"2", "58601", "Jihlava", kJihlavaGps, "A2/D1|Jecmen 1 t"}} << tmpl << road
        << crlfLines({"<p>roadmap</p>", "",
                      R"(    codeAddress2("49.3961", "15.5912", "Jihlava\nA1/D1 Oves 2 t\nA2/D1 Jecmen 1 t", "Jihlava", "1|2");)",
                      "end"})
        << QString() << 0;

    QTest::newRow("coordinates without a comma")
        << Places{{"1", "58601", "Jihlava", QStringLiteral("49.5"), "a|b"}} << QByteArray("#1#") << road
        << crlfLines({R"(    codeAddress2("49.5", "", "Jihlava\na b", "Jihlava", "1");)"}) << QString() << 0;

    QTest::newRow("store marker, folded")
        << Places{jihlava} << tmpl << MapPage::Options{0, true, QStringLiteral("Žďár nad Sázavou ")}
        << crlfLines({"<p>roadmap</p>", R"(    codeAddress("Zdar nad Sazavou ,Cesko", "Sklad");)", jihlavaLine, "end"})
        << QString() << 0;

    QTest::newRow("store ticked but blank")
        << Places{jihlava} << tmpl << MapPage::Options{0, true, QStringLiteral("   ")}
        << crlfLines({"<p>roadmap</p>", "", jihlavaLine, "end"}) << QString() << 0;

    QTest::newRow("store not ticked")
        << Places{jihlava} << tmpl << MapPage::Options{0, false, QStringLiteral("Jihlava")}
        << crlfLines({"<p>roadmap</p>", "", jihlavaLine, "end"}) << QString() << 0;

    QTest::newRow("terrain") << Places{} << tmpl << MapPage::Options{1, false, {}}
                             << crlfLines({"<p>terrain</p>", "", "", "end"}) << QString() << 0;
    QTest::newRow("no map type item is terrain") << Places{} << tmpl << MapPage::Options{-1, false, {}}
                                                 << crlfLines({"<p>terrain</p>", "", "", "end"}) << QString() << 0;

    QTest::newRow("template letters stay Windows-1250, place letters become UTF-8")
        << Places{{"7", "67401", "Třebíč", kTrebicGps, "B1/D2|Pšenice 5 t"}} << QByteArray("\xD8\xE1\n#1#") << road
        << crlfLines({"\xD8\xE1", "    codeAddress2(\"49.2149\", \"15.8817\", \"T\xC5\x99" "eb\xC3\xAD\xC4\x8D\\nB1/D2 "
                                  "P\xC5\xA1" "enice 5 t\", \"T\xC5\x99" "eb\xC3\xAD\xC4\x8D\", \"7\");"})
        << QString() << 0;

    QTest::newRow("placeholders in any case, every occurrence")
        << Places{jihlava} << QByteArray("#TYP_Mapy#|#typ_mapy#\n#1#\n#1#") << road
        << crlfLines({"roadmap|roadmap", jihlavaLine, jihlavaLine}) << QString() << 0;

    QTest::newRow("quotes and backslashes stay inside their strings")
        << Places{{"5", "60200", R"(Brno"); alert(1); (")", QStringLiteral("49.1951,16.6068"),
                   R"(X1/D1|Oves "extra" \ 2 t@it's)"}}
        << QByteArray("#1#") << road
        << crlfLines({R"(    codeAddress2("49.1951", "16.6068", "Brno\"); alert(1); (\"\nX1/D1 Oves \"extra\" \\ 2 t\nit\'s", "Brno\"); alert(1); (\"", "5");)"})
        << QString() << 0;

    QTest::newRow("script end tag in a value")
        << Places{{"5", "60200", "</script><b>", QStringLiteral("49.1951,16.6068"), "a|b"}} << QByteArray("#1#") << road
        << crlfLines({R"(    codeAddress2("49.1951", "16.6068", "<\/script><b>\na b", "<\/script><b>", "5");)"})
        << QString() << 0;

    QTest::newRow("#1# inside data is data")
        << Places{{"1", "10000", "Obec #1#", kJihlavaGps, "a|b"}, {"2", "20000", "B", kTrebicGps, "c|d"}}
        << QByteArray("#1#") << road
        << crlfLines({R"(    codeAddress2("49.3961", "15.5912", "Obec #1#\na b", "Obec #1#", "1");)",
                      R"(    codeAddress2("49.2149", "15.8817", "B\nc d", "B", "2");)"})
        << QString() << 0;
}

void TestMapPage::generate()
{
    QFETCH(Places, places);
    QFETCH(QByteArray, pageTemplate);
    QFETCH(MapPage::Options, options);
    QFETCH(QByteArray, page);
    QFETCH(QString, unlocated);
    QFETCH(int, unlocatedCount);

    const MapPage::Result result = generatePage(places, pageTemplate, options);
    QCOMPARE(result.page, page);
    QCOMPARE(result.unlocated, unlocated);
    QCOMPARE(result.unlocatedCount, unlocatedCount);
}

void TestMapPage::jsString_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("escaped");

    QTest::newRow("plain") << QStringLiteral("Žďár n. S., 591 01 <3 & #1#") << QStringLiteral("Žďár n. S., 591 01 <3 & #1#");
    QTest::newRow("quotes") << QStringLiteral(R"(a"b'c)") << QStringLiteral(R"(a\"b\'c)");
    QTest::newRow("backslash") << QStringLiteral(R"(a\nb\)") << QStringLiteral(R"(a\\nb\\)");
    QTest::newRow("line breaks") << QStringLiteral("a\r\nb") << QStringLiteral(R"(a\r\nb)");
    QTest::newRow("unicode line breaks") << QStringLiteral("a\u2028b\u2029") << QStringLiteral(R"(a\u2028b\u2029)");
    QTest::newRow("script end") << QStringLiteral("</script></SCRIPT>") << QStringLiteral(R"(<\/script><\/SCRIPT>)");
    QTest::newRow("comment start") << QStringLiteral("<!--<script>") << QStringLiteral(R"(\x3C!--<script>)");
}

void TestMapPage::jsString()
{
    QFETCH(QString, value);
    QFETCH(QString, escaped);
    QCOMPARE(MapPage::jsString(value), escaped);
}

void TestMapPage::lineEnds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("lines");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("last line without a break") << QByteArray("a\nb") << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR LF is one break") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb\r\n");
    QTest::newRow("empty lines kept") << QByteArray("\n\nx") << QByteArray("\r\n\r\nx\r\n");
}

void TestMapPage::lineEnds()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, lines);
    QCOMPARE(MapPage::withCrLfLines(text), lines);
}

void TestMapPage::readTemplate_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("no mark: Windows-1250 as it is") << QByteArray("\xD8\x9A\x81 #1#") << QByteArray("\xD8\x9A\x81 #1#");
    QTest::newRow("UTF-8 without mark: as it is") << QByteArray("<p>Třebíč #1#</p>") << QByteArray("<p>Třebíč #1#</p>");
    QTest::newRow("ASCII as it is") << QByteArray("<p>#0#</p>\r\n#1#") << QByteArray("<p>#0#</p>\r\n#1#");
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBFŘš €Ж") << QByteArray("\xD8\x9A \x80?");
    QTest::newRow("UTF-16 LE mark") << QByteArray("\xFF\xFE\x58\x01\x61\x01\x16\x04", 8) << QByteArray("\xD8\x9A?");
    QTest::newRow("UTF-16 BE mark") << QByteArray("\xFE\xFF\x01\x58\x01\x61\x00\x41", 8) << QByteArray("\xD8\x9A" "A");
}

void TestMapPage::readTemplate()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, bytes);
    const QString path = m_temp->filePath(QStringLiteral("script.txt"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(file);
    out.close();
    QCOMPARE(MapPage::readTemplate(path), bytes);
}

void TestMapPage::readTemplateMissing()
{
    const QString path = m_temp->filePath(QStringLiteral("chybi/script.txt"));
    try {
        MapPage::readTemplate(path);
        QFAIL("no error for a missing template");
    } catch (const FileError &e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
}

void TestMapPage::writeFile()
{
    const QString path = m_temp->filePath(QStringLiteral("map.html"));
    MapPage::writeFile(path, QByteArray(5000, 'x'));
    const QByteArray bytes("a\r\n\xD8\r\n");
    MapPage::writeFile(path, bytes);
    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), bytes);
}

void TestMapPage::writeFileFailure()
{
    const QString path = m_temp->filePath(QStringLiteral("neni/map.html"));
    QVERIFY_THROWS_EXCEPTION(FileError, MapPage::writeFile(path, "x"));
    QVERIFY(!QFile::exists(path));
}

// ---------------------------------------------------------------- in the browser

void TestMapPage::defaultPageKeepsHostileValuesInStrings()
{
    const Places places{{"1", "58601", "Jihlava", kJihlavaGps, R"(A1/D1|Oves "2" t\)"},
                        {"2", "60200", R"(Brno"); alert(1); (")", QStringLiteral("49.1951,16.6068"), "B|x"},
                        {"3", "67401", R"(</script><script>alert(2)</script>\)", kTrebicGps, "C|y"}};
    const QByteArray pageTemplate = MapPage::defaultTemplate(QStringLiteral(R"(k"</script>&x)"));
    const MapPage::Result result =
        generatePage(places, pageTemplate, MapPage::Options{0, true, QStringLiteral(R"(Sklad"); alert(3); (")")});
    const QString file = m_temp->filePath(QStringLiteral("default.html"));
    MapPage::writeFile(file, result.page);

    Browser browser(m_profile);
    QWebEngineScript fakeApi;
    fakeApi.setSourceCode(QString::fromLatin1(kFakeMapsApi));
    fakeApi.setInjectionPoint(QWebEngineScript::DocumentCreation);
    fakeApi.setWorldId(QWebEngineScript::MainWorld);
    browser.page.scripts().insert(fakeApi);
    QVERIFY(browser.load(file));

    QTRY_COMPARE(browser.eval(QStringLiteral("fakeMarkers.length")).toInt(), 3);
    QVERIFY(browser.eval(QStringLiteral("document.scripts[0].src")).toString().endsWith(
        QStringLiteral("&key=k%22%3C%2Fscript%3E%26x")));
    QCOMPARE(browser.eval(QStringLiteral("fakeMarkers.map(function (m) { return m.options.title; })")).toStringList(),
             (QStringList{QStringLiteral("Jihlava\nA1/D1 Oves \"2\" t\\"), QStringLiteral("Brno\"); alert(1); (\"\nB x"),
                          QStringLiteral("</script><script>alert(2)</script>\\\nC y")}));

    QCOMPARE(browser.eval(QStringLiteral("fakeMarkers[1].listeners.click(); document.getElementById('identrad').value"))
                 .toString(),
             QStringLiteral("A2"));
    QCOMPARE(browser.eval(QStringLiteral("fakeMarkers[1].options.label")).toString(), QStringLiteral("1"));
    QCOMPARE(browser.eval(QStringLiteral("fakeMarkers[1].listeners.click(); document.getElementById('identrad').value"))
                 .toString(),
             QStringLiteral("Z2"));
    QCOMPARE(browser.eval(QStringLiteral("fakeMarkers[1].options.label")).toString(), QStringLiteral("0"));

    QTest::qWait(700); // the store and centring calls run after 500 ms
    QCOMPARE(browser.page.dialogs, QStringList());
    QCOMPARE(browser.page.scriptErrors, QStringList());
}

void TestMapPage::leafletShowsEveryLocatedPlace_data()
{
    QTest::addColumn<Places>("places");
    QTest::addColumn<int>("mapType");
    QTest::addColumn<int>("markers");
    QTest::addColumn<QString>("tiles");

    Places many;
    for (int i = 0; i < 40; ++i) {
        many.append({QString::number(100 + i), QString::number(50000 + i * 100), QStringLiteral("Obec %1").arg(i),
                     QStringLiteral("%1,%2").arg(48.6 + i * 0.05).arg(12.2 + i * 0.15), QStringLiteral("D%1|Oves 1 t").arg(i)});
    }
    many.append({"999", "99999", "Nikde", std::nullopt, "x|y"});
    many.append({"998", "99998", "Chyba", QStringLiteral("chyba"), "x|y"});

    QTest::newRow("none") << Places{{"1", "58601", "Jihlava", std::nullopt, "a|b"}} << 0 << 0
                          << QStringLiteral("tile.openstreetmap.org");
    QTest::newRow("one, terrain") << Places{{"1", "58601", "Jihlava", kJihlavaGps, "a|b"}} << 1 << 1
                                  << QStringLiteral("tile.opentopomap.org");
    QTest::newRow("forty located of forty-two, road") << many << 0 << 40 << QStringLiteral("tile.openstreetmap.org");
}

void TestMapPage::leafletShowsEveryLocatedPlace()
{
    QFETCH(Places, places);
    QFETCH(int, mapType);
    QFETCH(int, markers);
    QFETCH(QString, tiles);

    const QString folder = offlineFolder();
    REQUIRE_LEAFLET(folder);
    const MapPage::Result result = generatePage(places, offlineTemplate(), MapPage::Options{mapType, false, {}});
    MapPage::writeFile(folder + QStringLiteral("/map.html"), result.page);

    Browser browser(m_profile);
    QVERIFY(browser.load(folder + QStringLiteral("/map.html")));
    QTRY_VERIFY(browser.eval(QStringLiteral("typeof placesDone !== 'undefined' && placesDone")).toBool());
    QCOMPARE(browser.eval(QStringLiteral("document.querySelectorAll('.leaflet-marker-icon').length")).toInt(), markers);
    QCOMPARE(browser.eval(QStringLiteral("document.querySelectorAll('.leaflet-marker-icon.misto').length")).toInt(),
             markers);
    QVERIFY(browser.eval(QStringLiteral("document.querySelector('.leaflet-tile-pane img').src"))
                .toString()
                .contains(tiles));
    QCOMPARE(browser.page.scriptErrors, QStringList());
}

void TestMapPage::leafletMarkerClickChoosesAndReleases()
{
    const QString folder = offlineFolder();
    REQUIRE_LEAFLET(folder);
    const Places places{{"1201", "58601", "Jihlava", kJihlavaGps, "A1/D1|Oves 2 t"},
                        {"1202", "58601", "Jihlava", kJihlavaGps, "A2/D1|Jecmen 1 t"},
                        {"1305", "67401", "Třebíč", kTrebicGps, "B1/D2|Pšenice 5 t"}};
    const MapPage::Result result = generatePage(places, offlineTemplate(), MapPage::Options{});
    MapPage::writeFile(folder + QStringLiteral("/map.html"), result.page);

    Browser browser(m_profile);
    QVERIFY(browser.load(folder + QStringLiteral("/map.html")));
    QTRY_VERIFY(browser.eval(QStringLiteral("typeof placesDone !== 'undefined' && placesDone")).toBool());

    const QString jihlava = QStringLiteral("Array.prototype.filter.call(document.querySelectorAll('.leaflet-marker-icon'),"
                                           " function (e) { return e.title.indexOf('Jihlava') === 0; })");
    QCOMPARE(browser.eval(jihlava + QStringLiteral("[0].title")).toString(),
             QStringLiteral("Jihlava\nA1/D1 Oves 2 t\nA2/D1 Jecmen 1 t"));
    QCOMPARE(browser.eval(jihlava + QStringLiteral("[0].textContent")).toString(), QStringLiteral("0"));

    const QString click = jihlava + QStringLiteral("[0].dispatchEvent(new MouseEvent('click', {bubbles: true, "
                                                   "cancelable: true, view: window})); "
                                                   "document.getElementById('identrad').value");
    QCOMPARE(browser.eval(click).toString(), QStringLiteral("A1201|1202"));
    QCOMPARE(browser.eval(jihlava + QStringLiteral("[0].textContent")).toString(), QStringLiteral("1"));
    QCOMPARE(browser.eval(click).toString(), QStringLiteral("Z1201|1202"));
    QCOMPARE(browser.eval(jihlava + QStringLiteral("[0].textContent")).toString(), QStringLiteral("0"));

    // A cancelled choice redraws the place: the chosen marker stays and a fresh
    // unchosen one lies on top of it.
    QCOMPARE(browser.eval(click).toString(), QStringLiteral("A1201|1202"));
    browser.eval(QStringLiteral(R"(codeAddress2("49.3961", "15.5912", "Jihlava\nA1/D1 Oves 2 t\nA2/D1 Jecmen 1 t", "Jihlava", "1201|1202");)"));
    QCOMPARE(browser.eval(jihlava + QStringLiteral(".length")).toInt(), 2);
    QCOMPARE(browser.eval(jihlava + QStringLiteral(".map(function (e) { return e.textContent; }).join()")).toString(),
             QStringLiteral("1,0"));
    QVERIFY(browser.eval(jihlava + QStringLiteral("[1].style.zIndex - ") + jihlava + QStringLiteral("[0].style.zIndex"))
                .toInt()
            > 0);
    QCOMPARE(browser.eval(jihlava + QStringLiteral("[1].dispatchEvent(new MouseEvent('click', {bubbles: true})); "
                                           "document.getElementById('identrad').value"))
                 .toString(),
             QStringLiteral("A1201|1202"));
    QCOMPARE(browser.page.scriptErrors, QStringList());
}

void TestMapPage::leafletHostileValuesStayText()
{
    const QString folder = offlineFolder();
    REQUIRE_LEAFLET(folder);
    const QString brno = QStringLiteral(R"(Brno"); alert(1); window.injected = 1; (")");
    const QString tag = QStringLiteral(R"(</script><script>alert(2); window.injected = 2;</script>\)");
    const Places places{{"1", "60200", brno, QStringLiteral("49.1951,16.6068"), R"(A1/D1|Oves "2" t\)"},
                        {"2", "67401", tag, kTrebicGps, "B1/D2|x"},
                        {"3", "58601", "Jihlava'); alert(3);//", kJihlavaGps, "C1|y"}};
    const MapPage::Result result = generatePage(places, offlineTemplate(), MapPage::Options{});
    MapPage::writeFile(folder + QStringLiteral("/map.html"), result.page);

    Browser browser(m_profile);
    QVERIFY(browser.load(folder + QStringLiteral("/map.html")));
    QTRY_VERIFY(browser.eval(QStringLiteral("typeof placesDone !== 'undefined' && placesDone")).toBool());
    QCOMPARE(browser.eval(QStringLiteral("placeMarkers.map(function (p) { return p.title; })")).toStringList(),
             (QStringList{QStringLiteral("Jihlava'); alert(3);//\nC1 y"), brno + QStringLiteral("\nA1/D1 Oves \"2\" t\\"),
                          tag + QStringLiteral("\nB1/D2 x")}));
    QCOMPARE(browser.eval(QStringLiteral("document.querySelectorAll('.leaflet-marker-icon').length")).toInt(), 3);
    QCOMPARE(browser.eval(QStringLiteral("typeof window.injected")).toString(), QStringLiteral("undefined"));
    QCOMPARE(browser.page.dialogs, QStringList());
    QCOMPARE(browser.page.scriptErrors, QStringList());
}

void TestMapPage::leafletStore_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("position"); // of the store marker, or empty
    QTest::addColumn<QString>("notice");

    QTest::newRow("coordinates") << QStringLiteral("49.6,15.2") << QStringLiteral("49.6,15.2") << QString();
    QTest::newRow("place name with diacritics") << QStringLiteral("Třebíč") << QStringLiteral("49.2149,15.8817")
                                               << QString();
    QTest::newRow("postal code of a place") << QStringLiteral("586 01") << QStringLiteral("49.3961,15.5912")
                                           << QString();
    QTest::newRow("unknown place") << QStringLiteral("Horní Dolní") << QString()
                                   << QStringLiteral("Sklad nenalezen: Horni Dolni,Cesko");
}

void TestMapPage::leafletStore()
{
    QFETCH(QString, store);
    QFETCH(QString, position);
    QFETCH(QString, notice);

    const QString folder = offlineFolder();
    REQUIRE_LEAFLET(folder);
    const Places places{{"1", "58601", "586 01 Jihlava", kJihlavaGps, "A1|x"},
                        {"2", "67401", "Třebíč 1", kTrebicGps, "B1|y"}};
    const MapPage::Result result = generatePage(places, offlineTemplate(), MapPage::Options{0, true, store});
    MapPage::writeFile(folder + QStringLiteral("/map.html"), result.page);

    Browser browser(m_profile);
    QVERIFY(browser.load(folder + QStringLiteral("/map.html")));
    QTRY_VERIFY(browser.eval(QStringLiteral("typeof placesDone !== 'undefined' && placesDone")).toBool());
    QCOMPARE(browser.eval(QStringLiteral("document.querySelectorAll('.leaflet-marker-icon.misto').length")).toInt(), 2);
    QCOMPARE(browser.eval(QStringLiteral("storeMarkers.map(function (m) { var p = m.getLatLng(); "
                                         "return p.lat + ',' + p.lng; }).join('|')"))
                 .toString(),
             position);
    QCOMPARE(browser.eval(QStringLiteral("document.querySelectorAll('.leaflet-marker-icon.sklad').length")).toInt(),
             position.isEmpty() ? 0 : 1);
    QCOMPARE(browser.eval(QStringLiteral("(document.getElementById('upozorneni') || {}).textContent || ''")).toString(),
             notice);
    QCOMPARE(browser.page.dialogs, QStringList());
    QCOMPARE(browser.page.scriptErrors, QStringList());
}

QTEST_MAIN(TestMapPage)
#include "tst_mappage.moc"
