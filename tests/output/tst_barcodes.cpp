// The list's barcodes: the values of the document and batch barcodes, and
// their bars as libzint draws them, read back by a real decoder (zbarimg) the
// way a scanner in the dispatch office reads the printout.

#include "output/Barcodes.h"
#include "output/ToolRun.h"

#include <QPainter>
#include <QtTest>

using namespace trasovka;

namespace {

constexpr double kDpi = 300;

// The bars painted plainly, one rectangle each, with no help from the report
// renderer: what zint gives must decode on its own.
QImage paintBars(const QList<QRectF> &bars, const QSizeF &boxMm)
{
    // Bars arrive in millimetres, so pixels per millimetre are 300 / 25.4 ≈ 11.81; the 48 × 9.6 mm
    // document box becomes ceil(566.9) × ceil(113.4) = 567 × 114 pixels.
    const double pxPerMm = kDpi / 25.4;
    // Rounding up keeps the image at least as large as the box, so a bar ending on the box's right
    // or bottom edge is not cut off.
    QImage image(QSize(int(std::ceil(boxMm.width() * pxPerMm)), int(std::ceil(boxMm.height() * pxPerMm))),
                 QImage::Format_RGB32);
    // A new QImage's pixels are not initialised, so this fill supplies the light background that
    // the gaps and quiet zones must show.
    image.fill(Qt::white);
    QPainter painter(&image);
    // With antialiasing off, every bar edge is a hard black-to-white step and never a grey pixel
    // the decoder must guess about.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QRectF &bar : bars)
        painter.fillRect(QRectF(bar.topLeft() * pxPerMm, bar.size() * pxPerMm), Qt::black);
    return image;
}

} // namespace

// Each slot ending in _data fills the table of rows that QtTest runs the slot of the same name
// through, one run per newRow.
class TestBarcodes : public QObject {
    Q_OBJECT

private slots:
    void documentBarcode_data();
    void documentBarcode();
    void batchBarcode_data();
    void batchBarcode();
    void symbologyNames_data();
    void symbologyNames();
    void linearBarsFillTheirBoxInsideTheQuietZone_data();
    void linearBarsFillTheirBoxInsideTheQuietZone();
    void matrixSymbolsKeepTheirProportions();
    void shapesOfTheSymbologies_data();
    void shapesOfTheSymbologies();
    void matrixModulesAreSquare_data();
    void matrixModulesAreSquare();
    void valuesTheSymbologyCannotTakeGiveNothing_data();
    void valuesTheSymbologyCannotTakeGiveNothing();
    void barsDecode_data();
    void barsDecode();
};

void TestBarcodes::documentBarcode_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    // The rows pin the rule: 0200 for OBJ or 0400 for DL, then the label up to its first slash,
    // kept as written even with a question mark. With no slash the whole label is used, and an
    // empty label leaves the prefix alone.
    QTest::newRow("order") << "12345/D01" << "OBJ" << "020012345";
    QTest::newRow("short number") << "777/D02" << "OBJ" << "0200777";
    QTest::newRow("label from dokladd") << "4711?/D03" << "OBJ" << "02004711?";
    QTest::newRow("delivery note") << "12345/D01" << "DL" << "040012345";
    QTest::newRow("no slash: the whole label") << "555" << "OBJ" << "0200555";
    QTest::newRow("first slash only") << "1/2/3" << "DL" << "04001";
    QTest::newRow("empty label") << "" << "OBJ" << "0200";
}

void TestBarcodes::documentBarcode()
{
    QFETCH(QString, label);
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    QCOMPARE(Barcodes::documentBarcode(label, kind), expected);
}

void TestBarcodes::batchBarcode_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QString>("expected");
    // Each expected value is 5500, then the date as yyMMdd, then the seconds since midnight in
    // five digits: 10:30:15 is 10·3600 + 30·60 + 15 = 37815, giving 550023110537815.
    QTest::newRow("seven seconds past midnight") << QDateTime(QDate(2023, 11, 5), QTime(0, 0, 7)) << "550023110500007";
    QTest::newRow("morning") << QDateTime(QDate(2023, 11, 5), QTime(10, 30, 15)) << "550023110537815";
    QTest::newRow("midnight") << QDateTime(QDate(2024, 2, 29), QTime(0, 0, 0)) << "550024022900000";
    QTest::newRow("last second of the day") << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)) << "550024123186399";
    QTest::newRow("milliseconds are dropped") << QDateTime(QDate(2000, 1, 2), QTime(0, 1, 2, 999)) << "550000010200062";
}

void TestBarcodes::batchBarcode()
{
    QFETCH(QDateTime, start);
    QFETCH(QString, expected);
    const QString code = Barcodes::batchBarcode(start);
    QCOMPARE(code, expected);
    // The length is 4 + 6 + 5 = 15 for every row; 23:59:59 gives 86399, the largest count, which
    // still fits in five digits.
    QCOMPARE(code.size(), 15);
}

void TestBarcodes::symbologyNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::newRow("code128") << "code128" << true;
    QTest::newRow("any case") << "Code128" << true;
    QTest::newRow("qrcode") << "qrcode" << true;
    QTest::newRow("datamatrix") << "datamatrix" << true;
    QTest::newRow("ean13 as people call it") << "ean13" << true;
    // Names are matched without regard to case, and zint's own enum spelling is not accepted.
    QTest::newRow("zint's prefix is not part of the name") << "barcode_code128" << false;
    QTest::newRow("unknown") << "code1280" << false;
    QTest::newRow("empty") << "" << false;
}

void TestBarcodes::symbologyNames()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QCOMPARE(Barcodes::isKnownSymbology(name), known);
    // The EAN-13 value is one every known name in these rows can encode, so bars() has a value
    // exactly when the name is known.
    QCOMPARE(Barcodes::bars(name, QStringLiteral("5901234123457"), QRectF(0, 0, 60, 20)).has_value(), known);
}

void TestBarcodes::linearBarsFillTheirBoxInsideTheQuietZone_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QRectF>("box");
    // Boxes are in millimetres; the document box 48 × 9.6 is the same one barsDecode paints and
    // reads back.
    QTest::newRow("document barcode") << "020012345" << QRectF(142, 50.8, 48, 9.6);
    QTest::newRow("batch barcode") << "550023110537815" << QRectF(105, 10, 85, 27);
    QTest::newRow("longest document barcode") << "0200A1B2C3D4E5" << QRectF(0, 0, 48, 9.6);
}

void TestBarcodes::linearBarsFillTheirBoxInsideTheQuietZone()
{
    QFETCH(QString, value);
    QFETCH(QRectF, box);
    const auto bars = Barcodes::bars(QStringLiteral("code128"), value, box);
    QVERIFY(bars);
    QVERIFY(bars->size() > 10);
    // The running values start at the opposite extremes, so the first bar always replaces them.
    double narrowest = box.width();
    double left = box.right();
    double right = box.left();
    for (const QRectF &bar : *bars) {
        QVERIFY2(bar.width() > 0, "every bar has a width");
        // Every bar spans the box's full height, so no room is kept for a text line.
        QCOMPARE(bar.top(), box.top());
        QCOMPARE(bar.bottom(), box.bottom());
        narrowest = std::min(narrowest, bar.width());
        left = std::min(left, bar.left());
        right = std::max(right, bar.right());
    }
    // Code 128 wants ten modules clear on either side.
    const double quiet = 10 * narrowest;
    // The 1e-6 allows for floating-point rounding. For example, a narrowest bar of 0.2 mm means a
    // 2 mm quiet zone, so no bar may start before box.left() + 2.
    QVERIFY2(left >= box.left() + quiet - 1e-6, qPrintable(QStringLiteral("left quiet zone %1 mm").arg(left - box.left())));
    QVERIFY2(right <= box.right() - quiet + 1e-6,
             qPrintable(QStringLiteral("right quiet zone %1 mm").arg(box.right() - right)));
    // And no more than that: the bars use the box.
    QVERIFY(left <= box.left() + quiet + narrowest);
    // With at most one module of slack per side, the bars reach almost to the quiet zones, so the
    // module width is scaled to fill the box rather than kept at a fixed size.
    QVERIFY(right >= box.right() - quiet - narrowest);
}

void TestBarcodes::matrixSymbolsKeepTheirProportions()
{
    // The box is wider than it is tall, so a square symbol can be at most 30 mm across and must
    // sit around x = 50.
    const QRectF box(10, 20, 80, 30);
    const auto bars = Barcodes::bars(QStringLiteral("qrcode"), QStringLiteral("550023110537815"), box);
    QVERIFY(bars);
    // The extent starts from a real bar, and its union with every dark rectangle gives the area
    // the symbol covers.
    QRectF extent = bars->first();
    for (const QRectF &bar : *bars)
        extent |= bar;
    QVERIFY(box.contains(extent));
    QVERIFY2(std::abs(extent.width() - extent.height()) < 1e-6, "square modules stay square");
    // Centred across the wide box.
    QVERIFY(std::abs(extent.center().x() - box.center().x()) < 1e-6);
}

void TestBarcodes::shapesOfTheSymbologies_data()
{
    QTest::addColumn<QString>("symbology");
    QTest::addColumn<bool>("square");
    QTest::addColumn<bool>("readable");
    // The columns say whether the modules are square (matrix codes) and whether a human-readable
    // text line goes with the symbol. QR is accepted in capitals as another name for qrcode.
    QTest::newRow("code128") << "code128" << false << true;
    QTest::newRow("ean13") << "ean13" << false << true;
    QTest::newRow("qrcode") << "qrcode" << true << false;
    QTest::newRow("qr") << "QR" << true << false;
    QTest::newRow("datamatrix") << "datamatrix" << true << false;
    // Stacked rows of bars, neither square nor with a line to read.
    QTest::newRow("pdf417") << "pdf417" << false << false;
    // An unknown name answers false to both questions rather than failing.
    QTest::newRow("unknown") << "nonsense" << false << false;
}

void TestBarcodes::shapesOfTheSymbologies()
{
    QFETCH(QString, symbology);
    QFETCH(bool, square);
    QFETCH(bool, readable);
    QCOMPARE(Barcodes::hasSquareModules(symbology), square);
    QCOMPARE(Barcodes::hasReadableText(symbology), readable);
}

void TestBarcodes::matrixModulesAreSquare_data()
{
    QTest::addColumn<QString>("symbology");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QRectF>("box");
    // The rows cover a small square box, a long value in a wide box (a dense symbol with many
    // modules) and a tall box.
    QTest::newRow("qr code, coordinates") << "qrcode" << "geo:49.39671,15.59124" << QRectF(0, 0, 25, 25);
    QTest::newRow("qr code, a long address, a wide box")
        << "qrcode" << QStringLiteral("https://example.cz/trasa?body=%1").arg(QString(600, u'7')) << QRectF(3, 4, 90, 40);
    QTest::newRow("data matrix, a tall box") << "datamatrix" << "020012345" << QRectF(0, 0, 15, 40);
}

void TestBarcodes::matrixModulesAreSquare()
{
    QFETCH(QString, symbology);
    QFETCH(QString, value);
    QFETCH(QRectF, box);
    const auto bars = Barcodes::bars(symbology, value, box);
    QVERIFY(bars);
    // The module size is taken as the smallest side of any dark rectangle; the box width only
    // serves as the starting upper bound.
    double module = box.width();
    for (const QRectF &bar : *bars)
        module = std::min({module, bar.width(), bar.height()});
    // Every dark run is whole modules across and one module high, on one grid.
    const QPointF origin = bars->first().topLeft();
    // A length counts as whole when it is an integer number of modules to within 1e-6. For
    // example, 1.5 mm with a 0.5 mm module gives 3.0.
    const auto whole = [module](double mm) { return std::abs(mm / module - std::round(mm / module)) < 1e-6; };
    for (const QRectF &bar : *bars) {
        QVERIFY2(whole(bar.width()) && whole(bar.height()), "modules are square");
        // Offsets from the first rectangle's corner must also be whole modules, so every rectangle
        // lies on one grid and none is shifted by part of a module.
        QVERIFY(whole(bar.left() - origin.x()) && whole(bar.top() - origin.y()));
    }
}

void TestBarcodes::valuesTheSymbologyCannotTakeGiveNothing_data()
{
    QTest::addColumn<QString>("symbology");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QRectF>("box");
    QTest::newRow("letters in EAN-13") << "ean13" << "02001234ABC" << QRectF(0, 0, 40, 20);
    QTest::newRow("outside Latin-1 in Code 128") << "code128" << "příkazy" << QRectF(0, 0, 40, 20);
    QTest::newRow("empty value") << "code128" << "" << QRectF(0, 0, 40, 20);
    // A box of zero width leaves no room for any module.
    QTest::newRow("no room") << "code128" << "020012345" << QRectF(0, 0, 0, 20);
    QTest::newRow("unknown symbology") << "nonsense" << "020012345" << QRectF(0, 0, 40, 20);
    // Drawn with hexagons and circles, which rectangles cannot show.
    QTest::newRow("maxicode") << "maxicode" << "020012345" << QRectF(0, 0, 40, 40);
}

void TestBarcodes::valuesTheSymbologyCannotTakeGiveNothing()
{
    QFETCH(QString, symbology);
    QFETCH(QString, value);
    QFETCH(QRectF, box);
    QVERIFY(!Barcodes::bars(symbology, value, box).has_value());
}

void TestBarcodes::barsDecode_data()
{
    QTest::addColumn<QString>("symbology");
    QTest::addColumn<QString>("zbarName");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QSizeF>("box");
    const QSizeF documentBox(48, 9.6);
    // Expected values come from documentBarcode itself, so this test checks only that the painted
    // bars carry the value, not the value rule.
    QTest::newRow("order 12345/D01") << "code128" << "code128" << Barcodes::documentBarcode("12345/D01", "OBJ") << documentBox;
    QTest::newRow("order 777/D02") << "code128" << "code128" << Barcodes::documentBarcode("777/D02", "OBJ") << documentBox;
    QTest::newRow("label from dokladd") << "code128" << "code128" << Barcodes::documentBarcode("4711?/D03", "OBJ")
                                        << documentBox;
    QTest::newRow("delivery note") << "code128" << "code128" << Barcodes::documentBarcode("12345/D01", "DL")
                                   << documentBox;
    // The longest label the table keeps (ten characters) in its densest form,
    // at the narrowest module width of the shipped template.
    QTest::newRow("longest document barcode") << "code128" << "code128" << "0200A1B2C3D4E5" << documentBox;
    QTest::newRow("batch") << "code128" << "code128"
                           << Barcodes::batchBarcode(QDateTime(QDate(2023, 11, 5), QTime(0, 0, 7))) << QSizeF(85, 22);
    QTest::newRow("qr code") << "qrcode" << "qrcode" << "5500 Seznam 23110537815" << QSizeF(30, 30);
    QTest::newRow("qr code, coordinates") << "qrcode" << "qrcode" << "geo:49.39671,15.59124" << QSizeF(20, 20);
    // Letters outside ASCII must come back from the decoder unchanged, not as some other
    // encoding's bytes.
    QTest::newRow("qr code, Czech letters") << "qrcode" << "qrcode" << "Žďár nad Sázavou, Příčná 12" << QSizeF(30, 30);
    QTest::newRow("ean13") << "ean13" << "ean13" << "5901234123457" << QSizeF(40, 20);
}

void TestBarcodes::barsDecode()
{
    QFETCH(QString, symbology);
    QFETCH(QString, zbarName);
    QFETCH(QString, value);
    QFETCH(QSizeF, box);
    // The box is placed at the origin because paintBars scales bar positions without shifting
    // them.
    const auto bars = Barcodes::bars(symbology, value, QRectF(QPointF(0, 0), box));
    QVERIFY(bars);
    bool ran = false;
    // Only the one zbar symbology under test is enabled, so a stray read of another kind cannot
    // appear in the list.
    const QStringList read = test::decodeImage(paintBars(*bars, box), {zbarName}, &ran);
    // When zbarimg is absent or fails, the test fails with the install hint rather than being
    // skipped.
    QVERIFY2(ran, qPrintable(test::missingTool(QStringLiteral("zbarimg"))));
    // Exactly one symbol must be read, equal to the value; none, or an extra one, fails the
    // comparison.
    QCOMPARE(read, QStringList{value});
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestBarcodes)
#include "tst_barcodes.moc"
