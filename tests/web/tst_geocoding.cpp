// Geocoding runs against the test database and the loopback service stub.

#include "app/Database.h"
#include "support/TestDatabase.h"
#include "web/Geocoding.h"
#include "web/stub/ServiceStub.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace trasovka;
using namespace std::chrono_literals;

namespace {

struct Row {
    QString dispozice;
    std::optional<QString> psc;
    QString posta;
};

QByteArray readAll(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(trasovka::ServiceStub::Failure)

class TestGeocoding : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("no_proxy", "127.0.0.1,localhost");
        qputenv("NO_PROXY", "127.0.0.1,localhost");
    }

    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<test::TestDatabase>();
        m_conn = std::make_unique<DbConnection>(m_db->params());
        m_conn->execute(QStringLiteral("create table psc_gps (psc varchar(10), gps varchar(40))"));
        m_conn->execute(QStringLiteral(
            "create temporary table _map_obj (identrad varchar(20), dispozice varchar(20), odb_psc varchar(10), "
            "odb_posta varchar(60), gps varchar(40))"));
        m_stub = std::make_unique<ServiceStub>();
        QVERIFY(m_stub->start() > 0);
        m_stub->setPlace(QStringLiteral("50002"), QStringLiteral("50.2092113"), QStringLiteral("15.8327512"));
        m_stub->setPlace(QStringLiteral("53002"), QStringLiteral("50.0343092"), QStringLiteral("15.7811994"));
        m_stub->setPlace(QStringLiteral("60200"), QStringLiteral("49.1950602"), QStringLiteral("16.6068371"));
        m_log.clear();
        m_geo = std::make_unique<Geocoding>(*m_conn, m_log, m_stub->settings());
        m_geo->setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        m_geo->setLogFile(logFile());
        m_query = std::make_unique<DbQuery>(*m_conn);
    }

    void cleanup()
    {
        m_geo.reset();
        m_query.reset();
        m_stub.reset();
        m_conn.reset();
        m_db.reset();
        m_tmp.reset();
    }

    void requestTexts_data()
    {
        QTest::addColumn<QString>("psc");
        QTest::addColumn<QString>("posta");
        QTest::addColumn<QString>("address");
        QTest::newRow("number in name") << "60200" << "Brno 2" << "60200,Brno+2";
        QTest::newRow("diacritics folded") << "56201" << "Ústí nad Orlicí" << "56201,Usti+nad+Orlici";
        QTest::newRow("plain") << "50002" << "Hradec Králové" << "50002,Hradec+Kralove";
        QTest::newRow("blank kept in code") << "674 01" << "Třebíč" << "674%2001,Trebic";
        QTest::newRow("query characters") << "34401" << "A&B #1 +x" << "34401,A%26B+%231+%2Bx";
        QTest::newRow("empty name") << "12345" << "" << "12345,";
    }
    void requestTexts()
    {
        QFETCH(QString, psc);
        QFETCH(QString, posta);
        QFETCH(QString, address);
        QCOMPARE(Geocoding::addressText(psc, posta), address);

        ServiceSettings s;
        s.apiKey = QStringLiteral("AIza-Key_0");
        QCOMPARE(Geocoding::requestUrl(s, psc, posta),
                 QStringLiteral("https://maps.googleapis.com/maps/api/geocode/xml?key=AIza-Key_0&address=")
                     + address + QStringLiteral("&sensor=false"));
    }

    void cutCoordinates_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lng");
        const QString ok = QStringLiteral("<status>OK</status>");
        QTest::newRow("service reply")
            << QString::fromUtf8(ServiceStub::geocodeXml(QStringLiteral("OK"), QStringLiteral("x"),
                                                         QStringLiteral("49.7549437"), QStringLiteral("16.4720346")))
            << "49.7549437" << "16.4720346";
        QTest::newRow("first elements count") << ok + "<lat>1.5</lat><lng>2.5</lng><lat>9</lat><lng>9</lng>"
                                              << "1.5" << "2.5";
        QTest::newRow("no lat") << ok + "<lng>2.5</lng>" << "" << "2.5";
        QTest::newRow("19 characters fit") << ok + "<lat>1234567890123456789</lat><lng>1</lng>"
                                           << "1234567890123456789" << "1";
        QTest::newRow("20 characters do not") << ok + "<lat>12345678901234567890</lat><lng>1</lng>" << "" << "1";
        QTest::newRow("end tag missing") << ok + "<lat>49.1<lng>16.2</lng>" << "" << "16.2";
        QTest::newRow("text ends early") << ok + "<lat>49.1</lat><lng>16" << "49.1" << "";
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

    void secondOfThreeFails()
    {
        fill({{"D1", "50002", "Hradec Králové"},
              {"D1b", "50002", "Hradec Králové"},
              {"D2", "53002", "Pardubice"},
              {"D3", "60200", "Brno 2"}});
        m_stub->setFailure(QStringLiteral("53002"), ServiceStub::Failure::ZeroResults);
        QSignalSpy progress(m_geo.get(), &Geocoding::progressChanged);
        QSignalSpy finished(m_geo.get(), &Geocoding::finished);
        QSignalSpy stopped(m_geo.get(), &Geocoding::stopped);

        startRun();
        QVERIFY(m_geo->isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QVERIFY(!m_geo->isRunning());
        QCOMPARE(stopped.size(), 0);
        QCOMPARE(progress.size(), 2);
        QCOMPARE(progress.at(0).at(0).toInt(), 2);
        QCOMPARE(progress.at(1).at(0).toInt(), 3);
        QCOMPARE(m_query->recNo(), 1);

        const auto requests = m_stub->requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(1).query.value(QStringLiteral("address")), QStringLiteral("53002,Pardubice"));
        QVERIFY(requests.at(1).steady - requests.at(0).steady >= 500ms);
        QVERIFY(requests.at(2).steady - requests.at(1).steady >= 500ms);

        QCOMPARE(m_log, QStringList{QStringLiteral("Doklad D2, chyba PSČ: 53002")});
        QCOMPARE(readAll(logFile()), QStringLiteral("Doklad D2, chyba PSČ: 53002\n").toUtf8());

        QCOMPARE(gpsByDocument(),
                 (QMap<QString, QString>{{"D1", "50.2092113,15.8327512"},
                                         {"D1b", "50.2092113,15.8327512"},
                                         {"D2", "NULL"},
                                         {"D3", "49.1950602,16.6068371"}}));
        QCOMPARE(cacheRows(), (QStringList{"50002=50.2092113,15.8327512", "60200=49.1950602,16.6068371"}));
    }

    void unusablePostalCodeIsLoggedWithoutRequest_data()
    {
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
        fill({{"D0", psc, "Nikde"}, {"D9", "60200", "Brno 2"}});
        QSignalSpy finished(m_geo.get(), &Geocoding::finished);
        startRun();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        const auto requests = m_stub->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).query.value(QStringLiteral("address")), QStringLiteral("60200,Brno 2"));
        QCOMPARE(m_log, QStringList{QStringLiteral("Doklad D0, chyba PSČ: ") + psc.value_or(QString())});
        QCOMPARE(gpsByDocument().value("D9"), QStringLiteral("49.1950602,16.6068371"));
    }

    void replyWithoutPlaceLeavesGpsNull_data()
    {
        QTest::addColumn<ServiceStub::Failure>("failure");
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lng");
        const QString lat = QStringLiteral("49.1950602"), lng = QStringLiteral("16.6068371");
        QTest::newRow("zero results") << ServiceStub::Failure::ZeroResults << lat << lng;
        QTest::newRow("over query limit") << ServiceStub::Failure::OverQueryLimit << lat << lng;
        QTest::newRow("request denied") << ServiceStub::Failure::RequestDenied << lat << lng;
        QTest::newRow("HTML error page") << ServiceStub::Failure::HtmlErrorPage << lat << lng;
        QTest::newRow("latitude too long") << ServiceStub::Failure::None << "49.12345678901234567890123456" << lng;
        // "49.19," is no place; it must not reach the page or the cache.
        QTest::newRow("longitude too long") << ServiceStub::Failure::None << lat << "16.12345678901234567890123456";
    }
    void replyWithoutPlaceLeavesGpsNull()
    {
        QFETCH(ServiceStub::Failure, failure);
        QFETCH(QString, lat);
        QFETCH(QString, lng);
        fill({{"D5", "60200", "Brno 2"}});
        m_stub->setPlace(QStringLiteral("60200"), lat, lng);
        m_stub->setFailure(QStringLiteral("60200"), failure);
        QSignalSpy finished(m_geo.get(), &Geocoding::finished);
        startRun();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(m_stub->requests().size(), 1);
        QCOMPARE(m_log, QStringList{QStringLiteral("Doklad D5, chyba PSČ: 60200")});
        QCOMPARE(gpsByDocument().value("D5"), QStringLiteral("NULL"));
        QVERIFY(cacheRows().isEmpty());
    }

    void hostileNameStaysInsideAddress()
    {
        fill({{"D7", "34401", "Kout & Syn #1 ?x=y"}});
        m_stub->setPlace(QStringLiteral("34401"), QStringLiteral("49.4"), QStringLiteral("12.9"));
        QSignalSpy finished(m_geo.get(), &Geocoding::finished);
        startRun();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        const auto requests = m_stub->requests();
        QCOMPARE(requests.size(), 1);
        const auto &query = requests.at(0).query;
        QCOMPARE(query.keys(), (QStringList{"address", "key", "sensor"}));
        QCOMPARE(query.value(QStringLiteral("address")), QStringLiteral("34401,Kout & Syn #1 ?x=y"));
        QCOMPARE(query.value(QStringLiteral("sensor")), QStringLiteral("false"));
        QCOMPARE(gpsByDocument().value("D7"), QStringLiteral("49.4,12.9"));
    }

    void valuesWithQuotesAreStoredAsSent()
    {
        // A postal code as stored may hold anything; it must not break the statements.
        const QString psc = QStringLiteral("60\"2\\0");
        fill({{"D8", psc, "Brno"}});
        m_stub->setPlace(psc, QStringLiteral("49.2"), QStringLiteral("16.6"));
        QSignalSpy finished(m_geo.get(), &Geocoding::finished);
        startRun();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(gpsByDocument().value("D8"), QStringLiteral("49.2,16.6"));
        QCOMPARE(cacheRows(), QStringList{psc + QStringLiteral("=49.2,16.6")});
    }

    void fetchFailureEndsRunSilently()
    {
        fill({{"D1", "50002", "Hradec Králové"}, {"D2", "53002", "Pardubice"}, {"D3", "60200", "Brno 2"}});
        m_stub->setFailure(QStringLiteral("50002"), ServiceStub::Failure::ZeroResults);
        QSignalSpy finished(m_geo.get(), &Geocoding::finished);
        QSignalSpy stopped(m_geo.get(), &Geocoding::stopped);
        // The service goes away during the first pause.
        connect(m_geo.get(), &Geocoding::progressChanged, this, [this] { m_stub->stop(); });
        startRun();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 10000);
        QVERIFY(!m_geo->isRunning());
        QCOMPARE(finished.size(), 0);
        QCOMPARE(m_log.size(), 1); // kept for the next run to replace, but not saved
        QVERIFY(!QFile::exists(logFile()));
        QCOMPARE(gpsByDocument().value("D3"), QStringLiteral("NULL"));
        QCOMPARE(m_query->recNo(), 2); // the run ended at the row it could not ask about
    }

    void runWithoutFailuresKeepsOldLog()
    {
        {
            QFile f(logFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Doklad X, chyba PSČ: 1\r\n");
        }
        fill({{"D1", "50002", "Hradec Králové"}, {"D3", "60200", "Brno 2"}});
        QSignalSpy finished(m_geo.get(), &Geocoding::finished);
        startRun();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QVERIFY(m_log.isEmpty());
        QCOMPARE(readAll(logFile()), QStringLiteral("Doklad X, chyba PSČ: 1\r\n").toUtf8());
    }

    void runEndsWhenInterruptedInPause_data()
    {
        QTest::addColumn<bool>("reopen");
        QTest::newRow("cancelled") << false;
        QTest::newRow("query reopened without cancel") << true;
    }
    void runEndsWhenInterruptedInPause()
    {
        QFETCH(bool, reopen);
        fill({{"D1", "50002", "Hradec Králové"}, {"D3", "60200", "Brno 2"}});
        QSignalSpy progress(m_geo.get(), &Geocoding::progressChanged);
        QSignalSpy finished(m_geo.get(), &Geocoding::finished);
        QSignalSpy stopped(m_geo.get(), &Geocoding::stopped);
        startRun();
        QCOMPARE(progress.size(), 1); // the first row is done, the pause has begun
        if (reopen) {
            m_query->open();
        } else {
            m_geo->cancel();
            QVERIFY(!m_geo->isRunning());
        }
        QTest::qWait(Geocoding::PauseMs + 300);
        QVERIFY(!m_geo->isRunning());
        QCOMPARE(m_stub->requests().size(), 1);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(stopped.size(), 0);
        QCOMPARE(m_query->recNo(), reopen ? 1 : 2); // the ended run did not touch the query again
    }

    void newRunReplacesRunInPause()
    {
        fill({{"D1", "50002", "Hradec Králové"}, {"D3", "60200", "Brno 2"}});
        QSignalSpy finished(m_geo.get(), &Geocoding::finished);
        startRun();
        QCOMPARE(m_stub->requests().size(), 1);

        // A refresh: the document set is rebuilt and the query reopened.
        m_conn->execute(QStringLiteral("update _map_obj set gps = null"));
        m_conn->execute(QStringLiteral("delete from psc_gps"));
        m_query->open();
        m_geo->start(*m_query);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QTest::qWait(Geocoding::PauseMs + 100);
        QCOMPARE(finished.size(), 1);
        const auto requests = m_stub->requests();
        QCOMPARE(requests.size(), 3); // 50002 of the first run, then both of the second
        QCOMPARE(requests.at(1).query.value(QStringLiteral("address")), requests.at(0).query.value(QStringLiteral("address")));
        QCOMPARE(cacheRows().size(), 2);
    }

    void emptyKeyIsReportedAndRunGoesOn()
    {
        ServiceSettings s = m_stub->settings(QString());
        m_geo->setSettings(s);
        fill({{"D3", "60200", "Brno 2"}});
        QSignalSpy status(m_geo.get(), &Geocoding::statusText);
        QSignalSpy finished(m_geo.get(), &Geocoding::finished);
        startRun();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.at(0).at(0).toString(),
                 QStringLiteral("Není nastaven klíč API mapových služeb (trasovka.INI, oddíl Services, ApiKey)."));
        QCOMPARE(m_stub->requests().size(), 1);
        QCOMPARE(m_stub->requests().at(0).query.value(QStringLiteral("key")), QString());
    }

    void databaseErrorEndsRun()
    {
        m_conn->execute(QStringLiteral("drop table psc_gps"));
        fill({{"D0", "0", "Nikde"}, {"D3", "60200", "Brno 2"}});
        QSignalSpy failed(m_geo.get(), &Geocoding::failed);
        QSignalSpy finished(m_geo.get(), &Geocoding::finished);

        // In a step after a pause the error comes as a signal...
        startRun();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        QVERIFY(failed.at(0).at(0).toString().contains(QStringLiteral("psc_gps")));
        QVERIFY(!m_geo->isRunning());
        QCOMPARE(finished.size(), 0);

        // ...in the first step it is thrown to the caller.
        m_query->moveTo(2);
        QVERIFY_THROWS_EXCEPTION(DbError, m_geo->start(*m_query));
        QVERIFY(!m_geo->isRunning());
    }

    void unwritableLogIsReported()
    {
        m_geo->setLogFile(m_tmp->filePath(QStringLiteral("no-such-folder/protokol_psc.txt")));
        fill({{"D0", "0", "Nikde"}});
        QSignalSpy finished(m_geo.get(), &Geocoding::finished);
        QVERIFY_THROWS_EXCEPTION(FileError, startRun());
        QVERIFY(!m_geo->isRunning());
        QCOMPARE(finished.size(), 0);
    }

private:
    QString logFile() const { return m_tmp->filePath(QStringLiteral("protokol_psc.txt")); }

    void fill(const QList<Row> &rows)
    {
        int id = 0;
        for (const Row &r : rows) {
            const QString psc = r.psc ? QStringLiteral("\"%1\"").arg(m_conn->escape(*r.psc)) : QStringLiteral("null");
            m_conn->execute(QStringLiteral("insert into _map_obj values (\"%1\", \"%2\", %3, \"%4\", null)")
                                .arg(++id)
                                .arg(m_conn->escape(r.dispozice), psc, m_conn->escape(r.posta)));
        }
        m_query->setSql(QStringLiteral("select * from _map_obj where isnull(gps) group by odb_psc"));
        m_query->open();
    }

    void startRun() { m_geo->start(*m_query); }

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

    QStringList cacheRows()
    {
        DbQuery q(*m_conn);
        q.setSql(QStringLiteral("select psc, gps from psc_gps order by psc"));
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out.append(q.text(QStringLiteral("psc")) + QLatin1Char('=') + q.text(QStringLiteral("gps")));
        return out;
    }

    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<DbConnection> m_conn;
    std::unique_ptr<ServiceStub> m_stub;
    QStringList m_log;
    std::unique_ptr<Geocoding> m_geo;
    std::unique_ptr<DbQuery> m_query;
};

QTEST_GUILESS_MAIN(TestGeocoding)
#include "tst_geocoding.moc"
