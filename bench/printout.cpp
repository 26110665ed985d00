// The list printout as PDF must cost no more than the same pages drawn by a
// bare QPainter loop (target: ratio <= 1.3).
//
//   printout [repetitions=5] [entries=2000]
//
// Ours: a 2,000-entry list of orders with document barcodes, as the list
// printout fills it, goes through the shipped seznam.fr3: the template is
// read, laid out and written as PDF with QPdfWriter. The baseline writes the
// same pages (the same texts with the same fonts at the same places, each
// cell clipped to its box, the same lines, the same zint barcodes) with a plain loop of QPainter calls whose
// positions are written into it, and no template, layout or expressions.
// Both run alternately after a warm-up; the medians count. Prints both times,
// the page counts and file sizes, and, last, ratio=<ours/baseline>.

#include "Smoke.h"
#include "app/NumberFormats.h"
#include "output/ReportData.h"
#include "output/ListReport.h"
#include "output/ReportFile.h"
#include "output/ReportLayout.h"

#include "BaselinePainter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace trasovka;

namespace {

// The print moment handed to the template through data.printed; kStamp is the same moment as text,
// written straight into the baseline, so both PDFs carry the same stamp.
const QDateTime kPrinted(QDate(2023, 11, 5), QTime(10, 30, 15));
const QString kStamp = QStringLiteral("05.11.2023 10:30:15");
// Goes into the template's "Stred" variable in quotes and into the baseline's page headers
// unchanged.
const QString kCentres = QStringLiteral("Jihlava, Třebíč, Žďár nad Sázavou");

// One row of the list with every value already as text, as the baseline draws it.
struct Entry {
    QString label, barcode, customer, postCode, postOffice, store, goods, quantity, unit;
};

// Builds the rows by cycling fixed lists with i modulo their lengths, so a given count always
// yields the same data; e.g. i = 12 gives label "240112/D02", post code "603 12", quantity
// "13.012" and unit "T".
std::vector<Entry> entries(int count)
{
    static const char *const customers[] = {"ZD Velká Bíteš", "Jemnická zemědělská, a.s.", "ZD Mořkovice",
                                            "Zemědělské družstvo Žďár nad Sázavou, družstvo", "ZD Svitavy"};
    static const char *const goods[] = {"Pšenice ozimá Bohemia C1", "Ječmen jarní Bojos", "Kukuřice LG 31.205",
                                        "Řepka ozimá Atora F1", "Mořidlo Vitavax 2000"};
    static const char *const units[] = {"T", "VJ", "L", "KG"};
    static const char *const offices[] = {"Velká Bíteš", "Jemnice", "Morkovice-Slížany", "Žďár nad Sázavou", "Svitavy"};
    std::vector<Entry> list;
    for (int i = 0; i < count; ++i) {
        Entry e;
        e.label = QStringLiteral("%1/D%2").arg(240100 + i).arg(i % 10, 2, 10, QLatin1Char('0'));
        e.barcode = Barcodes::documentBarcode(e.label, QStringLiteral("OBJ"));
        e.customer = QString::fromUtf8(customers[i % 5]);
        e.postCode = QStringLiteral("%1 %2").arg(591 + i % 90).arg(i % 100, 2, 10, QLatin1Char('0'));
        e.postOffice = QString::fromUtf8(offices[i % 5]);
        e.store = QStringLiteral("sklad %1").arg(i % 4);
        e.goods = QString::fromUtf8(goods[i % 5]);
        e.quantity = QStringLiteral("%1.%2").arg(1 + i % 40).arg(i % 1000, 3, 10, QLatin1Char('0'));
        e.unit = QString::fromLatin1(units[i % 4]);
        list.push_back(e);
    }
    return list;
}

// The data as the list printout hands it over: the report query's fields and the variables.
ReportData reportData(const std::vector<Entry> &list)
{
    ReportData data;
    // Each row below lists its 15 values in the same order as these 15 names; adding or moving a
    // field means changing both.
    data.fields = QStringList{QStringLiteral("id"),         QStringLiteral("identrad"),   QStringLiteral("typ"),
                              QStringLiteral("cislodokla"), QStringLiteral("vlozil"),     QStringLiteral("carkod"),
                              QStringLiteral("cislodokla"), QStringLiteral("dealer"),     QStringLiteral("odb_podnik"),
                              QStringLiteral("odb_psc"),    QStringLiteral("odb_posta"), QStringLiteral("odb_sklad"),
                              QStringLiteral("nazevosiva"), QStringLiteral("mnozstvi"),  QStringLiteral("mj")};
    int id = 0;
    for (const Entry &e : list) {
        ++id;
        // The label is also split at '/', so "240112/D02" yields "240112" and "D02" as separate
        // values.
        data.rows.append(QStringList{QString::number(id), QString::number(158300 + id), QStringLiteral("OBJ"), e.label,
                                     QStringLiteral("2023-11-05 10:30:15"), e.barcode, e.label.section(u'/', 0, 0),
                                     e.label.section(u'/', 1), e.customer, e.postCode, e.postOffice, e.store,
                                     e.goods, e.quantity, e.unit});
    }
    // Variables are given as texts in single quotes, the form in which the list printout hands
    // them over.
    data.variables.insert(QStringLiteral("typ"), QStringLiteral("'příkazy'"));
    data.variables.insert(QStringLiteral("skupina"), QStringLiteral("'N'"));
    data.variables.insert(QStringLiteral("Stred"), QLatin1Char('\'') + kCentres + QLatin1Char('\''));
    data.variables.insert(QStringLiteral("datumcas"), QLatin1Char('\'') + kStamp + QLatin1Char('\''));
    // As the printout sets it once it has the rows.
    data.variables.insert(QStringLiteral("soucty"), ListReport::quotedText(ListReport::unitTotals(data)));
    data.printed = kPrinted;
    return data;
}

// Prefers the template copied next to the built binaries and falls back to the one in the source
// tree's resources.
QString templatePath()
{
    const QString shipped = QStringLiteral(TRASOVKA_BIN_DIR "/seznam.fr3");
    return QFileInfo::exists(shipped) ? shipped : QStringLiteral(TRASOVKA_SOURCE_DIR "/resources/seznam.fr3");
}

// Loads and parses the template on every call, so that cost is part of each timing; returns the
// page count, or 0 when printing fails, which main treats as a mismatch.
int ours(const ReportData &data, const QString &pdfPath)
{
    const ReportTemplate report = ReportFile::load(templatePath());
    const RenderedReport rendered = ReportLayout::layout(report, data);
    QPdfWriter pdf(pdfPath);
    if (!ReportLayout::print(&pdf, rendered))
        return 0;
    return int(rendered.pages.size());
}

// --- the baseline: the same pages, every position written in ----------------

int baseline(const std::vector<Entry> &list, const QString &totals, const QString &pdfPath)
{
    // A4 portrait without margins, so every position below is measured from the page edge.
    QPdfWriter pdf(pdfPath);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    // The first page's larger header leaves room for 20 rows; later pages hold 23.
    const int perFirstPage = 20;
    const int perPage = 23;
    const int rows = int(list.size());
    // One page plus one per started block of 23 rows after the first 20; 2,000 rows give 1 + 87 =
    // 88 pages.
    int pages = 1;
    for (int left = rows - perFirstPage; left > 0; left -= perPage)
        ++pages;
    // The summary goes on a page of its own when the last page is full.
    const int onLast = rows <= perFirstPage ? rows : (rows - perFirstPage - 1) % perPage + 1;
    // Where the summary would start: rows begin at 55 mm on the first page and 25 mm on the
    // others, 11 mm each; with 2,000 rows onLast is 2, so 25 + 22 + 12 = 59 fits, while a full
    // page (25 + 253 + 12 = 290) exceeds 279 and adds a page.
    const double lastTop = (pages == 1 ? 55 : 25) + onLast * 11;
    if (lastTop + 12 > 279)
        ++pages;
    QPainter painter(&pdf);
    // After this scale one painter unit is a hundredth of a millimetre at the writer's resolution.
    const double pxPerMm = pdf.resolution() / 25.4;
    painter.scale(pxPerMm / 100, pxPerMm / 100);
    BaselinePainter b(painter);
    int row = 0;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            pdf.newPage();
        // The first page has title, print stamp and centres above the table, which starts at 48
        // mm; later pages have a one-line header and start at 18 mm.
        double y = 10;
        if (page == 0) {
            b.text(10, 10, 100, 10, QStringLiteral("Seznam – příkazy"), 16, true);
            b.text(10, 21, 100, 6, QStringLiteral("Vytištěno: ") + kStamp, 10);
            b.text(10, 27.5, 100, 10, QStringLiteral("Střediska: ") + kCentres, 10, false,
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
            y = 48;
        } else {
            b.text(10, 10, 140, 6, QStringLiteral("Seznam – příkazy, střediska ") + kCentres, 9);
            b.text(150, 10, 50, 6, kStamp, 9, false, Qt::AlignRight | Qt::AlignVCenter);
            y = 18;
        }
        b.line(10, y, 200, y, 0.3);
        using Style = BaselinePainter::Style;
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        const int right = Qt::AlignRight | Qt::AlignVCenter;
        const int wrapped = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
        const Style head{8, true, left, false, true}, headRight{8, true, right, false, true};
        const Style plain{8, false, left, false, true}, plainRight{8, false, right, false, true};
        const Style plainWrapped{8, false, wrapped, false, true}, store{7, false, left, true, true};
        b.cell(10, y, 7, 7, QStringLiteral("Č."), headRight);
        b.cell(17.5, y, 19, 7, QStringLiteral("Doklad"), head);
        b.cell(36.5, y, 32, 7, QStringLiteral("Odběratel"), head);
        b.cell(69.5, y, 9.5, 7, QStringLiteral("PSČ"), head);
        b.cell(79, y, 23, 7, QStringLiteral("Pošta, sklad"), head);
        b.cell(102, y, 25, 7, QStringLiteral("Zboží"), head);
        b.cell(127, y, 16, 7, QStringLiteral("Množství"), headRight);
        b.cell(144, y, 7.5, 7, QStringLiteral("MJ"), head);
        b.cell(152, y, 48, 7, QStringLiteral("Čárový kód"), Style{8, true, Qt::AlignCenter, false, true});
        b.line(10, y + 7, 200, y + 7, 0.3);
        y += 7;
        // Same capacities as used for the page count above, so the rows break exactly where the
        // count assumed.
        const int capacity = page == 0 ? perFirstPage : perPage;
        for (int i = 0; i < capacity && row < rows; ++i, ++row, y += 11) {
            const Entry &e = list[size_t(row)];
            b.cell(10, y, 7, 11, QString::number(row + 1) + QLatin1Char('.'), plainRight);
            b.cell(17.5, y, 19, 11, e.label, plain);
            b.cell(36.5, y, 32, 11, e.customer, plainWrapped);
            b.cell(69.5, y, 9.5, 11, e.postCode, plain);
            // Post office and store share one 11 mm row, stacked in two smaller boxes.
            b.cell(79, y + 1, 23, 5, e.postOffice, plain);
            b.cell(79, y + 5.5, 23, 4.5, e.store, store);
            b.cell(102, y, 25, 11, e.goods, plainWrapped);
            // The quantity is parsed and drawn in the program's own quantity format, not as the
            // stored text.
            b.cell(127, y, 16, 11, NumberFormats::quantity(e.quantity.toDouble()).trimmed(), plainRight);
            b.cell(144, y, 7.5, 11, e.unit, plain);
            b.barcode(152, y + 0.8, 48, 9.6, e.barcode);
            b.line(10, y + 11, 200, y + 11, 0.1);
        }
        // The summary follows only the last row on the last page; when an extra page was added,
        // that page holds no rows, only headers, summary and footer.
        if (row == rows && page == pages - 1) {
            b.text(10, y + 3, 55, 6, QStringLiteral("Počet dokladů: %1").arg(rows), 10, true);
            b.text(65, y + 3, 135, 6, QStringLiteral("Celkem: ") + totals, 10, true, Qt::AlignRight | Qt::AlignVCenter);
        }
        // Footer line, stamp and page number on every page, below the 279 mm limit the summary
        // must keep.
        b.line(10, 280, 200, 280, 0.2);
        b.text(10, 281, 130, 6, QStringLiteral("Seznam – příkazy, ") + kStamp, 8);
        b.text(140, 281, 60, 6, QStringLiteral("strana %1 / %2").arg(page + 1).arg(pages), 9, false,
               Qt::AlignRight | Qt::AlignVCenter);
    }
    return pages;
}

// Takes a copy to sort; for an even count it returns the upper of the two middle values without
// averaging. main always passes at least one value since repetitions is at least 1.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Runs without a display unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool smoke = trasovka::bench::takeSmokeFlag(argc, argv);
    QGuiApplication app(argc, argv);
    // Non-numeric or negative arguments read as 0 and are raised to 1.
    const int repetitions = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : trasovka::bench::sized(smoke, 5, 1);
    const int count = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : trasovka::bench::sized(smoke, 2000, 50);
    QTemporaryDir dir;
    const QString oursPdf = dir.filePath(QStringLiteral("ours.pdf"));
    const QString basePdf = dir.filePath(QStringLiteral("baseline.pdf"));
    const std::vector<Entry> list = entries(count);
    const ReportData data = reportData(list);
    // The same totals the "soucty" variable carries, so the baseline's summary line matches the
    // template's.
    const QString totals = ListReport::unitTotals(data);

    // Any std::exception raised while laying out or printing ends the run with its message and
    // exit code 1.
    try {
        // Warm-up: fonts, zint, the PDF engine.
        ours(data, oursPdf);
        // One untimed pass of each side first, so neither pays alone for loading fonts, zint or
        // the PDF engine.
        baseline(list, totals, basePdf);
        std::vector<double> oursMs, baseMs;
        int oursPages = 0, basePages = 0;
        // The two sides alternate within each repetition so that drift in machine load falls on
        // both alike; each pass overwrites the same two files.
        for (int i = 0; i < repetitions; ++i) {
            QElapsedTimer timer;
            timer.start();
            oursPages = ours(data, oursPdf);
            oursMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            timer.restart();
            basePages = baseline(list, totals, basePdf);
            baseMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        // Only the last repetition's page counts are compared; 0 means the template side failed to
        // print.
        if (oursPages == 0 || oursPages != basePages) {
            std::fprintf(stderr, "the two printouts differ: %d and %d pages\n", oursPages, basePages);
            return 1;
        }
        // The ratio compares medians, so a single slow repetition on either side does not decide
        // it.
        const double o = median(oursMs);
        const double b = median(baseMs);
        std::printf("template %s, %d entries, %d pages\n", qPrintable(templatePath()), count, oursPages);
        std::printf("ours:     %.1f ms (median of %d), PDF %lld bytes\n", o, repetitions, QFileInfo(oursPdf).size());
        std::printf("baseline: %.1f ms (median of %d), PDF %lld bytes\n", b, repetitions, QFileInfo(basePdf).size());
        std::printf("ratio=%.3f\n", o / b);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
