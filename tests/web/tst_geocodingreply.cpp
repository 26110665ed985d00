// What a geocoding request asks and what is read out of the service's reply:
// text only, no database and no service.

#include "web/Geocoding.h"

#include <QtTest>

using namespace trasovka;

namespace {

// A reply of the geocoding service for a found postal code, in its XML layout:
// the place's location comes first, the corners of its viewport after it.
QString foundReply(const QString &lat, const QString &lng)
{
    // The latitude and longitude go only into the location element; the viewport corner after it
    // carries its own lat and lng, so a reader that took a later pair would return the corner
    // instead of the place.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<GeocodeResponse>\n"
                          " <status>OK</status>\n"
                          " <result>\n"
                          "  <type>postal_code</type>\n"
                          "  <formatted_address>568 02 Svitavy, Czechia</formatted_address>\n"
                          "  <geometry>\n"
                          "   <location>\n"
                          "    <lat>%1</lat>\n"
                          "    <lng>%2</lng>\n"
                          "   </location>\n"
                          "   <location_type>APPROXIMATE</location_type>\n"
                          "   <viewport>\n"
                          "    <southwest>\n"
                          "     <lat>49.7249437</lat>\n"
                          "     <lng>16.4220346</lng>\n"
                          "    </southwest>\n"
                          "   </viewport>\n"
                          "  </geometry>\n"
                          " </result>\n"
                          "</GeocodeResponse>\n")
        .arg(lat, lng);
}

// A reply that has a status and no coordinates at all, as the service sends when it finds nothing
// or refuses; both readers must return two empty strings for it.
QString failedReply(const QString &status, const QString &message = QString())
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GeocodeResponse>\n <status>%1</status>\n")
                      .arg(status);
    // With no message given, the error_message element is left out entirely rather than written
    // empty.
    if (!message.isEmpty())
        xml += QStringLiteral(" <error_message>%1</error_message>\n").arg(message);
    return xml + QStringLiteral("</GeocodeResponse>\n");
}

// Only the key is set; the geocoding address keeps its default, which the requestTexts rows expect
// to be kService.
ServiceSettings withKey(const QString &key)
{
    ServiceSettings s;
    s.apiKey = key;
    return s;
}

const QString kService = QStringLiteral("https://maps.googleapis.com/maps/api/geocode/xml");

} // namespace

class TestGeocodingReply : public QObject {
    Q_OBJECT

private slots:
    // addressText joins the postal code and the place with one literal comma, folds diacritics to
    // ASCII and percent-encodes the rest; for example "674 01" and "Třebíč" give
    // "674%2001,Trebic".
    void requestTexts_data()
    {
        QTest::addColumn<QString>("psc");
        QTest::addColumn<QString>("posta");
        QTest::addColumn<QString>("address");
        QTest::newRow("number in name") << "60200" << "Brno 2" << "60200,Brno+2";
        QTest::newRow("diacritics folded") << "56201" << "Ústí nad Orlicí" << "56201,Usti+nad+Orlici";
        QTest::newRow("plain") << "50002" << "Hradec Králové" << "50002,Hradec+Kralove";
        // A blank inside the postal code becomes %20, while a blank in the place name becomes '+',
        // so the two parts are encoded differently.
        QTest::newRow("blank kept in code") << "674 01" << "Třebíč" << "674%2001,Trebic";
        QTest::newRow("query characters") << "34401" << "A&B #1 +x" << "34401,A%26B+%231+%2Bx";
        // An empty place name still leaves the comma, giving "12345," and not just the code.
        QTest::newRow("empty name") << "12345" << "" << "12345,";
        QTest::newRow("quotes and backslash in code") << "\"or\"\"=\"\\'" << "Brno"
                                                      << "%22or%22%22%3D%22%5C%27,Brno";
        // A comma inside the code is encoded as %2C, so the separator stays the only literal comma
        // in the address.
        QTest::newRow("comma in code") << "1,2" << "X" << "1%2C2,X";
    }
    void requestTexts()
    {
        QFETCH(QString, psc);
        QFETCH(QString, posta);
        QFETCH(QString, address);
        QCOMPARE(Geocoding::addressText(psc, posta), address);
        // The query order is fixed: the key first, then the address, then sensor=false last.
        QCOMPARE(Geocoding::requestUrl(withKey(QStringLiteral("AIza-Key_0")), psc, posta),
                 kService + QStringLiteral("?key=AIza-Key_0&address=") + address + QStringLiteral("&sensor=false"));
    }

    // placeRequestUrl encodes the whole place as one value, so unlike addressText its comma
    // becomes %2C.
    void placeRequestUrl_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("address");
        // The store place as the store marker line names it.
        // The whole place is one value: its comma is encoded too.
        QTest::newRow("store place") << "Třebíč,Cesko" << "Trebic%2CCesko";
        QTest::newRow("blanks") << "Ústí nad Orlicí,Cesko" << "Usti+nad+Orlici%2CCesko";
        QTest::newRow("query characters") << "Kout & Syn #1 ?x=y,Cesko" << "Kout+%26+Syn+%231+%3Fx%3Dy%2CCesko";
        // A literal plus must become %2B, because an unencoded '+' would read back as a blank.
        QTest::newRow("plus and quote") << "A+B \"C\",Cesko" << "A%2BB+%22C%22%2CCesko";
    }
    void placeRequestUrl()
    {
        QFETCH(QString, place);
        QFETCH(QString, address);
        QCOMPARE(Geocoding::placeRequestUrl(withKey(QStringLiteral("AIza-Key_0")), place),
                 kService + QStringLiteral("?key=AIza-Key_0&address=") + address + QStringLiteral("&sensor=false"));
    }

    // The key is percent-encoded on its own terms; its blank becomes %20 and never '+', as in
    // "k&x=1 #+" giving "k%26x%3D1%20%23%2B".
    void keyAndServiceOfRequests_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("keyValue");
        QTest::newRow("plain key") << kService << "AIza-Key_0" << "AIza-Key_0";
        // An empty key still writes "key=" with no value; the parameter is not dropped.
        QTest::newRow("no key") << kService << "" << "";
        // A key never adds a parameter of its own.
        QTest::newRow("key with query characters") << kService << "k&x=1 #+" << "k%26x%3D1%20%23%2B";
        // A different geocodingUrl replaces the service address as written, port and path
        // included, for both kinds of request.
        QTest::newRow("other service") << "http://127.0.0.1:8080/maps/api/geocode/xml" << "stub-key" << "stub-key";
    }
    void keyAndServiceOfRequests()
    {
        QFETCH(QString, service);
        QFETCH(QString, key);
        QFETCH(QString, keyValue);
        ServiceSettings s = withKey(key);
        s.geocodingUrl = service;
        // Both request kinds share the same beginning, so a single prefix checks the service and
        // key of each.
        const QString start = service + QStringLiteral("?key=") + keyValue + QStringLiteral("&address=");
        QCOMPARE(Geocoding::requestUrl(s, QStringLiteral("60200"), QStringLiteral("Brno 2")),
                 start + QStringLiteral("60200,Brno+2&sensor=false"));
        QCOMPARE(Geocoding::placeRequestUrl(s, QStringLiteral("Brno,Cesko")), start + QStringLiteral("Brno%2CCesko&sensor=false"));
    }

    // cutCoordinates reads each coordinate on its own; one that is missing or unreadable leaves
    // only that field empty.
    void cutCoordinates_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lng");
        const QString ok = QStringLiteral("<status>OK</status>");
        QTest::newRow("service reply") << foundReply(QStringLiteral("49.7549437"), QStringLiteral("16.4720346"))
                                       << "49.7549437" << "16.4720346";
        // Only the first lat and the first lng are taken; the later 9 and 9 are ignored.
        QTest::newRow("first elements count") << ok + "<lat>1.5</lat><lng>2.5</lng><lat>9</lat><lng>9</lng>"
                                              << "1.5" << "2.5";
        QTest::newRow("no lat") << ok + "<lng>2.5</lng>" << "" << "2.5";
        QTest::newRow("19 characters fit") << ok + "<lat>1234567890123456789</lat><lng>1</lng>"
                                           << "1234567890123456789" << "1";
        // A value of 20 characters or more is dropped, while 19 still fits, so the limit falls
        // between the two.
        QTest::newRow("20 characters do not") << ok + "<lat>12345678901234567890</lat><lng>1</lng>" << "" << "1";
        // With no closing tag right after the latitude, the latitude comes out empty, yet the
        // longitude is still read.
        QTest::newRow("end tag missing") << ok + "<lat>49.1<lng>16.2</lng>" << "" << "16.2";
        // A longitude cut off by the end of the text comes out empty, while the latitude before it
        // survives.
        QTest::newRow("text ends early") << ok + "<lat>49.1</lat><lng>16" << "49.1" << "";
        QTest::newRow("failed reply") << failedReply(QStringLiteral("ZERO_RESULTS")) << "" << "";
    }
    void cutCoordinates()
    {
        QFETCH(QString, reply);
        QFETCH(QString, lat);
        QFETCH(QString, lng);
        const Geocoding::Coordinates c = Geocoding::cutCoordinates(reply);
        QCOMPARE(c.lat, lat);
        QCOMPARE(c.lng, lng);
    }

    // foundCoordinates is all-or-nothing: it needs the OK status and two usable values, and
    // otherwise returns both fields empty.
    void foundCoordinates_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("lat"); // both empty: no place
        QTest::addColumn<QString>("lng");
        const QString lat = QStringLiteral("49.1950602"), lng = QStringLiteral("16.6068371");
        QTest::newRow("found") << foundReply(lat, lng) << lat << lng;
        // A sign and a short value with no decimal point are both accepted as they stand.
        QTest::newRow("negative and short") << foundReply(QStringLiteral("-33.9"), QStringLiteral("151")) << "-33.9" << "151";
        QTest::newRow("zero results") << failedReply(QStringLiteral("ZERO_RESULTS")) << "" << "";
        QTest::newRow("over query limit") << failedReply(QStringLiteral("OVER_QUERY_LIMIT"),
                                                         QStringLiteral("You have exceeded your daily request quota."))
                                          << "" << "";
        QTest::newRow("request denied") << failedReply(QStringLiteral("REQUEST_DENIED"),
                                                       QStringLiteral("The provided API key is invalid."))
                                        << "" << "";
        // Coordinates without the found status are no place.
        QTest::newRow("coordinates without status") << QStringLiteral("<lat>49.1</lat><lng>16.2</lng>") << "" << "";
        // Coordinates inside an error page do not count, since it has no OK status.
        QTest::newRow("HTML error page") << QStringLiteral("<html><body><h1>500 Internal Server Error</h1>"
                                                           "<p><lat>49.1</lat><lng>16.2</lng></p></body></html>")
                                         << "" << "";
        // Half a place must reach neither the page nor the cache.
        QTest::newRow("latitude too long") << foundReply(QStringLiteral("49.12345678901234567890123456"), lng) << ""
                                           << "";
        QTest::newRow("longitude too long") << foundReply(lat, QStringLiteral("16.12345678901234567890123456")) << ""
                                            << "";
        // A line break would go into the cache with the number.
        QTest::newRow("line break after the latitude") << foundReply(QStringLiteral("49.1\n"), lng) << "" << "";
        QTest::newRow("line break after the longitude") << foundReply(lat, QStringLiteral("16\n")) << "" << "";
        // Here cutCoordinates would give the latitude alone; foundCoordinates drops both values
        // instead.
        QTest::newRow("longitude missing") << QStringLiteral("<status>OK</status><lat>49.1</lat>") << "" << "";
        // A null reply gives empty fields rather than failing.
        QTest::newRow("empty reply") << QString() << "" << "";
    }
    void foundCoordinates()
    {
        QFETCH(QString, reply);
        QFETCH(QString, lat);
        QFETCH(QString, lng);
        const Geocoding::Coordinates c = Geocoding::foundCoordinates(reply);
        QCOMPARE(c.lat, lat);
        QCOMPARE(c.lng, lng);
    }
};

// The appless main creates no application object, which the checks here do not need because they
// only compare text.
QTEST_APPLESS_MAIN(TestGeocodingReply)
#include "tst_geocodingreply.moc"
