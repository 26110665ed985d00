// The enterprise database as shipped in db/: its procedure mapa_prikazy, which
// builds the order set _map_obj, and the demo data.

#include "app/Database.h"
#include "support/TestDatabase.h"

#include <QTest>

#include <memory>

using namespace trasovka;
using trasovka::test::TestDatabase;

namespace {

// Runs sql on c and collects the text of field name from each row in turn, starting at the first;
// a query with no rows gives an empty list.
QStringList column(DbConnection &c, const QString &sql, const QString &name)
{
    DbQuery q(c);
    q.setSql(sql);
    q.open();
    QStringList values;
    for (q.first(); !q.eof(); q.next())
        values << q.text(name);
    return values;
}

// Gives the first field of the first row as text, or "<no row>" when the query has no rows and
// "<null>" when that field is null, so a test can tell those two cases apart from a real value.
QString single(DbConnection &c, const QString &sql)
{
    DbQuery q(c);
    q.setSql(sql);
    q.open();
    if (q.isEmpty())
        return QStringLiteral("<no row>");
    return q.isNull(q.fieldNames().first()) ? QStringLiteral("<null>") : q.text(q.fieldNames().first());
}

// The ids come back as text sorted by the query, so the expected lists in the tests do not depend
// on the order in which centres were named.
QStringList orderIds(DbConnection &c)
{
    return column(c, QStringLiteral("select identrad from _map_obj order by identrad"), QStringLiteral("identrad"));
}

} // namespace

// Most tests open a fresh connection at their start and call mapa_prikazy on it;
// setBelongsToItsConnection shows that a set built on one connection is not visible from another.
class TestEnterpriseSchema : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void selectsOpenOrdersOfCentres_data();
    void selectsOpenOrdersOfCentres();
    void copiesLinesWithEmptyMapColumns();
    void mapColumnsAreWritable();
    void setBelongsToItsConnection();
    void secondCallReplacesTheSet();

    void demoDataLoadsInCp1250();

private:
    // Created once in initTestCase and shared by every test except demoDataLoadsInCp1250, which
    // loads the demo data into a database of its own.
    std::unique_ptr<TestDatabase> m_db;
};

void TestEnterpriseSchema::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    // The schema has to be loaded first, since the insert below needs obj to exist and the tests
    // call mapa_prikazy from it. For centre 12 the open lines (stavobj 5) are 101, 102 and 103;
    // 106 and 107 are in other states, and 108 belongs to 121.
    m_db->load(QStringLiteral("db/schema.sql"));
    // Centre 12 has lines in stock, out of stock, of unknown stock, without a
    // disposition number, delivered (6) and only entered (1); 121 must not pass for 12.
    m_db->run(QStringLiteral(
        "insert into obj (identrad, ode_ico, stavobj, dispozice, dokladd, dealer, nazevosiva, mnozstvi, mj,"
        " stavskladu, odb_psc, odb_posta, odb_podnik) values\n"
        "(101, '12', 5, 5001, '7001', 'D01', 'Pšenice ozimá Bohemia C1', 2.5, 'T', 10, '674 01', 'Třebíč', 'ZD Mořkovice'),\n"
        "(102, '12', 5, 5001, '7001', 'D01', 'Ječmen jarní Bojos C1', 1, 'T', 0, '67401', 'Třebíč', 'ZD Mořkovice'),\n"
        "(103, '12', 5, 0, '7002', 'D02', 'Mák setý Opál C1', 20, 'KG', null, '56201', 'Ústí nad Orlicí', 'AGRO Jevíčko a.s.'),\n"
        "(104, '15', 5, 5002, '7003', 'D04', 'Řepka ozimá Sherpa F1', 30, 'VJ', 4, '50002', 'Hradec Králové', 'ZD Choceň'),\n"
        "(105, '21', 5, 5003, '7004', 'D07', 'Žito ozimé Dukato C1', 3, 'T', 8, '53002', 'Pardubice', 'ZD Chrudim'),\n"
        "(106, '12', 6, 5004, '7005', 'D01', 'Oves setý Vok C1', 4, 'T', 6, '67401', 'Třebíč', 'ZD Mořkovice'),\n"
        "(107, '12', 1, 5005, '7006', 'D01', 'Hrách setý Salamanca C1', 5, 'T', 9, '67401', 'Třebíč', 'ZD Mořkovice'),\n"
        "(108, '121', 5, 5006, '7007', 'D03', 'Tritikale Kitaro C1', 6, 'T', 7, '60200', 'Brno 2', 'Osiva Brno s.r.o.');"));
}

// Each row gives the centres as one comma-separated string, a stock flag, and the ids expected.
// With "A" only lines with stock above zero pass: 101 (10) and 104 (4), but not 102 (0) or 103
// (null). Duplicated centres add no rows, empty items between commas are skipped, and "15,12"
// yields the same rows in identrad order as "12,15".
void TestEnterpriseSchema::selectsOpenOrdersOfCentres_data()
{
    QTest::addColumn<QString>("centres");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("one centre, all") << "12" << "N" << QStringList{"101", "102", "103"};
    QTest::newRow("one centre, in stock") << "12" << "A" << QStringList{"101"};
    QTest::newRow("two centres, all") << "12,15" << "N" << QStringList{"101", "102", "103", "104"};
    QTest::newRow("two centres, in stock") << "15,12" << "A" << QStringList{"101", "104"};
    QTest::newRow("whole centre ids only") << "121" << "N" << QStringList{"108"};
    QTest::newRow("centre named twice") << "12,15,12" << "N" << QStringList{"101", "102", "103", "104"};
    QTest::newRow("empty items") << ",12,,121," << "N" << QStringList{"101", "102", "103", "108"};
    QTest::newRow("last of three") << "99,98,15" << "A" << QStringList{"104"};
    QTest::newRow("unknown centre") << "99" << "N" << QStringList{};
    QTest::newRow("no centres") << "" << "N" << QStringList{};
}

void TestEnterpriseSchema::selectsOpenOrdersOfCentres()
{
    QFETCH(QString, centres);
    QFETCH(QString, stock);
    QFETCH(QStringList, expected);

    const auto connection = m_db->connect();
    DbConnection &c = *connection;
    // As the program calls it: both arguments in double quotes, no blank between.
    c.execute(QStringLiteral("call mapa_prikazy(\"%1\",\"%2\");").arg(centres, stock));
    QCOMPARE(orderIds(c), expected);
}

void TestEnterpriseSchema::copiesLinesWithEmptyMapColumns()
{
    const auto connection = m_db->connect();
    DbConnection &c = *connection;
    c.execute(QStringLiteral("call mapa_prikazy(\"12\",\"N\");"));

    // The columns of obj in their order, then the map's own: the same layout
    // as the delivery-note set, which the program builds from obj itself.
    QStringList expectedColumns = column(c, QStringLiteral("show columns from obj"), QStringLiteral("Field"));
    expectedColumns << "gps" << "ozn" << "cislodokla";
    QCOMPARE(column(c, QStringLiteral("show columns from _map_obj"), QStringLiteral("Field")), expectedColumns);
    QCOMPARE(column(c, QStringLiteral("show columns from _map_obj where Field in ('gps', 'ozn', 'cislodokla')"),
                    QStringLiteral("Type")),
             (QStringList{"varchar(40)", "varchar(1000)", "char(10)"}));

    DbQuery q(c);
    q.setSql(QStringLiteral("select * from _map_obj order by identrad"));
    q.open();
    QCOMPARE(q.recordCount(), 3);
    // After open the query stands on the first row, identrad 101, so these reads take that line as
    // it was inserted.
    QCOMPARE(q.text("odb_psc"), QStringLiteral("674 01")); // blanks are the program's to remove
    QCOMPARE(q.text("odb_posta"), QStringLiteral("Třebíč"));
    QCOMPARE(q.text("nazevosiva"), QStringLiteral("Pšenice ozimá Bohemia C1"));
    // The quantity inserted as 2.5 comes back as "2.500".
    QCOMPARE(q.text("mnozstvi"), QStringLiteral("2.500"));
    QCOMPARE(q.text("cislodokla"), QStringLiteral("5001")); // the order's number
    QCOMPARE(q.text("dokladd"), QStringLiteral("7001"));
    for (q.first(); !q.eof(); q.next()) {
        QVERIFY(q.isNull("gps"));
        QVERIFY(q.isNull("ozn"));
    }
    // moveTo counts rows from 1: the third of the three rows is 103.
    QVERIFY(q.moveTo(3));
    QCOMPARE(q.text("identrad"), QStringLiteral("103"));
    QVERIFY(q.isNull("cislodokla")); // no disposition yet: labelled by dokladd
    QVERIFY(q.isNull("stavskladu"));
}

void TestEnterpriseSchema::mapColumnsAreWritable()
{
    const auto connection = m_db->connect();
    DbConnection &c = *connection;
    c.execute(QStringLiteral("call mapa_prikazy(\"12,15\",\"N\");"));
    c.execute(QStringLiteral("update _map_obj set odb_psc = replace(odb_psc, \" \", \"\"), gps = null"));
    // Fills ozn to its full declared length of 1000 with a non-ASCII letter; the comparison below
    // shows that nothing was cut off.
    c.execute(QStringLiteral("update _map_obj set ozn = repeat(\"ř\", 1000) where identrad = 101"));
    c.execute(QStringLiteral("update _map_obj set gps = \"49.2149,15.8817\" where odb_psc = \"67401\""));

    QCOMPARE(single(c, QStringLiteral("select ozn from _map_obj where identrad = 101")), QString(1000, QChar(u'ř')));
    QCOMPARE(column(c, QStringLiteral("select gps from _map_obj where odb_psc = \"67401\""), QStringLiteral("gps")),
             (QStringList{"49.2149,15.8817", "49.2149,15.8817"}));
    QCOMPARE(single(c, QStringLiteral("select count(*) from _map_obj where isnull(gps)")), QStringLiteral("2"));
}

void TestEnterpriseSchema::setBelongsToItsConnection()
{
    const auto firstConnection = m_db->connect();
    DbConnection &first = *firstConnection;
    const auto secondConnection = m_db->connect();
    DbConnection &second = *secondConnection;
    // Builds the set on the first connection only.
    first.execute(QStringLiteral("call mapa_prikazy(\"12\",\"N\");"));

    try {
        second.execute(QStringLiteral("select count(*) from _map_obj"));
        QFAIL("another connection sees the temporary set");
    } catch (const DbError &e) {
        // The second connection has never built the set, so the select fails with 1146 rather than
        // returning a count.
        QCOMPARE(e.code(), 1146u); // no such table
    }

    // Building on the second connection leaves the first one's set untouched: each keeps its own
    // rows.
    second.execute(QStringLiteral("call mapa_prikazy(\"15\",\"N\");"));
    QCOMPARE(orderIds(second), QStringList{"104"});
    QCOMPARE(orderIds(first), (QStringList{"101", "102", "103"}));
}

void TestEnterpriseSchema::secondCallReplacesTheSet()
{
    const auto connection = m_db->connect();
    DbConnection &c = *connection;
    c.execute(QStringLiteral("call mapa_prikazy(\"12\",\"N\");"));
    // Fills the map columns, so the check below can show that the next call rebuilds the set with
    // these columns empty again, rather than keeping the old rows.
    c.execute(QStringLiteral("update _map_obj set ozn = \"x\", gps = \"chyba\""));
    c.execute(QStringLiteral("call mapa_prikazy(\"12,15\",\"A\");"));
    QCOMPARE(orderIds(c), (QStringList{"101", "104"}));
    QCOMPARE(single(c, QStringLiteral("select count(*) from _map_obj where ozn is not null or gps is not null")),
             QStringLiteral("0"));

    // Also after the delivery-note set, which the program builds under the same name.
    c.execute(QStringLiteral("drop  temporary table if exists _map_obj"));
    c.execute(QStringLiteral("create temporary table _map_obj like obj"));
    c.execute(QStringLiteral("alter table _map_obj add gps varchar(40), add ozn varchar(1000), add cislodokla char(10)"));
    c.execute(QStringLiteral("insert into _map_obj select *, null, null, null from obj where ode_ico in (\"12\") and stavobj = 6"));
    c.execute(QStringLiteral("call mapa_prikazy(\"15\",\"N\");"));
    QCOMPARE(orderIds(c), QStringList{"104"});
}

// Uses a database of its own, so the demo data never mixes with the lines the other tests insert.
void TestEnterpriseSchema::demoDataLoadsInCp1250()
{
    TestDatabase db;
    db.load(QStringLiteral("db/schema.sql"));
    db.load(QStringLiteral("db/demo-data.sql"));
    const auto connection = db.connect();
    DbConnection &c = *connection;

    // Třebíč and Řepka ozimá as the enterprise system stores them, in Windows-1250.
    QCOMPARE(column(c, QStringLiteral("select distinct hex(odb_posta) as h from obj where replace(odb_psc, ' ', '') = '67401'"),
                    QStringLiteral("h")),
             QStringList{"54F86562EDE8"});
    QCOMPARE(column(c, QStringLiteral("select distinct hex(naz_dru) as h from obj where druh = 4"), QStringLiteral("h")),
             QStringList{"D865706B61206F7A696DE1"});

    // Every centre has open orders; some are out of stock.
    const QStringList centres = column(c, QStringLiteral("select distinct ode_ico from obj where stavobj = 5 order by ode_ico"),
                                       QStringLiteral("ode_ico"));
    QVERIFY(centres.size() >= 4);
    // Every centre with open orders goes into one call, joined with commas, first with "A" and
    // then with "N".
    c.execute(QStringLiteral("call mapa_prikazy(\"%1\",\"A\");").arg(centres.join(QLatin1Char(','))));
    const int inStock = single(c, QStringLiteral("select count(*) from _map_obj")).toInt();
    c.execute(QStringLiteral("call mapa_prikazy(\"%1\",\"N\");").arg(centres.join(QLatin1Char(','))));
    const int all = single(c, QStringLiteral("select count(*) from _map_obj")).toInt();
    // The whole set must hold at least 200 lines, and the in-stock set must be non-empty yet
    // smaller than the whole.
    QVERIFY2(all >= 200 && inStock > 0 && inStock < all, qPrintable(QStringLiteral("%1 of %2").arg(inStock).arg(all)));

    // Some places are still to be located, one is known not to be.
    c.execute(QStringLiteral("update _map_obj set odb_psc = replace(odb_psc, \" \", \"\")"));
    // Fills gps from psc_gps by postcode; this can only match once the blanks are gone from
    // odb_psc.
    c.execute(QStringLiteral("update _map_obj, psc_gps set _map_obj.gps = psc_gps.gps where _map_obj.odb_psc = psc_gps.psc"));
    const int unlocated = single(c, QStringLiteral("select count(distinct odb_psc) from _map_obj where isnull(gps)")).toInt();
    QVERIFY2(unlocated >= 5 && unlocated <= 12, qPrintable(QString::number(unlocated)));
    QCOMPARE(single(c, QStringLiteral("select count(*) from psc_gps where gps = 'chyba'")), QStringLiteral("1"));

    // Each stored order PDF is found by the label of an open order line
    // (number "/" dealer), each printed delivery note by one of a note in
    // state 3 or 4; and each is a whole PDF whose cross-reference is where
    // its trailer says.
    QCOMPARE(single(c, QStringLiteral("select count(*) from doklady d where typ = 2 and not exists (select 1 from _map_obj m"
                                      " where concat(m.cislodokla, '/', m.dealer) = d.cislodokladu)")),
             QStringLiteral("0"));
    QCOMPARE(single(c, QStringLiteral("select count(*) from doklady d where typ = 4 and popis = 'dodací list stav 3'"
                                      " and not exists (select 1 from dl join dlrad r on r.cislodokla = dl.cislodokla"
                                      " join obj o on o.identrad = r.ident where dl.stav in (3, 4)"
                                      " and concat(dl.cislodokla, '/', o.dealer) = d.cislodokladu)")),
             QStringLiteral("0"));
    DbQuery pdfs(c);
    pdfs.setSql(QStringLiteral("select typ, obsah from doklady"));
    pdfs.open();
    // Two types occur, with four documents of the lower type and three of the higher.
    QVERIFY(column(c, QStringLiteral("select count(*) as n from doklady group by typ order by typ"), QStringLiteral("n"))
            == (QStringList{"4", "3"}));
    for (pdfs.first(); !pdfs.eof(); pdfs.next()) {
        const QByteArray pdf = pdfs.bytes(QStringLiteral("obsah"));
        QVERIFY(pdf.startsWith("%PDF-1."));
        QVERIFY(pdf.endsWith("%%EOF\n"));
        const qsizetype at = pdf.lastIndexOf("startxref\n");
        QVERIFY(at > 0);
        // Adding 10 skips "startxref" and its newline, then reads the number on the next line. For
        // example, a trailer with startxref followed by 1234 requires bytes 1234 to 1238 of the
        // file to be "xref\n".
        const qsizetype xref = pdf.mid(at + 10).split('\n').first().toLongLong();
        QCOMPARE(pdf.mid(xref, 5), QByteArray("xref\n"));
    }
}

// The tests need no widgets, so this main runs them without a GUI application.
QTEST_GUILESS_MAIN(TestEnterpriseSchema)
#include "tst_enterpriseschema.moc"
