// The same day's work against a server set up each of the ways an enterprise
// MySQL or MariaDB may be: its global sql_mode is what every new connection
// of the program starts with. Two dispatchers read the map, both choose a
// document without a note number (an eleven-character label), the first
// prints and saves, the second's save is refused with the document named.
//
// The server is this test's own: the shared ones keep their settings.

#include "support/Desk.h"
#include "support/PrivateServer.h"
#include "support/Prompts.h"
#include "support/TestDatabase.h"

#include "app/DatabaseSession.h"
#include "selection/VehicleStore.h"
#include "shell/ProgramTables.h"

#include <QtTest>

#include <memory>

using namespace trasovka;
using namespace trasovka::test;

namespace {

const char kDocuments[] = R"SQL(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dokladd, dealer, nazevosiva, mnozstvi, mj, stavskladu, odb_podnik, odb_psc, odb_posta, odb_sklad) VALUES
(1201, '12', 5, 12345, '', 'D01', 'Pšenice Bohemia', 25, 'T', 12, 'Agro Jihlava', '58601', 'Jihlava', 'Sklad Jihlava'),
(1202, '12', 5, 777, '', 'D02', 'Ječmen Bojos', 8, 'T', 1, 'ZD Pardubice', '53002', 'Pardubice', ''),
(1204, '12', 5, 0, '240137', 'D09', 'Hrách Eso', 4, 'T', 3, 'Farma "U lípy"', '67401', 'Třebíč', '');
INSERT INTO psc_gps (psc, gps) VALUES ('58601', '49.3961,15.5912'), ('53002', '50.0343,15.7812'), ('67401', '49.2149,15.8817');
)SQL";

DbParams adminParams(int port)
{
    DbParams p = TestDatabase::serverParams();
    p.port = port;
    return p;
}

} // namespace

class TestServerModes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void aDayOfWorkUnderEachMode_data();
    void aDayOfWorkUnderEachMode();
    void vehiclesUnderEachMode_data() { aDayOfWorkUnderEachMode_data(); }
    void vehiclesUnderEachMode();

private:
    PrivateServer m_server{33600};
};

void TestServerModes::initTestCase()
{
    QVERIFY(m_server.start());
    // The test databases of this run live on this server.
    qputenv("TRASOVKA_TEST_DB_PORT", QByteArray::number(m_server.port()));
}

void TestServerModes::cleanupTestCase()
{
    m_server.stop();
}

void TestServerModes::cleanup()
{
    DbConnection admin(adminParams(m_server.port()));
    admin.execute(QStringLiteral("set global sql_mode = default"));
}

void TestServerModes::aDayOfWorkUnderEachMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("ANSI") << "ANSI";
    QTest::newRow("ORACLE") << "ORACLE";
    QTest::newRow("TRADITIONAL") << "TRADITIONAL";
    QTest::newRow("NO_AUTO_VALUE_ON_ZERO") << "STRICT_TRANS_TABLES,NO_AUTO_VALUE_ON_ZERO";
    QTest::newRow("STRICT_ALL_TABLES") << "STRICT_ALL_TABLES";
    QTest::newRow("MySQL 8 defaults") << "ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,"
                                         "ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION";
}

void TestServerModes::aDayOfWorkUnderEachMode()
{
    QFETCH(QString, mode);
    Prompts prompts;
    TestDatabase db;
    db.load(QStringLiteral("db/schema.sql"));
    db.run(QString::fromUtf8(kDocuments));
    {
        DbConnection admin(adminParams(m_server.port()));
        admin.execute(QStringLiteral("set global sql_mode = '%1'").arg(mode));
    }

    Desk first(db.params());
    Desk second(db.params());
    first.refresh(QStringLiteral("12"));
    second.refresh(QStringLiteral("12"));
    {
        // The session began in the server's mode; the program's own is left.
        DbQuery q(first.connection);
        q.setSql(QStringLiteral("select @@session.sql_mode as s"));
        q.open();
        QVERIFY2(DatabaseSession::unsupportedIn(q.text(QStringLiteral("s"))).isEmpty(), qPrintable(q.text(QStringLiteral("s"))));
    }
    first.choose({QStringLiteral("1201"), QStringLiteral("1204")});
    second.choose({QStringLiteral("1204"), QStringLiteral("1202")});
    QCOMPARE(first.overview.prehldd(), (QStringList{"12345/D01", "240137?/D09"}));
    QCOMPARE(second.overview.count(), 2);

    QVERIFY2(first.printAndSave(), qPrintable(prompts.texts().join(u'|')));
    QVERIFY(first.overview.isEmpty());
    prompts.clear();
    QVERIFY(!second.printAndSave());
    QVERIFY2(prompts.texts().last().startsWith(QStringLiteral("Tyto doklady už uložil někdo jiný: 240137?/D09.")),
             qPrintable(prompts.texts().join(u'|')));
    QCOMPARE(second.overview.count(), 2);

    // The rows as saved: each numbered anew, the labels whole.
    auto c = db.connect();
    DbQuery rows(*c);
    rows.setSql(QStringLiteral("select id, identrad, typ, cislodokla, carkod from mapa_vyber order by identrad"));
    rows.open();
    QStringList saved;
    QSet<QString> ids;
    for (rows.first(); !rows.eof(); rows.next()) {
        saved.append(rows.text(QStringLiteral("identrad")) + u' ' + rows.text(QStringLiteral("typ")) + u' '
                     + rows.text(QStringLiteral("cislodokla")) + u' ' + rows.text(QStringLiteral("carkod")));
        QVERIFY(rows.text(QStringLiteral("id")).toInt() > 0);
        ids.insert(rows.text(QStringLiteral("id")));
    }
    QCOMPARE(saved, (QStringList{"1201 OBJ 12345/D01 020012345", "1204 OBJ 240137?/D09 0200240137?"}));
    QCOMPARE(ids.size(), 2);

    // The saved documents leave the map: the second dispatcher, reading it
    // again, sees only what is left.
    second.refresh(QStringLiteral("12"));
    DbQuery left(second.connection);
    left.setSql(QStringLiteral("select identrad from _map_obj order by identrad"));
    left.open();
    QCOMPARE(left.recordCount(), 1);
    QCOMPARE(left.text(QStringLiteral("identrad")), QStringLiteral("1202"));
}

void TestServerModes::vehiclesUnderEachMode()
{
    QFETCH(QString, mode);
    Prompts prompts;
    TestDatabase db;
    // The vehicles as a program knew them before litres and kilograms had totals.
    db.run(QStringLiteral(
        "CREATE TABLE mapa_vozidla (id int(11) NOT NULL AUTO_INCREMENT, nazev varchar(40) NOT NULL, "
        "spz varchar(15) NOT NULL DEFAULT '', kapacita_t decimal(12,3) DEFAULT NULL, "
        "kapacita_vj decimal(12,3) DEFAULT NULL, PRIMARY KEY (id), UNIQUE KEY nazev (nazev)) "
        "ENGINE=InnoDB DEFAULT CHARSET=cp1250;\n"
        "insert into mapa_vozidla (nazev, spz, kapacita_t) values ('Avia', '1AB 2345', 24.5);\n"));
    {
        DbConnection admin(adminParams(m_server.port()));
        admin.execute(QStringLiteral("set global sql_mode = '%1'").arg(mode));
    }

    DbConnection first(db.params());
    first.setSessionSetup(DatabaseSession::setup(programTables()));
    DbConnection second(db.params());
    second.setSessionSetup(DatabaseSession::setup(programTables()));
    VehicleStore mine(first);
    VehicleStore theirs(second);
    const QList<Vehicle> before = mine.list();
    QCOMPARE(before.size(), 1);
    QCOMPARE(before.first().capacities,
             (QList<std::optional<long double>>{24.5L, std::nullopt, std::nullopt, std::nullopt}));

    // Added with a limit in the new units and none in others, then changed.
    Vehicle tatra{0, QStringLiteral("Tatra \"Phoenix\""), QStringLiteral("2B3 4567"),
                  {std::nullopt, 12.0L, 1000.25L, 999999999.999L}};
    tatra.id = mine.add(tatra);
    QVERIFY(tatra.id > 0);
    QCOMPARE(*theirs.find(tatra.id), tatra);
    Vehicle lighter = tatra;
    lighter.capacities = {0.001L, std::nullopt, std::nullopt, 0.0L};
    mine.update(tatra, lighter);
    mine.update(lighter, lighter); // nothing to change is no refusal
    QCOMPARE(*theirs.find(tatra.id), lighter);

    // What the other dispatcher did meanwhile is refused in words, not undone.
    try {
        theirs.add(Vehicle{0, QStringLiteral("AVIA"), QString(), {}});
        QFAIL("a second Avia was taken");
    } catch (const VehicleRefused &e) {
        QCOMPARE(e.reason(), VehicleRefused::Reason::NameTaken);
    }
    Vehicle renamed = lighter;
    renamed.name = QStringLiteral("Tatra 815");
    theirs.update(lighter, renamed);
    try {
        mine.update(lighter, tatra);
        QFAIL("another's change was undone");
    } catch (const VehicleRefused &e) {
        QCOMPARE(e.reason(), VehicleRefused::Reason::Changed);
    }
    QCOMPARE(*mine.find(tatra.id), renamed);
    QVERIFY(theirs.remove(tatra.id));
    QVERIFY(!mine.remove(tatra.id));
    try {
        mine.update(renamed, tatra);
        QFAIL("a removed vehicle was changed");
    } catch (const VehicleRefused &e) {
        QCOMPARE(e.reason(), VehicleRefused::Reason::Gone);
    }
    QCOMPARE(theirs.list().size(), 1);
    QCOMPARE(prompts.count(), 0);
}

QTEST_MAIN(TestServerModes)
#include "tst_servermodes.moc"
