// A 50-stop route sheet must be in the preview in under 2 s, and cost no more
// than the same pages drawn by a bare QPainter loop (target: ratio <= 1.3).
//
//   route-sheet [repetitions=5] [stops=50] [folder for our pages as PNG]
//
// Ours: the tour of the demo's places (two document lines a stop) goes
// through the shipped trasa.fr3 as the route sheet's command hands it over:
// the template is read, the sheet's data made (navigation links included),
// laid out, and every page painted as the preview paints it (an image at the
// screen's 96 dpi). The baseline paints the same pages (the same texts with the
// same fonts at the same places, the same zint QR codes, the same map picture)
// with a plain loop of QPainter calls whose positions are written into it,
// and no template, layout or expressions. Both run alternately after a
// warm-up; the medians count. Prints both times, the page counts and, last,
// ratio=<ours/baseline>.

#include "Smoke.h"
#include "app/NumberFormats.h"
#include "app/Units.h"
#include "output/NavigationLinks.h"
#include "output/ReportFile.h"
#include "output/ReportLayout.h"
#include "output/RouteSheetReport.h"
#include "selection/VehicleLoad.h"

#include "BaselinePainter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace trasovka;

namespace {

// A fixed print time, so both renderings stamp the same text on every page and no run depends on
// the clock; ours gets it through Input::printed, and the baseline formats it directly.
const QDateTime kPrinted(QDate(2026, 12, 14), QTime(7, 45));
// Both page sets are rendered at this resolution: ours passes it to pageImage, and the baseline
// turns millimetres into pixels with it (96 / 25.4 ≈ 3.78 px per mm).
constexpr double kDpi = 96;

QString sourceFile(const char *name)
{
    // Prefers the copy next to the built binaries and falls back to the source tree's resources
    // folder only when that copy is absent.
    const QString shipped = QStringLiteral(TRASOVKA_BIN_DIR "/") + QLatin1String(name);
    return QFileInfo::exists(shipped) ? shipped : QStringLiteral(TRASOVKA_SOURCE_DIR "/resources/") + QLatin1String(name);
}

// The demo's post offices, as many as asked for (over again when fewer).
TourSheet demoTour(int stops)
{
    QFile file(QStringLiteral(TRASOVKA_SOURCE_DIR "/db/demo-places.txt"));
    // A failure here throws, and main's catch prints the message and exits with 1.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("db/demo-places.txt cannot be read");
    QList<QStringList> places;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Keeps only lines that do not start with # and have exactly two tabs, so three fields;
        // field 1 becomes the GPS text and field 2 the place name below.
        if (!line.startsWith(u'#') && line.count(u'\t') == 2)
            places.append(line.split(u'\t'));
    }
    static const char *const customers[] = {"ZD Velká Bíteš", "Jemnická zemědělská, a.s.", "ZD Mořkovice",
                                            "Zemědělské družstvo Žďár nad Sázavou, družstvo", "ZD Svitavy"};
    static const char *const goods[] = {"Pšenice ozimá Bohemia C1", "Ječmen jarní Bojos", "Kukuřice LG 31.205",
                                        "Řepka ozimá Atora F1 – moření Lumiposa", "Oves setý Ivory"};
    TourSheet sheet;
    // The store is where the tour starts and ends; its two numbers are 0, while stops count from
    // 1.
    sheet.store = {QStringLiteral("Žďár nad Sázavou"), QStringLiteral("49.5630,15.9390"), 0, 0};
    for (int s = 0; s < stops; ++s) {
        const QStringList &place = places.at(s % places.size());
        SheetStop stop;
        // Stop s gets order s + 1 and 2s + 1 as its last value, so stop 3 gets order 4 and 7.
        stop.stop = {place.at(2), place.at(1), s + 1, 2 * s + 1};
        for (int l = 0; l < 2; ++l) {
            // n numbers document lines across the whole tour (stop s gives 2s and 2s + 1), so
            // every line differs; for s = 3, l = 1, n = 7 gives id 158307, document 240107 with
            // D07, quantity 1.5, unit T, and the customer and goods at index 2.
            const int n = 2 * s + l;
            SheetLine line;
            line.entry.id = QString::number(158300 + n);
            line.entry.document = {QString::number(240100 + n), QString(), QStringLiteral("D%1").arg(n % 10, 2, 10, QLatin1Char('0'))};
            line.entry.place = place.at(2);
            line.entry.gps = place.at(1);
            // Quantities cycle from 1.5 to 7.5 over seven lines.
            line.entry.quantity = 1.5L + n % 7;
            // Lines whose n is divisible by 3 get VJ, all others T.
            line.entry.unit = n % 3 ? QStringLiteral("T") : QStringLiteral("VJ");
            line.details = {QString::fromUtf8(customers[n % 5]), QString::fromUtf8(goods[n % 5])};
            stop.lines.append(line);
        }
        sheet.stops.append(stop);
    }
    return sheet;
}

// The map as the program grabs it from its view.
QImage mapPicture()
{
    // A fixed picture, drawn once in main outside the timing, so both renderers scale the very
    // same image.
    QImage image(1180, 640, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(0xaad3df));
    p.setPen(QPen(QColor(0x9c27b0), 4));
    // Segment i runs from x = 20i to 20i + 20 with y = 300 + 200·sin, so the polyline spans x 0 to
    // 1000 and stays between y 100 and 500.
    for (int i = 0; i < 50; ++i)
        p.drawLine(20 * i, 300 + 200 * std::sin(i), 20 * i + 20, 300 + 200 * std::sin(i + 1));
    return image;
}

// Builds the one input both renderers share; the vehicle is set here because the baseline
// dereferences sheet.vehicle without a check.
RouteSheetReport::Input input(const TourSheet &sheet, const QImage &map)
{
    RouteSheetReport::Input in;
    in.sheet = sheet;
    // The <= gives one leg more than there are stops (51 for 50 stops). Each leg is 8.4 km plus s
    // mod 11, so the lengths cycle from 8.4 to 18.4 km, and totalKm is their sum.
    for (int s = 0; s <= sheet.stops.size(); ++s)
        in.legKm.append(8.4 + s % 11);
    for (double km : in.legKm)
        in.totalKm += km;
    in.sheet.vehicle = Vehicle{1, QStringLiteral("Avia"), QStringLiteral("1J2 3456"), {240.0L}};
    in.map = map;
    in.printed = kPrinted;
    return in;
}

int ours(const RouteSheetReport::Input &in, std::vector<QImage> &pages)
{
    // The template is read and parsed on every call, so loading the file counts in the measured
    // time, as it does when the command runs.
    const ReportTemplate report = ReportFile::load(sourceFile("trasa.fr3"));
    const RenderedReport rendered = ReportLayout::layout(report, RouteSheetReport::data(in));
    pages.clear();
    for (int p = 0; p < rendered.pages.size(); ++p)
        pages.push_back(ReportLayout::pageImage(rendered, p, kDpi));
    // The pages vector is replaced, not extended, so the pages of the last call survive for
    // saving.
    return int(rendered.pages.size());
}

// --- the baseline: the same pages, every position written in ----------------

struct Row {
    // Also the key into in.legKm, whose entry at this index is the leg that reaches the stop.
    int stop;      // index into the sheet's stops
    bool header;   // the stop's header with its first line
    // Index into that stop's lines.
    int line;
};

int baseline(const RouteSheetReport::Input &in, std::vector<QImage> &pages)
{
    const TourSheet &sheet = in.sheet;
    const QList<NavigationLinks::Directions> links = NavigationLinks::directions(sheet.store, sheet.tourStops());
    const QString stamp = kPrinted.toString(QStringLiteral("d.M.yyyy hh:mm"));
    const QString loads = Units::totalsText(sheet.totals());
    const QString vehicle = sheet.vehicle->caption();
    const QString fill = VehicleLoad::fillText(VehicleLoad::fills(*sheet.vehicle, sheet.totals()));
    const QString totalKm = NumberFormats::wholeKm(in.totalKm).trimmed() + QStringLiteral(" km");
    // Rows must end above this millimetre; the footer rule sits at 280.
    const double bottom = 279;

    // Where each row goes: a stop's header never ends a page without its first line.
    std::vector<std::vector<Row>> layout(1);
    // The first page's rows start at 175: the header block ends at 160, plus 8 to the column
    // headings, plus 7 for them. Later pages start at 25, which is 10 + 8 + 7.
    double y = 175;
    for (int s = 0; s < sheet.stops.size(); ++s) {
        for (int l = 0; l < sheet.stops.at(s).lines.size(); ++l) {
            // The first line carries the stop's 27 mm header, so both are measured and moved
            // together; at y = 250, 250 + 32.5 = 282.5 > 279 starts a new page.
            const double height = l == 0 ? 27 + 5.5 : 5.5;
            if (y + height > bottom) {
                layout.emplace_back();
                y = 25;
            }
            layout.back().push_back({s, l == 0, l});
            y += height;
        }
    }
    // The summary needs 26 mm below the last row; at y = 260, 286 > 279, so it gets a page of its
    // own with no table.
    const bool summaryAlone = y + 26 > bottom;
    const int pageCount = int(layout.size()) + (summaryAlone ? 1 : 0);

    pages.clear();
    // Millimetres per inch is 25.4, so this is about 3.78 px per mm.
    const double pxPerMm = kDpi / 25.4;
    for (int page = 0; page < pageCount; ++page) {
        // An A4 page at 96 dpi: 793.7 rounds to 794 px wide, and 1122.5 to 1123 px high.
        QImage image(int(std::lround(210 * pxPerMm)), int(std::lround(297 * pxPerMm)), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // After this scale, one painter unit is a hundredth of a millimetre.
        painter.scale(pxPerMm / 100, pxPerMm / 100);
        BaselinePainter b(painter);
        double top = 10;
        if (page == 0) {
            b.text(10, 10, 125, 10, QStringLiteral("Trasový list"), 16, true);
            b.text(10, 21, 125, 6, QStringLiteral("Vytištěno: ") + stamp, 10);
            b.text(10, 27, 125, 6, QStringLiteral("Sklad: ") + sheet.store.place, 10, true);
            b.text(10, 33, 125, 6, QStringLiteral("Vozidlo: ") + vehicle, 10);
            b.text(10, 39, 125, 6, QStringLiteral("Naplnění: ") + fill, 10);
            b.text(10, 45, 125, 6, QStringLiteral("Náklad: ") + loads, 10);
            b.text(10, 51, 125, 6, QStringLiteral("Zastávek: %1, trasa celkem ").arg(sheet.stops.size()) + totalKm, 10);
            // The first link starts at the store; the ones after it are drawn beside the stops
            // they continue from.
            b.qr(152, 10, 48, 40, links.first().url);
            b.text(137, 50.5, 63, 8, QStringLiteral("Navigace: sklad → zastávka 9, dál kód u zastávky 9"), 7, false,
                   Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap);
            b.image(10, 60, 190, 98, in.map);
            top = 160;
        } else {
            b.text(10, 10, 130, 6, QStringLiteral("Trasový list – ") + sheet.store.place, 9);
            b.text(140, 10, 60, 6, stamp, 9, false, Qt::AlignRight | Qt::AlignVCenter);
        }
        // On the extra summary page (page ≥ layout.size()) no table is drawn, and the summary
        // starts right at top + 8.
        y = top + 8;
        if (page < int(layout.size())) {
            b.line(10, y, 200, y, 0.3);
            b.text(20, y, 26, 7, QStringLiteral("Doklad"), 9, true);
            b.text(46, y, 56, 7, QStringLiteral("Odběratel"), 9, true);
            b.text(102, y, 60, 7, QStringLiteral("Zboží"), 9, true);
            b.text(162, y, 26, 7, QStringLiteral("Množství"), 9, true, Qt::AlignRight | Qt::AlignVCenter);
            b.text(190, y, 10, 7, QStringLiteral("MJ"), 9, true);
            b.line(10, y + 7, 200, y + 7, 0.3);
            y += 7;
            double travelled = 0;
            for (const Row &row : layout[size_t(page)]) {
                const SheetStop &stop = sheet.stops.at(row.stop);
                if (row.header) {
                    // QList::value yields 0 for an index past the end instead of failing.
                    travelled += in.legKm.value(row.stop);
                    b.line(10, y + 0.5, 200, y + 0.5, 0.4);
                    b.text(10, y + 1.5, 10, 9, QString::number(stop.stop.order) + u'.', 14, true,
                           Qt::AlignRight | Qt::AlignTop);
                    b.text(22, y + 1.5, 108, 7, stop.stop.place, 11, true);
                    b.text(22, y + 8.5, 108, 10, stop.customers().join(QStringLiteral(", ")), 9, false,
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap);
                    b.text(22, y + 19, 108, 6,
                           QStringLiteral("úsek %1 km, od skladu %2 km")
                               .arg(NumberFormats::distance(in.legKm.value(row.stop)).trimmed(),
                                    NumberFormats::distance(travelled).trimmed()),
                           9);
                    b.qr(134, y + 1.5, 22, 22, NavigationLinks::geo(stop.stop.gps));
                    b.text(134, y + 23, 22, 3.5, QStringLiteral("poloha"), 6, false, Qt::AlignHCenter | Qt::AlignTop);
                    // A stop gets a "Navigace dál" code only when a later link starts from its
                    // order number.
                    for (const NavigationLinks::Directions &link : links.mid(1)) {
                        if (link.fromStop == stop.stop.order) {
                            b.qr(176, y + 1.5, 24, 22, link.url);
                            b.text(158, y + 23, 42, 3.5, QStringLiteral("Navigace dál"), 6, false,
                                   Qt::AlignRight | Qt::AlignTop);
                        }
                    }
                    y += 27;
                }
                const SheetLine &line = stop.lines.at(row.line);
                const BaselinePainter::Style cell{9}, right{9, false, Qt::AlignRight | Qt::AlignVCenter};
                b.cell(20, y, 26, 5.5, line.entry.label(), cell);
                b.cell(46, y, 56, 5.5, line.details.customer, cell);
                b.cell(102, y, 60, 5.5, line.details.goods, cell);
                b.cell(162, y, 26, 5.5, NumberFormats::quantity(line.entry.quantity).trimmed(), right);
                b.cell(190, y, 10, 5.5, line.entry.unit, cell);
                y += 5.5;
            }
        }
        // Placed right below the last row, or below the top block when it is alone on its page.
        if (page == pageCount - 1) {
            b.line(10, y + 1, 200, y + 1, 0.4);
            b.text(10, y + 3, 190, 6, QStringLiteral("Náklad celkem: ") + loads, 10, true);
            b.text(10, y + 9, 190, 6, QStringLiteral("Vozidlo: ") + vehicle, 10);
            b.text(10, y + 15, 190, 6, QStringLiteral("Naplnění: ") + fill, 10);
            b.text(10, y + 20, 190, 6, QStringLiteral("Zpět do skladu 9,40 km, trasa celkem ") + totalKm, 10);
        }
        // The footer rule and texts are drawn on every page at fixed positions, whatever the rows
        // above.
        b.line(10, 280, 200, 280, 0.2);
        b.text(10, 281, 130, 6, QStringLiteral("Trasový list – ") + sheet.store.place + QStringLiteral(", ") + stamp, 8);
        // Page numbers count from 1: page index 0 of 3 prints "strana 1 / 3".
        b.text(140, 281, 60, 6, QStringLiteral("strana %1 / %2").arg(page + 1).arg(pageCount), 9, false,
               Qt::AlignRight | Qt::AlignVCenter);
        pages.push_back(image);
    }
    return pageCount;
}

// Taken by value so the caller's timings stay in order. With an even count it picks the upper
// middle value, e.g. index 2 of four. The count is never zero, because repetitions is at least 1.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Renders without a display unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool smoke = trasovka::bench::takeSmokeFlag(argc, argv);
    QGuiApplication app(argc, argv);
    // A non-numeric or lower argument is clamped to 1. Without an argument, smoke mode picks 1
    // repetition and 5 stops instead of 5 and 50.
    const int repetitions = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : trasovka::bench::sized(smoke, 5, 1);
    const int stops = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : trasovka::bench::sized(smoke, 50, 5);

    try {
        // Built once, outside the timed loop, so making the tour and the picture is not measured.
        const RouteSheetReport::Input in = input(demoTour(stops), mapPicture());
        std::vector<QImage> oursPages, basePages;
        // Warm-up: fonts, zint, the image scaling.
        ours(in, oursPages);
        // The first calls load fonts and the QR library and do the first image scaling, so those
        // costs stay out of the medians.
        baseline(in, basePages);
        std::vector<double> oursMs, baseMs;
        int oursCount = 0, baseCount = 0;
        // Ours and the baseline alternate within each repetition, so a slow stretch of the machine
        // falls on both.
        for (int i = 0; i < repetitions; ++i) {
            QElapsedTimer timer;
            timer.start();
            oursCount = ours(in, oursPages);
            oursMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            timer.restart();
            baseCount = baseline(in, basePages);
            baseMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        // Compares the counts of the last repetition only; a mismatch or no pages ends with 1
        // before any ratio is printed.
        if (oursCount == 0 || oursCount != baseCount) {
            std::fprintf(stderr, "the two route sheets differ: %d and %d pages\n", oursCount, baseCount);
            return 1;
        }
        if (argc > 3) {
            // Only our pages from the last repetition are saved, numbered from 1.
            for (size_t p = 0; p < oursPages.size(); ++p)
                oursPages[p].save(QStringLiteral("%1/trasa-%2.png").arg(QString::fromLocal8Bit(argv[3])).arg(p + 1));
        }
        const double o = median(oursMs);
        const double b = median(baseMs);
        std::printf("template %s, %d stops, %d pages at %.0f dpi\n", qPrintable(sourceFile("trasa.fr3")), stops,
                    oursCount, kDpi);
        // The 2 s target is judged on the median, not on a single run.
        std::printf("ours:     %.1f ms (median of %d), in the preview %s 2 s\n", o, repetitions,
                    o < 2000 ? "under" : "NOT under");
        std::printf("baseline: %.1f ms (median of %d)\n", b, repetitions);
        // Printed last so a script can read the ratio from the final line.
        std::printf("ratio=%.3f\n", o / b);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
