// The template file: what the program writes reads back as the same template
// (and the same bytes), hand-written files are understood as documented, and a
// file that cannot be understood gives a Czech message naming the file and the
// line instead of a crash. Numbers never follow the locale.

#include "app/Error.h"
#include "output/ReportFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace trasovka;

namespace {

QString shippedTemplate()
{
    // TRASOVKA_SOURCE_DIR names the source root; without it the root is taken as two directories
    // above this source file.
    const QString root = qEnvironmentVariable("TRASOVKA_SOURCE_DIR",
                                              QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../.."));
    return root + QStringLiteral("/resources/seznam.fr3");
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // Returns empty bytes when the file cannot be opened; callers check for that before using the
    // contents.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Encodes a 3 by 2 red image as PNG, so an embedded picture carries real image bytes through the
// file.
QByteArray tinyPng()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ReportItem item(int id, ItemKind kind, const QRectF &geometry, const QString &expression = QString())
{
    ReportItem i;
    i.id = id;
    i.kind = kind;
    i.geometry = geometry;
    i.expression = expression;
    return i;
}

// Every kind of band and item, every attribute away from its default, and
// texts the XML has to escape.
ReportTemplate everything()
{
    ReportTemplate t;
    t.page.size = QPageSize::A5;
    t.page.orientation = QPageLayout::Landscape;
    t.page.margins = QMarginsF(12.5, 7.25, 0, 30.125);
    // The braces fill kind, height and items; the group band below adds a fourth value, its
    // condition.
    ReportBand title{BandKind::ReportTitle, 33.3, {}};
    ReportItem text = item(4, ItemKind::Text, QRectF(0.1, 0.2, 100.3, 7.7),
                           QStringLiteral("  Seznam <\"%1\"> & 'vše' – [var:typ]\nřádek 2\t[Stred]  ").arg(u'\u2026'));
    // The condition has a doubled apostrophe inside a quoted value plus XML special characters,
    // which the writer must escape inside an attribute.
    text.printIf = QStringLiteral("[skupina] <> 'A''s <&>'");
    text.font = ReportFont{QStringLiteral("DejaVu Serif"), 13.5, true, true, true};
    text.alignment = Qt::AlignRight | Qt::AlignBottom;
    text.frame = ReportFrame{true, false, false, true, 0.45};
    text.wordWrap = true;
    title.items.append(text);
    ReportItem framed = item(9, ItemKind::Text, QRectF(1, 2, 3, 4), QStringLiteral("[Page]"));
    framed.frame = ReportFrame{true, true, true, true, 0.2};
    framed.alignment = Qt::AlignHCenter | Qt::AlignTop;
    title.items.append(framed);
    // A band of height zero is valid in the file; only a negative height is refused.
    ReportBand header{BandKind::PageHeader, 0, {}};
    ReportBand columns{BandKind::ColumnHeader, 5, {}};
    ReportBand group{BandKind::GroupHeader, 7.5, {}, QStringLiteral("Zastávka <\"[zastavka]\"> & [odb_posta]")};
    group.items.append(item(11, ItemKind::Text, QRectF(0, 0, 120, 7.5), QStringLiteral("[mnozstvi:quantity] [mj]")));
    // This image names a field instead of carrying bytes.
    ReportItem map = item(12, ItemKind::Image, QRectF(120, 0, 70, 7.5), QStringLiteral("[mapa]"));
    group.items.append(map);
    ReportItem justified = item(10, ItemKind::Text, QRectF(0, 0, 50, 5), QStringLiteral("x"));
    justified.alignment = Qt::AlignJustify | Qt::AlignVCenter;
    columns.items.append(justified);
    ReportBand detail{BandKind::Detail, 11, {}};
    ReportItem barcode = item(2, ItemKind::Barcode, QRectF(142, 0.8, 48, 9.6), QStringLiteral("[carkod]"));
    barcode.symbology = QStringLiteral("qrcode");
    barcode.barcodeText = false;
    barcode.printIf = QStringLiteral("[skupina] = 'N'");
    detail.items.append(barcode);
    // A line may run any way; its end is its start plus its extent.
    ReportItem rising = item(3, ItemKind::Line, QRectF(QPointF(0.1, 11), QPointF(190.3, 0.7)));
    rising.lineWidth = 0.15;
    detail.items.append(rising);
    // This line runs right to left, so its width is negative.
    detail.items.append(item(5, ItemKind::Line, QRectF(QPointF(50, 5), QPointF(10.2, 5))));
    ReportBand summary{BandKind::Summary, 12, {}};
    ReportItem box = item(6, ItemKind::Rectangle, QRectF(0, 0, 190, 12));
    box.lineWidth = 0.5;
    summary.items.append(box);
    ReportItem picture = item(7, ItemKind::Image, QRectF(1, 1, 20, 10));
    picture.image = tinyPng();
    summary.items.append(picture);
    ReportBand footer{BandKind::PageFooter, 8, {}};
    footer.items.append(item(8, ItemKind::Text, QRectF(0, 0, 190, 8), QStringLiteral("strana [Page] / [TotalPages]")));
    // The bands are listed in print order, which is also the order parse returns them in.
    t.bands = {title, header, columns, group, detail, summary, footer};
    return t;
}

// Parses under a fixed file name and requires a TemplateError carrying that name and the given
// line, with both and the fragment in the message; the fragment match ignores case.
void expectError(const QByteArray &xml, qint64 line, const QString &fragment)
{
    const QString file = QStringLiteral("/nikde/seznam.fr3");
    try {
        ReportFile::parse(xml, file);
        QFAIL("the template was accepted");
    } catch (const TemplateError &e) {
        QCOMPARE(e.file(), file);
        QCOMPARE(e.line(), line);
        QVERIFY2(e.message().contains(file), qPrintable(e.message()));
        // The message must give the line number in the Czech wording the reader uses.
        QVERIFY2(e.message().contains(QStringLiteral("řádku %1").arg(line)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(fragment, Qt::CaseInsensitive), qPrintable(e.message()));
    }
}

} // namespace

// Lets a whole template serve as a test-data column.
Q_DECLARE_METATYPE(ReportTemplate)

class TestReportFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void roundTrip_data();
    void roundTrip();
    void shippedTemplateIsWrittenAsTheProgramWritesIt();
    void handWrittenFile();
    void groupHeaderAndDataPicture();
    void numbersUseADecimalPoint();
    void brokenTemplates_data();
    void brokenTemplates();
    void damagedFilesNeverCrash();

    void missingFileGivesTheBuiltInLayout();
    void unreadableFileNamesTheFile();
    void loadNamesTheFileAndLine();
    void saveAndLoad();
    void saveFailureIsAFileError();
};

void TestReportFile::initTestCase()
{
    // A Czech desktop writes "0,5"; the file must not.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    // Stops early if the shipped template is not found, since several tests read it.
    QVERIFY(QFile::exists(shippedTemplate()));
}

void TestReportFile::roundTrip_data()
{
    QTest::addColumn<ReportTemplate>("report");
    QTest::newRow("built-in layout") << ReportTemplate::builtIn();
    QTest::newRow("no bands") << ReportTemplate{};
    QTest::newRow("every attribute") << everything();
    // The shipped file goes through load, so this row round-trips whatever load made of it.
    QTest::newRow("shipped seznam.fr3") << ReportFile::load(shippedTemplate());
    // A reader takes a carriage return written as it is for a line feed.
    ReportTemplate returns;
    returns.bands.append(ReportBand{BandKind::Detail, 10,
                                    {item(1, ItemKind::Text, QRectF(0, 0, 50, 5), QStringLiteral("první\rdruhý\r\ntřetí\r"))}});
    QTest::newRow("carriage returns in a text") << returns;
}

void TestReportFile::roundTrip()
{
    QFETCH(ReportTemplate, report);
    const QByteArray written = ReportFile::serialize(report);
    const ReportTemplate read = ReportFile::parse(written, QStringLiteral("x.fr3"));
    // Prints the written XML on failure so the difference can be read.
    QVERIFY2(read == report, written.constData());
    // Writing the read template again must give identical bytes, so serialize must fix attribute
    // order and formatting.
    QCOMPARE(ReportFile::serialize(read), written);
}

void TestReportFile::shippedTemplateIsWrittenAsTheProgramWritesIt()
{
    // Saving the default template from the designer unchanged changes no byte.
    const QByteArray file = readAll(shippedTemplate());
    // Compared as strings so a failure shows readable text rather than raw bytes.
    QCOMPARE(QString::fromUtf8(ReportFile::serialize(ReportFile::parse(file, shippedTemplate()))),
             QString::fromUtf8(file));
}

void TestReportFile::handWrittenFile()
{
    // Bands out of order, the page after a band, missing ids, unknown attributes and whitespace
    // around the base64 test what the reader tolerates.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- hand-written: bands out of order, ids left out, unknown attributes -->
<report version="1" author="dispečer">
  <band kind="pageFooter" height="8">
    <text x="0" y="0" width="190" height="8" align="right" colour="red">strana [Page] / [TotalPages]</text>
  </band>
  <page size="a5" orientation="landscape" left="5" top="6" right="7" bottom="8.5"/>
  <band kind="detail" height="1e1">
    <line id="7" x1="190" y1="10" x2="0" y2="0" lineWidth="0.1"/>
    <rect id="3" x="0" y="0" width="190" height="10"/>
    <barcode id="4" x="1" y="2" width="3" height="4" symbology="QRCODE" showText="false"
             printIf=" [ skupina ]=''">[carkod]</barcode>
    <text id="5" x="1" y="2" width="3" height="4" align="center" frame="left bottom" frameWidth="0.5"
          wrap="1" font="DejaVu Sans Mono" size="7.5" bold="true">řádek [Line#]</text>
    <image id="6" x="0" y="0" width="1" height="1">
      aGVsbG8=
    </image>
  </band>
</report>
)";
    const ReportTemplate t = ReportFile::parse(xml, QStringLiteral("ruční.fr3"));
    QCOMPARE(t.page.size, QPageSize::A5);
    QCOMPARE(t.page.orientation, QPageLayout::Landscape);
    QCOMPARE(t.page.margins, QMarginsF(5, 6, 7, 8.5));
    // Landscape A5 measures 210 by 148 mm.
    QCOMPARE(t.page.sizeMm(), QSizeF(210, 148));
    QCOMPARE(t.bands.size(), 2);
    QCOMPARE(t.bands[0].kind, BandKind::Detail); // bands come in their printing order
    // "1e1" reads as 10, so exponent notation is accepted.
    QCOMPARE(t.bands[0].height, 10.0);
    QCOMPARE(t.bands[1].kind, BandKind::PageFooter);

    const ReportItem &number = t.bands[1].items[0];
    QCOMPARE(number.kind, ItemKind::Text);
    // The ids given run up to 7, so the item without one gets 8, and the template's next id is
    // then 9.
    QCOMPARE(number.id, 8); // an item without an id gets the next free one
    // Only a horizontal alignment was written; the vertical one defaults to centre.
    QCOMPARE(number.alignment, Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(number.expression, QStringLiteral("strana [Page] / [TotalPages]"));

    const QList<ReportItem> &items = t.bands[0].items;
    QCOMPARE(items.size(), 5);
    QCOMPARE(items[0].kind, ItemKind::Line);
    // The line keeps its direction: its start is where x1,y1 were, even though it runs up and to
    // the left.
    QCOMPARE(items[0].geometry.topLeft(), QPointF(190, 10));
    QCOMPARE(items[0].geometry.bottomRight(), QPointF(0, 0));
    QCOMPARE(items[0].lineWidth, 0.1);
    QCOMPARE(items[1].kind, ItemKind::Rectangle);
    QCOMPARE(items[1].geometry, QRectF(0, 0, 190, 10));
    QCOMPARE(items[2].kind, ItemKind::Barcode);
    // The symbology is accepted in capitals and kept exactly as written.
    QCOMPARE(items[2].symbology, QStringLiteral("QRCODE"));
    QCOMPARE(items[2].barcodeText, false);
    // The condition is kept verbatim, spaces included.
    QCOMPARE(items[2].printIf, QStringLiteral(" [ skupina ]=''"));
    QCOMPARE(items[2].expression, QStringLiteral("[carkod]"));
    QCOMPARE(items[3].alignment, Qt::AlignHCenter | Qt::AlignVCenter);
    // "left bottom" sets the first and fourth sides, and frameWidth gives the width.
    QCOMPARE(items[3].frame, (ReportFrame{true, false, false, true, 0.5}));
    // wrap="1" reads as true.
    QCOMPARE(items[3].wordWrap, true);
    // Only bold was given; the other two flags stay false.
    QCOMPARE(items[3].font, (ReportFont{QStringLiteral("DejaVu Sans Mono"), 7.5, true, false, false}));
    QCOMPARE(items[3].expression, QStringLiteral("řádek [Line#]"));
    QCOMPARE(items[4].kind, ItemKind::Image);
    // Whitespace around the base64 text is ignored when it is decoded.
    QCOMPARE(items[4].image, QByteArray("hello"));
    QCOMPARE(t.nextItemId(), 9);
}

void TestReportFile::groupHeaderAndDataPicture()
{
    // The condition on the detail band is dropped while reading instead of being refused.
    const QByteArray xml = R"(<report version="1">
  <band kind="detail" height="6" condition="[only a group header has one]"/>
  <band kind="groupHeader" height="8" condition=" [zastavka] ">
    <image id="1" x="0" y="0" width="60" height="40" expression="[mapa]"/>
  </band>
</report>
)";
    const ReportTemplate t = ReportFile::parse(xml, QStringLiteral("trasa.fr3"));
    QCOMPARE(t.bands.size(), 2);
    QCOMPARE(t.bands[0].kind, BandKind::GroupHeader); // before the rows it heads
    // A group condition keeps its surrounding spaces.
    QCOMPARE(t.bands[0].condition, QStringLiteral(" [zastavka] "));
    QCOMPARE(t.bands[1].kind, BandKind::Detail);
    QVERIFY(t.bands[1].condition.isEmpty());
    const ReportItem &map = t.bands[0].items.first();
    QCOMPARE(map.kind, ItemKind::Image);
    QCOMPARE(map.expression, QStringLiteral("[mapa]"));
    // An image named by an expression carries no bytes.
    QVERIFY(map.image.isEmpty());
    const QByteArray written = ReportFile::serialize(t);
    // The condition is written after the height, and an image without bytes is written as an empty
    // element with its expression attribute.
    QVERIFY2(written.contains(R"(<band kind="groupHeader" height="8" condition=" [zastavka] ">)"), written.constData());
    QVERIFY2(written.contains(R"(<image id="1" x="0" y="0" width="60" height="40" expression="[mapa]"/>)"),
             written.constData());
    // The dropped condition is never written back.
    QVERIFY2(!written.contains("only a group header"), written.constData());
}

void TestReportFile::numbersUseADecimalPoint()
{
    ReportTemplate t = ReportTemplate::builtIn();
    t.page.margins = QMarginsF(10.5, 10, 10, 10);
    // A fractional font size on the first item of the built-in layout checks the font's size
    // attribute as well as the margins.
    t.bands[0].items[0].font.pointSize = 8.5;
    const QByteArray xml = ReportFile::serialize(t);
    QVERIFY2(xml.contains("left=\"10.5\""), xml.constData());
    QVERIFY2(xml.contains("size=\"8.5\""), xml.constData());
    // With the Czech default locale set in initTestCase, locale-aware formatting would have
    // written "10,5".
    QVERIFY(!xml.contains("10,5"));
    // An empty file name is accepted for parsing.
    QCOMPARE(ReportFile::parse(xml, QString()).page.margins.left(), 10.5);
}

void TestReportFile::brokenTemplates_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<QString>("fragment");
    const QByteArray head = "<?xml version=\"1.0\"?>\n<report version=\"1\">\n";
    QTest::newRow("empty file") << QByteArray() << qint64(1) << "končí";
    QTest::newRow("not XML") << QByteArray("Toto není šablona.\n") << qint64(1) << "XML";
    QTest::newRow("tags that do not match")
        << head + "<band kind=\"detail\" height=\"5\">\n<text id=\"1\">a</txt>\n</band>\n</report>\n" << qint64(4)
        << "XML";
    QTest::newRow("root left open") << head + "<band kind=\"detail\" height=\"5\">\n</band>\n" << qint64(5)
                                    << "končí";
    QTest::newRow("something after the root") << head + "</report>\n<report version=\"1\"/>\n" << qint64(4) << "XML";
    QTest::newRow("another root") << QByteArray("<html>\n<body/>\n</html>") << qint64(1) << "<html>";
    QTest::newRow("no version") << QByteArray("<report>\n</report>") << qint64(1) << "version";
    QTest::newRow("newer version") << QByteArray("\n<report version=\"2\">\n</report>") << qint64(2) << "verzi formátu 2";
    QTest::newRow("version not a number") << QByteArray("<report version=\"jedna\"/>") << qint64(1) << "jedna";
    QTest::newRow("unknown element in the report") << head + "<chart/>\n</report>" << qint64(3) << "<chart>";
    QTest::newRow("unknown element on a band")
        << head + "<band kind=\"detail\" height=\"5\">\n\n<chart id=\"1\"/>\n</band>\n</report>" << qint64(5)
        << "<chart>";
    QTest::newRow("unknown band") << head + "<band kind=\"groupFooter\" height=\"5\"/>\n</report>" << qint64(3)
                                  << "groupFooter";
    QTest::newRow("band twice") << head + "<band kind=\"detail\" height=\"5\"/>\n<band kind=\"detail\" height=\"6\"/>\n</report>"
                                << qint64(4) << "dvakrát";
    QTest::newRow("page twice") << head + "<page/>\n<page/>\n</report>" << qint64(4) << "dvakrát";
    // A decimal comma is not a number in the file, whatever the locale.
    QTest::newRow("decimal comma") << head + "<band kind=\"detail\" height=\"5\">\n<text id=\"1\" x=\"1,5\"/>\n</band>\n</report>"
                                   << qint64(4) << "1,5";
    QTest::newRow("not a number") << head + "<band kind=\"detail\" height=\"nan\"/>\n</report>" << qint64(3) << "nan";
    QTest::newRow("not a boolean") << head + "<band kind=\"detail\" height=\"5\">\n<text id=\"1\" bold=\"ano\"/>\n</band>\n</report>"
                                   << qint64(4) << "ano";
    QTest::newRow("unknown symbology")
        << head + "<band kind=\"detail\" height=\"5\">\n<barcode id=\"1\" symbology=\"code129\"/>\n</band>\n</report>"
        << qint64(4) << "code129";
    QTest::newRow("unknown alignment")
        << head + "<band kind=\"detail\" height=\"5\">\n<text id=\"1\" align=\"middle\"/>\n</band>\n</report>" << qint64(4)
        << "middle";
    QTest::newRow("unknown frame side")
        << head + "<band kind=\"detail\" height=\"5\">\n<text id=\"1\" frame=\"around\"/>\n</band>\n</report>" << qint64(4)
        << "around";
    QTest::newRow("condition that cannot be read")
        << head + "<band kind=\"detail\" height=\"5\">\n<text id=\"1\" printIf=\"skupina = A\"/>\n</band>\n</report>"
        << qint64(4) << "skupina = A";
    // A print condition may not use the total page count.
    QTest::newRow("condition on the page count")
        << head + "<band kind=\"detail\" height=\"5\">\n<text id=\"1\" printIf=\"[TotalPages] = '1'\"/>\n</band>\n</report>"
        << qint64(4) << "TotalPages";
    QTest::newRow("id twice")
        << head + "<band kind=\"detail\" height=\"5\">\n<text id=\"1\"/>\n<line id=\"1\"/>\n</band>\n</report>" << qint64(5)
        << "id 1";
    // Text content may not contain child elements.
    QTest::newRow("element inside a text")
        << head + "<band kind=\"detail\" height=\"5\">\n<text id=\"1\">a<b>tučně</b></text>\n</band>\n</report>"
        << qint64(4) << "<text>";
    QTest::newRow("picture not in base64")
        << head + "<band kind=\"detail\" height=\"5\">\n<image id=\"1\">***</image>\n</band>\n</report>" << qint64(4)
        << "base64";
    QTest::newRow("unknown paper") << head + "<page size=\"A13\"/>\n</report>" << qint64(3) << "A13";
    // Margins of 110 and 100 together exceed the 210 mm width of the default page.
    QTest::newRow("margins wider than the page") << head + "<page left=\"110\" right=\"100\"/>\n</report>" << qint64(3)
                                                 << "okraje";
    QTest::newRow("negative band height") << head + "<band kind=\"detail\" height=\"-1\"/>\n</report>" << qint64(3)
                                          << "výška";
    // Each coordinate fits a double, but the line's extent from -1e308 to 1e308 does not.
    QTest::newRow("line longer than any number the file can hold")
        << head + "<band kind=\"detail\" height=\"5\">\n<line id=\"1\" x1=\"-1e308\" x2=\"1e308\"/>\n</band>\n</report>"
        << qint64(4) << "rozsah";
    // 1e306 is a valid double, but a thousand times it is not, so the height is out of range.
    QTest::newRow("band height whose thousandths overflow")
        << head + "<band kind=\"detail\" height=\"1e306\"/>\n</report>" << qint64(3) << "rozsah";
    QTest::newRow("unknown number format")
        << head + "<band kind=\"detail\" height=\"5\">\n<text id=\"1\">\n[mnozstvi:quantiti] t</text>\n</band>\n</report>"
        << qint64(4) << "quantiti";
    // A number format needs a field name before the colon.
    QTest::newRow("number format without a name")
        << head + "<band kind=\"detail\" height=\"5\">\n<barcode id=\"1\">[:quantity]</barcode>\n</band>\n</report>"
        << qint64(4) << "[:quantity]";
    QTest::newRow("unknown number format in a condition")
        << head + "<band kind=\"detail\" height=\"5\">\n<text id=\"1\" printIf=\"[mnozstvi:cislo] = '1'\"/>\n</band>\n</report>"
        << qint64(4) << "[mnozstvi:cislo]";
    // A group condition must be a bracketed field; the message shows the bracketed form.
    QTest::newRow("group condition without a name")
        << head + "<band kind=\"groupHeader\" height=\"5\" condition=\"zastavka\"/>\n</report>" << qint64(3)
        << "[zastavka]";
    QTest::newRow("group condition with an unknown format")
        << head + "<band kind=\"groupHeader\" height=\"5\" condition=\"[zastavka:x]\"/>\n</report>" << qint64(3)
        << "[zastavka:x]";
    // The message shows the bracketed form of the name.
    QTest::newRow("image named without brackets")
        << head + "<band kind=\"detail\" height=\"5\">\n<image id=\"1\" expression=\"mapa\"/>\n</band>\n</report>"
        << qint64(4) << "[mapa]";
    // An image takes a single bracketed field, not two.
    QTest::newRow("image named by two names")
        << head + "<band kind=\"detail\" height=\"5\">\n<image id=\"1\" expression=\"[mapa][plan]\"/>\n</band>\n</report>"
        << qint64(4) << "[mapa][plan]";
    // A font size of zero is refused.
    QTest::newRow("font size zero")
        << head + "<band kind=\"detail\" height=\"5\">\n<text id=\"1\" size=\"0\"/>\n</band>\n</report>" << qint64(4)
        << "size";
}

void TestReportFile::brokenTemplates()
{
    QFETCH(QByteArray, xml);
    QFETCH(qint64, line);
    QFETCH(QString, fragment);
    expectError(xml, line, fragment);
}

void TestReportFile::damagedFilesNeverCrash()
{
    // Every cut of the shipped file, and random damage to it: a template or a
    // TemplateError, nothing else.
    const QByteArray file = readAll(shippedTemplate());
    QVERIFY(!file.isEmpty());
    int rejected = 0;
    // Any exception other than TemplateError is not caught here and fails the test.
    const auto tryParse = [&rejected](const QByteArray &bytes) {
        try {
            ReportFile::parse(bytes, QStringLiteral("seznam.fr3"));
        } catch (const TemplateError &e) {
            // Every rejection must name a real line, 1 or higher.
            QVERIFY(e.line() >= 1);
            ++rejected;
        }
    };
    // Cuts at every seventh byte, from the empty file up to just short of the whole.
    for (qsizetype cut = 0; cut < file.size(); cut += 7)
        tryParse(file.left(cut));
    // A fixed seed makes the damage the same on every run, so a failure can be reproduced.
    QRandomGenerator random(20231105);
    for (int round = 0; round < 500; ++round) {
        QByteArray damaged = file;
        for (int i = 0; i < 3; ++i)
            damaged[random.bounded(int(damaged.size()))] = char(random.bounded(256));
        tryParse(damaged);
    }
    // Almost every cut is an incomplete document and must be rejected; the bound leaves room for
    // about five cuts to parse, and rejected damaged copies count toward it too.
    QVERIFY(rejected > file.size() / 7 - 5);
}

void TestReportFile::missingFileGivesTheBuiltInLayout()
{
    QTemporaryDir dir;
    // A path that does not exist gives the built-in layout with no error.
    const ReportTemplate t = ReportFile::load(dir.filePath(QStringLiteral("seznam.fr3")));
    QVERIFY(t == ReportTemplate::builtIn());
    QCOMPARE(t.page.size, QPageSize::A4);
    QCOMPARE(t.page.margins, QMarginsF(10, 10, 10, 10));
}

void TestReportFile::unreadableFileNamesTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seznam.fr3"));
    // A directory at the path exists but cannot be read as a file.
    QVERIFY(QDir().mkdir(path)); // there, but not a file
    try {
        ReportFile::load(path);
        QFAIL("a folder was read as a template");
    } catch (const TemplateError &e) {
        QCOMPARE(e.file(), path);
        QCOMPARE(e.line(), 0);
        // The message shows the path with native separators.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
}

void TestReportFile::loadNamesTheFileAndLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seznam.fr3"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?>\n<report version=\"1\">\n<band kind=\"detail\" height=\"5\">\n</report>\n");
    file.close();
    try {
        ReportFile::load(path);
        QFAIL("a broken template was accepted");
    } catch (const TemplateError &e) {
        QCOMPARE(e.file(), path);
        QCOMPARE(e.line(), 4);
        QVERIFY2(e.message().startsWith(QStringLiteral("Šablonu sestavy „%1“ nelze načíst, chyba na řádku 4:").arg(path)),
                 qPrintable(e.message()));
    }
}

void TestReportFile::saveAndLoad()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seznam.fr3"));
    ReportFile::save(path, everything());
    QVERIFY(ReportFile::load(path) == everything());
    ReportFile::save(path, ReportTemplate::builtIn()); // over the old one
    QVERIFY(ReportFile::load(path) == ReportTemplate::builtIn());
    // Overwriting leaves exactly one file in the directory, so saving leaves nothing else behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("seznam.fr3")});
}

void TestReportFile::saveFailureIsAFileError()
{
    QTemporaryDir dir;
    // The parent directory does not exist, so the file cannot be written.
    const QString path = dir.filePath(QStringLiteral("chybí/seznam.fr3"));
    try {
        ReportFile::save(path, ReportTemplate::builtIn());
        QFAIL("saved into a folder that does not exist");
    } catch (const FileError &e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
}

QTEST_MAIN(TestReportFile)
#include "tst_reportfile.moc"
