// The group header: printed before the first row and before every row whose
// group (the value of the band's condition) differs from the row before,
// with the values of its group's first row, and kept with that row: a header
// never ends a page alone. A template without one lays out as before (the
// pagination of tst_reportlayout).

#include "output/ReportLayout.h"

#include <QtTest>

using namespace trasovka;

namespace {

enum Id { Header = 1, Group, Detail, Footer };

ReportItem textItem(int id, double height, const QString &expression)
{
    ReportItem item;
    item.id = id;
    item.geometry = QRectF(0, 0, 190, height);
    item.expression = expression;
    return item;
}

// A4, 10 mm margins: the page header from 10 to 20 mm, the footer line at
// 297 - 10 - 12 = 275 mm.
ReportTemplate grouped(double groupHeight = 8, double detailHeight = 10)
{
    ReportTemplate t;
    ReportBand group{BandKind::GroupHeader, groupHeight, {textItem(Group, groupHeight, QStringLiteral("G [zastavka] [Line#]"))},
                     QStringLiteral("[zastavka]")};
    t.bands = {
        ReportBand{BandKind::PageHeader, 10, {textItem(Header, 10, QStringLiteral("HEADER [Page]"))}},
        group,
        ReportBand{BandKind::Detail, detailHeight, {textItem(Detail, detailHeight, QStringLiteral("[doklad]"))}},
        ReportBand{BandKind::PageFooter, 12, {textItem(Footer, 12, QStringLiteral("strana [Page] / [TotalPages]"))}},
    };
    return t;
}

// A row per stop; the documents are numbered from 1 in the order of the rows.
ReportData stops(const QStringList &stopOfRow)
{
    ReportData data;
    data.fields = {QStringLiteral("zastavka"), QStringLiteral("doklad")};
    for (qsizetype i = 0; i < stopOfRow.size(); ++i)
        data.rows.append({stopOfRow.at(i), QStringLiteral("D%1").arg(i + 1)});
    return data;
}

// What the pages show of the groups and rows, in order: "G <stop> <line>"
// for a header, "D<n>" for a row, "|" between pages.
QStringList sequence(const RenderedReport &r)
{
    QStringList shown;
    for (int page = 0; page < r.pages.size(); ++page) {
        if (page > 0)
            shown.append(QStringLiteral("|"));
        QList<Primitive> body;
        for (const Primitive &p : r.pages[page].primitives)
            if (p.kind == Primitive::Text && (p.sourceItem == Group || p.sourceItem == Detail))
                body.append(p);
        std::stable_sort(body.begin(), body.end(),
                         [](const Primitive &a, const Primitive &b) { return a.rect.top() < b.rect.top(); });
        for (const Primitive &p : body)
            shown.append(p.text.trimmed());
    }
    return shown;
}

} // namespace

class TestReportGroups : public QObject {
    Q_OBJECT

private slots:
    void headersWhereTheGroupChanges_data();
    void headersWhereTheGroupChanges();
    void aHeaderGoesWithItsFirstRow_data();
    void aHeaderGoesWithItsFirstRow();
    void noPageEndsWithAHeader();
    void headerWithoutDetailRows();
};

void TestReportGroups::headersWhereTheGroupChanges_data()
{
    QTest::addColumn<QStringList>("stopOfRow");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no rows") << QStringList{} << QStringList{};
    QTest::newRow("one group") << QStringList{"Jihlava", "Jihlava", "Jihlava"}
                               << QStringList{"G Jihlava 1", "D1", "D2", "D3"};
    QTest::newRow("a group per row") << QStringList{"Jihlava", "Třebíč", "Žďár"}
                                     << QStringList{"G Jihlava 1", "D1", "G Třebíč 2", "D2", "G Žďár 3", "D3"};
    // Groups are runs of rows: a stop visited again is a group again.
    QTest::newRow("a stop again later") << QStringList{"Jihlava", "Jihlava", "Třebíč", "Jihlava"}
                                        << QStringList{"G Jihlava 1", "D1", "D2", "G Třebíč 3", "D3", "G Jihlava 4", "D4"};
    QTest::newRow("an empty value is a group too") << QStringList{"", "", "Třebíč"}
                                                   << QStringList{"G  1", "D1", "D2", "G Třebíč 3", "D3"};
    QTest::newRow("compared exactly") << QStringList{"Jihlava", "jihlava"}
                                      << QStringList{"G Jihlava 1", "D1", "G jihlava 2", "D2"};
}

void TestReportGroups::headersWhereTheGroupChanges()
{
    QFETCH(QStringList, stopOfRow);
    QFETCH(QStringList, expected);
    const RenderedReport r = ReportLayout::layout(grouped(), stops(stopOfRow));
    QCOMPARE(r.pages.size(), 1);
    QCOMPARE(sequence(r), expected);
    // A header lies right above its first row.
    for (const Primitive &p : r.pages.first().primitives) {
        if (p.sourceItem != Group)
            continue;
        const QList<QRectF> below = r.find(0, QStringLiteral("D%1").arg(p.text.section(u' ', -1)));
        QVERIFY(!below.isEmpty());
        QCOMPARE(below.first().top(), p.rect.bottom());
    }
}

void TestReportGroups::aHeaderGoesWithItsFirstRow_data()
{
    // Under the page header (to 20 mm) a first group of rows of 10 mm, its
    // header as high as the second's; the second group's header and its one
    // row come at the page's foot.
    QTest::addColumn<int>("rowsBefore");
    QTest::addColumn<double>("groupHeight");
    QTest::addColumn<bool>("headerOnTheNextPage");
    // 20 + 8 + 24 * 10 = 268: the header (to 276) would cross the footer line.
    QTest::newRow("the header does not fit") << 24 << 8.0 << true;
    // 20 + 8 + 23 * 10 = 258: the header fits (to 266), its row (to 276) not.
    QTest::newRow("the header fits, its row does not") << 23 << 8.0 << true;
    // 20 + 8 + 22 * 10 = 248: header to 256, row to 266.
    QTest::newRow("both fit") << 22 << 8.0 << false;
    // 20 + 3 + 24 * 10 = 263: header to 266, row to 276.
    QTest::newRow("a low header fits, its row does not") << 24 << 3.0 << true;
    // 20 + 3 + 23 * 10 = 253: header to 256, row to 266.
    QTest::newRow("a low header and its row fit") << 23 << 3.0 << false;
}

void TestReportGroups::aHeaderGoesWithItsFirstRow()
{
    QFETCH(int, rowsBefore);
    QFETCH(double, groupHeight);
    QFETCH(bool, headerOnTheNextPage);
    QStringList stopOfRow(rowsBefore, QStringLiteral("Jihlava"));
    stopOfRow << QStringLiteral("Třebíč");
    const RenderedReport r = ReportLayout::layout(grouped(groupHeight), stops(stopOfRow));
    const QString header = QStringLiteral("G Třebíč %1").arg(rowsBefore + 1);
    const QString firstRow = QStringLiteral("D%1").arg(rowsBefore + 1);
    const int page = headerOnTheNextPage ? 1 : 0;
    QCOMPARE(r.pages.size(), page + 1);
    const QList<QRectF> headerAt = r.find(page, header);
    const QList<QRectF> rowAt = r.find(page, firstRow);
    QCOMPARE(headerAt.size(), 1);
    QCOMPARE(rowAt.size(), 1);
    QCOMPARE(rowAt.first().top(), headerAt.first().bottom());
    if (headerOnTheNextPage) {
        // Right under the page header, and the first page ends with the last row before it.
        QCOMPARE(headerAt.first().top(), 20.0);
        const QStringList first = sequence(r).mid(0, sequence(r).indexOf(QStringLiteral("|")));
        QCOMPARE(first.last(), QStringLiteral("D%1").arg(rowsBefore));
    }
    for (int p = 0; p < r.pages.size(); ++p)
        for (const Primitive &primitive : r.pages[p].primitives)
            if (primitive.sourceItem != Footer)
                QVERIFY(primitive.rect.bottom() <= 275 + 1e-9);
}

void TestReportGroups::noPageEndsWithAHeader()
{
    // Groups of one to five rows over many pages, in every position at a page's foot.
    QStringList stopOfRow;
    for (int group = 0; stopOfRow.size() < 400; ++group)
        for (int i = 0; i <= group % 5; ++i)
            stopOfRow.append(QStringLiteral("zastávka %1").arg(group));
    const RenderedReport r = ReportLayout::layout(grouped(6, 9), stops(stopOfRow));
    QVERIFY(r.pages.size() > 10);
    const QStringList shown = sequence(r);
    int rows = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown.at(i).startsWith(u'D'))
            ++rows;
        if (shown.at(i).startsWith(u'G'))
            QVERIFY2(i + 1 < shown.size() && shown.at(i + 1).startsWith(u'D'),
                     qPrintable(QStringLiteral("%1 ends a page").arg(shown.at(i))));
    }
    QCOMPARE(rows, stopOfRow.size());
}

void TestReportGroups::headerWithoutDetailRows()
{
    // Only the headers: one line per group.
    ReportTemplate t = grouped();
    t.bands.removeIf([](const ReportBand &b) { return b.kind == BandKind::Detail; });
    const RenderedReport r = ReportLayout::layout(t, stops({"Jihlava", "Jihlava", "Třebíč"}));
    QCOMPARE(sequence(r), (QStringList{"G Jihlava 1", "G Třebíč 3"}));
}

QTEST_MAIN(TestReportGroups)
#include "tst_reportgroups.moc"
