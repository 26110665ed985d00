// Geocoding runs and the store place against the test database and the
// loopback service stub.

#include "app/Cp1250.h"
#include "app/Database.h"
#include "support/TestDatabase.h"
#include "web/Geocoding.h"
#include "web/StoreLocation.h"
#include "web/UncachedFetch.h"
#include "web/stub/ServiceStub.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

using namespace trasovka;
using namespace std::chrono_literals;

namespace {

// One row of the document set as fill() inserts it into _map_obj. A psc of nullopt is written as
// SQL null; a gps that is set marks the row as already located, so fill() makes no place of it.
struct Row {
    QString dispozice;
    std::optional<QString> psc;
    QString posta;
    std::optional<QString> gps = std::nullopt; // located before the run
};

// How the connection's session is set up when the run writes its statements.
enum class Session {
    Program,           // as the program's connection: DatabaseSession::prepare
    // A DbConnection opened straight from m_db->params(), with no statement run on it before the
    // test's own.
    Server,            // whatever the server gives a new connection
    // Only NO_BACKSLASH_ESCAPES is set, so strict mode is off as well.
    NoBackslashEscape, // the server's modes with backslashes taken literally
};

// A file that cannot be opened reads as "<missing>". None of the expected logs here equals that,
// so an absent log fails the comparison instead of passing as empty.
QByteArray readAll(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The stub's answer for 60200. kGps60200 is the form the run writes into gps and the cache,
// latitude, comma, longitude: "49.1950602,16.6068371".
const QString kLat60200 = QStringLiteral("49.1950602");
const QString kLng60200 = QStringLiteral("16.6068371");
const QString kGps60200 = kLat60200 + QLatin1Char(',') + kLng60200;
// The line the run logs when document D5 with postal code 60200 is not located; the error-status
// tests add the HTTP status after it.
const QString kLine60200 = QStringLiteral("Doklad D5, chyba PSČ: 60200");

// Short, so that a reply that never ends costs the suite little.
const FetchTimeouts kShortTimeouts{1000, 1000};

} // namespace

// QTest::addColumn and QFETCH need these types registered with the meta-type system for the
// data-driven tests below.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(trasovka::ServiceStub::Failure)
Q_DECLARE_METATYPE(Session)

class TestGeocoding : public QObject {
    Q_OBJECT

private slots:
    // Each test function gets its own temporary folder, database, stub and run, so log files,
    // cache rows and stub requests never carry over from one test to the next.
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<test::TestDatabase>();
        m_stub = std::make_unique<ServiceStub>();
        // The stub must start before its settings are handed to the run in useConnection().
        QVERIFY(m_stub->start() > 0);
        // The three postal codes the tests ask about. Any test that needs another code or a store
        // place name sets it up itself.
        m_stub->setPlace(QStringLiteral("50002"), QStringLiteral("50.2092113"), QStringLiteral("15.8327512"));
        m_stub->setPlace(QStringLiteral("53002"), QStringLiteral("50.0343092"), QStringLiteral("15.7811994"));
        m_stub->setPlace(QStringLiteral("60200"), kLat60200, kLng60200);
        // The run is first made on the program's own session. The hostile postal code test
        // replaces it with a raw connection.
        useConnection(m_db->connect());
    }

    // The trust set up for the HTTPS stub is dropped first, so it cannot reach the next test. The
    // run goes before the stub and the connection it was made on, the connection before its
    // database, and the folder holding the log and reply files goes last.
    void cleanup()
    {
        setTrustedAuthorities(QString());
        m_geo.reset();
        m_stub.reset();
        m_conn.reset();
        m_db.reset();
        m_tmp.reset();
        m_events.clear();
    }

    void secondOfThreeFails()
    {
        // Four rows, but D1 and D1b share 50002, so fill() gives three places, and the run reports
        // "started 3".
        const PlacesToLocate places = fill({{"D1", "50002", "Hradec Králové"},
                                            {"D1b", "50002", "Hradec Králové"},
                                            {"D2", "53002", "Pardubice"},
                                            {"D3", "60200", "Brno 2"}});
        // Only 53002 fails, which makes the middle place of the three the one logged.
        m_stub->setFailure(QStringLiteral("53002"), ServiceStub::Failure::ZeroResults);

        // start() asks about the first place at once and returns while the run waits in its pause,
        // so it is still running here.
        m_geo->start(places);
        QVERIFY(m_geo->isRunning());
        waitForEnd();
        QVERIFY(!m_geo->isRunning());
        QCOMPARE(m_events, (QStringList{"started 3", "place 1", "place 2", "place 3", "finished", "ended"}));

        // Each place is asked exactly once, and the requests reach the stub at least 500 ms apart,
        // which is the run's pacing.
        const auto requests = m_stub->requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(1).query.value(QStringLiteral("address")), QStringLiteral("53002,Pardubice"));
        QVERIFY(requests.at(1).steady - requests.at(0).steady >= 500ms);
        QVERIFY(requests.at(2).steady - requests.at(1).steady >= 500ms);

        QCOMPARE(m_geo->failures(), QStringList{QStringLiteral("Doklad D2, chyba PSČ: 53002")});
        // The failure is saved to the log file as UTF-8 with a bare newline.
        QCOMPARE(readAll(logFile()), QStringLiteral("Doklad D2, chyba PSČ: 53002\n").toUtf8());

        // D1b gets its coordinates through the shared postal code without a request of its own; D2
        // stays null.
        QCOMPARE(gpsByDocument(),
                 (QMap<QString, QString>{{"D1", "50.2092113,15.8327512"},
                                         {"D1b", "50.2092113,15.8327512"},
                                         {"D2", "NULL"},
                                         {"D3", kGps60200}}));
        // The cache keeps only postal codes that were located, so 53002 has no row.
        QCOMPARE(cacheRows(), (QStringList{"50002=50.2092113,15.8327512", "60200=" + kGps60200}));
    }

    void unusablePostalCodeIsLoggedWithoutRequest_data()
    {
        // Postal codes that are empty or "0" once trimmed, and null. None of them is sent to the
        // service.
        QTest::addColumn<std::optional<QString>>("psc");
        QTest::newRow("zero") << std::optional<QString>(QStringLiteral("0"));
        QTest::newRow("zero with blanks") << std::optional<QString>(QStringLiteral(" 0 "));
        QTest::newRow("empty") << std::optional<QString>(QString(""));
        QTest::newRow("blanks") << std::optional<QString>(QStringLiteral("   "));
        QTest::newRow("NULL") << std::optional<QString>();
    }
    void unusablePostalCodeIsLoggedWithoutRequest()
    {
        QFETCH(std::optional<QString>, psc);
        // D9 follows D0, so the test also shows that the run goes on past a code it did not ask
        // about.
        m_geo->start(fill({{"D0", psc, "Nikde"}, {"D9", "60200", "Brno 2"}}));
        waitForEnd();
        QCOMPARE(m_events.mid(m_events.size() - 2), (QStringList{"finished", "ended"}));
        const auto requests = m_stub->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).query.value(QStringLiteral("address")), QStringLiteral("60200,Brno 2"));
        // The logged line holds the code as stored, blanks and all. For null it ends right after
        // "PSČ: ", because value_or gives an empty string.
        QCOMPARE(m_geo->failures(), QStringList{QStringLiteral("Doklad D0, chyba PSČ: ") + psc.value_or(QString())});
        QCOMPARE(gpsByDocument().value("D9"), kGps60200);
        QCOMPARE(gpsByDocument().value("D0"), QStringLiteral("NULL"));
    }

    void replyWithoutPlaceLeavesGpsNull_data()
    {
        // Replies the service gives in full but with no place the run may take. The last two rows
        // are a well-formed reply whose coordinate is longer than the gps column could hold.
        QTest::addColumn<ServiceStub::Failure>("failure");
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lng");
        QTest::newRow("zero results") << ServiceStub::Failure::ZeroResults << kLat60200 << kLng60200;
        QTest::newRow("over query limit") << ServiceStub::Failure::OverQueryLimit << kLat60200 << kLng60200;
        QTest::newRow("request denied") << ServiceStub::Failure::RequestDenied << kLat60200 << kLng60200;
        QTest::newRow("HTML error page") << ServiceStub::Failure::HtmlErrorPage << kLat60200 << kLng60200;
        QTest::newRow("latitude too long") << ServiceStub::Failure::None << "49.12345678901234567890123456" << kLng60200;
        // "49.19," is no place; it must not reach the page or the cache.
        QTest::newRow("longitude too long") << ServiceStub::Failure::None << kLat60200 << "16.12345678901234567890123456";
    }
    void replyWithoutPlaceLeavesGpsNull()
    {
        QFETCH(ServiceStub::Failure, failure);
        QFETCH(QString, lat);
        QFETCH(QString, lng);
        const PlacesToLocate places = fill({{"D5", "60200", "Brno 2"}});
        // This overrides the coordinates from init(); the failure set next decides whether the
        // stub sends them at all.
        m_stub->setPlace(QStringLiteral("60200"), lat, lng);
        m_stub->setFailure(QStringLiteral("60200"), failure);
        m_geo->start(places);
        waitForEnd();
        QCOMPARE(m_events, (QStringList{"started 1", "place 1", "finished", "ended"}));
        QCOMPARE(m_stub->requests().size(), 1);
        // The error page comes with HTTP 500, which the log says.
        const QString said = failure == ServiceStub::Failure::HtmlErrorPage
                                 ? QStringLiteral(" (Služba odpověděla chybou HTTP 500.)")
                                 : QString();
        // Each row ends with the same single failure line, with the HTTP status added only for the
        // error page.
        QCOMPARE(m_geo->failures(), QStringList{QStringLiteral("Doklad D5, chyba PSČ: 60200") + said});
        QCOMPARE(gpsByDocument().value("D5"), QStringLiteral("NULL"));
        QVERIFY(cacheRows().isEmpty());
    }

    // Replies that are not the service's whole, well-formed answer: the place
    // is logged as not located, and nothing is written or kept, for the run
    // and for the store place alike.
    void unusableReplyIsLoggedAndNothingKept_data()
    {
        // Failures of the transport or the body rather than of the answer. The https column starts
        // a TLS listener for the one row that needs it.
        QTest::addColumn<ServiceStub::Failure>("failure");
        QTest::addColumn<bool>("https");
        using F = ServiceStub::Failure;
        QTest::newRow("broken off") << F::Broken << false;
        QTest::newRow("over the limit") << F::HugeBody << false;
        QTest::newRow("endless stream") << F::EndlessStream << false;
        QTest::newRow("slow drip") << F::SlowDrip << false;
        QTest::newRow("empty body") << F::EmptyBody << false;
        QTest::newRow("malformed XML") << F::Malformed << false;
        QTest::newRow("https sent on to http") << F::RedirectToHttp << true;
    }
    void unusableReplyIsLoggedAndNothingKept()
    {
        QFETCH(ServiceStub::Failure, failure);
        QFETCH(bool, https);
        if (https) {
            // The stub's certificate is trusted just for this test; cleanup() resets the trust.
            QVERIFY(m_stub->startHttps() > 0);
            setTrustedAuthorities(m_stub->certificateFile());
        }
        const ServiceSettings settings = https ? m_stub->httpsSettings() : m_stub->settings();
        m_stub->setPlace(QStringLiteral("60200"), kLat60200, kLng60200, QStringLiteral("Brno"));
        m_stub->setFailure(QStringLiteral("60200"), failure);
        // Both the run's request and the store place's request are made to fail the same way.
        m_stub->setFailure(QStringLiteral("Brno"), failure); // the store place's request

        m_geo->setSettings(settings);
        // Short timeouts make the endless stream and the slow drip end in about a second instead
        // of hanging the test.
        m_geo->setFetchTimeouts(kShortTimeouts);
        m_geo->start(fill({{"D5", "60200", "Brno 2"}}));
        waitForEnd();
        QCOMPARE(m_events, (QStringList{"started 1", "place 1", "finished", "ended"}));
        QCOMPARE(m_geo->failures(), QStringList{kLine60200});
        QCOMPARE(readAll(logFile()), (kLine60200 + QLatin1Char('\n')).toUtf8());
        QCOMPARE(gpsByDocument().value("D5"), QStringLiteral("NULL"));
        QVERIFY(cacheRows().isEmpty());

        // StoreLocation uses the same connection and settings as the run. An unusable reply gives
        // an empty string and no row in mapa_sklad_gps.
        StoreLocation store(*m_conn, settings);
        store.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        store.setFetchTimeouts(kShortTimeouts);
        QCOMPARE(store.coordinates(QStringLiteral("Brno,Cesko")), QString());
        QVERIFY(storedPlaces().isEmpty());
        // Exactly two requests: one from the run and one from the store. A redirect from https to
        // http was not followed to a third.
        QCOMPARE(m_stub->requests().size(), 2); // nothing went on to http
    }

    // A refusal or a failure of the service is no answer, though its body
    // holds the place: the place is logged with the status, nothing is
    // written or kept, for the run and for the store place alike.
    void errorStatusIsLoggedWithItAndNothingKept_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("key refused") << 403;
        QTest::newRow("not found") << 404;
        QTest::newRow("service unavailable") << 503;
    }
    void errorStatusIsLoggedWithItAndNothingKept()
    {
        QFETCH(int, status);
        m_stub->setPlace(QStringLiteral("60200"), kLat60200, kLng60200, QStringLiteral("Brno"));
        m_stub->setFailure(QStringLiteral("60200"), ServiceStub::Failure::ErrorStatus);
        m_stub->setFailure(QStringLiteral("Brno"), ServiceStub::Failure::ErrorStatus); // the store place's request
        // The status the stub sends with its ErrorStatus failure, in place of a normal reply.
        m_stub->setErrorStatus(status);

        m_geo->start(fill({{"D5", "60200", "Brno 2"}}));
        waitForEnd();
        QCOMPARE(m_events, (QStringList{"started 1", "place 1", "finished", "ended"}));
        // For 503 this is "Doklad D5, chyba PSČ: 60200 (Služba odpověděla chybou HTTP 503.)".
        const QString line = kLine60200 + QStringLiteral(" (Služba odpověděla chybou HTTP %1.)").arg(status);
        QCOMPARE(m_geo->failures(), QStringList{line});
        QCOMPARE(readAll(logFile()), (line + QLatin1Char('\n')).toUtf8());
        QCOMPARE(gpsByDocument().value("D5"), QStringLiteral("NULL"));
        QVERIFY(cacheRows().isEmpty());

        StoreLocation store(*m_conn, m_stub->settings());
        store.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        QCOMPARE(store.coordinates(QStringLiteral("Brno,Cesko")), QString());
        QVERIFY(storedPlaces().isEmpty());
    }

    // Coordinates go into the page and both caches as the reply writes them,
    // so only a plain number with a decimal point within its range is taken;
    // the limits themselves are places.
    void coordinatesAreChecked_data()
    {
        // kept tells whether the pair is accepted. Every rejected row is something a plain decimal
        // number between the limits is not.
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lng");
        QTest::addColumn<bool>("kept");
        QTest::newRow("ordinary") << kLat60200 << kLng60200 << true;
        QTest::newRow("limits, whole numbers") << "90" << "-180" << true;
        QTest::newRow("other limits") << "-90.0000000" << "180.0000000" << true;
        QTest::newRow("NaN") << "NaN" << "NaN" << false;
        QTest::newRow("NaN longitude") << kLat60200 << "nan" << false;
        QTest::newRow("decimal commas") << "49,75" << "16,6068371" << false;
        QTest::newRow("decimal comma in the latitude") << "49,75" << kLng60200 << false;
        QTest::newRow("latitude over 90") << "90.0000001" << kLng60200 << false;
        QTest::newRow("latitude under -90") << "-91" << kLng60200 << false;
        QTest::newRow("longitude over 180") << kLat60200 << "180.5" << false;
        QTest::newRow("longitude under -180") << kLat60200 << "-180.0000001" << false;
        QTest::newRow("exponent") << "4.9e1" << kLng60200 << false;
        QTest::newRow("infinity") << "inf" << kLng60200 << false;
        QTest::newRow("script after the number") << "49.1\");alert(1);//" << kLng60200 << false;
    }
    void coordinatesAreChecked()
    {
        QFETCH(QString, lat);
        QFETCH(QString, lng);
        QFETCH(bool, kept);
        // The expected gps is the pair exactly as the stub sends it, e.g. "90,-180" for the
        // whole-number limits, with nothing reformatted.
        const QString gps = lat + QLatin1Char(',') + lng;
        m_stub->setPlace(QStringLiteral("60200"), lat, lng, QStringLiteral("Brno"));

        m_geo->start(fill({{"D5", "60200", "Brno 2"}}));
        waitForEnd();
        QCOMPARE(m_events, (QStringList{"started 1", "place 1", "finished", "ended"}));
        // A rejected pair is treated as a place not found: one logged line, gps null, no cache
        // row.
        QCOMPARE(m_geo->failures(), kept ? QStringList() : QStringList{kLine60200});
        QCOMPARE(gpsByDocument().value("D5"), kept ? gps : QStringLiteral("NULL"));
        QCOMPARE(cacheRows(), kept ? QStringList{QStringLiteral("60200=") + gps} : QStringList());

        StoreLocation store(*m_conn, m_stub->settings());
        store.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        // The store applies the same check, and a rejected pair leaves mapa_sklad_gps empty.
        QCOMPARE(store.coordinates(QStringLiteral("Brno,Cesko")), kept ? gps : QString());
        QCOMPARE(storedPlaces(), kept ? QStringList{QStringLiteral("Brno,Cesko=") + gps} : QStringList());
    }

    void hostileNameStaysInsideAddress()
    {
        // An ampersand, a hash and a question mark would each split or end the query if they were
        // not encoded.
        const PlacesToLocate places = fill({{"D7", "34401", "Kout & Syn #1 ?x=y"}});
        m_stub->setPlace(QStringLiteral("34401"), QStringLiteral("49.4"), QStringLiteral("12.9"));
        m_geo->start(places);
        waitForEnd();
        const auto requests = m_stub->requests();
        QCOMPARE(requests.size(), 1);
        const auto &query = requests.at(0).query;
        // Exactly these three keys: nothing from the name leaked out as a parameter of its own.
        QCOMPARE(query.keys(), (QStringList{"address", "key", "sensor"}));
        QCOMPARE(query.value(QStringLiteral("address")), QStringLiteral("34401,Kout & Syn #1 ?x=y"));
        QCOMPARE(query.value(QStringLiteral("sensor")), QStringLiteral("false"));
        QCOMPARE(gpsByDocument().value("D7"), QStringLiteral("49.4,12.9"));
    }

    void hostilePostalCodeWritesOnlyItsOwnRows_data()
    {
        // Each value is run under each of the three sessions, 18 rows in all, named for example
        // "server's session, O'Neil".
        QTest::addColumn<QString>("psc");
        QTest::addColumn<Session>("session");
        // A postal code as stored may hold anything. Each of these, if it ended
        // its literal, would turn "where odb_psc = ..." into a condition that
        // every row meets, or write another postal code into the cache.
        const QStringList values = {
            QStringLiteral("\"or\"\"=\""), // "or""="
            QStringLiteral("'or''='"),
            QStringLiteral("60\\"),           // a trailing backslash
            QStringLiteral("\\\"or\"\"=\""), // \"or""="
            QStringLiteral("60\"2\\0"),
            QStringLiteral("O'Neil"),
        };
        const QList<std::pair<const char *, Session>> sessions = {
            {"program's session", Session::Program},
            {"server's session", Session::Server},
            {"no backslash escapes", Session::NoBackslashEscape},
        };
        // addRow formats the name from the session and the value; qPrintable keeps the string
        // alive for that one call.
        for (const auto &[name, session] : sessions)
            for (const QString &value : values)
                QTest::addRow("%s, %s", name, qPrintable(value)) << value << session;
    }
    void hostilePostalCodeWritesOnlyItsOwnRows()
    {
        QFETCH(QString, psc);
        QFETCH(Session, session);
        // For the other two sessions a raw connection replaces the program's. useConnection()
        // makes the run anew on it, with a fresh temporary _map_obj, since a temporary table
        // belongs to one connection.
        if (session != Session::Program) {
            auto raw = std::make_unique<DbConnection>(m_db->params());
            // Not strict either, so that a value leaving its literal would show
            // in the rows it rewrites instead of as an error.
            if (session == Session::NoBackslashEscape)
                raw->execute(QStringLiteral("set session sql_mode = 'NO_BACKSLASH_ESCAPES'"));
            useConnection(std::move(raw));
        }
        // A cache row that already exists. If a hostile value ever ended its literal, an update
        // meant for its own code could rewrite this row.
        m_conn->execute(QStringLiteral("insert into psc_gps values ('50002', '50.1,15.1')"));
        // Three places: D1 is already located, D8b shares D8's code, and D0's empty code is still
        // a place of its own.
        const PlacesToLocate places = fill({{"D1", "50002", "Hradec Králové", QStringLiteral("50.1,15.1")},
                                            {"D2", "60200", "Brno 2"},
                                            {"D8", psc, "Brno"},
                                            {"D8b", psc, "Brno"},
                                            {"D0", "", "Nikde"}});
        QCOMPARE(places.size(), 3);
        // The stub answers for the hostile code as it is, so a request that reached it unchanged
        // gets a place.
        m_stub->setPlace(psc, QStringLiteral("49.2"), QStringLiteral("16.6"));

        m_geo->start(places);
        waitForEnd();
        QCOMPARE(m_events.mid(m_events.size() - 2), (QStringList{"finished", "ended"}));
        // D0's empty code costs no request, so the two requests are 60200 and then the hostile
        // code.
        QCOMPARE(m_stub->requests().size(), 2);
        QCOMPARE(m_stub->requests().at(1).query.value(QStringLiteral("address")), psc + QStringLiteral(",Brno"));
        // D8b is located through the shared code, and D1 keeps the value it had, so no update
        // reached rows beyond its own postal code.
        QCOMPARE(gpsByDocument(), (QMap<QString, QString>{{"D1", "50.1,15.1"},
                                                          {"D2", kGps60200},
                                                          {"D8", "49.2,16.6"},
                                                          {"D8b", "49.2,16.6"},
                                                          {"D0", "NULL"}}));
        // One new cache row per located code, and the row that already existed is unchanged.
        QCOMPARE(cacheRows(), sorted({"50002=50.1,15.1", "60200=" + kGps60200, psc + "=49.2,16.6"}));
        // The cache row is found by the code as the document set compares it.
        DbQuery q(*m_conn);
        // The lookup is built the way the comment above says the document set builds it: escape()
        // inside double quotes. It must find exactly the one row written for this code.
        q.setSql(QStringLiteral("select gps from psc_gps where psc = \"") + m_conn->escape(psc) + QLatin1Char('"'));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.text(QStringLiteral("gps")), QStringLiteral("49.2,16.6"));
    }

    void fetchFailureEndsRunSilently()
    {
        const PlacesToLocate places =
            fill({{"D1", "50002", "Hradec Králové"}, {"D2", "53002", "Pardubice"}, {"D3", "60200", "Brno 2"}});
        // 50002 fails so that a failure line exists when the run stops.
        m_stub->setFailure(QStringLiteral("50002"), ServiceStub::Failure::ZeroResults);
        // The service goes away during the first pause.
        connect(m_geo.get(), &Geocoding::progressChanged, this, [this](int place) {
            // progressChanged(2) comes when the first place is done, before the pause, so the stub
            // is gone before 53002 is asked about.
            if (place == 2)
                m_stub->stop();
        });
        m_geo->start(places);
        waitForEnd();
        QVERIFY(!m_geo->isRunning());
        // The run ended at the place it could not ask about.
        QCOMPARE(m_events, (QStringList{"started 3", "place 1", "place 2", "stopped", "ended"}));
        QCOMPARE(m_geo->failures().size(), 1); // kept for the next run to replace, but not saved
        // A stopped run writes no log, even though it has a failure line.
        QVERIFY(!QFile::exists(logFile()));
        QCOMPARE(gpsByDocument().value("D3"), QStringLiteral("NULL"));
    }

    void runWithoutFailuresKeepsOldLog_data()
    {
        QTest::addColumn<bool>("noPlaces");
        QTest::newRow("places located") << false;
        QTest::newRow("nothing to locate") << true;
    }
    void runWithoutFailuresKeepsOldLog()
    {
        QFETCH(bool, noPlaces);
        {
            // An old log in the program's own CRLF form. A run that logs nothing must not rewrite
            // or empty it.
            QFile f(logFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Doklad X, chyba PSČ: 1\r\n");
        }
        const PlacesToLocate places =
            noPlaces ? PlacesToLocate{} : fill({{"D1", "50002", "Hradec Králové"}, {"D3", "60200", "Brno 2"}});
        m_geo->start(places);
        waitForEnd();
        QCOMPARE(m_events.mid(m_events.size() - 2), (QStringList{"finished", "ended"}));
        // With an empty list the run still ends with finished and ended, and asks nothing.
        QCOMPARE(m_stub->requests().size(), places.size());
        QVERIFY(m_geo->failures().isEmpty());
        QCOMPARE(readAll(logFile()), QStringLiteral("Doklad X, chyba PSČ: 1\r\n").toUtf8());
    }

    void newRunForgetsFailuresOfTheLast()
    {
        m_stub->setFailure(QStringLiteral("53002"), ServiceStub::Failure::ZeroResults);
        m_geo->start(fill({{"D2", "53002", "Pardubice"}}));
        waitForEnd();
        QCOMPARE(m_geo->failures().size(), 1);
        // waitForEnd() looks for "ended" anywhere in the list, so the events of the first run are
        // cleared before the second one starts.
        m_events.clear();
        // A place given directly, in the order postal code, posta, dispozice that fill() uses. No
        // row of the document set is inserted for it, and only the failures are checked.
        m_geo->start({{QStringLiteral("60200"), QStringLiteral("Brno 2"), QStringLiteral("D3")}});
        waitForEnd();
        QVERIFY(m_geo->failures().isEmpty());
    }

    void cancelEndsRun_data()
    {
        // The cancel is made from the handler of the named signal, while the run is still inside
        // the step that sent it.
        QTest::addColumn<QString>("when"); // the event on which the run is cancelled
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("requests");
        QTest::newRow("on start") << "started 2" << QStringList{"started 2", "cancelled", "ended"} << 0;
        // Cancelled at place 1, before that place's request, so nothing is asked.
        QTest::newRow("at the first place") << "place 1" << QStringList{"started 2", "place 1", "cancelled", "ended"}
                                            << 0;
        QTest::newRow("before the second place")
            << "place 2" << QStringList{"started 2", "place 1", "place 2", "cancelled", "ended"} << 1;
    }
    void cancelEndsRun()
    {
        QFETCH(QString, when);
        QFETCH(QStringList, events);
        QFETCH(int, requests);
        const PlacesToLocate places = fill({{"D1", "50002", "Hradec Králové"}, {"D3", "60200", "Brno 2"}});
        connect(m_geo.get(), &Geocoding::started, this, [this, when](int n) {
            if (when == QStringLiteral("started %1").arg(n))
                m_geo->cancel();
        });
        connect(m_geo.get(), &Geocoding::progressChanged, this, [this, when](int n) {
            if (when == QStringLiteral("place %1").arg(n))
                m_geo->cancel();
        });
        m_geo->start(places);
        // Each of the three signals comes inside start(), so start() returns with the run already
        // ended.
        QVERIFY(!m_geo->isRunning());
        // The wait is longer than a pause, to show that no step left pending fires after the
        // cancel.
        QTest::qWait(Geocoding::PauseMs + 300);
        QCOMPARE(m_events, events);
        QCOMPARE(m_stub->requests().size(), requests);
        QCOMPARE(gpsByDocument().value("D3"), QStringLiteral("NULL"));
        // Cancelling again, or when idle, ends nothing more.
        m_geo->cancel();
        QCOMPARE(m_events, events);
    }

    void cancelInPauseEndsRun()
    {
        m_geo->start(fill({{"D1", "50002", "Hradec Králové"}, {"D3", "60200", "Brno 2"}}));
        // start() has asked about the first place and returned, so the run is now in its pause.
        QCOMPARE(m_stub->requests().size(), 1); // the first place is done, the pause has begun
        m_geo->cancel();
        QVERIFY(!m_geo->isRunning());
        QTest::qWait(Geocoding::PauseMs + 300);
        // "place 2" was already sent before the pause; the cancel then ends the run during it.
        QCOMPARE(m_events, (QStringList{"started 2", "place 1", "place 2", "cancelled", "ended"}));
        QCOMPARE(m_stub->requests().size(), 1);
        // A cancelled run writes no log.
        QVERIFY(!QFile::exists(logFile()));
    }

    void runKeepsItsOwnPlaces()
    {
        // The caller's list may change or go while the run waits in its pause.
        auto places = std::make_unique<PlacesToLocate>(
            fill({{"D1", "50002", "Hradec Králové"}, {"D3", "60200", "Brno 2"}}));
        // The run works on its own copy, so emptying and freeing the caller's list during the
        // pause changes nothing in it.
        m_geo->start(*places);
        places->clear();
        places.reset();
        waitForEnd();
        QCOMPARE(m_events.mid(m_events.size() - 2), (QStringList{"finished", "ended"}));
        QCOMPARE(m_stub->requests().size(), 2);
        QCOMPARE(gpsByDocument().value("D3"), kGps60200);
    }

    void newRunReplacesRunInPause()
    {
        const PlacesToLocate places = fill({{"D1", "50002", "Hradec Králové"}, {"D3", "60200", "Brno 2"}});
        // The first run asks about 50002 and waits in its pause.
        m_geo->start(places);
        QCOMPARE(m_stub->requests().size(), 1);

        // A refresh: the document set is rebuilt and its places located anew.
        m_conn->execute(QStringLiteral("update _map_obj set gps = null"));
        m_conn->execute(QStringLiteral("delete from psc_gps"));
        // start() during the pause cancels the run already going, which ends with cancelled and
        // ended before the new run's "started 2".
        m_geo->start(places);
        // Both runs end with ended, so waitForEnd() would stop at the first; the test counts to
        // two instead. The further wait shows the cancelled run's pause fires nothing later.
        QTRY_COMPARE_WITH_TIMEOUT(m_events.count(QStringLiteral("ended")), 2, 10000);
        QTest::qWait(Geocoding::PauseMs + 100);
        QCOMPARE(m_events, (QStringList{"started 2", "place 1", "place 2", "cancelled", "ended", "started 2", "place 1",
                                        "place 2", "finished", "ended"}));
        const auto requests = m_stub->requests();
        QCOMPARE(requests.size(), 3); // 50002 of the first run, then both of the second
        // The second run's first request is 50002 again, just after the first run's.
        QCOMPARE(requests.at(1).query.value(QStringLiteral("address")), requests.at(0).query.value(QStringLiteral("address")));
        QCOMPARE(cacheRows().size(), 2);
    }

    void emptyKeyIsReportedAndRunGoesOn()
    {
        // Stub settings with an empty key.
        m_geo->setSettings(m_stub->settings(QString()));
        const PlacesToLocate places = fill({{"D3", "60200", "Brno 2"}});
        QSignalSpy status(m_geo.get(), &Geocoding::statusText);
        m_geo->start(places);
        waitForEnd();
        QCOMPARE(m_events.mid(m_events.size() - 2), (QStringList{"finished", "ended"}));
        // The missing key is reported once, by statusText, and the run still sends its request
        // with key empty.
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.at(0).at(0).toString(),
                 QStringLiteral("Není nastaven klíč API mapových služeb (trasovka.INI, oddíl Services, ApiKey)."));
        QCOMPARE(m_stub->requests().size(), 1);
        QCOMPARE(m_stub->requests().at(0).query.value(QStringLiteral("key")), QString());
        QCOMPARE(gpsByDocument().value("D3"), kGps60200);
    }

    void databaseErrorEndsRun_data()
    {
        // In the true row D0 is removed, so the first step, made inside start(), is the one that
        // meets the dropped table.
        QTest::addColumn<bool>("firstPlace"); // the error comes at the first place, inside start()
        QTest::newRow("in a step after a pause") << false;
        QTest::newRow("in the first step") << true;
    }
    void databaseErrorEndsRun()
    {
        QFETCH(bool, firstPlace);
        // psc_gps is dropped, so the first step that uses the cache table fails.
        m_conn->execute(QStringLiteral("drop table psc_gps"));
        // D0's code "0" needs no request; in the false row D3 is reached only after the pause.
        PlacesToLocate places = fill({{"D0", "0", "Nikde"}, {"D3", "60200", "Brno 2"}});
        if (firstPlace)
            places.removeFirst();
        QSignalSpy failed(m_geo.get(), &Geocoding::failed);

        m_geo->start(places); // nothing is thrown to the caller
        if (firstPlace) {
            // In the true row the failure is sent before start() returns, and start() throws
            // nothing.
            QCOMPARE(failed.size(), 1);
            QVERIFY(!m_geo->isRunning());
        }
        waitForEnd();
        QVERIFY(!m_geo->isRunning());
        QCOMPARE(m_events.mid(m_events.size() - 2), (QStringList{"failed", "ended"}));
        QVERIFY(!m_events.contains(QStringLiteral("finished")));
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.at(0).at(0).toString().contains(QStringLiteral("psc_gps")),
                 qPrintable(failed.at(0).at(0).toString()));
        // The failed run saves no log, even of D0's line in the false row.
        QVERIFY(!QFile::exists(logFile()));
        QTest::qWait(Geocoding::PauseMs + 100);
        // One request in each row: D3 is asked about before the dropped table ends the run, and
        // nothing is asked after that.
        QCOMPARE(m_stub->requests().size(), 1); // nothing more after the end
    }

    void unwritableLogEndsRunWithFailure()
    {
        // The folder does not exist, so the log cannot be created.
        m_geo->setLogFile(m_tmp->filePath(QStringLiteral("no-such-folder/protokol_psc.txt")));
        QSignalSpy failed(m_geo.get(), &Geocoding::failed);
        // D0 is not located, so the run has a line to log; saving it fails, and the run ends with
        // failed instead of finished.
        m_geo->start(fill({{"D0", "0", "Nikde"}}));
        waitForEnd();
        QVERIFY(!m_geo->isRunning());
        QCOMPARE(m_events, (QStringList{"started 1", "place 1", "failed", "ended"}));
        QVERIFY2(failed.at(0).at(0).toString().contains(QStringLiteral("protokol_psc.txt")),
                 qPrintable(failed.at(0).at(0).toString()));
    }

    void unreadableReplyEndsRunWithFailure()
    {
        // The reply file is a folder: the reply cannot be written or read.
        QVERIFY(QDir(m_tmp->path()).mkdir(QStringLiteral("google.txt")));
        QSignalSpy failed(m_geo.get(), &Geocoding::failed);
        m_geo->start(fill({{"D3", "60200", "Brno 2"}}));
        waitForEnd();
        QCOMPARE(m_events.mid(m_events.size() - 2), (QStringList{"failed", "ended"}));
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.at(0).at(0).toString().contains(QStringLiteral("google.txt")),
                 qPrintable(failed.at(0).at(0).toString()));
        // The place's coordinates never reach D3.
        QCOMPARE(gpsByDocument().value("D3"), QStringLiteral("NULL"));
    }

    // ---- the store place

    void storePlaceIsAskedOnceAndKept_data()
    {
        // place is the store's key as the program gives it, name is what the stub answers to, and
        // address is what the request must carry.
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("name"); // as the service knows it
        QTest::addColumn<QString>("address"); // as the service is asked
        QTest::addColumn<Session>("session");
        // The table keeps "Třebíč,Cesko" as given, while the service is asked "Trebic,Cesko"
        // without the diacritics.
        QTest::newRow("Czech name") << "Třebíč,Cesko" << "Třebíč" << "Trebic,Cesko" << Session::Program;
        QTest::newRow("quotes and backslash") << "Kout \"a\" syn\\,Cesko" << "Kout \"a\" syn\\"
                                              << "Kout \"a\" syn\\,Cesko" << Session::Program;
        QTest::newRow("quotes and backslash, no backslash escapes")
            << "Kout \"a\" syn\\,Cesko" << "Kout \"a\" syn\\" << "Kout \"a\" syn\\,Cesko" << Session::NoBackslashEscape;
    }
    void storePlaceIsAskedOnceAndKept()
    {
        QFETCH(QString, place);
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(Session, session);
        // A strict session in which backslashes are literal, so a quote or backslash in the place
        // must still be stored as itself.
        if (session == Session::NoBackslashEscape)
            m_conn->execute(QStringLiteral("set session sql_mode = 'STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES'"));
        // The fourth argument of setPlace is the name the store's request is answered by, as with
        // "Brno" above.
        m_stub->setPlace(QStringLiteral("67401"), QStringLiteral("49.2149"), QStringLiteral("15.8817"), name);
        m_stub->setPlace(QStringLiteral("53002"), QStringLiteral("50.0343092"), QStringLiteral("15.7811994"),
                         QStringLiteral("Pardubice"));

        StoreLocation store(*m_conn, m_stub->settings());
        store.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        QCOMPARE(store.coordinates(place), QStringLiteral("49.2149,15.8817"));
        QCOMPARE(m_stub->requests().size(), 1);
        QCOMPARE(m_stub->requests().at(0).query.value(QStringLiteral("address")), address);
        // The stored row's key is the place exactly as given, quotes and backslash included.
        QCOMPARE(storedPlaces(), QStringList{place + QStringLiteral("=49.2149,15.8817")});

        // Asked again, and by the next start of the program: from the table.
        QCOMPARE(store.coordinates(place), QStringLiteral("49.2149,15.8817"));
        // A new StoreLocation stands for the next start of the program and finds the place in
        // mapa_sklad_gps; the request count stays at 1.
        StoreLocation next(*m_conn, m_stub->settings());
        next.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        QCOMPARE(next.coordinates(place), QStringLiteral("49.2149,15.8817"));
        QCOMPARE(m_stub->requests().size(), 1);

        // Another place is asked for and kept beside it.
        QCOMPARE(next.coordinates(QStringLiteral("Pardubice,Cesko")), QStringLiteral("50.0343092,15.7811994"));
        QCOMPARE(m_stub->requests().size(), 2);
        QCOMPARE(storedPlaces(), sorted({place + QStringLiteral("=49.2149,15.8817"),
                                         QStringLiteral("Pardubice,Cesko=50.0343092,15.7811994")}));
    }

    // The store's place and the run ask the same service: one pacing for
    // both, every request at least PauseMs after the one before.
    void storePlaceAndTheRunTakeTurns()
    {
        // Two places, so the run has a pause in which the store's request must wait its turn.
        const PlacesToLocate places = fill({{"D1", "50002", "Hradec Králové"}, {"D2", "53002", "Pardubice"}});
        m_stub->setPlace(QStringLiteral("67401"), QStringLiteral("49.2149"), QStringLiteral("15.8817"),
                         QStringLiteral("Třebíč"));
        m_geo->start(places); // asks about the first place at once
        StoreLocation store(*m_conn, m_stub->settings());
        store.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        // The store's request comes while the run is in its pause, and it is booked in the shared
        // pacing, so it arrives as the second request.
        QCOMPARE(store.coordinates(QStringLiteral("Třebíč,Cesko")), QStringLiteral("49.2149,15.8817"));
        waitForEnd();
        QCOMPARE(m_events.last(), QStringLiteral("ended"));
        QVERIFY(m_events.contains(QStringLiteral("finished")));
        const auto requests = m_stub->requests();
        QCOMPARE(requests.size(), 3);
        // The second request is the store's, and the run's second place follows it.
        QCOMPARE(requests.at(1).query.value(QStringLiteral("address")), QStringLiteral("Trebic,Cesko"));
        // Arrivals: the sending moments are booked 500 ms apart; the way to
        // the stand-in may take a few milliseconds more for one than another.
        for (qsizetype i = 1; i < requests.size(); ++i)
            QVERIFY2(requests.at(i).steady - requests.at(i - 1).steady >= 490ms,
                     qPrintable(QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    requests.at(i).steady - requests.at(i - 1).steady)
                                                    .count())));
    }

    void storePlaceNotFoundIsNotKept()
    {
        // The stub was given no place for "Nikde", so the store gets no coordinates.
        StoreLocation store(*m_conn, m_stub->settings());
        store.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        QCOMPARE(store.coordinates(QStringLiteral("Nikde,Cesko")), QString());
        QVERIFY(storedPlaces().isEmpty());
        // Not kept, so the next call asks again.
        QCOMPARE(store.coordinates(QStringLiteral("Nikde,Cesko")), QString());
        // Nothing was stored, so the second call asks the service again.
        QCOMPARE(m_stub->requests().size(), 2);
        QVERIFY(storedPlaces().isEmpty());
        // Nothing to ask about without a place.
        QCOMPARE(store.coordinates(QStringLiteral("  ")), QString());
        QCOMPARE(m_stub->requests().size(), 2);
    }

    void storePlaceWithoutServiceIsEmpty()
    {
        m_stub->setPlace(QStringLiteral("67401"), QStringLiteral("49.2149"), QStringLiteral("15.8817"),
                         QStringLiteral("Třebíč"));
        const ServiceSettings settings = m_stub->settings();
        // The stub is stopped after its settings are taken, so the store's request goes nowhere.
        m_stub->stop();
        StoreLocation store(*m_conn, settings);
        store.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        QCOMPARE(store.coordinates(QStringLiteral("Třebíč,Cesko")), QString());
        QVERIFY(storedPlaces().isEmpty());
        // With no reply, not even the reply file is written.
        QVERIFY(!QFile::exists(m_tmp->filePath(QStringLiteral("google.txt"))));

        // Once the service answers again the place is found and kept.
        ServiceStub again;
        QVERIFY(again.start() > 0);
        again.setPlace(QStringLiteral("67401"), QStringLiteral("49.2149"), QStringLiteral("15.8817"),
                       QStringLiteral("Třebíč"));
        // setSettings points the same StoreLocation at a new stub. Nothing was kept from the
        // failed call, so it asks again and stores the place.
        store.setSettings(again.settings());
        QCOMPARE(store.coordinates(QStringLiteral("Třebíč,Cesko")), QStringLiteral("49.2149,15.8817"));
        QCOMPARE(storedPlaces(), QStringList{QStringLiteral("Třebíč,Cesko=49.2149,15.8817")});
    }

private:
    // It lives in the test's temporary folder, so it exists only if the test or the run wrote it.
    QString logFile() const { return m_tmp->filePath(QStringLiteral("protokol_psc.txt")); }

    // Returns a sorted copy, so comparisons do not depend on the order the database returns rows
    // in.
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    // The run's connection, with the tables it writes to, and a run on it.
    void useConnection(std::unique_ptr<DbConnection> connection)
    {
        // The old run goes first, since it was made on the connection about to be replaced.
        m_geo.reset();
        m_conn = std::move(connection);
        // psc_gps is a normal table and may already exist on the test database. _map_obj is
        // temporary, so each new connection needs its own.
        m_conn->execute(QStringLiteral("create table if not exists psc_gps (psc varchar(10), gps varchar(40))"));
        m_conn->execute(QStringLiteral(
            "create temporary table _map_obj (identrad varchar(20), dispozice varchar(20), odb_psc varchar(10), "
            "odb_posta varchar(60), gps varchar(40))"));
        // The run's reply file and log are in the test's folder, and every signal is recorded in
        // m_events.
        m_geo = std::make_unique<Geocoding>(*m_conn, m_stub->settings());
        m_geo->setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        m_geo->setLogFile(logFile());
        // Every signal of the run in the order it came.
        connect(m_geo.get(), &Geocoding::started, this, [this](int n) { m_events << QStringLiteral("started %1").arg(n); });
        connect(m_geo.get(), &Geocoding::progressChanged, this,
                [this](int n) { m_events << QStringLiteral("place %1").arg(n); });
        connect(m_geo.get(), &Geocoding::finished, this, [this] { m_events << QStringLiteral("finished"); });
        connect(m_geo.get(), &Geocoding::stopped, this, [this] { m_events << QStringLiteral("stopped"); });
        connect(m_geo.get(), &Geocoding::failed, this, [this] { m_events << QStringLiteral("failed"); });
        connect(m_geo.get(), &Geocoding::cancelled, this, [this] { m_events << QStringLiteral("cancelled"); });
        connect(m_geo.get(), &Geocoding::ended, this, [this] { m_events << QStringLiteral("ended"); });
    }

    void waitForEnd()
    {
        // QTRY polls and keeps the event loop running, so the run's pauses and replies go on; it
        // fails after 10 s without an ended.
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral("ended")), 10000);
    }

    // A value as a hexadecimal literal, so that the rows are what the test
    // says whatever the session's modes and whatever escape() does.
    static QString literal(const std::optional<QString> &value)
    {
        // A missing value becomes SQL null.
        if (!value)
            return QStringLiteral("null");
        // The value is encoded in CP1250, as the tables hold it, and written in hex, so "D1"
        // becomes X'4431'.
        return QStringLiteral("X'") + QString::fromLatin1(cp1250::fromUnicode(*value).toHex()) + QLatin1Char('\'');
    }

    // Rows of the document set; returns its places to locate as the document
    // set gives them: one per postal code without coordinates, in row order.
    PlacesToLocate fill(const QList<Row> &rows)
    {
        // identrad counts from 1 in row order. The key puts "=" before a postal code, so an empty
        // code ("=") and null ("<NULL>") are two different places.
        int id = 0;
        PlacesToLocate places;
        QSet<QString> seen; // postal codes, "<NULL>" for none
        for (const Row &r : rows) {
            m_conn->execute(QStringLiteral("insert into _map_obj values (%1, %2, %3, %4, %5)")
                                .arg(literal(QString::number(++id)), literal(r.dispozice), literal(r.psc),
                                     literal(r.posta), literal(r.gps)));
            const QString key = r.psc ? QLatin1Char('=') + *r.psc : QStringLiteral("<NULL>");
            // Only unlocated rows count toward seen, so an already-located row with the same code
            // does not hide a later row that needs locating.
            if (!r.gps && !seen.contains(key)) {
                seen.insert(key);
                // Each place is postal code, posta and dispozice; a null code goes in as an empty
                // string.
                places.append({r.psc.value_or(QString()), r.posta, r.dispozice});
            }
        }
        return places;
    }

    // Gps of every document, keyed by dispozice, with null shown as "NULL". A repeated dispozice
    // would keep only its last row.
    QMap<QString, QString> gpsByDocument()
    {
        DbQuery q(*m_conn);
        q.setSql(QStringLiteral("select dispozice, gps from _map_obj"));
        q.open();
        QMap<QString, QString> out;
        for (; !q.eof(); q.next())
            out.insert(q.text(QStringLiteral("dispozice")),
                       q.isNull(QStringLiteral("gps")) ? QStringLiteral("NULL") : q.text(QStringLiteral("gps")));
        return out;
    }

    // Every cache row as "psc=gps", sorted.
    QStringList cacheRows()
    {
        DbQuery q(*m_conn);
        q.setSql(QStringLiteral("select psc, gps from psc_gps"));
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out.append(q.text(QStringLiteral("psc")) + QLatin1Char('=') + q.text(QStringLiteral("gps")));
        return sorted(out);
    }

    // Every row StoreLocation keeps, as "misto=gps", sorted.
    QStringList storedPlaces()
    {
        DbQuery q(*m_conn);
        q.setSql(QStringLiteral("select misto, gps from mapa_sklad_gps"));
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out.append(q.text(QStringLiteral("misto")) + QLatin1Char('=') + q.text(QStringLiteral("gps")));
        return sorted(out);
    }

    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<DbConnection> m_conn;
    std::unique_ptr<ServiceStub> m_stub;
    std::unique_ptr<Geocoding> m_geo;
    // Every signal of the run as text, in the order it came, e.g. "started 2", "place 1",
    // "finished", "ended".
    QStringList m_events;
};

// A QCoreApplication without any GUI, whose event loop runs the run's timers and network replies.
QTEST_GUILESS_MAIN(TestGeocoding)
#include "tst_geocoding.moc"
