// The tour as a GPX file: what navigation reads back from it (through
// gpsbabel, as a driver's device would), texts that XML must carry, places
// without coordinates, and a file that cannot be written.

#include "app/Clock.h"
#include "app/ui/FileDialogs.h"
#include "output/GpxFile.h"
#include "output/ui/GpxExport.h"
#include "selection/Overview.h"
#include "selection/TourSheet.h"
#include "support/Prompts.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace trasovka;

namespace {

OverviewRow row(const QString &id, const QString &label, const QString &place, const QString &gps)
{
    // Quantity "1.000", unit "T" and "D01" are fixed here; the D01 is what follows the slash in
    // the expected "Doklady" texts, such as 100/D01.
    return OverviewRow{QStringLiteral("1.000"), QStringLiteral("T"), id, label, QStringLiteral("D01"), QString(), place, gps};
}

// One CSV line of gpsbabel's unicsv, its quotes undone.
QStringList csvFields(const QString &line)
{
    // A two-state scan: inside quotes, a doubled quote is a literal quote and a comma is text;
    // outside quotes, a comma ends the field. For example, "a,""b""",c gives a,"b" and c.
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
                field.append(c);
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field.append(c);
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields.append(field);
            field.clear();
        } else {
            field.append(c);
        }
    }
    // The last field has no comma after it, so it is appended here; an empty line gives one empty
    // field.
    fields.append(field);
    return fields;
}

// What gpsbabel reads of the file: the waypoints (or, with route, the
// route's points) as rows of name, latitude, longitude, comment and
// description.
QList<QStringList> readBack(const QString &path, bool route)
{
    QStringList arguments;
    // -r makes gpsbabel read the file's routes instead of its waypoints.
    if (route)
        arguments << QStringLiteral("-r");
    // Output is unicsv written to standard output ("-F -"), read below as text.
    arguments << QStringLiteral("-i") << QStringLiteral("gpx") << QStringLiteral("-f") << path << QStringLiteral("-o")
              << QStringLiteral("unicsv") << QStringLiteral("-F") << QStringLiteral("-");
    QProcess babel;
    babel.start(QStringLiteral("gpsbabel"), arguments);
    // A timeout, a non-zero exit, or a gpsbabel that never started all give an empty list, which
    // then fails the caller's comparison.
    if (!babel.waitForFinished(30000) || babel.exitCode() != 0) {
        qWarning("gpsbabel: %s", babel.readAllStandardError().constData());
        return {};
    }
    const QStringList lines = QString::fromUtf8(babel.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    // The first line names the columns, so fields are looked up by name and gpsbabel's column
    // order does not matter.
    const QStringList header = csvFields(lines.first().trimmed());
    QList<QStringList> points;
    for (const QString &line : lines.mid(1)) {
        const QStringList fields = csvFields(line.trimmed());
        const auto field = [&](const char *name) {
            const qsizetype at = header.indexOf(QLatin1String(name));
            // A column missing from the header, or a row shorter than it, gives an empty string
            // instead of an error.
            return at >= 0 ? fields.value(at) : QString();
        };
        QStringList point{field("Name"), field("Latitude"), field("Longitude")};
        if (!route)
            point << field("Description") << field("Notes");
        points.append(point);
    }
    return points;
}

// The two zeros are TourStop's remaining members, left at zero.
TourStop located(const QString &place, const QString &gps)
{
    return TourStop{place, gps, 0, 0};
}

} // namespace

class TestGpxExport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void navigationReadsEveryStopInOrder();
    void textsArriveAsTheDatabaseHasThem();
    void placesWithoutCoordinatesAreLeftOutAndNamed();
    void coordinatesText_data();
    void coordinatesText();
    void aFileThatCannotBeWrittenIsReported();
    void cancelledChooserWritesNothing();

private:
    QTemporaryDir m_dir;
};

void TestGpxExport::init()
{
    QVERIFY(m_dir.isValid());
    // A fixed clock makes the proposed file name predictable: 14 December 2026 at 07:30 becomes
    // trasa-2026-12-14-0730.gpx.
    Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(7, 30)));
}

void TestGpxExport::cleanup()
{
    // Passing an invalid QDateTime and resetting the dialog seam keeps this test's fixed time and
    // queued answers out of the next test.
    Clock::setFixed(QDateTime());
    FileDialog::resetSeam();
}

void TestGpxExport::navigationReadsEveryStopInOrder()
{
    test::Prompts prompts;
    Overview overview;
    overview.append(row(QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("Brno"), QStringLiteral("49.19,16.60")));
    // The first two rows share Brno and its coordinates; the expected waypoints show them merged
    // into one stop, with both customers joined by "; " and both labels listed.
    overview.append(row(QStringLiteral("2"), QStringLiteral("101"), QStringLiteral("Brno"), QStringLiteral("49.19,16.60")));
    overview.append(row(QStringLiteral("3"), QStringLiteral("102"), QStringLiteral("Třebíč"), QStringLiteral("49.215,15.881")));
    overview.append(row(QStringLiteral("4"), QStringLiteral("103"), QStringLiteral("Znojmo"), QStringLiteral("48.855,16.049")));
    const QHash<QString, LineDetails> details{
        {QStringLiteral("1"), {QStringLiteral("ZD Brno"), QStringLiteral("Pšenice")}},
        {QStringLiteral("2"), {QStringLiteral("Osiva Brno"), QStringLiteral("Ječmen")}},
        {QStringLiteral("3"), {QStringLiteral("Agro Třebíč"), QStringLiteral("Kukuřice")}},
        {QStringLiteral("4"), {QStringLiteral("Vinice Znojmo"), QStringLiteral("Hrách")}},
    };
    const TourSheet sheet = TourSheet::make(overview, located(QStringLiteral("Jihlava"), QStringLiteral("49.396,15.591")), details);

    const QString path = m_dir.filePath(QStringLiteral("trasa.gpx"));
    // The seam answers the next file dialog with this path instead of showing a dialog.
    FileDialog::setNextFileName(path);
    GpxExport gpx;
    gpx.setFolder(m_dir.path());
    gpx.run(sheet);
    QCOMPARE(prompts.count(), 0);
    QCOMPARE(FileDialog::answered().size(), 1);
    // The dialog was offered the set folder and a name built from the fixed clock.
    QCOMPARE(FileDialog::answered().first().folder, m_dir.filePath(QStringLiteral("trasa-2026-12-14-0730.gpx")));

    const QList<QStringList> waypoints = readBack(path, false);
    // Stops are numbered from 1 after merging, gpsbabel prints coordinates with six decimals, and
    // the warehouse is named "Sklad" plus its place.
    const QList<QStringList> expected{
        {QStringLiteral("Sklad Jihlava"), QStringLiteral("49.396000"), QStringLiteral("15.591000"), QStringLiteral("Sklad Jihlava"), QString()},
        {QStringLiteral("1. Brno"), QStringLiteral("49.190000"), QStringLiteral("16.600000"), QStringLiteral("ZD Brno; Osiva Brno"),
         QStringLiteral("Doklady: 100/D01, 101/D01")},
        {QStringLiteral("2. Třebíč"), QStringLiteral("49.215000"), QStringLiteral("15.881000"), QStringLiteral("Agro Třebíč"),
         QStringLiteral("Doklady: 102/D01")},
        {QStringLiteral("3. Znojmo"), QStringLiteral("48.855000"), QStringLiteral("16.049000"), QStringLiteral("Vinice Znojmo"),
         QStringLiteral("Doklady: 103/D01")},
    };
    QCOMPARE(waypoints, expected);

    QStringList order;
    for (const QStringList &point : readBack(path, true))
        order.append(point.first());
    // The route starts at the warehouse and returns to it, so it has one more point than there are
    // waypoints.
    QCOMPARE(order, (QStringList{QStringLiteral("Sklad Jihlava"), QStringLiteral("1. Brno"), QStringLiteral("2. Třebíč"),
                                 QStringLiteral("3. Znojmo"), QStringLiteral("Sklad Jihlava")}));
}

void TestGpxExport::textsArriveAsTheDatabaseHasThem()
{
    // Markup, quotes, an ampersand and a control character in a customer's
    // name must neither break the file nor change what it says.
    Overview overview;
    overview.append(row(QStringLiteral("1"), QStringLiteral("200"), QStringLiteral("Brno <sever>"), QStringLiteral("49.19,16.60")));
    const QHash<QString, LineDetails> details{
        {QStringLiteral("1"), {QStringLiteral("A & B \"Osiva\" <s.r.o.>\x01 ']]>"), QStringLiteral("Pšenice")}},
    };
    // A default TourStop stands for a warehouse with no coordinates, so only the Brno waypoint is
    // expected.
    const TourSheet sheet = TourSheet::make(overview, TourStop{}, details);
    const QString path = m_dir.filePath(QStringLiteral("znaky.gpx"));
    // write returns an empty string on success and error text otherwise.
    QCOMPARE(GpxFile::write(path, GpxExport::tour(sheet, Clock::now())), QString());
    const QList<QStringList> waypoints = readBack(path, false);
    QCOMPARE(waypoints.size(), 1);
    QCOMPARE(waypoints.first().at(0), QStringLiteral("1. Brno <sever>"));
    // Only the \x01 control character is dropped; the markup, quotes, ampersand and ']]>' come
    // back as written.
    QCOMPARE(waypoints.first().at(3), QStringLiteral("A & B \"Osiva\" <s.r.o.> ']]>"));
}

void TestGpxExport::placesWithoutCoordinatesAreLeftOutAndNamed()
{
    test::Prompts prompts;
    Overview overview;
    overview.append(row(QStringLiteral("1"), QStringLiteral("300"), QStringLiteral("Brno"), QStringLiteral("49.19,16.60")));
    // An empty gps means the place's position is unknown.
    overview.append(row(QStringLiteral("2"), QStringLiteral("301"), QStringLiteral("Nikde"), QString()));
    const TourSheet sheet = TourSheet::make(overview, TourStop{}, {});
    const QString path = m_dir.filePath(QStringLiteral("bez.gpx"));
    FileDialog::setNextFileName(path);
    GpxExport gpx;
    gpx.run(sheet);
    // The missing places are listed with the warehouse first, as "sklad", then the stops in order.
    QCOMPARE(prompts.texts(),
             QStringList{QStringLiteral("Trasa je uložena v souboru %1, bez těchto míst, jejichž poloha není známa: "
                                        "sklad, Nikde.")
                             .arg(path)});
    // Only Brno is left on the route; the warehouse without coordinates gives neither a start nor
    // a return point.
    QCOMPARE(readBack(path, true).size(), 1);

    // Nothing located at all: no file, and the reason.
    prompts.clear();
    Overview nowhere;
    // Text that does not parse as coordinates counts as unknown, just like an empty value.
    nowhere.append(row(QStringLiteral("2"), QStringLiteral("301"), QStringLiteral("Nikde"), QStringLiteral("x")));
    const QString none = m_dir.filePath(QStringLiteral("nic.gpx"));
    FileDialog::setNextFileName(none);
    gpx.run(TourSheet::make(nowhere, TourStop{}, {}));
    QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Žádné místo trasy nemá známou polohu, soubor GPX by byl prázdný.")});
    // With nothing to write, no file is created, not even an empty one.
    QVERIFY(!QFile::exists(none));
}

void TestGpxExport::coordinatesText_data()
{
    QTest::addColumn<QString>("gps");
    QTest::addColumn<bool>("valid");
    // The accepted form is "latitude,longitude" with decimal points, blanks allowed around each
    // part, and ranges of ±90 and ±180.
    QTest::newRow("map's own") << "49.396,15.591" << true;
    QTest::newRow("blanks") << " 49.1 , 16 " << true;
    QTest::newRow("south west") << "-33.9,-70.6" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("latitude beyond the pole") << "91.0,15.0" << false;
    QTest::newRow("longitude beyond") << "49.0,181.0" << false;
    // With decimal commas the text splits into four parts, so it is rejected.
    QTest::newRow("decimal comma") << "49,1,15,2" << false;
    QTest::newRow("markup") << "49.1,15.2\"><x" << false;
}

void TestGpxExport::coordinatesText()
{
    QFETCH(QString, gps);
    QFETCH(bool, valid);
    QCOMPARE(coordinatesOf(gps).has_value(), valid);
}

void TestGpxExport::aFileThatCannotBeWrittenIsReported()
{
    test::Prompts prompts;
    Overview overview;
    overview.append(row(QStringLiteral("1"), QStringLiteral("400"), QStringLiteral("Brno"), QStringLiteral("49.19,16.60")));
    const TourSheet sheet = TourSheet::make(overview, located(QStringLiteral("Jihlava"), QStringLiteral("49.396,15.591")), {});
    // A folder where the file is to be: the folder stays a folder.
    const QString path = m_dir.filePath(QStringLiteral("slozka.gpx"));
    // A directory where the file should go makes the write fail.
    QVERIFY(QDir().mkpath(path));
    FileDialog::setNextFileName(path);
    GpxExport gpx;
    gpx.run(sheet);
    QCOMPARE(prompts.count(), 1);
    QVERIFY2(prompts.texts().first().startsWith(QStringLiteral("Trasu nelze uložit do souboru %1: ").arg(path)),
             qPrintable(prompts.texts().first()));
    // The failed write leaves the directory in place rather than replacing it.
    QVERIFY(QFileInfo(path).isDir());
}

void TestGpxExport::cancelledChooserWritesNothing()
{
    test::Prompts prompts;
    Overview overview;
    overview.append(row(QStringLiteral("1"), QStringLiteral("400"), QStringLiteral("Brno"), QStringLiteral("49.19,16.60")));
    QTemporaryDir folder;
    // An empty list of answers acts like a cancelled dialog.
    FileDialog::setNextFileNames({});
    GpxExport gpx;
    gpx.setFolder(folder.path());
    gpx.run(TourSheet::make(overview, TourStop{}, {}));
    QCOMPARE(prompts.count(), 0);
    // After a cancel, the folder holds no files at all.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

QTEST_MAIN(TestGpxExport)
#include "tst_gpxexport.moc"
