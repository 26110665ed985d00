// The report's rows taken from the report query on the real server: every
// field in the query's order (the label's column twice, as the list's query
// has it), texts through the Windows-1250 connection, NULL as empty, and the
// rows the query shows, from its first whatever its current row.

#include "app/Database.h"
#include "output/ListReport.h"
#include "output/ReportData.h"
#include "support/TestDatabase.h"

#include <QtTest>

#include <algorithm>

using namespace trasovka;
using trasovka::test::TestDatabase;

namespace {


void createList(TestDatabase &db)
{
    db.run(QStringLiteral(
        "create table _mapa_vyber (id int not null auto_increment primary key, identrad char(10), typ varchar(3),\n"
        "  cislodokla char(10), vlozil char(19), carkod varchar(20)) default charset=cp1250;\n"
        "create table _map_obj (identrad char(10), cislodokla char(10), dealer char(3), odb_podnik varchar(60),\n"
        "  odb_psc char(6), odb_posta varchar(40), odb_sklad varchar(30), nazevosiva varchar(60) default '',\n"
        "  mnozstvi decimal(12,3) default 0.000, mj varchar(3) default '') default charset=cp1250;\n"
        "insert into _mapa_vyber (identrad, typ, cislodokla, vlozil, carkod) values\n"
        "  ('158303', 'OBJ', '240102/D02', '2023-11-05 10:30:15', '0200240102'),\n"
        "  ('158306', 'OBJ', '240103?/D0', '2023-11-05 10:30:15', '0200240103?'),\n"
        "  ('158307', 'DL', '240106/D09', '2023-11-05 10:30:15', '0400240106'),\n"
        "  ('158308', 'OBJ', '240107/D04', '2023-11-05 09:00:00', '0200240107');\n"
        "insert into _map_obj values\n"
        "  ('158303', '240102', 'D02', 'ZD Velká Bíteš', '59501', 'Velká Bíteš', 'hlavní sklad', 'Pšenice ozimá', 25, 'T'),\n"
        "  ('158306', '240103', 'D03', 'Jemnická zemědělská, a.s.', '675 31', 'Jemnice', NULL, 'Řepka', 1500.5, 'VJ'),\n"
        "  ('158307', '240106', 'D09', 'ZD Mořkovice', '768 33', 'Morkovice-Slížany', 'hlavní sklad', 'Kukuřice', 3, 'VJ'),\n"
        "  ('158308', '240107', 'D04', 'ZD Svitavy', '56802', 'Svitavy', 'sklad Lačnov', 'Ječmen', 7, 'T');\n"));
}

// The list's report query, as the printout runs it, over ordinary tables.
QString listQuery(DbConnection &connection)
{
    return ListReport::query(QStringLiteral("2023-11-05 10:30:15"), connection);
}

// The report lists its rows as the query gives them, in no order of its
// own: the test puts them in the list's order.
void sortById(ReportData &data)
{
    std::sort(data.rows.begin(), data.rows.end(),
              [](const QStringList &a, const QStringList &b) { return a.value(0).toInt() < b.value(0).toInt(); });
}

} // namespace

class TestReportQuery : public QObject {
    Q_OBJECT

private slots:
    void rowsOfTheReportQuery();
    void onlyTheRowsTheQueryShows();
};

void TestReportQuery::rowsOfTheReportQuery()
{
    TestDatabase db;
    createList(db);
    const auto connection = db.connect();
    DbQuery query(*connection);
    query.setSql(listQuery(*connection));
    query.open();
    QVERIFY(query.moveTo(3)); // the report does not depend on where the query stands

    ReportData data = ReportData::fromQuery(query);
    sortById(data);
    QCOMPARE(data.fields,
             (QStringList{"id", "identrad", "typ", "cislodokla", "vlozil", "carkod", "cislodokla", "dealer",
                          "odb_podnik", "odb_psc", "odb_posta", "odb_sklad", "nazevosiva", "mnozstvi", "mj"}));
    // The fields as the printout and the report's fixtures know them.
    QCOMPARE(data.fields, ListReport::fields());
    QCOMPARE(data.rows.size(), 3);
    QCOMPARE(data.rows[0], (QStringList{"1", "158303", "OBJ", "240102/D02", "2023-11-05 10:30:15", "0200240102",
                                        "240102", "D02", "ZD Velká Bíteš", "59501", "Velká Bíteš", "hlavní sklad",
                                        "Pšenice ozimá", "25.000", "T"}));
    QCOMPARE(data.rows[1][11], QString()); // NULL
    QCOMPARE(data.rows[2][10], QStringLiteral("Morkovice-Slížany"));
    // The quantity as the database writes it, with its decimal point.
    QCOMPARE(data.value(1, QStringLiteral("mnozstvi")), QStringLiteral("1500.500"));
    QCOMPARE(data.value(1, QStringLiteral("nazevosiva")), QStringLiteral("Řepka"));
    QCOMPARE(data.value(1, QStringLiteral("carkod")), QStringLiteral("0200240103?"));
    QCOMPARE(data.value(2, QStringLiteral("ODB_PODNIK")), QStringLiteral("ZD Mořkovice"));
    // The label is the list's own column, the first of the two.
    QCOMPARE(data.value(0, QStringLiteral("cislodokla")), QStringLiteral("240102/D02"));
}

void TestReportQuery::onlyTheRowsTheQueryShows()
{
    TestDatabase db;
    createList(db);
    const auto connection = db.connect();
    DbQuery query(*connection);
    query.setSql(listQuery(*connection));
    query.open();
    query.setFilterRecord([](const DbQuery &q, int raw) { return q.rawText(raw, QStringLiteral("typ")) == "OBJ"; });
    query.setFiltered(true);
    ReportData data = ReportData::fromQuery(query);
    sortById(data);
    QCOMPARE(data.rows.size(), 2);
    QCOMPARE(data.value(1, QStringLiteral("identrad")), QStringLiteral("158306"));

    query.close();
    query.setSql(QStringLiteral("select * from _mapa_vyber where 1 = 0"));
    query.open();
    const ReportData none = ReportData::fromQuery(query);
    QCOMPARE(none.fields.size(), 6);
    QVERIFY(none.rows.isEmpty());
}

QTEST_MAIN(TestReportQuery)
#include "tst_reportquery.moc"
