// The report laid out as pages of primitives: where the pages break, the
// headers on every page, nothing below the footer line, "strana k / N", the
// summary after the last row, names and conditions filled from the data, the
// built-in page without a template, and the shipped seznam.fr3 over a list
// with document or batch barcodes. Painting into images is checked for its
// placement: the page fills its target and leaves the margins empty.

#include "output/ReportExpression.h"
#include "output/ReportFixtures.h"
#include "output/ReportLayout.h"

#include <QPainter>
#include <QtTest>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// Item ids start at 1. Each id is copied into the sourceItem of the primitives laid out for that
// item, and the helpers below use it to pick one band's output off a page.
enum Id { Title = 1, Header, Columns, Detail, Summary, Footer };

// Items span the 190 mm between the 10 mm side margins. Geometry is relative to the band and the
// layout shifts it by the margin, so x 0 lands at x 10 on the page.
ReportItem textItem(int id, double height, const QString &expression)
{
    ReportItem item;
    item.id = id;
    item.geometry = QRectF(0, 0, 190, height);
    item.expression = expression;
    return item;
}

ReportBand band(BandKind kind, double height, const QList<ReportItem> &items)
{
    return ReportBand{kind, height, items};
}

// A4, 10 mm margins: the footer line at 297 - 10 - 12 = 275 mm. The first page
// starts its rows at 10 + 20 + 10 + 5 = 45 mm and holds 23 of them exactly,
// the others at 25 mm and hold 25 exactly.
ReportTemplate blocks()
{
    ReportTemplate t;
    // Each band is exactly as tall as its single item, so the item rects checked below are also
    // the band positions.
    t.bands = {
        band(BandKind::ReportTitle, 20, {textItem(Title, 20, QStringLiteral("TITLE"))}),
        band(BandKind::PageHeader, 10, {textItem(Header, 10, QStringLiteral("HEADER [Page]"))}),
        band(BandKind::ColumnHeader, 5, {textItem(Columns, 5, QStringLiteral("COLUMNS"))}),
        band(BandKind::Detail, 10, {textItem(Detail, 10, QStringLiteral("[cislodokla]"))}),
        band(BandKind::Summary, 15, {textItem(Summary, 15, QStringLiteral("SUMMARY [Count#]"))}),
        band(BandKind::PageFooter, 12, {textItem(Footer, 12, QStringLiteral("strana [Page] / [TotalPages]"))}),
    };
    return t;
}

// On every page, everything but the footer item must end at or above this line.
constexpr double kFooterTop = 275;

// Returns the primitives of one page that came from the given item id. page must be a valid index
// into pages.
QList<Primitive> from(const RenderedReport &r, int page, int item)
{
    QList<Primitive> found;
    for (const Primitive &p : r.pages[page].primitives)
        if (p.sourceItem == item)
            found.append(p);
    return found;
}

// Keeps only Text primitives, so a barcode drawn by the same item adds no entry.
QStringList texts(const RenderedReport &r, int page, int item)
{
    QStringList found;
    for (const Primitive &p : from(r, page, item))
        if (p.kind == Primitive::Text)
            found.append(p.text);
    return found;
}

// Collects text from every item on the page. This serves templates such as the shipped one, whose
// item ids the tests do not name.
QStringList allTexts(const RenderedReport &r, int page)
{
    QStringList found;
    for (const Primitive &p : r.pages[page].primitives)
        if (p.kind == Primitive::Text)
            found.append(p.text);
    return found;
}

// The text of a one-item report over the data's first row.
QString printed(const QString &expression, const ReportData &data, const QString &printIf = QString())
{
    // Uses only a Detail band, so the item is laid out once per data row. An empty result becomes
    // a marker, so a suppressed item differs from one that printed empty text. Several runs are
    // joined with '|' so each stays visible.
    ReportTemplate t;
    ReportItem item = textItem(1, 10, expression);
    item.printIf = printIf;
    t.bands = {band(BandKind::Detail, 10, {item})};
    const RenderedReport r = ReportLayout::layout(t, data);
    const QStringList found = texts(r, 0, 1);
    return found.isEmpty() ? QStringLiteral("<not printed>") : found.join(u'|');
}

// Compares each pixel of the inclusive area with exact white, so even a faint antialiased edge
// counts as ink.
bool isWhite(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// Counts pixels whose grey level is below 128, that is, darker than mid grey.
int darkPixels(const QImage &image, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
    return dark;
}

} // namespace

class TestReportLayout : public QObject {
    Q_OBJECT

private slots:
    void pagination_data();
    void pagination();
    void everyPageHasItsHeaders();
    void nothingCrossesTheFooterLine();
    void pageNumbersCountAllPages();
    void summaryFollowsTheLastRow();
    void bandTallerThanThePageStillEnds();
    void builtInLayoutPrintsOnlyThePageNumber();

    void names_data();
    void names();
    void conditions_data();
    void conditions();
    void dataValues_data();
    void dataValues();

    void shippedTemplateWithDocumentBarcodes();
    void shippedTemplateWithBatchBarcode();
    void shippedTemplateWithoutRows();
    void findGivesTheTextRuns();

    void pageImageHasItsResolution();
    void pageImageLeavesTheMarginsEmpty();
    void paintPageFillsOnlyItsTarget();
};

void TestReportLayout::pagination_data()
{
    // Expected rows per page. The 15 mm summary moves to a page of its own once the last rows
    // leave less than 15 mm above the footer line.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("rowsPerPage");
    // With no rows there is still one page, carrying the summary and no detail.
    QTest::newRow("no rows") << 0 << QList<int>{0};
    QTest::newRow("one row") << 1 << QList<int>{1};
    // 21 rows end at 45 + 210 = 255 mm, so the summary ends at 270 mm, inside 275. With 22 rows
    // the rows end at 265 mm and the summary would reach 280 mm, so it moves to a second page with
    // no rows.
    QTest::newRow("summary just fits") << 21 << QList<int>{21};
    QTest::newRow("summary goes on alone") << 22 << QList<int>{22, 0};
    QTest::newRow("first page exactly full") << 23 << QList<int>{23, 0};
    QTest::newRow("one row over") << 24 << QList<int>{23, 1};
    // With 46 rows, page two holds 23 rows ending at 25 + 230 = 255 mm, leaving room for the
    // summary. One more row pushes the summary to a third page.
    QTest::newRow("second page with its summary") << 46 << QList<int>{23, 23};
    QTest::newRow("summary to a third page") << 47 << QList<int>{23, 24, 0};
    QTest::newRow("second page exactly full") << 48 << QList<int>{23, 25, 0};
    // For 2,000 rows, page one takes 23 and 1,977 = 79 × 25 + 2 remain. That gives 79 full pages
    // and a last page with 2 rows, whose summary fits below them. The loop caps each page at 25.
    QList<int> long2000{23};
    for (int left = 2000 - 23; left > 0; left -= 25)
        long2000.append(std::min(left, 25));
    QTest::newRow("2,000 rows") << 2000 << long2000;
}

void TestReportLayout::pagination()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, rowsPerPage);
    const ReportData data = listData(rows, false);
    const RenderedReport r = ReportLayout::layout(blocks(), data);
    // The page size is reported in millimetres; here it is A4 portrait.
    QCOMPARE(r.pageSize, QSizeF(210, 297));
    QList<int> counted;
    QStringList labels;
    for (int page = 0; page < r.pages.size(); ++page) {
        const QStringList onPage = texts(r, page, Detail);
        counted.append(int(onPage.size()));
        labels += onPage;
    }
    QCOMPARE(counted, rowsPerPage);
    // Every row once, in order, across the page breaks.
    QStringList expected;
    for (int i = 0; i < rows; ++i)
        expected.append(label(i));
    QCOMPARE(labels, expected);
    // The summary appears once, on the last page only, even when that page has no rows.
    for (int page = 0; page < r.pages.size(); ++page)
        QCOMPARE(texts(r, page, Summary).size(), page == r.pages.size() - 1 ? 1 : 0);
}

void TestReportLayout::everyPageHasItsHeaders()
{
    // 60 rows split 23 + 25 + 12 over three pages.
    const RenderedReport r = ReportLayout::layout(blocks(), listData(60, false));
    QCOMPARE(r.pages.size(), 3);
    for (int page = 0; page < r.pages.size(); ++page) {
        const bool first = page == 0;
        // The title prints on page one only. Page and column headers print on every page, with
        // [Page] evaluated per page.
        QCOMPARE(texts(r, page, Title).size(), first ? 1 : 0);
        QCOMPARE(texts(r, page, Header), QStringList{QStringLiteral("HEADER %1").arg(page + 1)});
        QCOMPARE(texts(r, page, Columns), QStringList{QStringLiteral("COLUMNS")});
        // On page one the 20 mm title pushes the page header down. On later pages the header
        // starts at the top margin. The column header follows 10 mm below the header top and the
        // first row 15 mm below it.
        const double headerTop = first ? 30 : 10;
        QCOMPARE(from(r, page, Header).first().rect, QRectF(10, headerTop, 190, 10));
        QCOMPARE(from(r, page, Columns).first().rect.top(), headerTop + 10);
        QCOMPARE(from(r, page, Detail).first().rect.top(), headerTop + 15);
    }
    QCOMPARE(from(r, 0, Title).first().rect, QRectF(10, 10, 190, 20));
}

void TestReportLayout::nothingCrossesTheFooterLine()
{
    // 100 rows need five pages (23 + 25 + 25 + 25 + 2), so the check covers several breaks.
    const RenderedReport r = ReportLayout::layout(blocks(), listData(100, false));
    QVERIFY(r.pages.size() > 3);
    for (int page = 0; page < r.pages.size(); ++page) {
        for (const Primitive &p : r.pages[page].primitives) {
            // The footer sits at a fixed spot on every page, and every other primitive must end at
            // or above it. The 1e-9 allows for rounding in summed band heights.
            if (p.sourceItem == Footer)
                QCOMPARE(p.rect, QRectF(10, kFooterTop, 190, 12));
            else
                QVERIFY2(p.rect.bottom() <= kFooterTop + 1e-9,
                         qPrintable(QStringLiteral("page %1: %2 ends at %3 mm").arg(page + 1).arg(p.text).arg(p.rect.bottom())));
        }
        // Exactly one footer per page.
        QCOMPARE(from(r, page, Footer).size(), 1);
    }
}

void TestReportLayout::pageNumbersCountAllPages()
{
    // [TotalPages] needs the final page count while earlier pages are already laid out, so every
    // footer of the three pages must read 3.
    const RenderedReport r = ReportLayout::layout(blocks(), listData(60, false));
    for (int page = 0; page < r.pages.size(); ++page)
        QCOMPARE(texts(r, page, Footer), QStringList{QStringLiteral("strana %1 / 3").arg(page + 1)});
}

void TestReportLayout::summaryFollowsTheLastRow()
{
    // 30 rows: 23 on page one and the remaining 7 on page two.
    const RenderedReport r = ReportLayout::layout(blocks(), listData(30, false));
    QCOMPARE(r.pages.size(), 2);
    const QList<Primitive> rows = from(r, 1, Detail);
    QCOMPARE(rows.size(), 7);
    QCOMPARE(rows.last().text, label(29));
    const QList<Primitive> summary = from(r, 1, Summary);
    QCOMPARE(summary.size(), 1);
    // [Count#] in the summary counts every row of the report, not only those on its page.
    QCOMPARE(summary.first().text, QStringLiteral("SUMMARY 30"));
    // There is no gap: the summary starts exactly where the last row ends, at 25 + 70 = 95 mm.
    QCOMPARE(summary.first().rect.top(), rows.last().rect.bottom());
}

void TestReportLayout::bandTallerThanThePageStillEnds()
{
    // Both bands are taller than the whole page. The layout must still place each one and finish
    // rather than breaking pages endlessly.
    ReportTemplate t = blocks();
    t.band(BandKind::Detail)->height = 400;
    t.band(BandKind::ReportTitle)->height = 500;
    const RenderedReport r = ReportLayout::layout(t, listData(3, false));
    // A row per page, the summary on a page of its own.
    QCOMPARE(r.pages.size(), 4);
    for (int page = 0; page < 3; ++page)
        QCOMPARE(texts(r, page, Detail), QStringList{label(page)});
    QCOMPARE(texts(r, 3, Summary).size(), 1);
}

void TestReportLayout::builtInLayoutPrintsOnlyThePageNumber()
{
    // The built-in template ignores the 30 rows entirely and yields one page carrying only its
    // page number.
    const RenderedReport r = ReportLayout::layout(ReportTemplate::builtIn(), listData(30, false));
    QCOMPARE(r.pageSize, QSizeF(210, 297));
    QCOMPARE(r.pages.size(), 1);
    QCOMPARE(r.pages[0].primitives.size(), 1);
    const Primitive &number = r.pages[0].primitives.first();
    QCOMPARE(number.kind, Primitive::Text);
    QCOMPARE(number.text, QStringLiteral("1"));
    // Only the horizontal alignment bits are compared, so any vertical alignment passes.
    QCOMPARE(number.alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // At the right of the footer, on the bottom margin.
    QCOMPARE(number.rect.right(), 200.0);
    // 200 = 210 − 10 and 287 = 297 − 10, so the number touches the right and bottom margins.
    QCOMPARE(number.rect.bottom(), 287.0);
}

void TestReportLayout::names_data()
{
    // Each expression is printed over the first row of listData(1), with odb_podnik overwritten
    // below.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    QTest::newRow("field") << "[cislodokla]" << "12345/D00";
    QTest::newRow("field in any case") << "[CisloDokla]" << "12345/D00";
    QTest::newRow("spaces inside the brackets") << "[ odb_psc ]" << "591 01";
    // typ exists both as a row field and as a variable. A bare name picks the field, and the var:
    // and field: prefixes choose explicitly.
    QTest::newRow("the field before the variable") << "[typ]" << "OBJ";
    QTest::newRow("the variable by its prefix") << "Seznam – [var:typ]" << "Seznam – příkazy";
    QTest::newRow("the field by its prefix") << "[field:typ]" << "OBJ";
    QTest::newRow("variable") << "[Stred]" << "Jihlava, Třebíč";
    QTest::newRow("variable in any case") << "[stred]" << "Jihlava, Třebíč";
    // An unknown name vanishes. An unclosed bracket and empty brackets stay as literal text.
    QTest::newRow("unknown name prints nothing") << "a[nic]b" << "ab";
    QTest::newRow("page of pages") << "strana [Page] / [TotalPages]" << "strana 1 / 1";
    QTest::newRow("date and time of the print") << "[Date] [Time]" << "05.11.2023 10:30:15";
    QTest::newRow("row number and count") << "[Line#]. z [Count#]" << "1. z 1";
    QTest::newRow("a bracket left open") << "a [b" << "a [b";
    QTest::newRow("empty brackets") << "[]" << "[]";
    // odb_podnik holds bracketed names itself. Substitution is a single pass, so those names print
    // literally instead of being expanded.
    QTest::newRow("a value is not read again") << "[odb_podnik]" << "Firma [Page] [Stred]";
    QTest::newRow("several names") << "[odb_psc] [odb_posta]" << "591 01 Žďár nad Sázavou";
}

void TestReportLayout::names()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    ReportData data = listData(1, false);
    // Finds the field's index by name and overwrites it in the first row, so the 'not read again'
    // case has brackets in its value.
    data.rows[0][data.fields.indexOf(QStringLiteral("odb_podnik"))] = QStringLiteral("Firma [Page] [Stred]");
    QCOMPARE(printed(expression, data), expected);
}

void TestReportLayout::conditions_data()
{
    QTest::addColumn<QString>("printIf");
    QTest::addColumn<bool>("prints");
    // A condition compares one name with a single-quoted literal using = or <>. An empty condition
    // always prints.
    QTest::newRow("none") << "" << true;
    QTest::newRow("variable equal") << "[skupina] = 'N'" << true;
    QTest::newRow("variable not equal") << "[skupina] = 'A'" << false;
    QTest::newRow("different") << "[skupina] <> 'A'" << true;
    QTest::newRow("different, but the same") << "[skupina] <> 'N'" << false;
    QTest::newRow("no spaces") << "[skupina]='N'" << true;
    QTest::newRow("field") << "[typ] = 'OBJ'" << true;
    // The comparison is case-sensitive, so 'obj' does not match the field value OBJ.
    QTest::newRow("text compared exactly") << "[typ] = 'obj'" << false;
    QTest::newRow("page") << "[Page] = '1'" << true;
    QTest::newRow("not on the first page") << "[Page] <> '1'" << false;
    QTest::newRow("quote inside") << "[Stred] = 'Jihlava, Třebíč'" << true;
    // An unknown name reads as empty text, so it equals the empty literal.
    QTest::newRow("unknown name is empty") << "[nic] = ''" << true;
}

void TestReportLayout::conditions()
{
    QFETCH(QString, printIf);
    QFETCH(bool, prints);
    // Every condition must parse, so a false result below means the condition evaluated false, not
    // that it was rejected.
    QVERIFY(ReportExpression::parseCondition(printIf).has_value());
    // The item text is x, and it prints only when the condition holds.
    QCOMPARE(printed(QStringLiteral("x"), listData(1, false), printIf) == QLatin1String("x"), prints);
}

void TestReportLayout::dataValues_data()
{
    // In data.value(), a row index looks in the row's fields first, and a name missing from the
    // row falls back to the variables. Variables are stored with their quotes.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("field of the row") << 1 << "cislodokla" << "12346/D01";
    // Field names match in any case. Where two fields share a name, the first one wins.
    QTest::newRow("first of two fields of the name") << 0 << "CISLODOKLA" << "12345/D00";
    QTest::newRow("variable") << 0 << "typ_variable" << "příkazy";
    // Row -1 skips the fields and reads the variable typ directly.
    QTest::newRow("variable, no row") << -1 << "typ" << "příkazy";
    QTest::newRow("field of the row, not the variable") << 0 << "typ" << "OBJ";
    // A value in single quotes loses them, and doubled inner quotes become one. Anything else,
    // spaces included, is returned unchanged; a lone quote does not count as quoted.
    QTest::newRow("quotes doubled inside") << 0 << "quoted" << "ZD 'Vysočina'";
    QTest::newRow("not quoted: as it stands") << 0 << "plain" << " 12 ";
    QTest::newRow("a lone quote") << 0 << "lone" << "'";
    QTest::newRow("empty text") << 0 << "empty" << "";
    QTest::newRow("unknown") << 0 << "nic" << "";
    // A row past the end gives empty text rather than failing.
    QTest::newRow("row out of range") << 5 << "cislodokla" << "";
}

void TestReportLayout::dataValues()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    ReportData data = listData(2, false);
    // Variables are inserted as raw strings, quotes included; value() has to unquote them.
    data.variables.insert(QStringLiteral("typ_variable"), QStringLiteral("'příkazy'"));
    data.variables.insert(QStringLiteral("quoted"), QStringLiteral("'ZD ''Vysočina'''"));
    data.variables.insert(QStringLiteral("plain"), QStringLiteral(" 12 "));
    data.variables.insert(QStringLiteral("lone"), QStringLiteral("'"));
    data.variables.insert(QStringLiteral("empty"), QStringLiteral("''"));
    QCOMPARE(data.value(row, name), expected);
}

void TestReportLayout::shippedTemplateWithDocumentBarcodes()
{
    // 45 rows fill three pages of the shipped template.
    const ReportData data = listData(45, false);
    const RenderedReport r = ReportLayout::layout(shippedTemplate(), data);
    QCOMPARE(r.pages.size(), 3);
    const QStringList first = allTexts(r, 0);
    QVERIFY2(first.contains(QStringLiteral("Seznam – příkazy")), qPrintable(first.join(u'|')));
    QVERIFY(first.contains(QStringLiteral("Střediska: Jihlava, Třebíč")));
    QVERIFY(first.contains(QStringLiteral("Vytištěno: 05.11.2023 10:30:15")));
    QVERIFY(first.contains(QStringLiteral("Čárový kód")));
    // The list's column headings all appear on page one.
    for (const char *column : {"Doklad", "Odběratel", "PSČ", "Pošta, sklad", "Zboží", "Množství", "MJ"})
        QVERIFY2(first.contains(QString::fromUtf8(column)), column);
    // The running head is for the pages after the first.
    QVERIFY(!first.contains(QStringLiteral("Seznam – příkazy, střediska Jihlava, Třebíč")));
    QVERIFY(allTexts(r, 1).contains(QStringLiteral("Seznam – příkazy, střediska Jihlava, Třebíč")));
    QVERIFY(allTexts(r, 1).contains(QStringLiteral("Odběratel")));

    // Walks Bars primitives in page order. Each must carry the next row's barcode text and
    // non-empty bars, so there is one barcode per row, in row order, and none extra.
    int row = 0;
    for (int page = 0; page < r.pages.size(); ++page) {
        QVERIFY(allTexts(r, page).contains(QStringLiteral("strana %1 / 3").arg(page + 1)));
        for (const Primitive &p : r.pages[page].primitives) {
            if (p.kind != Primitive::Bars)
                continue;
            QVERIFY2(row < data.rows.size(), "a barcode besides those of the rows");
            QCOMPARE(p.text, carkod(data, row));
            QVERIFY(!p.bars.isEmpty());
            ++row;
        }
    }
    // All 45 rows were matched.
    QCOMPARE(row, 45);
    const QStringList last = allTexts(r, 2);
    // The summary counts documents and rows and totals the quantities per unit. Thousands are
    // separated by a space, with a decimal comma and three decimals.
    QVERIFY(last.contains(QStringLiteral("Počet dokladů: 45   Počet řádků: 45")));
    QVERIFY2(last.contains(QStringLiteral("Celkem: 1 322,500 T   1 265,000 VJ")), qPrintable(last.join(u'|')));
    // The last row's cells, from label(44) to its unit, print on the final page.
    for (const QString &cell : {label(44), QStringLiteral("Zemědělské družstvo Žďár č. 45"), QStringLiteral("591 01"),
                                QStringLiteral("Žďár nad Sázavou"), QStringLiteral("sklad 2"), QStringLiteral("45."),
                                QStringLiteral("Pšenice ozimá"), QStringLiteral("112,500"), QStringLiteral("T")})
        QVERIFY2(last.contains(cell), qPrintable(cell));
}

void TestReportLayout::shippedTemplateWithBatchBarcode()
{
    // With batch data the rows share one barcode instead of having one each.
    const ReportData data = listData(45, true);
    const RenderedReport r = ReportLayout::layout(shippedTemplate(), data);
    QList<Primitive> bars;
    for (int page = 0; page < r.pages.size(); ++page)
        for (const Primitive &p : r.pages[page].primitives)
            if (p.kind == Primitive::Bars)
                bars.append(p);
    // One large barcode on top of the first page.
    QCOMPARE(bars.size(), 1);
    QCOMPARE(bars.first().text, QStringLiteral("550023110537815"));
    // The barcode is at least 80 × 20 mm and lies entirely above 45 mm on page one.
    QVERIFY(bars.first().rect.width() >= 80);
    QVERIFY(bars.first().rect.height() >= 20);
    QVERIFY(bars.first().rect.bottom() < 45);
    QVERIFY(r.find(0, QStringLiteral("550023110537815")).size() == 1); // its digits under it
    // There is no barcode column heading when rows carry no barcode of their own.
    QVERIFY(!allTexts(r, 0).contains(QStringLiteral("Čárový kód")));
}

void TestReportLayout::shippedTemplateWithoutRows()
{
    // Zero rows still give one page, with the summary counts at 0.
    const RenderedReport r = ReportLayout::layout(shippedTemplate(), listData(0, true));
    QCOMPARE(r.pages.size(), 1);
    QVERIFY(allTexts(r, 0).contains(QStringLiteral("Počet dokladů: 0   Počet řádků: 0")));
    QVERIFY(allTexts(r, 0).contains(QStringLiteral("strana 1 / 1")));
    // No totals, and no label for them either.
    for (const QString &text : allTexts(r, 0))
        QVERIFY2(!text.startsWith(QStringLiteral("Celkem")), qPrintable(text));
}

void TestReportLayout::findGivesTheTextRuns()
{
    // 30 rows: on page one the rows start at 45, 55 and so on, in mm.
    const RenderedReport r = ReportLayout::layout(blocks(), listData(30, false));
    // Matching ignores case. The second row's label is found at 45 + 10 = 55 mm, and the whole
    // item box is returned.
    QCOMPARE(r.find(0, QStringLiteral("12346/d01")), QList<QRectF>{QRectF(10, 55, 190, 10)});
    QCOMPARE(r.find(1, QStringLiteral("strana")).size(), 1);
    // There is one hit per row label on page one, 23 in all, and no header or footer text contains
    // /d.
    QCOMPARE(r.find(0, QStringLiteral("/d")).size(), 23);
    // An empty search text, and a page past the last one, each return an empty list.
    QVERIFY(r.find(0, QString()).isEmpty());
    QVERIFY(r.find(2, QStringLiteral("strana")).isEmpty());
}

void TestReportLayout::pageImageHasItsResolution()
{
    const RenderedReport r = ReportLayout::layout(blocks(), listData(3, false));
    // At 150 dpi an A4 page is 210 / 25.4 × 150 ≈ 1240 by 297 / 25.4 × 150 ≈ 1754 pixels. 150 dpi
    // is 150 / 0.0254 ≈ 5906 dots per metre.
    const QImage image = ReportLayout::pageImage(r, 0, 150);
    QCOMPARE(image.size(), QSize(1240, 1754));
    QCOMPARE(image.dotsPerMeterX(), 5906);
    QCOMPARE(image.dotsPerMeterY(), 5906);
    // A three-row report has one page, so page 1 gives a null image.
    QVERIFY(ReportLayout::pageImage(r, 1, 150).isNull());
}

void TestReportLayout::pageImageLeavesTheMarginsEmpty()
{
    const ReportData data = listData(60, false);
    const RenderedReport r = ReportLayout::layout(shippedTemplate(), data);
    QCOMPARE(r.pages.size(), 3);
    for (int page = 0; page < 2; ++page) {
        const QImage image = ReportLayout::pageImage(r, page, 100);
        // Pixels per millimetre at 100 dpi, about 3.94.
        const double px = 100 / 25.4;
        // 10 mm is 39.37 px. Truncating to 39 and subtracting one gives a 38 px strip that stays
        // inside the margin.
        const int margin = int(10 * px) - 1;
        QVERIFY(isWhite(image, QRect(0, 0, image.width(), margin)));
        QVERIFY(isWhite(image, QRect(0, image.height() - margin, image.width(), margin)));
        QVERIFY(isWhite(image, QRect(0, 0, margin, image.height())));
        QVERIFY(isWhite(image, QRect(image.width() - margin, 0, margin, image.height())));
        // The page number is painted where the layout put it.
        const QList<QRectF> number = r.find(page, QStringLiteral("strana %1 / 3").arg(page + 1));
        QCOMPARE(number.size(), 1);
        const QRectF box = number.first();
        // The layout's mm rect, scaled to pixels, must hold ink, so the number was painted where
        // it was laid out.
        QVERIFY(darkPixels(image, QRectF(box.topLeft() * px, box.size() * px).toRect()) > 50);
    }
}

void TestReportLayout::paintPageFillsOnlyItsTarget()
{
    // The preview paints a page into part of its widget.
    const RenderedReport r = ReportLayout::layout(shippedTemplate(), listData(20, false));
    // The grey canvas is larger than the target, so any painting outside the target shows up as
    // non-grey.
    QImage canvas(500, 500, QImage::Format_RGB32);
    canvas.fill(Qt::gray);
    const QRectF target(100, 50, 210, 297); // a pixel per millimetre
    {
        QPainter painter(&canvas);
        // The caller fills the target white, as the preview does, before painting the page into
        // it.
        painter.fillRect(target, Qt::white);
        ReportLayout::paintPage(painter, r, 0, target);
    }
    // Pixel centres are tested, so a pixel only partly covered by the target is judged by its
    // middle.
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (!target.contains(QPointF(x + 0.5, y + 0.5)) && canvas.pixel(x, y) != QColor(Qt::gray).rgb())
                QFAIL(qPrintable(QStringLiteral("painted outside the target at %1,%2").arg(x).arg(y)));
    // The title's first letters at 10 mm from the target's corner.
    QVERIFY(darkPixels(canvas, QRect(110, 60, 40, 10)) > 20);
}

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
