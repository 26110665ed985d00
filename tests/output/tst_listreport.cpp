// The list's totals per unit: the printed rows' quantities, as the database
// writes them, summed for each unit of the one unit table, in its order, in
// the quantity pattern; units outside the table, texts that are no number and
// totals that print as zero are left out. The documents the lines belong to,
// counted apart from the lines. The shipped template's columns, wide enough
// for what the office's documents hold.

#include "app/Units.h"
#include "output/ListReport.h"
#include "output/ReportData.h"
#include "output/ReportLayout.h"
#include "output/ReportFixtures.h"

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
    void documentsAndLinesAreCountedApart_data();
    void documentsAndLinesAreCountedApart();
    void columnsStandApartWithinThePage();
    void columnsHoldTheirContent_data();
    void columnsHoldTheirContent();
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

void TestListReport::documentsAndLinesAreCountedApart_data()
{
    QTest::addColumn<QStringList>("labels"); // the saved label of each line
    QTest::addColumn<int>("documents");
    QTest::newRow("no lines") << QStringList{} << 0;
    QTest::newRow("a line each") << QStringList{"24067/D01", "24068/D01"} << 2;
    QTest::newRow("lines of one document together")
        << QStringList{"24067/D01", "24067/D01", "24067/D01", "240510?/D08"} << 2;
    QTest::newRow("lines of one document apart") << QStringList{"24067/D01", "240510?/D08", "24067/D01"} << 2;
    // The dealer is part of the document: one number, two dealers, two documents.
    QTest::newRow("one number, two dealers") << QStringList{"24067/D01", "24067/D02"} << 2;
}

void TestListReport::documentsAndLinesAreCountedApart()
{
    QFETCH(QStringList, labels);
    QFETCH(int, documents);
    // The lines as the report query gives them: the saved label first, the
    // document set's number (the same for every line here) second.
    const ReportData data = test::listData(int(labels.size()), false, [&](int row) { return labels.at(row); });
    QCOMPARE(ListReport::documentCount(data), documents);
    QCOMPARE(ListReport::rowVariables(data).value(QStringLiteral("doklady")),
             QStringLiteral("'%1'").arg(documents));

    const RenderedReport r = ReportLayout::layout(test::shippedTemplate(), data);
    QStringList texts;
    for (const Primitive &p : r.pages.last().primitives)
        texts << p.text;
    const QString counts = QStringLiteral("Počet dokladů: %1   Počet řádků: %2").arg(documents).arg(labels.size());
    QVERIFY2(texts.contains(counts), qPrintable(texts.join(u'|')));
}

// The detail band's cells lie side by side (the post office above its store)
// within the 190 mm between the margins, and the column heads above them.
void TestListReport::columnsStandApartWithinThePage()
{
    const ReportTemplate report = test::shippedTemplate();
    for (const BandKind kind : {BandKind::ColumnHeader, BandKind::Detail}) {
        const ReportBand *band = report.band(kind);
        QVERIFY(band);
        QList<QRectF> cells;
        for (const ReportItem &item : band->items) {
            if (item.kind == ItemKind::Line)
                continue;
            QVERIFY2(item.geometry.left() >= 0 && item.geometry.right() <= 190.0 + 1e-9, qPrintable(item.expression));
            for (const QRectF &other : std::as_const(cells))
                QVERIFY2(!other.intersects(item.geometry), qPrintable(item.expression));
            cells << item.geometry;
        }
    }
}

void TestListReport::columnsHoldTheirContent_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("printed"); // empty: the value whole; "…" at its end: at least this, cut
    // The longest of their kind in the office's documents.
    QTest::newRow("label") << "cislodokla" << "2405101234/D08" << "";
    QTest::newRow("customer, on two lines") << "odb_podnik" << "Josef Dvořák, soukromý zemědělec" << "";
    QTest::newRow("postal code") << "odb_psc" << "789 01" << "";
    QTest::newRow("post office") << "odb_posta" << "Jaroměřice nad Rokytnou" << "";
    QTest::newRow("post office of four words") << "odb_posta" << "Nové Město na Moravě" << "";
    QTest::newRow("store") << "odb_sklad" << "sklad Hrotovická" << "";
    QTest::newRow("store of a shop") << "odb_sklad" << "prodejna Palackého" << "";
    QTest::newRow("goods, on two lines") << "nazevosiva" << "Ječmen ozimý KWS Meridian C1" << "";
    QTest::newRow("quantity") << "mnozstvi" << "123456.789" << "123 456,789";
    // What cannot fit is cut, and says so.
    QTest::newRow("a post office too long") << "odb_posta" << "Brandýs nad Labem-Stará Boleslav a okolí"
                                            << "Brandýs nad Labem-…";
}

void TestListReport::columnsHoldTheirContent()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, printed);
    ReportData data = test::listData(1, false);
    // The first column of a name: the saved label where the set's number has the same.
    data.rows[0][data.fields.indexOf(field)] = value;
    const RenderedReport r = ReportLayout::layout(test::shippedTemplate(), data);
    QStringList texts;
    for (const Primitive &p : r.pages.first().primitives)
        if (p.kind == Primitive::Text)
            texts << p.text;
    if (printed.isEmpty()) {
        QVERIFY2(texts.contains(value), qPrintable(texts.join(u'|')));
    } else if (printed.endsWith(u'…')) {
        const auto cut = std::find_if(texts.cbegin(), texts.cend(), [&](const QString &t) {
            return t.endsWith(u'…') && value.startsWith(t.chopped(1));
        });
        QVERIFY2(cut != texts.cend(), qPrintable(texts.join(u'|')));
        QVERIFY2(cut->startsWith(printed.chopped(1)), qPrintable(*cut));
    } else {
        QVERIFY2(texts.contains(printed), qPrintable(texts.join(u'|')));
    }
}

QTEST_MAIN(TestListReport)
#include "tst_listreport.moc"
