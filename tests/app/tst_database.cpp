// The database layer against the real server: Windows-1250 on the wire, safe
// values in statements, the connection's own temporary tables, and errors that
// reach the user as text instead of crashing.

#include "app/Cp1250.h"
#include "app/Database.h"
#include "app/DatabaseSession.h"
#include "app/SessionTable.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtTest>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>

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
    void tableIsMadeAndChangedOnce();
    void refusedChangeIsSaidOnceAndTheTableStaysAsItIs();
    void changeMadeMeanwhileByAnotherProgramIsNoRefusal_data();
    void changeMadeMeanwhileByAnotherProgramIsNoRefusal();
    void escapedValuesStayOneValueWithoutBackslashEscapes_data();
    void escapedValuesStayOneValueWithoutBackslashEscapes();
    void sessionSetupRunsWhenTheConnectionOpens();
    void failedSessionSetupLeavesTheConnectionClosed();
};

namespace {

QString single(DbConnection &c, const QString &sql)
{
    return test::singleValue(c, sql);
}

// The program's lines of the log while it lives, warnings apart.
class ProgramLog {
public:
    ProgramLog() : m_previous(qInstallMessageHandler(&ProgramLog::handle)) { s_current = this; }
    ~ProgramLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList warnings;
    QStringList infos;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (text.startsWith(QLatin1String("Trasovka: ")))
            (type == QtWarningMsg ? s_current->warnings : s_current->infos).append(text);
        s_current->m_previous(type, context, text);
    }
    static inline ProgramLog *s_current = nullptr;
    QtMessageHandler m_previous;
};

// A table as a subsystem declares it: the city was narrower once, and the
// note and district came later.
const char kOlderStops[] = "CREATE TABLE t_zastavky (id int(11) NOT NULL, mesto varchar(10) NOT NULL DEFAULT '', "
                           "PRIMARY KEY (id)) ENGINE=InnoDB DEFAULT CHARSET=cp1250";

SessionTable stops(const std::function<int(DbConnection &)> &cityWidth = [](DbConnection &) { return 30; })
{
    return {QStringLiteral("t_zastavky"),
            {QStringLiteral("CREATE TABLE if not exists `t_zastavky` ("), QStringLiteral("  `id` int(11) NOT NULL,"),
             QStringLiteral("  `mesto` varchar(30) NOT NULL DEFAULT '',"),
             QStringLiteral("  `poznamka` varchar(40) DEFAULT NULL,"),
             QStringLiteral("  `okres` varchar(40) DEFAULT NULL,"), QStringLiteral("  PRIMARY KEY (`id`)"),
             QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=cp1250;")},
            {TableChange::widenColumn(QStringLiteral("mesto"), QStringLiteral("varchar(%1) NOT NULL DEFAULT ''"), cityWidth),
             TableChange::addColumn(QStringLiteral("poznamka"), QStringLiteral("ADD COLUMN `poznamka` varchar(40) DEFAULT NULL")),
             TableChange::addColumn(QStringLiteral("okres"), QStringLiteral("ADD COLUMN `okres` varchar(40) DEFAULT NULL"))},
            QStringLiteral("stops are read without what it lacks")};
}

// "id int(11), mesto varchar(30), ..." in the table's order.
QString stopColumns(DbConnection &c);

QStringList modes(DbConnection &c)
{
    QStringList list = single(c, QStringLiteral("select @@session.sql_mode")).split(u',', Qt::SkipEmptyParts);
    list.sort();
    return list;
}

QString stopColumns(DbConnection &c)
{
    return single(c, "select group_concat(concat(column_name, ' ', column_type) order by ordinal_position "
                     "separator ', ') from information_schema.columns where table_schema = database() "
                     "and table_name = 't_zastavky'");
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

void TestDatabaseLayer::tableIsMadeAndChangedOnce()
{
    // On a new database the create statement makes the table whole; one an
    // earlier program made gets what it lacks in one change and keeps its rows.
    for (const bool older : {false, true}) {
        TestDatabase db;
        if (older) {
            DbConnection admin(db.params());
            admin.execute(kOlderStops);
            admin.execute("insert into t_zastavky values (1, 'Jihlava')");
        }
        ProgramLog log;
        DbConnection c(db.params());
        c.setSessionSetup(DatabaseSession::setup({stops()}));
        QCOMPARE(stopColumns(c), QStringLiteral("id int(11), mesto varchar(30), poznamka varchar(40), okres varchar(40)"));
        QCOMPARE(single(c, "select ifnull(group_concat(mesto), '') from t_zastavky"), older ? QStringLiteral("Jihlava") : QString());
        QCOMPARE(log.infos, older ? QStringList{"Trasovka: t_zastavky changed: MODIFY `mesto` varchar(30) NOT NULL "
                                                "DEFAULT '', ADD COLUMN `poznamka` varchar(40) DEFAULT NULL, "
                                                "ADD COLUMN `okres` varchar(40) DEFAULT NULL"}
                                  : QStringList());
        // Opened anew, the session finds nothing to do.
        c.disconnect();
        c.execute("do 1");
        QCOMPARE(log.infos.size(), older ? 1 : 0);
        QCOMPARE(log.warnings, QStringList());
    }
}

void TestDatabaseLayer::refusedChangeIsSaidOnceAndTheTableStaysAsItIs()
{
    TestDatabase db;
    DbParams clerk = db.params();
    // A user of the database who may not change its tables, as many an
    // enterprise server's administrator sets the dispatchers up.
    clerk.user = QStringLiteral("t_%1").arg(QCoreApplication::applicationPid());
    clerk.password = QStringLiteral("Heslo-1");
    DbConnection admin(db.params());
    admin.execute(kOlderStops);
    admin.execute("insert into t_zastavky values (1, 'Jihlava')");
    admin.execute(QStringLiteral("create or replace user '%1'@'127.0.0.1' identified by '%2'").arg(clerk.user, clerk.password));
    admin.execute(QStringLiteral("grant select, insert, update, delete, create on `%1`.* to '%2'@'127.0.0.1'")
                      .arg(db.name(), clerk.user));
    const auto dropUser = qScopeGuard([&] { admin.execute(QStringLiteral("drop user '%1'@'127.0.0.1'").arg(clerk.user)); });

    ProgramLog log;
    DbConnection c(clerk);
    c.setSessionSetup(DatabaseSession::setup({stops()}));
    // The session starts all the same, and the table is read as it is.
    QCOMPARE(single(c, "select concat(id, ':', mesto) from t_zastavky"), QStringLiteral("1:Jihlava"));
    QCOMPARE(stopColumns(c), QStringLiteral("id int(11), mesto varchar(10)"));
    QCOMPARE(log.warnings.size(), 1);
    QVERIFY2(log.warnings.first().startsWith("Trasovka: t_zastavky stays as it is (stops are read without what it lacks): "),
             qPrintable(log.warnings.first()));
    QVERIFY2(log.warnings.first().contains("ALTER", Qt::CaseInsensitive), qPrintable(log.warnings.first()));
    QCOMPARE(log.infos, QStringList());

    // Opened anew, the connection is refused the same and says nothing new.
    c.disconnect();
    c.execute("do 1");
    QCOMPARE(log.warnings.size(), 1);
    QCOMPARE(stopColumns(c), QStringLiteral("id int(11), mesto varchar(10)"));
}

void TestDatabaseLayer::changeMadeMeanwhileByAnotherProgramIsNoRefusal_data()
{
    QTest::addColumn<QString>("theirs");  // what the other program adds between our look and our change
    QTest::addColumn<QStringList>("ours"); // what the session then says it changed
    QTest::newRow("all of it") << "ADD COLUMN poznamka varchar(40) DEFAULT NULL, ADD COLUMN okres varchar(40) DEFAULT NULL"
                               << QStringList();
    QTest::newRow("a part of it")
        << "ADD COLUMN poznamka varchar(40) DEFAULT NULL"
        << QStringList{"Trasovka: t_zastavky changed: ADD COLUMN `okres` varchar(40) DEFAULT NULL"};
}

void TestDatabaseLayer::changeMadeMeanwhileByAnotherProgramIsNoRefusal()
{
    QFETCH(QString, theirs);
    QFETCH(QStringList, ours);
    TestDatabase db;
    DbConnection other(db.params());
    other.execute(kOlderStops);
    // Asked for the city's width once the session has read the table, the
    // other program's change comes in: the session's own change of the same
    // columns is then refused as a duplicate column (1060).
    bool raced = false;
    const auto race = [&](DbConnection &) {
        if (!std::exchange(raced, true))
            other.execute("ALTER TABLE t_zastavky " + theirs);
        return 10;
    };
    ProgramLog log;
    DbConnection c(db.params());
    c.setSessionSetup(DatabaseSession::setup({stops(race)}));
    c.execute("do 1");
    QVERIFY(raced);
    QCOMPARE(stopColumns(c), QStringLiteral("id int(11), mesto varchar(10), poznamka varchar(40), okres varchar(40)"));
    QCOMPARE(log.warnings, QStringList());
    QCOMPARE(log.infos, ours);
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
