// The same report on every device: page images and PDF files of the shipped
// template over a list, checked from outside with the tools a user's side
// would use. Barcodes are read back by zbarimg exactly as written (from the
// page image and from the PDF rendered by poppler, as a printer would get
// it); the PDF has the report's pages, paper and text, placed on the sheet
// where the layout put it. QR codes come out with square modules and no
// readable line, and read back (a long address with "|" and "," in its query,
// Czech letters) beside a Code 128 on the same page.

#include "output/ReportFixtures.h"
#include "output/ReportLayout.h"
#include "output/ToolRun.h"

#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// 72 points per inch over 25.4 mm per inch, about 2.835. pdfinfo and pdftotext report sizes in
// points.
constexpr double kPointsPerMm = 72 / 25.4;

// Chooses which generator supplies the document labels of the list.
enum class Labels { Orders, FromDokladd, Longest };

// Returns a function giving each row its label. Orders, and any unhandled value, fall through to
// the fixtures' label().
std::function<QString(int)> labelsOf(Labels kind)
{
    switch (kind) {
    case Labels::FromDokladd:
        // Numbers from 240100 up, with a question mark before the suffix. For example, row 5 gives
        // 240105?/D03.
        return [](int row) { return QStringLiteral("%1?/D03").arg(240100 + row); };
    case Labels::Longest:
        // Ten characters, the most the table keeps, and no digit pairs to pack.
        return [](int row) { return QStringLiteral("A1B2C3%1").arg(row, 4, 36, QLatin1Char('0')).toUpper(); };
    case Labels::Orders:
        break;
    }
    return [](int row) { return label(row); };
}

// The barcodes a page has to show: those of the rows whose labels it prints,
// or the batch barcode once on the first page.
QStringList expectedCodes(const RenderedReport &r, const ReportData &data, int page, bool batch)
{
    // A row counts for a page when the layout's text search finds its label there, so the expected
    // set follows the actual page breaks.
    QStringList codes;
    if (batch) {
        // The batch barcode is row 0's carkod, drawn on page one only.
        if (page == 0)
            codes.append(carkod(data, 0));
        return codes;
    }
    const int labelColumn = int(data.fields.indexOf(QStringLiteral("cislodokla")));
    for (int row = 0; row < data.rows.size(); ++row)
        if (!r.find(page, data.rows[row][labelColumn]).isEmpty())
            codes.append(carkod(data, row));
    // Sorted so the comparison does not depend on where the symbols stand on the page.
    codes.sort();
    return codes;
}

// Keeps the temporary directory alive with the file; QTemporaryDir removes the directory when the
// Pdf is destroyed.
struct Pdf {
    QTemporaryDir dir;
    QString path;
    // Holds what ReportLayout::print returned.
    bool printed = false;
};

// from and to are zero-based and inclusive. to = -1 prints through the last page, since the
// default call yields every page of the report.
std::unique_ptr<Pdf> writePdf(const RenderedReport &r, int from = 0, int to = -1)
{
    auto pdf = std::make_unique<Pdf>();
    pdf->path = pdf->dir.filePath(QStringLiteral("seznam.pdf"));
    QPdfWriter writer(pdf->path);
    pdf->printed = ReportLayout::print(&writer, r, from, to);
    return pdf;
}

// pdfinfo's "Page size: 595.276 x 841.89 pts (A4)".
QSizeF pdfPageSize(const QString &info)
{
    // Returns an invalid size when pdfinfo printed no size line, so the comparisons fail instead
    // of reading a bogus value.
    const QRegularExpression size(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)"));
    const QRegularExpressionMatch m = size.match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

int pdfPages(const QString &info)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(info);
    // Returns -1 when the Pages line is missing; that is never a real count.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

struct Word {
    QString text;
    // pdftotext coordinates are in points from the page's top-left corner.
    QRectF box; // points
};

// The words of one page of the PDF with their boxes (pdftotext -bbox).
QList<Word> pdfWords(const QString &pdf, int page)
{
    // -f and -l with the same one-based page limit the output to that page, and - sends it to
    // stdout.
    const ToolResult r = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                               QString::number(page), QStringLiteral("-l"),
                                                               QString::number(page), pdf, QStringLiteral("-")});
    QList<Word> words;
    // The pattern is compiled once. The text between the tags is taken as it stands.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = word.globalMatch(r.out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

} // namespace

// Lets Labels be a QTest data column and be read by QFETCH.
Q_DECLARE_METATYPE(Labels)

class TestReportOutput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void barcodesReadBackFromThePageImage_data();
    void barcodesReadBackFromThePageImage();
    void barcodesReadBackFromThePdf_data();
    void barcodesReadBackFromThePdf();
    void qrCodeAndCode128ReadBackFromOnePage_data();
    void qrCodeAndCode128ReadBackFromOnePage();

    void pdfHasTheReportsPagesAndPaper_data();
    void pdfHasTheReportsPagesAndPaper();
    void pdfHasTheReportsText();
    void pdfPlacesTheTextWhereTheLayoutPutIt();
    void printsAPageRange();
    void deviceThatCannotStartIsReported();
};

void TestReportOutput::initTestCase()
{
    // Fails the whole run up front, with the missingTool message, when any of the four tools is
    // not on the path.
    for (const char *tool : {"zbarimg", "pdfinfo", "pdftotext", "pdftoppm"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                 qPrintable(missingTool(QString::fromLatin1(tool))));
}

void TestReportOutput::barcodesReadBackFromThePageImage_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<Labels>("labels");
    QTest::addColumn<int>("page");
    QTest::addColumn<double>("dpi");
    // Each case gives batch or not, the label kind, a zero-based page and a resolution.
    QTest::newRow("documents, first page, 300 dpi") << false << Labels::Orders << 0 << 300.0;
    QTest::newRow("documents, second page, 200 dpi") << false << Labels::Orders << 1 << 200.0;
    QTest::newRow("labels from dokladd, 300 dpi") << false << Labels::FromDokladd << 0 << 300.0;
    QTest::newRow("longest labels, 300 dpi") << false << Labels::Longest << 0 << 300.0;
    QTest::newRow("longest labels, 200 dpi") << false << Labels::Longest << 1 << 200.0;
    // Coarser than any printer: only bars snapped to whole pixels still read.
    QTest::newRow("longest labels, 150 dpi") << false << Labels::Longest << 0 << 150.0;
    // At 120 dpi every symbol of page one must still read.
    QTest::newRow("documents, 120 dpi") << false << Labels::Orders << 0 << 120.0;
    QTest::newRow("batch, 300 dpi") << true << Labels::Orders << 0 << 300.0;
    QTest::newRow("batch, 150 dpi") << true << Labels::Orders << 0 << 150.0;
    // On page two of a batch report nothing is expected, and nothing may be read.
    QTest::newRow("batch: nothing on the second page") << true << Labels::Orders << 1 << 300.0;
}

void TestReportOutput::barcodesReadBackFromThePageImage()
{
    QFETCH(bool, batch);
    QFETCH(Labels, labels);
    QFETCH(int, page);
    QFETCH(double, dpi);
    const ReportData data = listData(45, batch, labelsOf(labels));
    const RenderedReport r = ReportLayout::layout(shippedTemplate(), data);
    // The expected codes come from where the layout put the labels, not from fixed row ranges.
    const QStringList expected = expectedCodes(r, data, page, batch);
    // Guards the expectation itself: a document page must expect more than 15 codes, so a page
    // cannot pass by reading nothing.
    QVERIFY(batch ? expected.size() == (page == 0 ? 1 : 0) : expected.size() > 15);
    bool ran = false;
    // Only Code 128 is looked for. ran is false when zbarimg could not run, which differs from
    // reading no symbol.
    const QStringList read = decodeImage(ReportLayout::pageImage(r, page, dpi), {QStringLiteral("code128")}, &ran);
    QVERIFY2(ran, "zbarimg did not run");
    QCOMPARE(read, expected);
}

void TestReportOutput::barcodesReadBackFromThePdf_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<Labels>("labels");
    QTest::newRow("documents") << false << Labels::Orders;
    QTest::newRow("longest labels") << false << Labels::Longest;
    QTest::newRow("batch") << true << Labels::Orders;
}

void TestReportOutput::barcodesReadBackFromThePdf()
{
    QFETCH(bool, batch);
    QFETCH(Labels, labels);
    // 30 rows on the shipped template, printed whole to one PDF.
    const ReportData data = listData(30, batch, labelsOf(labels));
    const RenderedReport r = ReportLayout::layout(shippedTemplate(), data);
    const auto pdf = writePdf(r);
    QVERIFY(pdf->printed);
    const QString prefix = pdf->dir.filePath(QStringLiteral("page"));
    // pdftoppm renders every page at 300 dpi to PNG files named after the prefix.
    const ToolResult raster = runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"),
                                                                    QStringLiteral("-png"), pdf->path, prefix});
    QVERIFY(raster.started && raster.exitCode == 0);
    for (int page = 0; page < r.pages.size(); ++page) {
        bool ran = false;
        // Page numbers in the file names are one-based and unpadded, as pdftoppm writes them for a
        // report of fewer than ten pages.
        const QString file = QStringLiteral("%1-%2.png").arg(prefix).arg(page + 1);
        QVERIFY2(QFile::exists(file), qPrintable(file));
        const QStringList read = decodeFile(file, {QStringLiteral("code128")}, &ran);
        QVERIFY(ran);
        QCOMPARE(read, expectedCodes(r, data, page, batch));
    }
}

void TestReportOutput::qrCodeAndCode128ReadBackFromOnePage_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QSizeF>("size"); // of the QR code's item, mm
    QTest::addColumn<double>("dpi");
    // Waypoints are added until the link reaches 990 characters. Each stop after the first adds
    // '|' and a latitude,longitude pair with five decimals.
    QString route = QStringLiteral("https://www.google.com/maps/dir/?api=1&travelmode=driving"
                                   "&origin=49.39671,15.59124&destination=49.39671,15.59124&waypoints=");
    for (int stop = 0; route.size() < 990; ++stop)
        route += QStringLiteral("%1%2,%3").arg(stop ? QStringLiteral("|") : QString()).arg(49.1 + stop * 0.0137, 0, 'f', 5)
                     .arg(15.2 + stop * 0.0211, 0, 'f', 5);
    // Each stop adds 17 or 18 characters, so the loop overshoots 990 by at most 17.
    QVERIFY(route.size() >= 990 && route.size() <= 1010);
    QTest::newRow("coordinates") << "geo:49.39671,15.59124" << QSizeF(25, 25) << 300.0;
    QTest::newRow("a route of a thousand characters") << route << QSizeF(50, 50) << 300.0;
    QTest::newRow("a route of a thousand characters, 200 dpi") << route << QSizeF(50, 50) << 200.0;
    // In a wide item the QR code must stay square.
    QTest::newRow("a route in a wide item") << route << QSizeF(120, 55) << 300.0;
    QTest::newRow("Czech letters") << QStringLiteral("Zemědělské družstvo Žďár nad Sázavou, Příčná 12, 591 01")
                                   << QSizeF(30, 30) << 300.0;
}

void TestReportOutput::qrCodeAndCode128ReadBackFromOnePage()
{
    QFETCH(QString, value);
    QFETCH(QSizeF, size);
    QFETCH(double, dpi);
    ReportItem qr;
    qr.id = 1;
    // The QR item; its rect is in mm relative to the band.
    qr.kind = ItemKind::Barcode;
    qr.symbology = QStringLiteral("qrcode");
    qr.geometry = QRectF(QPointF(5, 5), size);
    qr.expression = QStringLiteral("[odkaz]");
    qr.barcodeText = true; // a QR code has no readable line whatever the item says
    // The Code 128 item copies the QR item, readable-line flag included. It then takes its own id,
    // symbology, field and place below the QR code.
    ReportItem code = qr;
    code.id = 2;
    code.symbology = QStringLiteral("code128");
    code.geometry = QRectF(5, size.height() + 10, 60, 15);
    code.expression = QStringLiteral("[carkod]");
    ReportTemplate t;
    // The single Detail band is 30 mm taller than the QR item, enough for the Code 128, which ends
    // at size.height() + 25.
    t.bands = {ReportBand{BandKind::Detail, size.height() + 30, {qr, code}}};
    ReportData data;
    data.fields = {QStringLiteral("odkaz"), QStringLiteral("carkod")};
    // One row, so the band is laid out once.
    data.rows = {{value, QStringLiteral("020012345")}};
    const RenderedReport r = ReportLayout::layout(t, data);

    QList<Primitive> symbol;
    QStringList texts;
    for (const Primitive &p : r.pages.first().primitives) {
        if (p.sourceItem == 1 && p.kind == Primitive::Bars)
            symbol.append(p);
        if (p.kind == Primitive::Text)
            texts.append(p.text);
    }
    QCOMPARE(texts, QStringList{QStringLiteral("020012345")}); // the Code 128's line alone
    QCOMPARE(symbol.size(), 1);
    // The whole item for the symbol: square, as large as the item allows, centred.
    const QRectF item = qr.geometry.translated(10, 10);
    QCOMPARE(symbol.first().rect, item);
    // The union of all module rects is the drawn symbol without its quiet zone.
    QRectF extent = symbol.first().bars.first();
    for (const QRectF &bar : symbol.first().bars)
        extent |= bar;
    QVERIFY(std::abs(extent.width() - extent.height()) < 1e-6);
    QVERIFY(std::abs(extent.center().x() - item.center().x()) < 1e-6);
    QVERIFY(std::abs(extent.center().y() - item.center().y()) < 1e-6);
    // Up to its quiet zone of four modules.
    double module = extent.height();
    // The smallest bar height is taken as one module.
    for (const QRectF &bar : symbol.first().bars)
        module = std::min(module, bar.height());
    // This is the space left on each side of the square within the item's shorter side, and it
    // must equal four modules. So for a 25 mm item the module is 25 / (modules across + 8).
    const double quiet = (std::min(item.width(), item.height()) - extent.height()) / 2;
    QVERIFY2(std::abs(quiet - 4 * module) < 1e-6, qPrintable(QStringLiteral("%1 mm, module %2 mm").arg(quiet).arg(module)));

    bool ran = false;
    const QImage page = ReportLayout::pageImage(r, 0, dpi);
    // Painted on whole pixels, as many down as across: the symbol is as high as wide.
    const double px = dpi / 25.4;
    const QRect itemPx = QRectF(item.topLeft() * px, item.size() * px).toAlignedRect();
    QRect ink;
    for (int y = itemPx.top(); y <= itemPx.bottom(); ++y)
        for (int x = itemPx.left(); x <= itemPx.right(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    // The inked square must be as many pixels high as it is wide.
    QCOMPARE(ink.width(), ink.height());
    // Both symbologies are read from the one page image; ran reports whether zbarimg could run.
    const QStringList read = decodeImage(page, {QStringLiteral("qrcode"), QStringLiteral("code128")}, &ran);
    QVERIFY2(ran, qPrintable(missingTool(QStringLiteral("zbarimg"))));
    QStringList expected{value, QStringLiteral("020012345")};
    // Sorted to match the read list whatever the symbols' positions.
    expected.sort();
    QCOMPARE(read, expected);
}

void TestReportOutput::pdfHasTheReportsPagesAndPaper_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QPageSize::PageSizeId>("paper");
    QTest::addColumn<QPageLayout::Orientation>("orientation");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QSizeF>("sizeMm");
    // The page count and sheet size in the PDF must follow the template's paper and orientation.
    QTest::newRow("A4, no rows") << 0 << QPageSize::A4 << QPageLayout::Portrait << 1 << QSizeF(210, 297);
    QTest::newRow("A4, 45 rows") << 45 << QPageSize::A4 << QPageLayout::Portrait << 3 << QSizeF(210, 297);
    // Landscape A4 is shorter, so 45 rows need a fourth page. A5 holds fewer rows, so 14 already
    // need two.
    QTest::newRow("A4 landscape, 45 rows") << 45 << QPageSize::A4 << QPageLayout::Landscape << 4 << QSizeF(297, 210);
    QTest::newRow("A5, 14 rows") << 14 << QPageSize::A5 << QPageLayout::Portrait << 2 << QSizeF(148, 210);
}

void TestReportOutput::pdfHasTheReportsPagesAndPaper()
{
    QFETCH(int, rows);
    QFETCH(QPageSize::PageSizeId, paper);
    QFETCH(QPageLayout::Orientation, orientation);
    QFETCH(int, pages);
    QFETCH(QSizeF, sizeMm);
    ReportTemplate t = shippedTemplate();
    // Paper and orientation are overridden on a copy of the shipped template.
    t.page.size = paper;
    t.page.orientation = orientation;
    const RenderedReport r = ReportLayout::layout(t, listData(rows, false));
    QCOMPARE(r.pages.size(), pages);
    const auto pdf = writePdf(r);
    QVERIFY(pdf->printed);
    const ToolResult info = runTool(QStringLiteral("pdfinfo"), {pdf->path});
    QCOMPARE(pdfPages(info.out), pages);
    const QSizeF size = pdfPageSize(info.out);
    // Sizes are compared in points within half a point. For example, 210 mm × 2.835 ≈ 595.28 pt.
    QVERIFY2(std::abs(size.width() - sizeMm.width() * kPointsPerMm) < 0.5, qPrintable(info.out));
    QVERIFY2(std::abs(size.height() - sizeMm.height() * kPointsPerMm) < 0.5, qPrintable(info.out));
}

void TestReportOutput::pdfHasTheReportsText()
{
    const RenderedReport r = ReportLayout::layout(shippedTemplate(), listData(45, false));
    const auto pdf = writePdf(r);
    QVERIFY(pdf->printed);
    // -layout keeps columns apart, and - writes the text to stdout.
    const ToolResult text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf->path, QStringLiteral("-")});
    QVERIFY(text.started && text.exitCode == 0);
    // pdftotext ends each page with a form feed. Splitting on it gives one entry per page and a
    // trailing empty one, so three pages give at least three entries.
    const QStringList pages = text.out.split(u'\f');
    QVERIFY(pages.size() >= 3);
    for (const QString &expected :
         {QStringLiteral("Seznam – příkazy"), QStringLiteral("Vytištěno: 05.11.2023 10:30:15"),
          QStringLiteral("Střediska: Jihlava, Třebíč"), QStringLiteral("Odběratel"), QStringLiteral("PSČ"),
          QStringLiteral("Čárový kód"), QStringLiteral("Zemědělské družstvo Žďár"),
          QStringLiteral("Žďár nad Sázavou"), QStringLiteral("12345/D00"), QStringLiteral("020012345"),
          QStringLiteral("strana 1 / 3")})
        QVERIFY2(pages[0].contains(expected), qPrintable(expected + QStringLiteral("\n") + pages[0]));
    // The running head and column headings repeat on page two, while the counts appear only on the
    // last page.
    QVERIFY(pages[1].contains(QStringLiteral("Seznam – příkazy, střediska Jihlava, Třebíč")));
    QVERIFY(pages[1].contains(QStringLiteral("Odběratel")));
    QVERIFY(pages[1].contains(QStringLiteral("strana 2 / 3")));
    QVERIFY(pages[2].contains(QStringLiteral("Počet dokladů: 45")));
    QVERIFY(pages[2].contains(QStringLiteral("Počet řádků: 45")));
    QVERIFY(pages[2].contains(QStringLiteral("strana 3 / 3")));
}

void TestReportOutput::pdfPlacesTheTextWhereTheLayoutPutIt()
{
    // A PDF writer left with its own 10 mm margins would move everything by them.
    const RenderedReport r = ReportLayout::layout(shippedTemplate(), listData(5, false));
    const auto pdf = writePdf(r);
    QVERIFY(pdf->printed);
    // pdftotext numbers pages from one, so this is the report's first page.
    const QList<Word> words = pdfWords(pdf->path, 1);
    QVERIFY(!words.isEmpty());
    // Returns the box of the first word with exactly this text, or an invalid rect when there is
    // none.
    const auto wordAt = [&words](const QString &text) {
        for (const Word &w : words)
            if (w.text == text)
                return w.box;
        return QRectF();
    };
    // Text is expected half a millimetre inside its box on the aligned side. Positions get 1.5 pt,
    // about half a millimetre, of slack.
    const double inset = 0.5;
    // The title at the left margin, inside its box 10 to 20 mm from the top.
    const QRectF title = wordAt(QStringLiteral("Seznam"));
    QVERIFY(title.isValid());
    QVERIFY2(std::abs(title.left() - (10 + inset) * kPointsPerMm) < 1.5, qPrintable(QString::number(title.left())));
    QVERIFY(title.top() > 10 * kPointsPerMm && title.bottom() < 20 * kPointsPerMm);
    // The page number at the right margin, inside the footer (279 to 287 mm).
    const QRectF pages = wordAt(QStringLiteral("strana"));
    QVERIFY(pages.isValid());
    QVERIFY(pages.top() > 279 * kPointsPerMm && pages.bottom() < 287 * kPointsPerMm);
    // The page number splits into several words, so this takes the rightmost end of any word whose
    // centre lies within 1 pt of the line's height.
    double right = 0;
    for (const Word &w : words)
        if (std::abs(w.box.center().y() - pages.center().y()) < 1)
            right = std::max(right, w.box.right());
    QVERIFY2(std::abs(right - (200 - inset) * kPointsPerMm) < 1.5, qPrintable(QString::number(right)));
}

void TestReportOutput::printsAPageRange()
{
    // 70 rows make four pages.
    const RenderedReport r = ReportLayout::layout(shippedTemplate(), listData(70, false));
    QCOMPARE(r.pages.size(), 4);
    // Zero-based pages 1 to 2, inclusive, are the report's second and third pages.
    const auto pdf = writePdf(r, 1, 2);
    QVERIFY(pdf->printed);
    QCOMPARE(pdfPages(runTool(QStringLiteral("pdfinfo"), {pdf->path}).out), 2);
    const QStringList pages =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf->path, QStringLiteral("-")}).out.split(u'\f');
    // Printed pages keep their own numbers and the full total of 4.
    QVERIFY(pages[0].contains(QStringLiteral("strana 2 / 4")));
    QVERIFY(pages[1].contains(QStringLiteral("strana 3 / 4")));
}

void TestReportOutput::deviceThatCannotStartIsReported()
{
    const RenderedReport r = ReportLayout::layout(ReportTemplate::builtIn(), listData(1, false));
    QTemporaryDir dir;
    // The subdirectory is never created, so the writer cannot open its file and the painter fails
    // to begin.
    QPdfWriter writer(dir.filePath(QStringLiteral("chybí/seznam.pdf")));
    // Absorbs the expected warning from QPainter::begin, so it does not count as unexpected
    // output.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    QVERIFY(!ReportLayout::print(&writer, r));
    // A null device is reported as a failure too.
    QVERIFY(!ReportLayout::print(nullptr, r));
}

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
