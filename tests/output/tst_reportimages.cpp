// Pictures of the data: an image item that names one ("[mapa]") shows the
// data's picture of that name, scaled to fit its rectangle with its aspect
// kept and centred; a name the data has no picture of draws nothing; an
// image item with a picture of its own shows it as before.

#include "output/ReportLayout.h"

#include <QBuffer>
#include <QtTest>

using namespace trasovka;

namespace {

constexpr int kPicture = 1;
constexpr double kDpi = 100;

// Builds a template of one detail band 100 mm high that holds only the image item; with the
// default empty bytes the item has no picture of its own and can only show one from the data.
ReportTemplate pictureTemplate(const QRectF &geometry, const QString &expression, const QByteArray &bytes = {})
{
    ReportItem item;
    item.id = kPicture;
    item.kind = ItemKind::Image;
    item.geometry = geometry;
    item.expression = expression;
    item.image = bytes;
    ReportTemplate t;
    t.bands = {ReportBand{BandKind::Detail, 100, {item}}};
    return t;
}

QImage filled(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

ReportData dataWith(const QString &name, const QImage &image)
{
    ReportData data;
    data.fields = {QStringLiteral("zastavka")};
    data.rows = {{QStringLiteral("Jihlava")}};
    // A null image adds no entry, so the data then has no pictures at all, as the "the data has no
    // pictures" case needs.
    if (!image.isNull())
        data.images.insert(name, image);
    return data;
}

// Where the page shows pixels of the colour, in mm.
QRectF extentOf(const QImage &page, const QColor &colour)
{
    // Starts null and grows, by uniting one-pixel rectangles, to the bounding box of every
    // matching pixel; it stays null when none match, and then a null QRectF is returned, which the
    // callers test with isNull.
    QRect found;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // A pixel matches when each of its channels lies within 40 of the colour's.
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40
                && std::abs(c.blue() - colour.blue()) < 40)
                found |= QRect(x, y, 1, 1);
        }
    // Pixels per millimetre at 100 dpi, about 3.94, so pixel 394 maps to 100 mm.
    const double px = kDpi / 25.4;
    return found.isNull() ? QRectF() : QRectF(found.x() / px, found.y() / px, found.width() / px, found.height() / px);
}

bool near(const QRectF &a, const QRectF &b)
{
    const double tolerance = 0.6; // mm: a pixel at 100 dpi and a half
    return std::abs(a.left() - b.left()) < tolerance && std::abs(a.top() - b.top()) < tolerance
           && std::abs(a.right() - b.right()) < tolerance && std::abs(a.bottom() - b.bottom()) < tolerance;
}

QString describe(const QRectF &r)
{
    return QStringLiteral("%1, %2 mm, %3 × %4 mm").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

} // namespace

class TestReportImages : public QObject {
    Q_OBJECT

private slots:
    void dataPictureFitsItsRectangle_data();
    void dataPictureFitsItsRectangle();
    void aNameWithoutAPictureDrawsNothing_data();
    void aNameWithoutAPictureDrawsNothing();
    void aPictureOfItsOwnStillShows();
};

void TestReportImages::dataPictureFitsItsRectangle_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QRectF>("item");
    QTest::addColumn<QRectF>("expected"); // on the page: the item lies at 10 mm from the margins' corner
    // Worked through for the first row: an 800 × 400 picture is 2:1, so in a 60 mm square it is 60
    // × 30 mm, offset (60 - 30) / 2 = 15 mm down; adding the 10 mm margin gives 10 + 20 = 30 mm
    // across and 10 + 10 + 15 = 35 mm down.
    QTest::newRow("wide picture in a square: full width, centred from top to bottom")
        << QSize(800, 400) << QRectF(20, 10, 60, 60) << QRectF(30, 35, 60, 30);
    QTest::newRow("tall picture in a square: full height, centred from side to side")
        << QSize(300, 600) << QRectF(20, 10, 60, 60) << QRectF(45, 20, 30, 60);
    // 40 × 30 is 4:3, so the 30 mm height limits it: 40 mm wide, shifted (80 - 40) / 2 = 20 mm
    // right, to 30 mm on the page.
    QTest::newRow("small picture scaled up") << QSize(40, 30) << QRectF(0, 0, 80, 30) << QRectF(30, 10, 40, 30);
    // 1600 × 1000 is 1.6:1, so the 100 mm height limits it: 160 mm wide, shifted (190 - 160) / 2 =
    // 15 mm, to 25 mm on the page.
    QTest::newRow("a map on a sheet's width") << QSize(1600, 1000) << QRectF(0, 0, 190, 100) << QRectF(25, 10, 160, 100);
}

void TestReportImages::dataPictureFitsItsRectangle()
{
    QFETCH(QSize, pixels);
    QFETCH(QRectF, item);
    QFETCH(QRectF, expected);
    const RenderedReport r = ReportLayout::layout(pictureTemplate(item, QStringLiteral("[mapa]")),
                                                  dataWith(QStringLiteral("mapa"), filled(pixels, Qt::red)));
    const QRectF shown = extentOf(ReportLayout::pageImage(r, 0, kDpi), Qt::red);
    QVERIFY2(near(shown, expected), qPrintable(describe(shown)));
}

void TestReportImages::aNameWithoutAPictureDrawsNothing_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("pictureName");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("named") << "[mapa]" << "mapa" << true;
    // A picture's name matches whatever its case, and the spaces around the brackets do not
    // matter.
    QTest::newRow("named in another case") << " [Mapa] " << "MAPA" << true;
    QTest::newRow("the data has another picture") << "[mapa]" << "plan" << false;
    QTest::newRow("the data has no pictures") << "[mapa]" << "" << false;
    // The data has a field of that name but no picture of it, so nothing is drawn.
    QTest::newRow("a field's name is no picture") << "[zastavka]" << "mapa" << false;
    QTest::newRow("not a name") << "mapa" << "mapa" << false;
}

void TestReportImages::aNameWithoutAPictureDrawsNothing()
{
    QFETCH(QString, expression);
    QFETCH(QString, pictureName);
    QFETCH(bool, drawn);
    // An empty name gives a null image, which dataWith leaves out.
    const QImage picture = pictureName.isEmpty() ? QImage() : filled(QSize(20, 20), Qt::blue);
    const RenderedReport r =
        ReportLayout::layout(pictureTemplate(QRectF(0, 0, 50, 50), expression), dataWith(pictureName, picture));
    QCOMPARE(r.pages.size(), 1);
    int images = 0;
    for (const Primitive &p : r.pages.first().primitives)
        images += p.kind == Primitive::Image ? 1 : 0;
    QCOMPARE(images, drawn ? 1 : 0);
    // Checked twice: no image primitive is laid out, and no blue pixel shows on the rendered page.
    QCOMPARE(extentOf(ReportLayout::pageImage(r, 0, kDpi), Qt::blue).isNull(), !drawn);
}

void TestReportImages::aPictureOfItsOwnStillShows()
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    filled(QSize(10, 10), Qt::green).save(&buffer, "PNG");
    const RenderedReport r = ReportLayout::layout(pictureTemplate(QRectF(10, 10, 20, 40), QString(), png),
                                                  dataWith(QStringLiteral("mapa"), filled(QSize(5, 5), Qt::red)));
    const QImage page = ReportLayout::pageImage(r, 0, kDpi);
    // The data's red picture, though present, must not show, since the item has no name in its
    // expression.
    QVERIFY(extentOf(page, Qt::red).isNull());
    const QRectF shown = extentOf(page, Qt::green);
    // The 10 × 10 picture in a 20 × 40 mm item is limited by the width: 20 × 20 mm, shifted (40 -
    // 20) / 2 = 10 mm down; on the page that is 10 + 10 = 20 mm across and 10 + 10 + 10 = 30 mm
    // down.
    QVERIFY2(near(shown, QRectF(20, 30, 20, 20)), qPrintable(describe(shown)));
}

QTEST_MAIN(TestReportImages)
#include "tst_reportimages.moc"
