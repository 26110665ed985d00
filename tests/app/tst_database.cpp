// The database layer against the real server: Windows-1250 on the wire, safe
// values in statements, the connection's own temporary tables, and errors that
// reach the user as text instead of crashing.

#include "app/Cp1250.h"
#include "app/Database.h"
#include "app/DatabaseSession.h"
#include "app/Units.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QtTest>

#include <chrono>
#include <thread>

using namespace trasovka;
using trasovka::test::TestDatabase;

class TestDatabaseLayer : public QObject {
    Q_OBJECT

private slots:
    void czechTextRoundTrips();
    void charactersOutsideTheCodePageBecomeQuestionMarks();
    void hostileValuesStayInsideTheirLiteral_data();
    void hostileValuesStayInsideTheirLiteral();
    void plainValuesAreNotChanged();
    void temporaryTablesBelongToOneConnection();
    void rowsFieldsAndNavigation();
    void nullsAndNumbers();
    void recordFilterAndRefresh();
    void storedProcedureResultsAreConsumed();
    void serverErrorTextReachesTheCaller();
    void wrongPasswordGivesAClearError();
    void unreachableServerGivesAClearError();
    void localhostReachesTheConfiguredPort();
    void lostConnectionIsReportedThenReopenedWithoutItsTables();
    void silentServerCountsAsLostConnection_data();
    void silentServerCountsAsLostConnection();

    void programSessionUndoesServerModes_data();
    void programSessionUndoesServerModes();
    void modeListsAreCleared_data();
    void modeListsAreCleared();
    void lostSessionIsEndedByTheNextOne();
    void narrowSavedLabelsAreWidenedOnce_data();
    void narrowSavedLabelsAreWidenedOnce();
    void vehiclesGetAColumnForEachUnit_data();
    void vehiclesGetAColumnForEachUnit();
    void escapedValuesStayOneValueWithoutBackslashEscapes_data();
    void escapedValuesStayOneValueWithoutBackslashEscapes();
    void sessionSetupRunsWhenTheConnectionOpens();
    void failedSessionSetupLeavesTheConnectionClosed();
};

namespace {

QString single(DbConnection &c, const QString &sql)
{
    DbQuery q(c);
    q.setSql(sql);
    q.open();
    return q.isNull(q.fieldNames().first()) ? QStringLiteral("<NULL>") : q.text(q.fieldNames().first());
}

QStringList modes(DbConnection &c)
{
    QStringList list = single(c, QStringLiteral("select @@session.sql_mode")).split(u',', Qt::SkipEmptyParts);
    list.sort();
    return list;
}

} // namespace

void TestDatabaseLayer::czechTextRoundTrips()
{
    TestDatabase db;
    DbConnection c(db.params());
    DatabaseSession::prepare(c);
    c.execute("create table t (s varchar(100)) default charset cp1250");
    const QString text = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy – Třebíč, Ústí nad Orlicí");
    c.execute("insert into t values (\"" + c.escape(text) + "\")");

    DbQuery q(c);
    q.setSql("select s, hex(s) as h from t");
    q.open();
    QCOMPARE(q.text("s"), text);
    // Stored as Windows-1250, one byte per letter, as the enterprise system keeps it.
    QCOMPARE(q.text("h").toLatin1(), cp1250::fromUnicode(text).toHex().toUpper());
}

void TestDatabaseLayer::charactersOutsideTheCodePageBecomeQuestionMarks()
{
    TestDatabase db;
    DbConnection c(db.params());
    DatabaseSession::prepare(c);
    DbQuery q(c);
    q.setSql(QStringLiteral("select \"Жито ž\" as s"));
    q.open();
    QCOMPARE(q.text("s"), QStringLiteral("???? ž"));
}

void TestDatabaseLayer::hostileValuesStayInsideTheirLiteral_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("double quote") << QStringLiteral("12\", \"15");
    QTest::newRow("single quote") << QStringLiteral("O'Brien");
    QTest::newRow("backslash at end") << QStringLiteral("abc\\");
    QTest::newRow("statement break") << QStringLiteral("1\"); drop table t; -- ");
    QTest::newRow("comment and quote") << QStringLiteral("\" or 1=1 #");
    QTest::newRow("zero byte and newline") << QStringLiteral("a") + QChar(0) + QStringLiteral("b\nc\r\x1a");
    QTest::newRow("czech with quote") << QStringLiteral("Žďár \"nad\" Sázavou");
}

void TestDatabaseLayer::hostileValuesStayInsideTheirLiteral()
{
    QFETCH(QString, value);
    TestDatabase db;
    DbConnection c(db.params());
    DatabaseSession::prepare(c);
    c.execute("create table t (s varchar(100)) default charset cp1250");
    c.execute("insert into t set s = \"" + c.escape(value) + "\"");
    c.execute("insert into t set s = '" + c.escape(value) + "'");

    DbQuery q(c);
    q.setSql("select s from t where s = \"" + c.escape(value) + "\"");
    q.open();
    QCOMPARE(q.recordCount(), 2);
    QCOMPARE(q.text("s"), value);
    DbQuery count(c);
    count.setSql("select count(*) as n from t");
    count.open();
    QCOMPARE(count.text("n"), QStringLiteral("2")); // the table is still there
}

void TestDatabaseLayer::plainValuesAreNotChanged()
{
    TestDatabase db;
    DbConnection c(db.params());
    for (const QString &plain : {QStringLiteral("12,15"), QStringLiteral("Brno 2"), QStringLiteral("Třebíč"),
                                 QStringLiteral("49.2149,15.8817"), QString()})
        QCOMPARE(c.escape(plain), plain);
}

void TestDatabaseLayer::temporaryTablesBelongToOneConnection()
{
    TestDatabase db;
    DbConnection a(db.params());
    DbConnection b(db.params());
    a.execute("create temporary table _map_obj (identrad char(10))");
    a.execute("insert into _map_obj values ('1201')");
    b.execute("create temporary table _map_obj (identrad char(10))");

    DbQuery qa(a), qb(b);
    qa.setSql("select * from _map_obj");
    qb.setSql("select * from _map_obj");
    qa.open();
    qb.open();
    QCOMPARE(qa.recordCount(), 1);
    QCOMPARE(qb.recordCount(), 0);

    a.disconnect();
    DbConnection c(db.params());
    DbQuery qc(c);
    qc.setSql("select * from _map_obj");
    QVERIFY_THROWS_EXCEPTION(DbError, qc.open());
}

void TestDatabaseLayer::rowsFieldsAndNavigation()
{
    TestDatabase db;
    DbConnection c(db.params());
    DbQuery q(c);
    q.clear();
    q.add("select 1 as Id, 'a' as Name");
    q.add("union all select 2, 'b'");
    q.add("union all select 3, 'c'");
    QCOMPARE(q.sql(), QStringLiteral("select 1 as Id, 'a' as Name\nunion all select 2, 'b'\nunion all select 3, 'c'"));
    q.open();
    QVERIFY(q.isOpen());
    QCOMPARE(q.recordCount(), 3);
    QCOMPARE(q.recNo(), 1);
    QStringList names;
    for (q.first(); !q.eof(); q.next())
        names << q.text("name"); // names are found without regard to case
    QCOMPARE(names, QStringList({"a", "b", "c"}));
    QCOMPARE(q.recNo(), 3); // past the end the last row stays current
    QVERIFY(q.moveTo(2));
    QCOMPARE(q.text("ID"), QStringLiteral("2"));
    QVERIFY(!q.moveTo(4));
    QVERIFY_THROWS_EXCEPTION(DbError, q.text("nosuchfield"));

    q.setSql("select 1 from dual where 1 = 0");
    q.open();
    QVERIFY(q.isEmpty());
    QVERIFY(q.eof());
    QCOMPARE(q.recNo(), 0);
    QVERIFY_THROWS_EXCEPTION(DbError, q.text("1"));

    q.close();
    QVERIFY(!q.isOpen());
    q.setSql("do 1");
    QVERIFY_THROWS_EXCEPTION(DbError, q.open()); // nothing to open
}

void TestDatabaseLayer::nullsAndNumbers()
{
    TestDatabase db;
    DbConnection c(db.params());
    DbQuery q(c);
    q.setSql("select null as n, 25.500 as d, 7 as i, 'x' as s");
    q.open();
    QVERIFY(q.isNull("n"));
    QCOMPARE(q.text("n"), QString());
    QVERIFY(!q.value("n").isValid());
    QCOMPARE(q.value("d").toDouble(), 25.5);
    QCOMPARE(q.value("i").toLongLong(), 7);
    QCOMPARE(q.value("s").toString(), QStringLiteral("x"));
}

void TestDatabaseLayer::recordFilterAndRefresh()
{
    TestDatabase db;
    DbConnection c(db.params());
    c.execute("create table v (nodruda varchar(50)) default charset cp1250");
    c.execute(QStringLiteral("insert into v values ('Pšenice ozimá'), ('Ječmen jarní'), ('pšenice jarní')"));
    DbQuery q(c);
    q.setSql("select nodruda from v order by nodruda");
    q.open();
    q.setFilterRecord([](const DbQuery &query, int row) {
        return query.rawText(row, "nodruda").toUpper().contains(QStringLiteral("PŠEN"));
    });
    q.setFiltered(true);
    QCOMPARE(q.recordCount(), 2);
    QVERIFY(q.moveTo(2));
    const QString current = q.text("nodruda");
    q.refresh();
    QCOMPARE(q.text("nodruda"), current); // a refresh keeps the current row
    q.setFiltered(false);
    QCOMPARE(q.recordCount(), 3);
}

void TestDatabaseLayer::storedProcedureResultsAreConsumed()
{
    TestDatabase db;
    db.run("DELIMITER $$\n"
           "create procedure p(in x varchar(10))\n"
           "begin\n"
           "  drop temporary table if exists _t;\n"
           "  create temporary table _t select x as v;\n"
           "  select 'ignored' as r;\n"
           "end$$\n"
           "DELIMITER ;\n");
    DbConnection c(db.params());
    c.execute("call p(\"12,15\")");
    // The connection is usable right away: no results left pending.
    DbQuery q(c);
    q.setSql("select v from _t");
    q.open();
    QCOMPARE(q.text("v"), QStringLiteral("12,15"));
}

void TestDatabaseLayer::serverErrorTextReachesTheCaller()
{
    TestDatabase db;
    DbConnection c(db.params());
    try {
        c.execute("select * from table_that_is_not_there");
        QFAIL("no error");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains("table_that_is_not_there"), qPrintable(e.message()));
        QCOMPARE(e.code(), 1146u);
    }
    // The connection goes on after a refused statement.
    c.execute("do 1");
}

void TestDatabaseLayer::wrongPasswordGivesAClearError()
{
    TestDatabase db;
    DbParams p = db.params();
    p.password += QStringLiteral("-wrong");
    DbConnection c(p);
    try {
        DatabaseSession::prepare(c);
        QFAIL("connected with a wrong password");
    } catch (const DbError &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Nelze se připojit k databázi")), qPrintable(e.message()));
        QVERIFY2(e.message().contains("Access denied"), qPrintable(e.message()));
        // The password itself is never part of what the user is shown.
        QVERIFY(!e.message().contains(p.password));
    }
    QVERIFY(!c.isConnected());
}

void TestDatabaseLayer::unreachableServerGivesAClearError()
{
    DbParams p = TestDatabase::serverParams();
    p.port = 1; // nothing listens there
    DbConnection c(p);
    QVERIFY_THROWS_EXCEPTION(DbError, DatabaseSession::prepare(c));
    QVERIFY(!c.isConnected());
}

void TestDatabaseLayer::localhostReachesTheConfiguredPort()
{
    // A settings file that says IP=localhost means the server on that port of
    // this machine, not whichever server owns the client's default socket.
    TestDatabase db;
    DbParams p = db.params();
    p.host = QStringLiteral("localhost");
    DbConnection c(p);
    DbQuery q(c);
    q.setSql("select @@port as port, database() as db");
    q.open();
    QCOMPARE(q.text("port").toInt(), p.port);
    QCOMPARE(q.text("db"), db.name());
}

void TestDatabaseLayer::lostConnectionIsReportedThenReopenedWithoutItsTables()
{
    TestDatabase db;
    DbConnection victim(db.params());
    int setups = 0;
    victim.setSessionSetup([&setups](DbConnection &) { ++setups; });
    victim.execute("create temporary table _map_obj (i int)");
    victim.markSessionTablesBuilt();
    DbQuery id(victim);
    id.setSql("select connection_id() as id");
    id.open();
    const QString connectionId = id.text("id");
    const quint64 firstSession = victim.session();

    DbConnection killer(db.params());
    killer.execute("kill " + connectionId);

    try {
        victim.execute("select * from _map_obj");
        QFAIL("statement on a killed connection succeeded");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("Spojení s databází bylo přerušeno")), qPrintable(e.message()));
    }
    QVERIFY(victim.wasLost());
    QVERIFY(!victim.isConnected());
    QVERIFY(victim.sessionTablesLost());
    QVERIFY_THROWS_EXCEPTION(DbError, victim.requireSessionTables());

    // The next statement opens a new session, set up like the first; the lost
    // session's tables are not in it, and they count as lost until built again.
    // (The killed thread may still be listed by the server for a moment, so
    // the new session is told apart by its own id.)
    QVERIFY(single(victim, "select connection_id()") != connectionId);
    QCOMPARE(setups, 2);
    QVERIFY(victim.session() > firstSession);
    QVERIFY(!victim.wasLost());
    QVERIFY(victim.sessionTablesLost());
    QVERIFY_THROWS_EXCEPTION(DbError, victim.execute("select * from _map_obj"));
    victim.execute("create temporary table _map_obj (i int)");
    victim.markSessionTablesBuilt();
    victim.requireSessionTables();
}

// A server that stays silent in the middle of a statement (a connection the
// network dropped without a word looks the same) does not hold the program
// for minutes: past the read time-out, or at once when the program is told
// to end, the connection counts as lost.
void TestDatabaseLayer::silentServerCountsAsLostConnection_data()
{
    QTest::addColumn<bool>("interrupt");
    QTest::newRow("read time-out") << false;
    QTest::newRow("told to end") << true;
}

void TestDatabaseLayer::silentServerCountsAsLostConnection()
{
    QFETCH(bool, interrupt);
    TestDatabase db;
    DbParams params = db.params();
    if (!interrupt)
        params.readTimeoutSeconds = 2;
    DbConnection c(params);
    c.connect();
    std::thread signal;
    if (interrupt)
        signal = std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            DbConnection::interruptAllFromSignalHandler();
        });
    QElapsedTimer clock;
    clock.start();
    try {
        c.execute("do sleep(30)");
        QFAIL("the statement outlived the silence");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("Spojení s databází bylo přerušeno")), qPrintable(e.message()));
    }
    if (signal.joinable())
        signal.join();
    QVERIFY2(clock.elapsed() < 12000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(c.wasLost());
    QVERIFY(c.sessionTablesLost());
}

void TestDatabaseLayer::programSessionUndoesServerModes_data()
{
    QTest::addColumn<QString>("serverModes");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("enterprise modes and ANSI quotes")
        << "ONLY_FULL_GROUP_BY,NO_BACKSLASH_ESCAPES,ANSI_QUOTES,STRICT_TRANS_TABLES" << QStringList{"STRICT_TRANS_TABLES"};
    QTest::newRow("only the three") << "ANSI_QUOTES,NO_BACKSLASH_ESCAPES,ONLY_FULL_GROUP_BY" << QStringList{};
    QTest::newRow("neighbours on both sides")
        << "STRICT_TRANS_TABLES,ONLY_FULL_GROUP_BY,ERROR_FOR_DIVISION_BY_ZERO,NO_BACKSLASH_ESCAPES,NO_ENGINE_SUBSTITUTION"
        << QStringList{"ERROR_FOR_DIVISION_BY_ZERO", "NO_ENGINE_SUBSTITUTION", "STRICT_TRANS_TABLES"};
    QTest::newRow("none") << "" << QStringList{};
    // Grouped modes: set again by name, they would switch their parts on again.
    // "*": whatever the server makes of them, nothing the program cannot run under.
    const QStringList any{QStringLiteral("*")};
    QTest::newRow("ANSI") << "ANSI" << any;
    QTest::newRow("ORACLE") << "ORACLE" << any;
    QTest::newRow("TRADITIONAL") << "TRADITIONAL" << any;
    QTest::newRow("MSSQL") << "MSSQL" << any;
    QTest::newRow("POSTGRESQL") << "POSTGRESQL" << any;
    QTest::newRow("DB2 and MAXDB") << "DB2,MAXDB" << any;
    QTest::newRow("NO_AUTO_VALUE_ON_ZERO") << "STRICT_ALL_TABLES,NO_AUTO_VALUE_ON_ZERO"
                                           << QStringList{"STRICT_ALL_TABLES"};
    QTest::newRow("blanks and empty strings")
        << "PAD_CHAR_TO_FULL_LENGTH,EMPTY_STRING_IS_NULL,IGNORE_SPACE" << QStringList{};
    QTest::newRow("MySQL 8 defaults")
        << "ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION"
        << QStringList{"ERROR_FOR_DIVISION_BY_ZERO", "NO_ENGINE_SUBSTITUTION", "NO_ZERO_DATE", "NO_ZERO_IN_DATE",
                       "STRICT_TRANS_TABLES"};
}

void TestDatabaseLayer::programSessionUndoesServerModes()
{
    QFETCH(QString, serverModes);
    QFETCH(QStringList, kept);
    TestDatabase db;
    DbConnection c(db.params());
    // A session as an enterprise server may hand it out.
    c.execute("set session sql_mode = '" + serverModes + "'");
    c.execute("set session group_concat_max_len = 1024");
    DatabaseSession::prepare(c);
    if (kept == QStringList{QStringLiteral("*")})
        QCOMPARE(DatabaseSession::unsupportedIn(modes(c).join(u',')), QStringList());
    else
        QCOMPARE(modes(c), kept);

    // Values between double quotes, escaped with backslashes; a grouped select
    // naming a column it does not group by; a joined list longer than 1024 bytes.
    c.execute("create table t (g int, name varchar(20), s varchar(700)) default charset cp1250");
    c.execute("insert into t values (1, \"a\", repeat(\"x\", 600)), (1, \"b\", repeat(\"y\", 600)), "
              "(2, \"c\", \"z\")");
    DbQuery q(c);
    q.setSql("select g, name, group_concat(s separator \"|\") as j from t group by g order by g");
    q.open();
    QCOMPARE(q.recordCount(), 2);
    QVERIFY(QStringList({"a", "b"}).contains(q.text("name")));
    QCOMPARE(q.text("j").size(), 1201);
    QCOMPARE(QStringList(q.text("j").split(u'|')).size(), 2);

    for (const QString &value : {QStringLiteral("\"or\"\"=\""), QStringLiteral("a\\b"), QStringLiteral("end\\"),
                                 QStringLiteral("\\\"or\"\"=\"")}) {
        c.execute("insert into t (g, s) values (3, \"" + c.escape(value) + "\")");
        QCOMPARE(single(c, "select count(*) from t where s = \"" + c.escape(value) + "\""), QStringLiteral("1"));
        QCOMPARE(single(c, "select s from t where g = 3 and s = \"" + c.escape(value) + "\""), value);
    }
    QCOMPARE(single(c, "select count(*) from t"), QStringLiteral("7"));
}

void TestDatabaseLayer::modeListsAreCleared_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("supported");
    QTest::addColumn<QStringList>("unsupported");
    QTest::newRow("empty") << "" << "" << QStringList{};
    QTest::newRow("nothing to take") << "STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION"
                                     << "STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION" << QStringList{};
    QTest::newRow("ANSI as MySQL 8 lists it")
        << "REAL_AS_FLOAT,PIPES_AS_CONCAT,ANSI_QUOTES,IGNORE_SPACE,ONLY_FULL_GROUP_BY,ANSI"
        << "REAL_AS_FLOAT,PIPES_AS_CONCAT" << QStringList{"ANSI_QUOTES", "IGNORE_SPACE", "ONLY_FULL_GROUP_BY", "ANSI"};
    QTest::newRow("TRADITIONAL keeps its strict parts")
        << "STRICT_TRANS_TABLES,STRICT_ALL_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,ERROR_FOR_DIVISION_BY_ZERO,TRADITIONAL,"
           "NO_ENGINE_SUBSTITUTION"
        << "STRICT_TRANS_TABLES,STRICT_ALL_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,ERROR_FOR_DIVISION_BY_ZERO,"
           "NO_ENGINE_SUBSTITUTION"
        << QStringList{"TRADITIONAL"};
    QTest::newRow("a name that only starts alike stays") << "ANSI_QUOTES_X,NO_AUTO_VALUE_ON_ZERO"
                                                          << "ANSI_QUOTES_X" << QStringList{"NO_AUTO_VALUE_ON_ZERO"};
}

void TestDatabaseLayer::modeListsAreCleared()
{
    QFETCH(QString, server);
    QFETCH(QString, supported);
    QFETCH(QStringList, unsupported);
    QCOMPARE(DatabaseSession::supportedModes(server), supported);
    QCOMPARE(DatabaseSession::unsupportedIn(server), unsupported);
    QVERIFY(DatabaseSession::unsupportedIn(supported).isEmpty());
    // The refusal names what is left.
    if (!unsupported.isEmpty())
        QVERIFY(DatabaseSession::unsupportedModesText(unsupported).contains(unsupported.first()));
}

// A session the network dropped without a word stays on the server with its
// locks until the server notices, which can take hours: the next session of
// the program ends it, so that the list can be saved again at once.
void TestDatabaseLayer::lostSessionIsEndedByTheNextOne()
{
    TestDatabase db;
    DbParams params = db.params();
    params.readTimeoutSeconds = 2;
    DbConnection c(params);
    QCOMPARE(single(c, "select GET_LOCK('trasovka.test', 0)"), QStringLiteral("1"));
    const QString lostId = QString::number(c.serverSessionId());
    // The server goes silent: the client gives the session up, the server keeps it.
    QVERIFY_THROWS_EXCEPTION(DbError, c.execute("do sleep(60)"));
    QVERIFY(c.wasLost());
    {
        DbConnection other(db.params());
        QCOMPARE(single(other, "select IS_USED_LOCK('trasovka.test')"), lostId);
    }

    c.execute("do 1"); // a new session
    QVERIFY(QString::number(c.serverSessionId()) != lostId);
    QCOMPARE(single(c, "select count(*) from information_schema.processlist where id = " + lostId),
             QStringLiteral("0"));
    QCOMPARE(single(c, "select IS_USED_LOCK('trasovka.test')"), QStringLiteral("<NULL>"));
    QCOMPARE(single(c, "select GET_LOCK('trasovka.test', 0)"), QStringLiteral("1"));

    // A session closed in order leaves nothing to end, and other sessions
    // of the same user are never touched.
    DbConnection bystander(db.params());
    bystander.execute("do 1");
    c.disconnect();
    c.execute("do 1");
    QCOMPARE(single(bystander, "select 'still here'"), QStringLiteral("still here"));
}

void TestDatabaseLayer::narrowSavedLabelsAreWidenedOnce_data()
{
    QTest::addColumn<QString>("obj");
    QTest::addColumn<int>("width");
    QTest::newRow("the enterprise system's obj") << "dokladd varchar(10), dealer varchar(5)" << 20;
    QTest::newRow("long dealer codes") << "dokladd varchar(10), dealer varchar(12)" << 24;
    QTest::newRow("long document numbers") << "dokladd varchar(16), dealer varchar(5)" << 23;
    QTest::newRow("no obj to look at") << "" << 20;
}

void TestDatabaseLayer::narrowSavedLabelsAreWidenedOnce()
{
    QFETCH(QString, obj);
    QFETCH(int, width);
    TestDatabase db;
    {
        DbConnection admin(db.params());
        if (!obj.isEmpty())
            admin.execute("create table obj (identrad char(10) not null primary key, " + obj + ") default charset cp1250");
        // A table of saved lists as the program made it before.
        admin.execute("CREATE TABLE mapa_vyber (id int(6) NOT NULL AUTO_INCREMENT, identrad char(10) DEFAULT NULL, "
                      "typ varchar(3) DEFAULT NULL, cislodokla char(10) DEFAULT NULL, vlozil char(19) DEFAULT NULL, "
                      "carkod varchar(20) DEFAULT NULL, PRIMARY KEY (id), KEY identrad (identrad)) "
                      "ENGINE=InnoDB DEFAULT CHARSET=cp1250");
        admin.execute("insert into mapa_vyber (identrad, typ, cislodokla, vlozil, carkod) values "
                      "('1201', 'OBJ', '12345/D01', '2026-12-01 08:00:00', '020012345'), "
                      "('1202', 'DL', '4711?/D03', '2026-12-01 08:00:00', '04004711?')");
    }
    DbConnection c(db.params());
    c.setSessionSetup(&DatabaseSession::start);
    QCOMPARE(DatabaseSession::savedLabelWidth(c), width);
    QCOMPARE(single(c, "select group_concat(concat(id, ':', identrad, ':', typ, ':', cislodokla, ':', carkod) "
                       "order by id separator ' ') from mapa_vyber"),
             QStringLiteral("1:1201:OBJ:12345/D01:020012345 2:1202:DL:4711?/D03:04004711?"));
    // The widest label fits whole, and the next opening leaves the table alone.
    const QString widest = QString(width - 4, u'9') + QStringLiteral("?/D9");
    c.execute("insert into mapa_vyber set identrad = \"1203\", typ = \"DL\", cislodokla = \"" + widest + "\"");
    QCOMPARE(single(c, "select cislodokla from mapa_vyber where identrad = '1203'"), widest);
    c.disconnect();
    c.execute("do 1");
    QCOMPARE(DatabaseSession::savedLabelWidth(c), width);
}

void TestDatabaseLayer::vehiclesGetAColumnForEachUnit_data()
{
    QTest::addColumn<bool>("existed");   // mapa_vozidla was made by an earlier program
    QTest::addColumn<QString>("before"); // its capacity columns then
    QTest::addColumn<QString>("rows");   // its vehicles after the first connection, T|VJ|L|KG
    QTest::newRow("a new database") << false << "" << "";
    QTest::newRow("made before the L and KG units had totals")
        << true << "kapacita_t decimal(12,3) DEFAULT NULL, kapacita_vj decimal(12,3) DEFAULT NULL"
        << "Avia|1AB 2345|24.500|<NULL>|<NULL>|<NULL> Tatra||<NULL>|12.000|<NULL>|<NULL>";
    QTest::newRow("made before any unit had a total") << true << "" << "";
}

void TestDatabaseLayer::vehiclesGetAColumnForEachUnit()
{
    QFETCH(bool, existed);
    QFETCH(QString, before);
    QFETCH(QString, rows);
    TestDatabase db;
    if (existed) {
        DbConnection admin(db.params());
        admin.execute("CREATE TABLE mapa_vozidla (id int(11) NOT NULL AUTO_INCREMENT, nazev varchar(40) NOT NULL, "
                      "spz varchar(15) NOT NULL DEFAULT '', " + (before.isEmpty() ? QString() : before + ", ")
                      + "PRIMARY KEY (id), UNIQUE KEY nazev (nazev)) ENGINE=InnoDB DEFAULT CHARSET=cp1250");
        if (!before.isEmpty())
            admin.execute("insert into mapa_vozidla (nazev, spz, kapacita_t, kapacita_vj) values "
                          "('Avia', '1AB 2345', 24.5, NULL), ('Tatra', '', NULL, 12)");
    }
    DbConnection c(db.params());
    c.setSessionSetup(&DatabaseSession::start);
    const auto columns = [&c] {
        return single(c, "select group_concat(concat(column_name, ' ', column_type, ' ', is_nullable) "
                         "order by ordinal_position separator ', ') from information_schema.columns "
                         "where table_schema = database() and table_name = 'mapa_vozidla'");
    };
    QStringList expected{"id int(11) NO", "nazev varchar(40) NO", "spz varchar(15) NO"};
    for (const TotalUnit &unit : Units::totals())
        expected.append(DatabaseSession::capacityColumn(unit) + " decimal(12,3) YES");
    QCOMPARE(columns(), expected.join(", "));
    // The rows keep their values; a unit new to the table has no limit.
    QCOMPARE(single(c, "select ifnull(group_concat(concat_ws('|', nazev, spz, ifnull(kapacita_t, '<NULL>'), "
                       "ifnull(kapacita_vj, '<NULL>'), ifnull(kapacita_l, '<NULL>'), ifnull(kapacita_kg, '<NULL>')) "
                       "order by nazev separator ' '), '') from mapa_vozidla"),
             rows);
    // The next opening leaves the table as it is.
    c.disconnect();
    c.execute("do 1");
    QCOMPARE(columns(), expected.join(", "));

    // A name is the vehicle's own, whatever the case it is written in.
    c.execute("insert into mapa_vozidla set nazev = \"Liaz\", spz = \"\"");
    try {
        c.execute("insert into mapa_vozidla set nazev = \"LIAZ\", spz = \"\"");
        QFAIL("a second LIAZ was taken");
    } catch (const DbError &e) {
        QCOMPARE(e.code(), 1062u);
    }
}

void TestDatabaseLayer::escapedValuesStayOneValueWithoutBackslashEscapes_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("doubled quote and comment") << QStringLiteral("\"x\"\" or 1=1 -- ");
    QTest::newRow("quote, or, equals") << QStringLiteral("\"or\"\"=\"");
    QTest::newRow("backslash before a quote") << QStringLiteral("\\\" or 1=1 -- ");
    QTest::newRow("backslash at end") << QStringLiteral("abc\\");
    QTest::newRow("single quote") << QStringLiteral("O'Brien");
    QTest::newRow("zero byte and newline") << QStringLiteral("a") + QChar(0) + QStringLiteral("b\nc");
}

void TestDatabaseLayer::escapedValuesStayOneValueWithoutBackslashEscapes()
{
    // The session is the server's, not the program's: backslashes are no
    // escape there, so a value's quotes must be doubled to stay inside it.
    QFETCH(QString, value);
    TestDatabase db;
    DbConnection c(db.params());
    c.execute("set session sql_mode = 'STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES'");
    c.execute("create table t (s varchar(100)) default charset cp1250");
    c.execute("insert into t values ('other')");
    c.execute("insert into t set s = \"" + c.escape(value) + "\"");

    QCOMPARE(single(c, "select count(*) from t where s = \"" + c.escape(value) + "\""), QStringLiteral("1"));
    QCOMPARE(single(c, "select s from t where s <> 'other'"), value);
    QCOMPARE(single(c, "select count(*) from t"), QStringLiteral("2"));
    QCOMPARE(modes(c), (QStringList{"NO_BACKSLASH_ESCAPES", "STRICT_TRANS_TABLES"}));
}

void TestDatabaseLayer::sessionSetupRunsWhenTheConnectionOpens()
{
    TestDatabase db;
    DbParams wrong = db.params();
    wrong.password += QStringLiteral("-wrong");
    DbConnection c(wrong);
    int runs = 0;
    c.setSessionSetup([&runs](DbConnection &connection) {
        ++runs;
        connection.execute(QStringLiteral("set @setups = %1").arg(runs));
    });
    QCOMPARE(runs, 0); // nothing is opened before a statement needs it

    // A connection that does not open is not set up.
    QVERIFY_THROWS_EXCEPTION(DbError, c.execute("do 1"));
    QCOMPARE(runs, 0);

    // The setup runs before the statement that opened the connection, and once.
    c.setParams(db.params());
    QCOMPARE(single(c, "select @setups"), QStringLiteral("1"));
    c.execute("do 1");
    c.escape(QStringLiteral("x\""));
    QCOMPARE(single(c, "select @setups"), QStringLiteral("1"));
    QCOMPARE(runs, 1);

    // Opened anew, the connection is a new session and is set up again.
    c.disconnect();
    QCOMPARE(single(c, "select @setups"), QStringLiteral("2"));
    QCOMPARE(runs, 2);
}

void TestDatabaseLayer::failedSessionSetupLeavesTheConnectionClosed()
{
    TestDatabase db;
    DbConnection c(db.params());
    int runs = 0;
    c.setSessionSetup([&runs](DbConnection &connection) {
        ++runs;
        // Half of a setup that then fails must not stay behind in the session.
        connection.execute(QStringLiteral("create temporary table half_done (i int)"));
        if (runs == 1)
            connection.execute(QStringLiteral("select * from table_that_is_not_there"));
    });
    try {
        c.execute("create temporary table statement_ran (i int)");
        QFAIL("the statement ran after a failed setup");
    } catch (const DbError &e) {
        QCOMPARE(e.code(), 1146u); // the setup's own error reaches the caller
        QVERIFY2(e.message().contains("table_that_is_not_there"), qPrintable(e.message()));
    }
    QVERIFY(!c.isConnected());
    QVERIFY(!c.wasLost());
    QCOMPARE(runs, 1);

    // The next statement opens a new session and sets it up again.
    QCOMPARE(single(c, "select count(*) from half_done"), QStringLiteral("0"));
    QCOMPARE(runs, 2);
    QVERIFY(c.isConnected());
    QVERIFY_THROWS_EXCEPTION(DbError, c.execute("select * from statement_ran"));
}

QTEST_GUILESS_MAIN(TestDatabaseLayer)
#include "tst_database.moc"
