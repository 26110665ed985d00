// Texts in their cells: a text too long for its item is cut where the item
// ends and marked with "…" (at the end, or per its alignment; a wrapped text
// keeps the lines that fit), the search sees it as printed, and the page
// image shows no ink outside the item. Quantities the database writes with a
// decimal point print in the overview's pattern through [name:quantity]; a
// name the expressions cannot read is refused with its reason and printed as
// written.

#include "output/ReportExpression.h"
#include "output/ReportLayout.h"

#include <QtTest>

using namespace trasovka;

namespace {

// ids that textsOf uses to tell the cell's text primitives from the neighbour's; the neighbour
// sits flush against the cell's right edge, so ink leaking from the cell lands where the neighbour
// would print.
constexpr int kCell = 1;
constexpr int kNeighbour = 2;
// The single mark of a cut; the tests look for it at the start, end or inside the printed text and
// require exactly one of it.
const QString kEllipsis(QChar(0x2026));

// Long enough to overflow every cell size below; its last word, "Moravě", is what the search test
// expects the cut to have dropped.
const QString kLongName =
    QStringLiteral("Zemědělské družstvo vlastníků Žďár nad Sázavou a okolí, odštěpný závod Nové Město na Moravě");

// One detail band with the cell under test at 20 mm and, to its right, a
// neighbour that prints nothing unless told.
ReportTemplate cellTemplate(const QSizeF &size, Qt::Alignment alignment, bool wrap, const QString &expression)
{
    ReportItem cell;
    cell.id = kCell;
    cell.geometry = QRectF(QPointF(20, 2), size);
    cell.expression = expression;
    cell.alignment = alignment;
    cell.wordWrap = wrap;
    cell.font.pointSize = 9;
    ReportItem neighbour;
    neighbour.id = kNeighbour;
    // The neighbour begins where the cell ends: a 30 mm cell at 20 mm puts it at 50 to 90 mm, with
    // the cell's height.
    neighbour.geometry = QRectF(20 + size.width(), 2, 40, size.height());
    // cellData leaves soused empty, so this item prints no text, and
    // nothingIsPaintedOutsideTheItem checks that it does not.
    neighbour.expression = QStringLiteral("[soused]");
    ReportTemplate t;
    t.bands = {ReportBand{BandKind::Detail, 20, {cell, neighbour}}};
    return t;
}

ReportData cellData(const QString &value, const QString &quantity = QString())
{
    ReportData data;
    // The field order matches the row's values below; the expressions read odb_podnik, mnozstvi
    // and soused by these names.
    data.fields = {QStringLiteral("odb_podnik"), QStringLiteral("mnozstvi"), QStringLiteral("soused")};
    data.rows = {{value, quantity, QString()}};
    data.printed = QDateTime(QDate(2023, 11, 5), QTime(10, 30, 15));
    return data;
}

// Only the first page is searched; one row in one detail band fits on it.
QList<Primitive> textsOf(const RenderedReport &r, int item)
{
    QList<Primitive> found;
    for (const Primitive &p : r.pages.first().primitives)
        if (p.sourceItem == item && p.kind == Primitive::Text)
            found.append(p);
    return found;
}

QString printedText(const ReportTemplate &t, const ReportData &data)
{
    const QList<Primitive> texts = textsOf(ReportLayout::layout(t, data), kCell);
    // A sentinel rather than an empty string, so a cell that printed nothing differs from one that
    // printed an empty text; the quantities row "empty" expects it.
    return texts.isEmpty() ? QStringLiteral("<not printed>") : texts.first().text;
}

// Where the single ellipsis is expected; the rows pair it with the alignment: left with End, right
// with Start, centred with Middle.
enum class Cut { None, End, Start, Middle };

} // namespace

// Needed for QTest::addColumn<Cut> and QFETCH to accept the enum.
Q_DECLARE_METATYPE(Cut)

class TestReportText : public QObject {
    Q_OBJECT

private slots:
    void longTextIsCutAtItsItem_data();
    void longTextIsCutAtItsItem();
    void nothingIsPaintedOutsideTheItem_data();
    void nothingIsPaintedOutsideTheItem();
    void searchSeesTheTextAsPrinted();

    void quantities_data();
    void quantities();
    void quantityInAVariableAndACondition();
    void malformedNames_data();
    void malformedNames();
};

void TestReportText::longTextIsCutAtItsItem_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<Qt::Alignment>("alignment");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<Cut>("cut");
    QTest::addColumn<int>("lines");
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment top = Qt::AlignLeft | Qt::AlignTop;
    QTest::newRow("fits") << QStringLiteral("ZD Mořkovice") << QSizeF(30, 5) << left << false << Cut::None << 1;
    QTest::newRow("one line, cut at its end") << kLongName << QSizeF(30, 5) << left << false << Cut::End << 1;
    QTest::newRow("right-aligned, cut at its start")
        << kLongName << QSizeF(30, 5) << (Qt::AlignRight | Qt::AlignVCenter) << false << Cut::Start << 1;
    QTest::newRow("centred, cut in its middle")
        << kLongName << QSizeF(30, 5) << Qt::Alignment(Qt::AlignCenter) << false << Cut::Middle << 1;
    QTest::newRow("wrapped, two lines fit") << kLongName << QSizeF(30, 11) << top << true << Cut::End << 2;
    // Half a millimetre more height lets a third line fit, so the two rows pin down where the line
    // count changes.
    QTest::newRow("wrapped, three lines fit") << kLongName << QSizeF(30, 11.5) << top << true << Cut::End << 3;
    QTest::newRow("wrapped, all fits") << QStringLiteral("ZD Velká Bíteš, družstvo") << QSizeF(30, 11) << top << true
                                       << Cut::None << 2;
    // Wrapping is on, but a 4 mm box holds one line, so the cut is that of a single line.
    QTest::newRow("wrapped into a box for one line") << kLongName << QSizeF(30, 4) << left << true << Cut::End << 1;
    // A word longer than the item is broken where the item ends.
    QTest::newRow("one long word, wrapped") << QStringLiteral("Zemědělskédružstvovlastníkůžďárnadsázavou") << QSizeF(20, 11)
                                            << top << true << Cut::End << 3;
    QTest::newRow("lines of its own, fewer fit")
        << QStringLiteral("Jihlava\nTřebíč\nŽďár nad Sázavou\nPelhřimov") << QSizeF(60, 8) << top << false << Cut::End
        << 2;
}

void TestReportText::longTextIsCutAtItsItem()
{
    QFETCH(QString, value);
    QFETCH(QSizeF, size);
    QFETCH(Qt::Alignment, alignment);
    QFETCH(bool, wrap);
    QFETCH(Cut, cut);
    QFETCH(int, lines);
    const QString printed = printedText(cellTemplate(size, alignment, wrap, QStringLiteral("[odb_podnik]")), cellData(value));
    switch (cut) {
    case Cut::None:
        QCOMPARE(printed, value);
        return;
    case Cut::End:
        QVERIFY2(printed.endsWith(kEllipsis), qPrintable(printed));
        // The kept part must be a prefix of the value, so the cut drops characters without
        // changing any; for the wrapped rows this also means no line breaks are inserted into the
        // returned text, as the value has none.
        QVERIFY2(value.startsWith(printed.chopped(1)), qPrintable(printed));
        break;
    case Cut::Start:
        QVERIFY2(printed.startsWith(kEllipsis), qPrintable(printed));
        QVERIFY2(value.endsWith(printed.mid(1)), qPrintable(printed));
        break;
    case Cut::Middle: {
        const qsizetype mark = printed.indexOf(kEllipsis);
        // The mark strictly inside leaves a non-empty part on each side, both checked against the
        // value's start and end.
        QVERIFY2(mark > 0 && mark < printed.size() - 1, qPrintable(printed));
        QVERIFY(value.startsWith(printed.left(mark)));
        QVERIFY(value.endsWith(printed.mid(mark + 1)));
        break;
    }
    }
    QCOMPARE(printed.count(kEllipsis), 1);
    // Shorter than the value, so a text that fits is never marked as cut.
    QVERIFY(printed.size() < value.size());
    if (!wrap) {
        // For the single-line rows lines is 1, so the printed text must hold no newline at all.
        QCOMPARE(printed.count(u'\n') + 1, lines);
        return;
    }
    // As many lines as fit, each about as full as the line of a single-line
    // item of that width (a word that does not fit starts the next one).
    const QString oneLine = printedText(cellTemplate(QSizeF(size.width(), 5), Qt::AlignLeft | Qt::AlignVCenter, false,
                                                     QStringLiteral("[odb_podnik]")),
                                        cellData(value));
    const double perLine = oneLine.size() - 1;
    QVERIFY2(printed.size() - 1 > (lines - 0.5) * perLine * 0.8, qPrintable(printed + u'|' + oneLine));
    QVERIFY2(printed.size() - 1 <= lines * perLine + 1, qPrintable(printed + u'|' + oneLine));
}

void TestReportText::nothingIsPaintedOutsideTheItem_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<Qt::Alignment>("alignment");
    QTest::addColumn<bool>("wrap");
    QTest::newRow("one line") << QSizeF(30, 5) << Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter) << false;
    QTest::newRow("right-aligned") << QSizeF(30, 5) << Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter) << false;
    QTest::newRow("wrapped") << QSizeF(30, 11) << Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter) << true;
    // Lower than one line of the font: the line is cut at the item's edges.
    QTest::newRow("lower than its font") << QSizeF(30, 2) << Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter) << true;
}

void TestReportText::nothingIsPaintedOutsideTheItem()
{
    QFETCH(QSizeF, size);
    QFETCH(Qt::Alignment, alignment);
    QFETCH(bool, wrap);
    const RenderedReport r =
        ReportLayout::layout(cellTemplate(size, alignment, wrap, QStringLiteral("[odb_podnik]")), cellData(kLongName));
    const QList<Primitive> cell = textsOf(r, kCell);
    QCOMPARE(cell.size(), 1);
    QVERIFY(textsOf(r, kNeighbour).isEmpty());
    const double dpi = 300;
    // Pixels per millimetre, about 11.8 at 300 dpi; item geometry is in millimetres.
    const double px = dpi / 25.4;
    const QImage image = ReportLayout::pageImage(r, 0, dpi);
    // The item in whole pixels, a pixel more on each side for the edges'
    // partial pixels.
    const QRectF box = cell.first().rect;
    // A 30 mm wide item is about 354 pixels wide; the extra pixel on each side keeps the
    // anti-aliased edges of glyphs at the border inside.
    const QRect inside = QRectF(box.topLeft() * px, box.size() * px).toAlignedRect().adjusted(-1, -1, 1, 1);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (inside.contains(x, y)) {
                dark += qGray(pixel) < 128 ? 1 : 0;
            } else if (pixel != qRgb(255, 255, 255)) {
                QFAIL(qPrintable(QStringLiteral("ink at %1, %2 mm outside the item %3 × %4 mm at %5, %6 mm")
                                     .arg(x / px, 0, 'f', 1)
                                     .arg(y / px, 0, 'f', 1)
                                     .arg(box.width())
                                     .arg(box.height())
                                     .arg(box.left())
                                     .arg(box.top())));
            }
        }
    }
    // Without this the test would pass for a cell that painted nothing at all.
    QVERIFY2(dark > 200, "the text is painted inside its item");
}

void TestReportText::searchSeesTheTextAsPrinted()
{
    const RenderedReport r = ReportLayout::layout(
        cellTemplate(QSizeF(30, 5), Qt::AlignLeft | Qt::AlignVCenter, false, QStringLiteral("[odb_podnik]")),
        cellData(kLongName));
    // The lower-case search matches the capitalised printed word, so find ignores case; exactly
    // one hit shows the word is printed once.
    QCOMPARE(r.find(0, QStringLiteral("zemědělské")).size(), 1);
    // What the cut left off is not on the page.
    QVERIFY(r.find(0, QStringLiteral("Moravě")).isEmpty());
    // The whole name is not found either: only the cut text is on the page.
    QVERIFY(r.find(0, kLongName).isEmpty());
}

void TestReportText::quantities_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    const QString quantity = QStringLiteral("[mnozstvi:quantity]");
    // The quantity format prints three decimals with a decimal comma and a blank before the last
    // group of thousands; the millions row shows only that group is separated.
    QTest::newRow("as the database writes it") << quantity << "5.000" << "5,000";
    QTest::newRow("thousands") << quantity << "1500" << "1 500,000";
    QTest::newRow("millions keep one blank") << quantity << "1234567.891" << "1234 567,891";
    QTest::newRow("rounded to three decimals") << quantity << "0.0005" << "0,001";
    QTest::newRow("negative") << quantity << "-2.5" << "-2,500";
    QTest::newRow("blanks around") << quantity << " 7.25 " << "7,250";
    // A value with no decimal point that parses comes out unchanged here.
    QTest::newRow("a comma is no decimal point here") << quantity << "5,000" << "5,000";
    QTest::newRow("no number prints as it stands") << quantity << "dle dohody" << "dle dohody";
    QTest::newRow("empty") << quantity << "" << "<not printed>";
    QTest::newRow("beside other text") << QStringLiteral("[mnozstvi:quantity] t") << "25.000" << "25,000 t";
    // The name and the format match in any case, and blanks inside the brackets are ignored.
    QTest::newRow("any case, blanks inside") << QStringLiteral("[ MNOZSTVI : Quantity ]") << "3" << "3,000";
    QTest::newRow("the field alone") << QStringLiteral("[field:mnozstvi:quantity]") << "8.5" << "8,500";
    QTest::newRow("without the format: as written") << QStringLiteral("[mnozstvi]") << "5.000" << "5.000";
}

void TestReportText::quantities()
{
    QFETCH(QString, expression);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // problem returns no value for a readable expression; checking it first makes a row fail on
    // parsing rather than on layout.
    QVERIFY(!ReportExpression::problem(expression));
    // A wide right-aligned cell, so none of the expected texts is cut.
    const ReportTemplate t = cellTemplate(QSizeF(60, 5), Qt::AlignRight | Qt::AlignVCenter, false, expression);
    QCOMPARE(printedText(t, cellData(QStringLiteral("ZD"), value)), expected);
}

void TestReportText::quantityInAVariableAndACondition()
{
    ReportData data = cellData(QStringLiteral("ZD"), QStringLiteral("12.5"));
    // The variable holds a quoted text; both [var:celkem] and the bare name [celkem] reach it,
    // since no field is named celkem.
    data.variables.insert(QStringLiteral("celkem"), QStringLiteral("'1500.25'"));
    ReportTemplate t = cellTemplate(QSizeF(80, 5), Qt::AlignLeft | Qt::AlignVCenter, false,
                                    QStringLiteral("[var:celkem:quantity] / [celkem:quantity]"));
    QCOMPARE(printedText(t, data), QStringLiteral("1 500,250 / 1 500,250"));
    // The condition compares the formatted quantity, so '12,500' matches 12.5 while the written
    // '12.5' below does not and the cell is not printed.
    t.bands[0].items[0].printIf = QStringLiteral("[mnozstvi:quantity] = '12,500'");
    QVERIFY(!ReportExpression::conditionProblem(t.bands[0].items[0].printIf));
    QCOMPARE(printedText(t, data), QStringLiteral("1 500,250 / 1 500,250"));
    t.bands[0].items[0].printIf = QStringLiteral("[mnozstvi:quantity] = '12.5'");
    QCOMPARE(printedText(t, data), QStringLiteral("<not printed>"));
}

void TestReportText::malformedNames_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("reason");
    // Each reason is the Czech message the problem text must contain, with the offending name
    // quoted in „“.
    QTest::newRow("unknown format") << "[mnozstvi:quantiti] t" << "„[mnozstvi:quantiti]“ má neznámý formát čísla „quantiti“";
    QTest::newRow("no format after the colon") << "[mnozstvi:]" << "„[mnozstvi:]“ má neznámý formát čísla „“";
    QTest::newRow("a format without a name") << "[:quantity]" << "v „[:quantity]“ chybí jméno";
    // For the variable only the part about the format is required of the message.
    QTest::newRow("a variable with an unknown format") << "[var:soucty:suma]" << "neznámý formát čísla „suma“";
}

void TestReportText::malformedNames()
{
    QFETCH(QString, expression);
    QFETCH(QString, reason);
    const std::optional<QString> problem = ReportExpression::problem(expression);
    QVERIFY(problem);
    QVERIFY2(problem->contains(reason), qPrintable(*problem));
    // Data built without the file reader prints it as written.
    const ReportTemplate t = cellTemplate(QSizeF(80, 5), Qt::AlignLeft | Qt::AlignVCenter, false, expression);
    // The whole expression, unknown format included, comes out as its literal text rather than an
    // empty cell.
    QCOMPARE(printedText(t, cellData(QStringLiteral("ZD"), QStringLiteral("5.000"))), expression);
}

QTEST_MAIN(TestReportText)
#include "tst_reporttext.moc"
