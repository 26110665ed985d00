// The report's rows taken from the report query on the real server: every
// field in the query's order (the label's column twice, as the list's query
// has it), texts through the Windows-1250 connection, NULL as empty, and the
// rows the query shows, from its first whatever its current row.

#include "app/Database.h"
#include "app/DocumentSet.h"
#include "output/ListReport.h"
#include "output/ReportData.h"
#include "output/SavedLists.h"
#include "support/TestDatabase.h"

#include <QtTest>

#include <algorithm>
#include <utility>

using namespace trasovka;
using trasovka::test::TestDatabase;

namespace {


using Values = QList<std::pair<QString, QVariant>>;

// "insert into table (a, b) values ('x', NULL);": a row by column name, as
// many as it names; a null value is NULL.
QString insert(const QString &table, const Values &values)
{
    QStringList columns;
    QStringList literals;
    for (const auto &[column, value] : values) {
        columns.append(column);
        if (value.isNull())
            literals.append(QStringLiteral("NULL"));
        else if (value.typeId() == QMetaType::QString)
            literals.append(QLatin1Char('\'') + value.toString().replace(u'\'', QStringLiteral("''")) + QLatin1Char('\''));
        else
            literals.append(value.toString());
    }
    return QStringLiteral("insert into %1 (%2) values (%3);\n").arg(table, columns.join(u','), literals.join(u','));
}

// The saved lists' table and the document set as the program makes them,
// as ordinary tables: the list made like the program's saved lists, the set
// of the declared columns and types.
void createList(TestDatabase &db)
{
    QString script = SavedLists::table().createStatement() + QStringLiteral("\n")
                     + QStringLiteral("create table _mapa_vyber like mapa_vyber;\n")
                     + MapObj::sql(u"create table {table} (") + MapObj::columnDefinitions()
                     + QStringLiteral(") default charset=cp1250;\n");
    const QString stamp = QStringLiteral("2023-11-05 10:30:15");
    for (const Values &row : QList<Values>{
             {{"identrad", "158303"}, {"typ", "OBJ"}, {"cislodokla", "240102/D02"}, {"vlozil", stamp}, {"carkod", "0200240102"}},
             {{"identrad", "158306"}, {"typ", "OBJ"}, {"cislodokla", "240103?/D0"}, {"vlozil", stamp}, {"carkod", "0200240103?"}},
             {{"identrad", "158307"}, {"typ", "DL"}, {"cislodokla", "240106/D09"}, {"vlozil", stamp}, {"carkod", "0400240106"}},
             {{"identrad", "158308"}, {"typ", "OBJ"}, {"cislodokla", "240107/D04"}, {"vlozil", "2023-11-05 09:00:00"},
              {"carkod", "0200240107"}}})
        script += insert(QStringLiteral("_mapa_vyber"), row);
    for (const Values &row : QList<Values>{
             {{"identrad", "158303"}, {"cislodokla", "240102"}, {"dealer", "D02"}, {"odb_podnik", "ZD Velká Bíteš"},
              {"odb_psc", "59501"}, {"odb_posta", "Velká Bíteš"}, {"odb_sklad", "hlavní sklad"},
              {"nazevosiva", "Pšenice ozimá"}, {"mnozstvi", 25}, {"mj", "T"}},
             {{"identrad", "158306"}, {"cislodokla", "240103"}, {"dealer", "D03"}, {"odb_podnik", "Jemnická zemědělská, a.s."},
              {"odb_psc", "675 31"}, {"odb_posta", "Jemnice"}, {"odb_sklad", QVariant()},
              {"nazevosiva", "Řepka"}, {"mnozstvi", 1500.5}, {"mj", "VJ"}},
             {{"identrad", "158307"}, {"cislodokla", "240106"}, {"dealer", "D09"}, {"odb_podnik", "ZD Mořkovice"},
              {"odb_psc", "768 33"}, {"odb_posta", "Morkovice-Slížany"}, {"odb_sklad", "hlavní sklad"},
              {"nazevosiva", "Kukuřice"}, {"mnozstvi", 3}, {"mj", "VJ"}},
             {{"identrad", "158308"}, {"cislodokla", "240107"}, {"dealer", "D04"}, {"odb_podnik", "ZD Svitavy"},
              {"odb_psc", "56802"}, {"odb_posta", "Svitavy"}, {"odb_sklad", "sklad Lačnov"},
              {"nazevosiva", "Ječmen"}, {"mnozstvi", 7}, {"mj", "T"}}})
        script += insert(MapObj::table(), row);
    db.run(script);
}

// A field of the document set in a row of the report: the second of two
// fields of one name (cislodokla) is the document's.
QString documentValue(const ReportData &data, int row, const QString &field)
{
    const qsizetype column = SavedLists::columns().size() + ListReport::documentFields().indexOf(field);
    return data.fields.value(column) == field ? data.rows[row][column] : QStringLiteral("<no field %1>").arg(field);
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
    // The saved list's columns, then the document's and what to load, in
    // the order the printout and the report's fixtures know them.
    QCOMPARE(data.fields, ListReport::fields());
    QCOMPARE(data.fields.mid(0, 6), (QStringList{"id", "identrad", "typ", "cislodokla", "vlozil", "carkod"}));
    QCOMPARE(data.fields.mid(6), ListReport::documentFields());
    qsizetype after = -1;
    for (const char *field : {"cislodokla", "dealer", "odb_podnik", "odb_psc", "odb_posta", "odb_sklad", "nazevosiva",
                              "mnozstvi", "mj"}) {
        const qsizetype at = ListReport::documentFields().indexOf(QLatin1String(field));
        QVERIFY2(at > after, field);
        after = at;
    }
    QCOMPARE(data.rows.size(), 3);
    const QMap<QString, QString> savedList{{"id", "1"}, {"identrad", "158303"}, {"typ", "OBJ"}, {"cislodokla", "240102/D02"},
                                           {"vlozil", "2023-11-05 10:30:15"}, {"carkod", "0200240102"}};
    for (auto it = savedList.cbegin(); it != savedList.cend(); ++it)
        QCOMPARE(data.value(0, it.key()), it.value());
    const QMap<QString, QString> document{{"cislodokla", "240102"}, {"dealer", "D02"}, {"odb_podnik", "ZD Velká Bíteš"},
                                          {"odb_psc", "59501"}, {"odb_posta", "Velká Bíteš"},
                                          {"odb_sklad", "hlavní sklad"}, {"nazevosiva", "Pšenice ozimá"},
                                          {"mnozstvi", "25.000"}, {"mj", "T"}};
    for (auto it = document.cbegin(); it != document.cend(); ++it)
        QCOMPARE(documentValue(data, 0, it.key()), it.value());
    QCOMPARE(documentValue(data, 1, "odb_sklad"), QString()); // NULL
    QCOMPARE(documentValue(data, 2, "odb_posta"), QStringLiteral("Morkovice-Slížany"));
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
    QCOMPARE(none.fields, SavedLists::columns());
    QVERIFY(none.rows.isEmpty());
}

QTEST_MAIN(TestReportQuery)
#include "tst_reportquery.moc"
