// The stand-in for the map web services: its replies must keep the layouts
// that the program's reply parsing relies on.

#include "app/TextHelpers.h"
#include "web/UncachedFetch.h"
#include "web/stub/ServiceStub.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace trasovka;

Q_DECLARE_METATYPE(trasovka::ServiceStub::Failure)

class TestServiceStub : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_stub.start() > 0);
        // The postcode is stored with a blank, yet the row "found, blanks ignored" looks up
        // "53002" and expects OK, so postcode lookup disregards blanks. The name given here lets a
        // distance request from "Pardubice,Cesko" resolve to these coordinates.
        m_stub.setPlace(QStringLiteral("530 02"), QStringLiteral("50.0343092"), QStringLiteral("15.7811994"),
                        QStringLiteral("Pardubice"));
        // Set without a name; foundPlaceLayout still expects a formatted address and these exact
        // coordinates for "60200,Brno+2".
        m_stub.setPlace(QStringLiteral("60200"), QStringLiteral("49.1950602"), QStringLiteral("16.6068371"));
    }

    // Runs before every test, so requestsAreRecorded sees only the one request it makes itself.
    void init() { m_stub.clearRequests(); }

    // The rows trace the stub's rounding. Zero is written "1 m". Below 0.1 km it gives whole
    // metres (0.045 → 45 m). Below 100 km it gives one decimal, rounded half up (0.85 → 0.9 km).
    // From 99.96 on, the value rounds to 100 and loses its decimal. From 1000 km up, it adds
    // thousands commas (1234.56 → 1,235 km).
    void distanceTextAsTheServiceWritesIt_data()
    {
        QTest::addColumn<double>("km");
        QTest::addColumn<QString>("text");
        QTest::newRow("the same point") << 0.0 << "1 m";
        QTest::newRow("metres below 100 m") << 0.045 << "45 m";
        QTest::newRow("100 m in km") << 0.1 << "0.1 km";
        QTest::newRow("below one km, half up") << 0.85 << "0.9 km";
        QTest::newRow("one decimal") << 12.34 << "12.3 km";
        QTest::newRow("exactly one km") << 1.0 << "1.0 km";
        QTest::newRow("just below 100 km") << 99.94 << "99.9 km";
        QTest::newRow("100 km without decimals") << 99.96 << "100 km";
        QTest::newRow("long without decimals") << 206.4 << "206 km";
        QTest::newRow("thousands comma") << 1234.56 << "1,235 km";
        QTest::newRow("across the continent") << 3670.2 << "3,670 km";
        QTest::newRow("millions") << 1234567.0 << "1,234,567 km";
    }
    void distanceTextAsTheServiceWritesIt()
    {
        QFETCH(double, km);
        QFETCH(QString, text);
        // An explicit distance for this pair overrides any computed one, so the display text
        // depends only on the row's km.
        m_stub.setDistance(QStringLiteral("A,Cesko"), QStringLiteral("49.1,16.2"), km);
        const QString reply = distance(QStringLiteral("A,Cesko"), QStringLiteral("49.1,16.2"));
        QVERIFY(reply.contains(QStringLiteral("\"status\" : \"OK\"")));
        // The program's way of reading the display text out of the reply.
        QString marked = reply;
        // The three member names become '|', so the piece after the first '|' is the distance
        // object. Its display text must stay at the quote-separated position the program reads, so
        // an extra quote or member before it fails this comparison.
        for (const char *word : {"distance", "duration", "status"})
            marked = ReplaceAllText(marked, QString::fromLatin1(word), QStringLiteral("|"));
        QCOMPARE(TokenAt(TokenAt(marked, QLatin1Char('|'), 1), QLatin1Char('"'), 4), text);
        // The value is whole metres, rounded (12.34 km → 12340). The trailing newline shows it is
        // the object's last member, with no comma after it.
        QVERIFY(reply.contains(QStringLiteral("\"value\" : %1\n").arg(qRound(km * 1000))));
    }

    void distanceBetweenCoordinatesAndNamedPlaces()
    {
        // The expected road distance is the great-circle distance times 1.25. The 130–145 range
        // guards greatCircleKm itself. Being over 100 km, the text is whole kilometres.
        const double km = ServiceStub::greatCircleKm(50.0343092, 15.7811994, 49.1950602, 16.6068371) * 1.25;
        QVERIFY(km > 130 && km < 145); // Pardubice to Brno by road
        const QString expected = QStringLiteral("\"text\" : \"%1 km\"").arg(qRound(km));
        QVERIFY(distance(QStringLiteral("50.0343092,15.7811994"), QStringLiteral("49.1950602,16.6068371")).contains(expected));
        QVERIFY(distance(QStringLiteral("Pardubice,Cesko"), QStringLiteral("49.1950602,16.6068371")).contains(expected));

        // For an unknown name, only the element reports NOT_FOUND (15-blank indent). The top-level
        // status at 3 blanks stays OK, and no distance member is written.
        const QString unknown = distance(QStringLiteral("Atlantida,Cesko"), QStringLiteral("49.1,16.2"));
        QVERIFY(unknown.contains(QStringLiteral("               \"status\" : \"NOT_FOUND\"\n")));
        QVERIFY(unknown.contains(QStringLiteral("   \"status\" : \"OK\"\n}")));
        QVERIFY(!unknown.contains(QStringLiteral("distance")));
    }

    // The same point has a distance of 0, which the service writes as 1 m.
    void samePoint()
    {
        // A named place against its own coordinates gives value 0, yet text "1 m".
        const QString reply = distance(QStringLiteral("Pardubice,Cesko"), QStringLiteral("50.0343092,15.7811994"));
        QVERIFY2(reply.contains(QStringLiteral("\"text\" : \"1 m\",\n                  \"value\" : 0\n")), qPrintable(reply));
    }

    // The layout the service writes: valid JSON, three blanks a level, the
    // element's members in the order distance, duration, status.
    void distanceReplyLayout()
    {
        m_stub.setDistance(QStringLiteral("Trebic,Cesko"), QStringLiteral("49.2455,15.7696"), 6.2);
        const QByteArray reply = distance(QStringLiteral("Trebic,Cesko"), QStringLiteral("49.2455,15.7696")).toUtf8();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(reply, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.object().value(QStringLiteral("origin_addresses")).toArray().at(0).toString(), QStringLiteral("Trebic,Cesko"));
        const QJsonObject element = doc.object()["rows"].toArray().at(0).toObject()["elements"].toArray().at(0).toObject();
        QCOMPARE(element["distance"].toObject()["text"].toString(), QStringLiteral("6.2 km"));
        QCOMPARE(element["distance"].toObject()["value"].toInt(), 6200);
        QCOMPARE(element["status"].toString(), QStringLiteral("OK"));
        QVERIFY(reply.startsWith("{\n   \"destination_addresses\" : [ "));
        QVERIFY(reply.endsWith("\n   ],\n   \"status\" : \"OK\"\n}\n"));
        const qsizetype d = reply.indexOf("               \"distance\" : {\n                  \"text\" : \"6.2 km\",");
        const qsizetype t = reply.indexOf("               \"duration\" : {\n");
        const qsizetype st = reply.indexOf("               \"status\" : \"OK\"\n");
        // d > 0 also proves the distance member is found at all, since indexOf returns -1 when it
        // is missing.
        QVERIFY(d > 0 && d < t && t < st);
    }

    void noRouteBetweenKnownEnds()
    {
        m_stub.setDistanceFailure(QStringLiteral("49.1,16.2"), QStringLiteral("48.1,16.2"), ServiceStub::Failure::ZeroResults);
        const QString reply = distance(QStringLiteral("49.1,16.2"), QStringLiteral("48.1,16.2"));
        // The failure is cleared before the checks, because a failing QVERIFY returns at once and
        // would leave it set in the stub shared by later tests.
        m_stub.setDistanceFailure(QStringLiteral("49.1,16.2"), QStringLiteral("48.1,16.2"), ServiceStub::Failure::None);
        QVERIFY(reply.contains(QStringLiteral("               \"status\" : \"ZERO_RESULTS\"\n")));
        QVERIFY(reply.contains(QStringLiteral("   \"status\" : \"OK\"\n}")));
        QVERIFY(!reply.contains(QStringLiteral("distance")));
    }

    // A display text set as such goes into the reply unchanged.
    void distanceTextAsGiven()
    {
        // The value follows the given text, the comma read as a thousands separator: "0 km" → 0,
        // "3,670 km" → 3670000.
        m_stub.setDistanceText(QStringLiteral("49.1,16.2"), QStringLiteral("Trebic,Cesko"), QStringLiteral("0 km"));
        QVERIFY(distance(QStringLiteral("49.1,16.2"), QStringLiteral("Trebic,Cesko"))
                    .contains(QStringLiteral("\"text\" : \"0 km\",\n                  \"value\" : 0\n")));
        m_stub.setDistanceText(QStringLiteral("49.1,16.2"), QStringLiteral("Trebic,Cesko"), QStringLiteral("3,670 km"));
        QVERIFY(distance(QStringLiteral("49.1,16.2"), QStringLiteral("Trebic,Cesko"))
                    .contains(QStringLiteral("\"text\" : \"3,670 km\",\n                  \"value\" : 3670000\n")));
    }

    void requestWideDistanceFailure()
    {
        // OverQueryLimit fails the whole request: no top-level "OK" appears, unlike ZeroResults,
        // which fails only the element.
        m_stub.setDistanceFailure(QStringLiteral("X"), QStringLiteral("Y"), ServiceStub::Failure::OverQueryLimit);
        const QString reply = distance(QStringLiteral("X"), QStringLiteral("Y"));
        QVERIFY(reply.contains(QStringLiteral("\"status\" : \"OVER_QUERY_LIMIT\"")));
        QVERIFY(!reply.contains(QStringLiteral("\"status\" : \"OK\"")));
    }

    void geocodeReplies_data()
    {
        QTest::addColumn<QString>("psc");
        QTest::addColumn<ServiceStub::Failure>("failure");
        QTest::addColumn<QString>("expected");
        QTest::newRow("found, blanks ignored") << "53002" << ServiceStub::Failure::None
                                               << "<status>OK</status>";
        QTest::newRow("unknown") << "99999" << ServiceStub::Failure::None << "<status>ZERO_RESULTS</status>";
        QTest::newRow("zero results") << "60200" << ServiceStub::Failure::ZeroResults
                                      << "<status>ZERO_RESULTS</status>";
        QTest::newRow("quota") << "60200" << ServiceStub::Failure::OverQueryLimit
                               << "<status>OVER_QUERY_LIMIT</status>";
        QTest::newRow("denied") << "60200" << ServiceStub::Failure::RequestDenied
                                << "<status>REQUEST_DENIED</status>";
        // The error page is HTML rather than XML, so only its title is checked.
        QTest::newRow("error page") << "60200" << ServiceStub::Failure::HtmlErrorPage << "<title>Error 500";
    }
    void geocodeReplies()
    {
        QFETCH(QString, psc);
        QFETCH(ServiceStub::Failure, failure);
        QFETCH(QString, expected);
        m_stub.setFailure(psc, failure);
        const QString reply = geocode(psc + QStringLiteral(",Misto"));
        // Cleared before asserting, for the same reason as in noRouteBetweenKnownEnds.
        m_stub.setFailure(psc, ServiceStub::Failure::None);
        QVERIFY2(reply.contains(expected), qPrintable(reply));
        // Only a found place carries coordinates. An unknown postcode and every failure leave out
        // <lat>.
        QCOMPARE(reply.contains(QStringLiteral("<lat>")), failure == ServiceStub::Failure::None && psc != "99999");
    }

    void foundPlaceLayout()
    {
        // The '+' in the query is read as a blank, as requestsAreRecorded shows, so the formatted
        // address reads "Brno 2".
        const QString reply = geocode(QStringLiteral("60200,Brno+2"));
        QVERIFY(reply.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GeocodeResponse>\n <status>OK</status>\n")));
        QVERIFY(reply.contains(QStringLiteral("<formatted_address>602 00 Brno 2, Czechia</formatted_address>")));
        // The location comes first; the viewport's corners follow it.
        QVERIFY(reply.indexOf(QStringLiteral("<lat>49.1950602</lat>")) < reply.indexOf(QStringLiteral("<viewport>")));
        QVERIFY(reply.contains(QStringLiteral("<lng>16.6068371</lng>")));
    }

    void brokenReplyDropsMidBody()
    {
        m_stub.setFailure(QStringLiteral("60200"), ServiceStub::Failure::Broken);
        // Broken sends the start of the body and then drops the connection. Comparing against the
        // full reply checks exactly half, rounded down by integer division.
        const QByteArray partial = fetch(geocodeUrl(QStringLiteral("60200,Brno")));
        m_stub.setFailure(QStringLiteral("60200"), ServiceStub::Failure::None);
        const QByteArray whole = fetch(geocodeUrl(QStringLiteral("60200,Brno")));
        QCOMPARE(partial, whole.left(whole.size() / 2));
    }

    void requestsAreRecorded()
    {
        const auto before = QDateTime::currentDateTime();
        fetch(geocodeUrl(QStringLiteral("60200,Brno+2")));
        const auto requests = m_stub.requests();
        QCOMPARE(requests.size(), 1);
        const auto &r = requests.at(0);
        QCOMPARE(r.path, QStringLiteral("/maps/api/geocode/xml"));
        // The target is the raw request line, with "%20" and '+' as sent. The query map at the
        // next lines holds the decoded values.
        QCOMPARE(r.target, QStringLiteral("/maps/api/geocode/xml?key=K%201&address=60200,Brno+2&sensor=false"));
        QCOMPARE(r.query.value(QStringLiteral("key")), QStringLiteral("K 1"));
        QCOMPARE(r.query.value(QStringLiteral("address")), QStringLiteral("60200,Brno 2"));
        QCOMPARE(r.headers.value(QStringLiteral("user-agent")), QStringLiteral("zevizuv"));
        // Allows one millisecond, so a recorded time that lands just before `before` still passes.
        QVERIFY(r.time >= before.addMSecs(-1));
    }

    void placesFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("places.tsv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file format: '#' lines and blank lines are skipped; each entry is postcode, tab,
        // "lat,lng", tab, optional name. A failure name in place of coordinates sets that failure
        // for the postcode.
        f.write("# psc\tcoordinates\tname\n"
                "\n"
                "750 02\t49.4553,17.4509\tPrerov\n"
                "56201\tREQUEST_DENIED\n");
        f.close();
        // An empty string means the file loaded without error.
        QCOMPARE(m_stub.loadPlaces(path), QString());
        QVERIFY(geocode(QStringLiteral("75002,Prerov")).contains(QStringLiteral("<lat>49.4553</lat>")));
        QVERIFY(geocode(QStringLiteral("56201,Usti")).contains(QStringLiteral("REQUEST_DENIED")));
        // The name "Přerov" matches the file's "Prerov", and a place against its own coordinates
        // gives value 0.
        QVERIFY(distance(QStringLiteral("Přerov,Cesko"), QStringLiteral("49.4553,17.4509")).contains(QStringLiteral("\"value\" : 0")));

        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // "somewhere" is neither coordinates nor a failure name, so loading must return an error
        // text; so must a file that does not exist.
        f.write("12345\tsomewhere\n");
        f.close();
        QVERIFY(!m_stub.loadPlaces(path).isEmpty());
        QVERIFY(!m_stub.loadPlaces(m_dir.filePath(QStringLiteral("missing.tsv"))).isEmpty());
    }

private:
    QByteArray fetch(const QString &url)
    {
        const QString file = m_dir.filePath(QStringLiteral("reply.txt"));
        // Removing the old reply first keeps a failed download from returning the previous test's
        // file. Such a failure instead yields "<no reply>", which no check expects.
        QFile::remove(file);
        if (!DownloadURL_NOCache(url, file))
            return "<no reply>";
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString geocodeUrl(const QString &address) const
    {
        // The key is appended already percent-encoded and the address raw, so a '+' reaches the
        // stub unchanged, as requestsAreRecorded expects.
        return m_stub.settings(QStringLiteral("K 1")).geocodingUrl + QStringLiteral("?key=K%201&address=") + address
               + QStringLiteral("&sensor=false");
    }

    QString geocode(const QString &address) { return QString::fromUtf8(fetch(geocodeUrl(address))); }

    QString distance(const QString &origin, const QString &destination)
    {
        // Everything except commas is percent-encoded, so "lat,lng" pairs and "name,country" keep
        // their separator. Non-ASCII names such as "Přerov" go out as UTF-8 escapes.
        const auto enc = [](const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s, ",")); };
        return QString::fromUtf8(fetch(m_stub.settings().distanceMatrixUrl + QStringLiteral("?units=metrics&origins=")
                                       + enc(origin) + QStringLiteral("&destinations=") + enc(destination)
                                       + QStringLiteral("&key=K")));
    }

    // Holds the reply file and places.tsv; isValid is checked once in initTestCase.
    QTemporaryDir m_dir;
    ServiceStub m_stub;
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestServiceStub)
#include "tst_servicestub.moc"
