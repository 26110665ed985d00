// The list's totals per unit: the printed rows' quantities, as the database
// writes them, summed for each unit of the one unit table, in its order, in
// the quantity pattern; units outside the table, texts that are no number and
// totals that print as zero are left out.

#include "app/Units.h"
#include "output/ListReport.h"
#include "output/ReportData.h"

#include <QtTest>

using namespace trasovka;

namespace {

using Loads = QList<QPair<QString, QString>>;

// Rows of the list's fields with the given (quantity, unit) pairs.
ReportData rowsOf(const Loads &loads)
{
    ReportData data;
    data.fields = ListReport::fields();
    const qsizetype quantity = data.fields.indexOf(QStringLiteral("mnozstvi"));
    const qsizetype unit = data.fields.indexOf(QStringLiteral("mj"));
    for (const auto &[q, u] : loads) {
        QStringList row(data.fields.size());
        row[quantity] = q;
        row[unit] = u;
        data.rows.append(row);
    }
    return data;
}

} // namespace

class TestListReport : public QObject {
    Q_OBJECT

private slots:
    void totalsPerUnit_data();
    void totalsPerUnit();
    void everyUnitOfTheTableIsTotalled();
};

void TestListReport::totalsPerUnit_data()
{
    QTest::addColumn<Loads>("loads");
    QTest::addColumn<QString>("totals");
    QTest::newRow("no rows") << Loads{} << QString();
    QTest::newRow("one unit") << Loads{{"25.000", "T"}, {"8.000", "T"}} << "33,000 T";
    // The table's order, whatever the rows' order.
    QTest::newRow("table order") << Loads{{"3.000", "VJ"}, {"25.000", "T"}} << "25,000 T   3,000 VJ";
    QTest::newRow("units in any case, blanks around") << Loads{{"1.500", " vj "}, {"2", "t"}} << "2,000 T   1,500 VJ";
    QTest::newRow("thousands") << Loads{{"1500.250", "KG"}, {"0.750", "KG"}} << "1 501,000 KG";
    QTest::newRow("a unit without totals counts for nothing") << Loads{{"5.000", "KS"}, {"1.000", "L"}} << "1,000 L";
    QTest::newRow("no number counts for nothing") << Loads{{"", "T"}, {"abc", "T"}, {"4.000", "T"}} << "4,000 T";
    QTest::newRow("a zero total is left out") << Loads{{"2.000", "T"}, {"-2.000", "T"}, {"0.000", "VJ"}, {"1.000", "L"}}
                                              << "1,000 L";
    QTest::newRow("decimals summed exactly") << Loads{{"0.100", "T"}, {"0.200", "T"}} << "0,300 T";
}

void TestListReport::totalsPerUnit()
{
    QFETCH(Loads, loads);
    QFETCH(QString, totals);
    QCOMPARE(ListReport::unitTotals(rowsOf(loads)), totals);
}

void TestListReport::everyUnitOfTheTableIsTotalled()
{
    // A unit added to the table needs nothing here.
    Loads loads;
    QStringList expected;
    for (const TotalUnit &unit : Units::totals()) {
        loads.append({QStringLiteral("1.000"), unit.unit});
        expected.append(QStringLiteral("1,000 ") + unit.unit);
    }
    QCOMPARE(ListReport::unitTotals(rowsOf(loads)), expected.join(QStringLiteral("   ")));
}

QTEST_MAIN(TestListReport)
#include "tst_listreport.moc"
