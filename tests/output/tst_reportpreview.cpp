// The preview of a prepared report, worked as a user works it: page
// navigation by the tool bar's page box and the keys, zoom, search with its
// hits painted over the pages, printing and PDF export answered through their
// seams and checked in the PDF written, page set-up followed by a new layout,
// and a long report whose pictures must not pile up in memory.

#include "app/ui/FileDialogs.h"
#include "app/ui/ModalDialogs.h"
#include "app/ui/PrintDialogs.h"
#include "output/ReportLayout.h"
#include "output/ui/ReportPreview.h"
#include "support/Prompts.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include <unistd.h>

using namespace trasovka;
using trasovka::test::Prompts;

namespace {

// Builds one text item with the given id, box, expression and alignment. Alignment defaults to
// left and vertically centred. Every other field of the item keeps ReportItem's default, so each
// caller sets the font itself where it matters.
ReportItem text(int id, const QRectF &geometry, const QString &expression,
                Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    ReportItem item;
    item.id = id;
    item.kind = ItemKind::Text;
    item.geometry = geometry;
    item.expression = expression;
    item.alignment = alignment;
    return item;
}

// A list of goods: a title on every page, a row per item, "strana k z N" at each foot.
ReportTemplate listTemplate()
{
    ReportTemplate report;
    ReportBand header;
    header.kind = BandKind::PageHeader;
    header.height = 12;
    header.items = {text(1, QRectF(0, 0, 190, 10), QStringLiteral("Seznam zásilek"))};
    header.items[0].font.pointSize = 14;
    header.items[0].font.bold = true;
    ReportBand detail;
    detail.kind = BandKind::Detail;
    detail.height = 8;
    detail.items = {text(2, QRectF(0, 0, 120, 7), QStringLiteral("[nazev]")),
                    text(3, QRectF(125, 0, 65, 7), QStringLiteral("[mnozstvi]"), Qt::AlignRight | Qt::AlignVCenter)};
    ReportBand footer;
    footer.kind = BandKind::PageFooter;
    footer.height = 8;
    // The tests recognise every page by this footer's text, "strana k z N": the page box shows the
    // same form, search counts one hit per page, and the printed PDFs are checked for it.
    footer.items = {text(4, QRectF(0, 0, 190, 7), QStringLiteral("strana [Page] z [TotalPages]"),
                         Qt::AlignRight | Qt::AlignVCenter)};
    // The bands are listed as page header, detail, then page footer; the layout takes it from
    // there how many detail rows fit between header and footer.
    report.bands = {header, detail, footer};
    return report;
}

ReportData listData(int rows)
{
    ReportData data;
    data.fields = {QStringLiteral("nazev"), QStringLiteral("mnozstvi")};
    // Row names are zero-padded to at least three digits, so i = 7 gives "položka 007" and i = 70
    // gives "položka 070", while 6400 simply gives "položka 6400". The quantity is i × 10, so row
    // 100 carries "1000 kg", which the PDF export test looks for.
    for (int i = 1; i <= rows; ++i)
        data.rows.append({QStringLiteral("položka %1").arg(i, 3, 10, QLatin1Char('0')),
                          QStringLiteral("%1 kg").arg(i * 10)});
    // The print time is fixed instead of being read from the clock, so every run prepares the same
    // data.
    data.printed = QDateTime(QDate(2024, 3, 5), QTime(8, 30));
    return data;
}

// The report is set before the window is shown, so the first layout shown is this report at this
// size. Returns null when the window is not exposed and activated within QTest's waits, so every
// caller QVERIFYs the pointer; the key tests need an active window to receive keys.
std::unique_ptr<ReportPreview> openPreview(const ReportTemplate &report, const ReportData &data,
                                           QSize size = QSize(900, 900))
{
    auto preview = std::make_unique<ReportPreview>();
    preview->setReport(report, data);
    preview->resize(size);
    preview->show();
    preview->activateWindow();
    if (!QTest::qWaitForWindowExposed(preview.get()) || !QTest::qWaitForWindowActive(preview.get()))
        return nullptr;
    return preview;
}

QAbstractScrollArea *pageView(ReportPreview &preview)
{
    // Looks the scroll area up by object name and returns null if there is none. The helpers below
    // dereference it without checking.
    return preview.findChild<QAbstractScrollArea *>(QStringLiteral("pageView"));
}

QToolButton *toolButton(ReportPreview &preview, const QString &text)
{
    // Searches every tool bar for an action whose text matches exactly, ellipsis included, and
    // returns the widget showing it. Returns null when no action has that text or when its widget
    // is not a QToolButton.
    for (auto *toolBar : preview.findChildren<QToolBar *>()) {
        for (QAction *action : toolBar->actions()) {
            if (action->text() == text)
                return qobject_cast<QToolButton *>(toolBar->widgetForAction(action));
        }
    }
    return nullptr;
}

double pixelsPerMm(ReportPreview &preview)
{
    // Zoom times the viewport's vertical logical DPI over 25.4 mm per inch. For example, zoom 1 at
    // 96 dpi gives about 3.78 pixels per millimetre, and the same factor is used for both
    // directions.
    return preview.zoom() * pageView(preview)->viewport()->logicalDpiY() / 25.4;
}

// How much bigger the viewport is than the page on the screen, the tighter way.
double fitRatio(ReportPreview &preview)
{
    // The rendered page size is in millimetres, so this is the page's size in screen pixels at the
    // current zoom.
    const QSizeF page = preview.rendered().pageSize * pixelsPerMm(preview);
    const QSize room = pageView(preview)->viewport()->size();
    // A ratio of 1.0 means the page exactly fills one side of the viewport; the tests accept 1.0
    // up to 1.1 as "whole page, filling". For example, a viewport of 800 × 1000 and a page of 700
    // × 990 give min(1.14, 1.01) = 1.01.
    return std::min(room.width() / page.width(), room.height() / page.height());
}

// Pixels painted in the hit colours: nothing else in a report of black text
// on white pages over a grey desk is yellow or orange.
int highlightedPixels(ReportPreview &preview)
{
    // The grab is converted to RGB32 so each scan line can be read as plain QRgb values.
    const QImage image = pageView(preview)->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // The test is red above 200, green above 100 and blue below 80. White and grey fail on
        // blue, black fails on red, while yellow (255, 255, 0) and orange (255, 165, 0) both pass.
        for (int x = 0; x < image.width(); ++x) {
            if (qRed(line[x]) > 200 && qGreen(line[x]) > 100 && qBlue(line[x]) < 80)
                ++count;
        }
    }
    return count;
}

// The first page of the prepared report holding the phrase.
int pageWith(const RenderedReport &report, const QString &phrase)
{
    // Asks the rendered report itself page by page, so the expected page does not depend on what
    // the preview does. Returns -1 when no page holds the phrase.
    for (int page = 0; page < report.pages.size(); ++page) {
        if (!report.find(page, phrase).isEmpty())
            return page;
    }
    return -1;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A timeout, a failed start or a non-zero exit returns a bracketed failure text carrying
    // stderr instead of the output. Parsers then find no match, and failure messages show why.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfPages(const QString &file)
{
    const QString info = run(QStringLiteral("pdfinfo"), {file});
    // The multiline option lets ^ match at the start of each line of pdfinfo's report. The result
    // is -1 when there is no "Pages:" line, including when pdfinfo failed.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"),
                                                             QRegularExpression::MultilineOption)
                                              .match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Points; the PDF writer rounds them to whole points.
QSizeF pdfPageSize(const QString &file)
{
    const QString info = run(QStringLiteral("pdfinfo"), {file});
    // Captures width and height from "Page size: W x H". When the line is missing, the result is
    // an invalid QSizeF.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+)"),
                                                             QRegularExpression::MultilineOption)
                                              .match(info);
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}

bool samePageSize(const QSizeF &points, const QSizeF &mm)
{
    // Converts millimetres to points at 72/25.4 and allows less than one point each way, which
    // covers the writer's rounding. For example, A4's 210 mm is 595.28 pt, so a written 595
    // passes. An invalid size of -1 × -1 never passes.
    return qAbs(points.width() - mm.width() * 72 / 25.4) < 1 && qAbs(points.height() - mm.height() * 72 / 25.4) < 1;
}

QString pdfText(const QString &file)
{
    // -layout keeps the page's line layout in the text, and "-" sends the text to stdout, where
    // run() collects it.
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

qint64 residentBytes()
{
    // Reads /proc, so the memory figures work on Linux only.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second statm field is the resident page count, and multiplying by the system page size
    // turns it into bytes. Returns -1 when the file cannot be opened or has fewer than two fields.
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

} // namespace

// QTest runs each private slot as a test. A slot ending in _data supplies the rows for the slot of
// the same name without that suffix.
class TestReportPreview : public QObject {
    Q_OBJECT

private slots:
    void pagesAndTheirNavigation();
    void keys_data();
    void keys();
    void zoomScalesAndFitFits();
    void searchHighlightsAndJumpsToTheHits();
    void searchFromTheSearchBox();
    void printsThePagesChosen_data();
    void printsThePagesChosen();
    void cancelledPrintPrintsNothing();
    void exportsPdf();
    void unwritableExportIsReported_data();
    void unwritableExportIsReported();
    void pageSetupLaysTheReportOutAgain_data();
    void pageSetupLaysTheReportOutAgain();
    void editTemplateAsksForTheDesigner();
    void everyCommandShowsOnANarrowWindow();
    void longReportKeepsFewPagePictures();
};

void TestReportPreview::pagesAndTheirNavigation()
{
    Prompts prompts;
    const ReportTemplate report = listTemplate();
    const ReportData data = listData(100);
    // The page count comes from laying out the same template and data directly, so the preview is
    // checked against the layout and not against itself.
    const int pages = int(ReportLayout::layout(report, data).pages.size());
    // The checks below need at least four pages: typing page 3 and later pages on navigation.
    QVERIFY2(pages >= 4, "the fixture must fill several pages");

    auto preview = openPreview(report, data);
    QVERIFY(preview);
    QCOMPARE(preview->objectName(), QStringLiteral("ReportPreview"));
    QCOMPARE(preview->pageCount(), pages);
    QCOMPARE(preview->currentPage(), 0);
    auto *pageBox = preview->findChild<QSpinBox *>(QStringLiteral("pageNumber"));
    QVERIFY(pageBox);
    // The page box shows its number within the text "strana k z N", 1-based.
    QCOMPARE(pageBox->text(), QStringLiteral("strana 1 z %1").arg(pages));

    // Each page further down the view; out of range ends at the first or last.
    QScrollBar *scroll = pageView(*preview)->verticalScrollBar();
    // Starts below any scroll value, so page 0 at value 0 passes the strictly-greater check. The
    // loop stops before the last page because the scroll bar may reach its maximum before that
    // page's top.
    int lastTop = -1;
    for (int page = 0; page < pages - 1; ++page) {
        preview->setCurrentPage(page);
        QCOMPARE(preview->currentPage(), page);
        QCOMPARE(pageBox->text(), QStringLiteral("strana %1 z %2").arg(page + 1).arg(pages));
        QVERIFY2(scroll->value() > lastTop, qPrintable(QStringLiteral("page %1").arg(page)));
        lastTop = scroll->value();
    }
    // Out-of-range pages clamp: past the end gives the last page, and a negative page gives the
    // first with the view scrolled back to the top.
    preview->setCurrentPage(pages + 5);
    QCOMPARE(preview->currentPage(), pages - 1);
    preview->setCurrentPage(-3);
    QCOMPARE(preview->currentPage(), 0);
    QCOMPARE(scroll->value(), 0);

    // The page typed into the page box.
    pageBox->setFocus();
    // Selecting all lets the typed "3" replace the shown text rather than add to it. The box is
    // 1-based, so page 3 is index 2.
    pageBox->selectAll();
    QTest::keyClicks(pageBox, QStringLiteral("3"));
    QTest::keyClick(pageBox, Qt::Key_Return);
    QCOMPARE(preview->currentPage(), 2);

    // Scrolled by the user: the page in view becomes the current one.
    scroll->setValue(scroll->maximum());
    // No setCurrentPage call is made here: moving the scroll bar alone must update the current
    // page and the box.
    QCOMPARE(preview->currentPage(), pages - 1);
    QCOMPARE(pageBox->text(), QStringLiteral("strana %1 z %1").arg(pages));
}

void TestReportPreview::keys_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("startPage");
    // The last page is resolved in keys() from the preview's page count, so the rows need not know
    // it.
    QTest::addColumn<int>("page"); // -1: the last one
    QTest::addColumn<double>("zoomFactor");

    QTest::newRow("PgDn") << QKeySequence(Qt::Key_PageDown) << 0 << 1 << 1.0;
    QTest::newRow("PgUp") << QKeySequence(Qt::Key_PageUp) << 2 << 1 << 1.0;
    QTest::newRow("PgUp on the first") << QKeySequence(Qt::Key_PageUp) << 0 << 0 << 1.0;
    QTest::newRow("End") << QKeySequence(Qt::Key_End) << 1 << -1 << 1.0;
    QTest::newRow("Home") << QKeySequence(Qt::Key_Home) << 2 << 0 << 1.0;
    // Ctrl++ must multiply the zoom by exactly 1.25 and Ctrl+- by 0.8, its inverse. Page keys
    // leave the zoom unchanged, with factor 1.
    QTest::newRow("Ctrl++") << QKeySequence(QStringLiteral("Ctrl++")) << 2 << 2 << 1.25;
    QTest::newRow("Ctrl+-") << QKeySequence(QStringLiteral("Ctrl+-")) << 2 << 2 << 0.8;
}

void TestReportPreview::keys()
{
    QFETCH(QKeySequence, keys);
    QFETCH(int, startPage);
    QFETCH(int, page);
    QFETCH(double, zoomFactor);

    Prompts prompts;
    auto preview = openPreview(listTemplate(), listData(100));
    QVERIFY(preview);
    preview->setCurrentPage(startPage);
    // The zoom is read after the page is set, so the check measures only what the key did.
    const double zoom = preview->zoom();
    // The view gets focus, as when the user has clicked the pages, before the key sequence is sent
    // to the preview.
    pageView(*preview)->setFocus();

    QTest::keySequence(preview.get(), keys);

    QCOMPARE(preview->currentPage(), page < 0 ? preview->pageCount() - 1 : page);
    // The check is a ratio with a 1e-6 tolerance, so it does not depend on what zoom fitting
    // produced.
    QVERIFY2(qAbs(preview->zoom() / zoom - zoomFactor) < 1e-6,
             qPrintable(QStringLiteral("zoom %1 → %2").arg(zoom).arg(preview->zoom())));
}

void TestReportPreview::zoomScalesAndFitFits()
{
    Prompts prompts;
    auto preview = openPreview(listTemplate(), listData(100));
    QVERIFY(preview);
    QAbstractScrollArea *view = pageView(*preview);
    QScrollBar *scroll = view->verticalScrollBar();

    // Opened with the whole page in view, filling the view's width or height.
    QVERIFY2(fitRatio(*preview) >= 1.0 && fitRatio(*preview) < 1.1, qPrintable(QString::number(fitRatio(*preview))));

    // The test stays on page 2 throughout, to show that zooming keeps the current page.
    preview->setCurrentPage(2);
    const double fitted = preview->zoom();
    // Scroll maximum plus page step is the full length of all pages in pixels. Comparing it before
    // and after zooming measures how much the pages really grew; for example, 4000 px at a 1.25
    // times zoom should become about 5000, so grown ≈ 1.25 within 0.03.
    const int length = scroll->maximum() + scroll->pageStep();
    preview->zoomIn();
    QVERIFY(preview->zoom() > fitted * 1.1);
    const double grown = (scroll->maximum() + scroll->pageStep()) / double(length);
    QVERIFY2(qAbs(grown - preview->zoom() / fitted) < 0.03,
             qPrintable(QStringLiteral("pages grew %1 times for a zoom %2 times").arg(grown).arg(preview->zoom() / fitted)));
    QCOMPARE(preview->currentPage(), 2);

    // Two steps out from a zoom already above the fitted one must go below the fitted one.
    preview->zoomOut();
    preview->zoomOut();
    QVERIFY(preview->zoom() < fitted);
    QCOMPARE(preview->currentPage(), 2);

    // A zoom chosen stays when the window changes; the whole page follows it.
    const double chosen = preview->zoom();
    // The resize reaches the viewport through events, hence QTRY waiting for the new height before
    // the zoom is compared.
    preview->resize(700, 1100);
    QTRY_COMPARE(view->viewport()->height() > 1000, true);
    QCOMPARE(preview->zoom(), chosen);

    // Fitting is a mode, not a single zoom: after the next resize the zoom changes again to keep
    // the page whole. A horizontal maximum of 0 means the page's width fits without scrolling.
    preview->zoomToFit();
    QVERIFY2(fitRatio(*preview) >= 1.0 && fitRatio(*preview) < 1.1, qPrintable(QString::number(fitRatio(*preview))));
    QCOMPARE(preview->currentPage(), 2);
    preview->resize(1200, 600);
    QTRY_COMPARE(view->viewport()->height() < 600, true);
    QVERIFY2(fitRatio(*preview) >= 1.0 && fitRatio(*preview) < 1.1, qPrintable(QString::number(fitRatio(*preview))));
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
}

void TestReportPreview::searchHighlightsAndJumpsToTheHits()
{
    Prompts prompts;
    auto preview = openPreview(listTemplate(), listData(100));
    QVERIFY(preview);
    auto *result = preview->findChild<QLabel *>(QStringLiteral("searchResult"));
    QVERIFY(result);
    // Before any search, nothing in the view may be in the hit colours.
    QCOMPARE(highlightedPixels(*preview), 0);

    // One hit, on a later page: that page is shown with the hit marked over it.
    const QString phrase = QStringLiteral("položka 070");
    // Rows are unique, so this phrase occurs exactly once. The fixture must put it at least two
    // pages in, so the jump to it is visible.
    const int page = pageWith(preview->rendered(), phrase);
    QVERIFY2(page >= 2, "the fixture must put the row further on");
    QCOMPARE(preview->find(phrase), 1);
    QCOMPARE(preview->currentPage(), page);
    QCOMPARE(result->text(), QStringLiteral("1 výskyt"));
    const QRectF hit = preview->rendered().find(page, phrase).first();
    // The hit's rectangle is in millimetres and is squared by pixels per millimetre. For example,
    // 30 × 5 mm at 3.78 px/mm is about 2143 pixels; the marks must cover more than 60% of that and
    // at most 110% plus 400 pixels of slack.
    const double area = hit.width() * hit.height() * pixelsPerMm(*preview) * pixelsPerMm(*preview);
    const int marked = highlightedPixels(*preview);
    QVERIFY2(marked > area * 0.6 && marked < area * 1.1 + 400,
             qPrintable(QStringLiteral("%1 pixels marked for a hit of %2").arg(marked).arg(area)));

    // Case does not matter; a hit on every page: each next one moves a page on, then round.
    const int pages = preview->pageCount();
    // The footer holds "strana" once per page, so an upper-case search counts one hit per page.
    // The fixture is pinned to four pages, and the first hit puts the view on page 0.
    QCOMPARE(preview->find(QStringLiteral("STRANA")), pages);
    QCOMPARE(pages, 4);
    // The label's word takes different forms for 1, 4 and 10 hits, as the three searches check.
    QCOMPARE(result->text(), QStringLiteral("4 výskyty"));
    QCOMPARE(preview->currentPage(), 0);
    QVERIFY(highlightedPixels(*preview) > 0);
    // Each findNext moves one page, and F3 after the last hit wraps round to page 0.
    for (int i = 1; i < pages; ++i) {
        preview->findNext();
        QCOMPARE(preview->currentPage(), i);
    }
    QTest::keyClick(preview.get(), Qt::Key_F3);
    QCOMPARE(preview->currentPage(), 0);

    // Nothing found: no marks, the page stays.
    preview->setCurrentPage(1);
    // A failed search keeps page 1 and also removes the marks left by the previous search.
    QCOMPARE(preview->find(QStringLiteral("nic takového")), 0);
    QCOMPARE(preview->currentPage(), 1);
    QCOMPARE(result->text(), QStringLiteral("nenalezeno"));
    QCOMPARE(highlightedPixels(*preview), 0);
}

void TestReportPreview::searchFromTheSearchBox()
{
    Prompts prompts;
    auto preview = openPreview(listTemplate(), listData(100));
    QVERIFY(preview);
    auto *box = preview->findChild<QLineEdit *>(QStringLiteral("searchBox"));
    QVERIFY(box);
    QCOMPARE(box->placeholderText(), QStringLiteral("Hledat"));

    // QKeySequence::Find on the preview must move focus into the search box.
    QTest::keySequence(preview.get(), QKeySequence::Find);
    QVERIFY(box->hasFocus());
    // Only rows 090 to 099 contain "ka 09", because row 009 reads "ka 00", so there are exactly
    // ten hits.
    QTest::keyClicks(box, QStringLiteral("ka 09")); // "položka 090" to "položka 099"
    QTest::keyClick(box, Qt::Key_Return);
    const int first = pageWith(preview->rendered(), QStringLiteral("položka 090"));
    QCOMPARE(preview->currentPage(), first);
    QCOMPARE(preview->findChild<QLabel *>(QStringLiteral("searchResult"))->text(), QStringLiteral("10 výskytů"));
    QVERIFY(highlightedPixels(*preview) > 0);

    // Enter again goes on to the next hits; past the last page's hits, back to the first.
    const int last = pageWith(preview->rendered(), QStringLiteral("položka 099"));
    // The loops rely on the ten hits spanning two pages. Each Return moves one hit, so several
    // presses may stay on the first page; ten presses are always enough to leave it.
    QVERIFY2(last > first, "the hits must run over two pages");
    for (int i = 0; i < 10 && preview->currentPage() == first; ++i)
        QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(preview->currentPage(), last);
    for (int i = 0; i < 10 && preview->currentPage() == last; ++i)
        QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(preview->currentPage(), first);

    // An emptied box takes the marks away.
    box->clear();
    // Clearing the box alone, without another search, must remove the marks.
    QCOMPARE(highlightedPixels(*preview), 0);
}

void TestReportPreview::printsThePagesChosen_data()
{
    // The first two columns go to the print dialog's answer. The last two are the expected 1-based
    // pages, where -1 stands for the last page and is resolved once the page count is known.
    QTest::addColumn<int>("fromPage"); // as typed into the dialog
    QTest::addColumn<int>("toPage");
    QTest::addColumn<int>("firstPrinted");
    QTest::addColumn<int>("lastPrinted"); // -1: the last page

    QTest::newRow("all") << 0 << -1 << 1 << -1;
    QTest::newRow("2 to 3") << 2 << 3 << 2 << 3;
    QTest::newRow("3 to the end") << 3 << -1 << 3 << -1;
    QTest::newRow("the last alone") << 4 << 4 << 4 << 4;
}

void TestReportPreview::printsThePagesChosen()
{
    QFETCH(int, fromPage);
    QFETCH(int, toPage);
    QFETCH(int, firstPrinted);
    QFETCH(int, lastPrinted);

    Prompts prompts;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tisk.pdf"));
    auto preview = openPreview(listTemplate(), listData(100));
    QVERIFY(preview);
    const int pages = preview->pageCount();
    QCOMPARE(pages, 4);
    if (lastPrinted < 0)
        lastPrinted = pages;

    // The print dialog's next answer prints to this PDF file with the given range. The checks then
    // require exactly one dialog answered and nothing in prompts.
    PrintDialog::setNextPrintToFile(file, fromPage, toPage);
    QVERIFY(preview->printReport());
    QCOMPARE(PrintDialog::answeredCount(), 1);
    QCOMPARE(prompts.count(), 0);

    // The footer keeps its total of 4 even when only part is printed. For example, "2 to 3" must
    // give a two-page PDF holding "strana 2 z 4" and "strana 3 z 4" but not 1 or 4.
    QCOMPARE(pdfPages(file), lastPrinted - firstPrinted + 1);
    const QString printed = pdfText(file);
    for (int page = 1; page <= pages; ++page) {
        const bool wanted = page >= firstPrinted && page <= lastPrinted;
        QVERIFY2(printed.contains(QStringLiteral("strana %1 z %2").arg(page).arg(pages)) == wanted,
                 qPrintable(QStringLiteral("page %1 %2 printed").arg(page).arg(wanted ? "not" : "")));
    }
}

void TestReportPreview::cancelledPrintPrintsNothing()
{
    Prompts prompts;
    auto preview = openPreview(listTemplate(), listData(10));
    QVERIFY(preview);

    // The cancel answer is set again before the second dialog, so each answer serves one dialog.
    // The Print key sequence must open the dialog just as printReport() does.
    PrintDialog::setNextCancel();
    QTest::keySequence(preview.get(), QKeySequence::Print); // Ctrl+P
    QCOMPARE(PrintDialog::answeredCount(), 1);
    QCOMPARE(prompts.count(), 0);
    PrintDialog::setNextCancel();
    // A cancelled print reports failure, without prompts.
    QVERIFY(!preview->printReport());
}

void TestReportPreview::exportsPdf()
{
    Prompts prompts;
    QTemporaryDir dir;
    auto preview = openPreview(listTemplate(), listData(100));
    QVERIFY(preview);

    // A name typed without its suffix gets ".pdf".
    FileDialog::setNextFileName(dir.filePath(QStringLiteral("seznam")));
    // The answered dialog must be a save dialog offering only PDF.
    QVERIFY(preview->exportPdf());
    QCOMPARE(FileDialog::answered().size(), 1);
    QCOMPARE(FileDialog::answered().first().kind, FileDialog::Save);
    QCOMPARE(FileDialog::answered().first().filter, QStringLiteral("PDF (*.pdf)"));
    QCOMPARE(prompts.count(), 0);

    const QString file = dir.filePath(QStringLiteral("seznam.pdf"));
    QCOMPARE(pdfPages(file), preview->pageCount());
    // Without page set-up the report prints on A4 portrait, 210 × 297 mm. On failure, pdfinfo's
    // whole report is shown.
    QVERIFY2(samePageSize(pdfPageSize(file), QSizeF(210, 297)), qPrintable(run(QStringLiteral("pdfinfo"), {file})));
    const QString written = pdfText(file);
    // The first and last rows, the title and row 100's quantity must all reach the written text.
    for (const QString &expected : {QStringLiteral("Seznam zásilek"), QStringLiteral("položka 001"),
                                    QStringLiteral("položka 100"), QStringLiteral("1000 kg")})
        QVERIFY2(written.contains(expected), qPrintable(expected));

    // Cancelled: no file, no question.
    FileDialog::setNextFileName(QString());
    // An empty answer is taken as a cancelled dialog: export fails, and no prompt is added.
    QVERIFY(!preview->exportPdf());
    QCOMPARE(prompts.count(), 0);
}

void TestReportPreview::unwritableExportIsReported_data()
{
    QTest::addColumn<QString>("name");
    // The first name lies in a folder that does not exist; the second is the name of the folder
    // made below, so it cannot be written as a file.
    QTest::newRow("missing folder") << QStringLiteral("chybí/seznam.pdf");
    QTest::newRow("a folder's name") << QStringLiteral("složka.pdf");
}

void TestReportPreview::unwritableExportIsReported()
{
    QFETCH(QString, name);
    Prompts prompts;
    QTemporaryDir dir;
    // The folder is made for every row, so in the second row the chosen name is an existing
    // directory.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("složka.pdf")));
    const QString file = dir.filePath(name);
    auto preview = openPreview(listTemplate(), listData(100));
    QVERIFY(preview);

    FileDialog::setNextFileName(file);
    QVERIFY(!preview->exportPdf());
    QCOMPARE(prompts.count(), 1);
    // The one prompt must name the file in the platform's separators. Afterwards nothing may be
    // left as a file at that name; in the folder row it is still the directory.
    QVERIFY2(prompts.texts().first().contains(QDir::toNativeSeparators(file)), qPrintable(prompts.texts().first()));
    QVERIFY(!QFileInfo(file).isFile());

    // The preview goes on working.
    FileDialog::setNextFileName(dir.filePath(QStringLiteral("jinam.pdf")));
    // After the failure, the same preview must still export to a good name without another prompt.
    QVERIFY(preview->exportPdf());
    QCOMPARE(pdfPages(dir.filePath(QStringLiteral("jinam.pdf"))), preview->pageCount());
    QCOMPARE(prompts.count(), 1);
}

void TestReportPreview::pageSetupLaysTheReportOutAgain_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<double>("margin");
    QTest::addColumn<QSizeF>("pageMm");

    // Paper size and orientation go in as integers and are cast back in the test. The last column
    // is the rendered page in millimetres, width first, so landscape A4 is 297 × 210.
    QTest::newRow("A4 landscape") << int(QPageSize::A4) << int(QPageLayout::Landscape) << 10.0 << QSizeF(297, 210);
    QTest::newRow("A5 portrait") << int(QPageSize::A5) << int(QPageLayout::Portrait) << 15.0 << QSizeF(148, 210);
}

void TestReportPreview::pageSetupLaysTheReportOutAgain()
{
    QFETCH(int, size);
    QFETCH(int, orientation);
    QFETCH(double, margin);
    QFETCH(QSizeF, pageMm);

    Prompts prompts;
    const ReportData data = listData(100);
    auto preview = openPreview(listTemplate(), data);
    QVERIFY(preview);
    const int portraitPages = preview->pageCount();

    // Cancelled: nothing changes.
    PageSetupDialog::setNextCancel();
    // A cancelled set-up leaves the report's page equal to a default ReportPage and the page count
    // unchanged.
    preview->pageSetup();
    QCOMPARE(PageSetupDialog::answeredCount(), 1);
    QCOMPARE(preview->report().page, ReportPage());
    QCOMPARE(preview->pageCount(), portraitPages);

    const QMarginsF margins(margin, margin, margin, margin);
    // The layout is answered in millimetres, so the margin read back compares directly to the
    // row's margin.
    PageSetupDialog::setNextPageLayout(QPageLayout(QPageSize(QPageSize::PageSizeId(size)),
                                                   QPageLayout::Orientation(orientation), margins,
                                                   QPageLayout::Millimeter));
    preview->pageSetup();
    QCOMPARE(PageSetupDialog::answeredCount(), 2);

    QCOMPARE(preview->report().page.size, QPageSize::PageSizeId(size));
    QCOMPARE(preview->report().page.orientation, QPageLayout::Orientation(orientation));
    QVERIFY(qAbs(preview->report().page.margins.left() - margin) < 0.01);
    QVERIFY(qAbs(preview->rendered().pageSize.width() - pageMm.width()) < 0.5);
    QVERIFY(qAbs(preview->rendered().pageSize.height() - pageMm.height()) < 0.5);
    // The expected count comes from laying out the changed report directly. Both rows have pages
    // shorter than A4 portrait's 297 mm, so more pages are needed.
    const int pages = int(ReportLayout::layout(preview->report(), data).pages.size());
    QVERIFY2(pages > portraitPages, "shorter pages hold fewer rows");
    QCOMPARE(preview->pageCount(), pages);
    auto *pageBox = preview->findChild<QSpinBox *>(QStringLiteral("pageNumber"));
    QCOMPARE(pageBox->text(), QStringLiteral("strana 1 z %1").arg(pages));
    // The view shows the new page whole, and the last page of the new layout is there.
    QVERIFY2(fitRatio(*preview) >= 1.0 && fitRatio(*preview) < 1.1, qPrintable(QString::number(fitRatio(*preview))));
    // The last page of the new layout must be reachable, not clamped to the old count.
    preview->setCurrentPage(pages - 1);
    QCOMPARE(preview->currentPage(), pages - 1);

    QTemporaryDir dir;
    FileDialog::setNextFileName(dir.filePath(QStringLiteral("vzhled.pdf")));
    // Export must use the new layout: its page count and page size must both match.
    QVERIFY(preview->exportPdf());
    QCOMPARE(pdfPages(dir.filePath(QStringLiteral("vzhled.pdf"))), pages);
    QVERIFY2(samePageSize(pdfPageSize(dir.filePath(QStringLiteral("vzhled.pdf"))), pageMm),
             qPrintable(run(QStringLiteral("pdfinfo"), {dir.filePath(QStringLiteral("vzhled.pdf"))})));
}

void TestReportPreview::editTemplateAsksForTheDesigner()
{
    Prompts prompts;
    ReportPreview preview;
    preview.setReport(listTemplate(), listData(10));
    // The spy counts designRequested, which the edit button must emit once while the preview stays
    // open.
    QSignalSpy design(&preview, &ReportPreview::designRequested);

    // Shown the way the program shows it; the user asks for the designer, then closes.
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [&design](QDialog *dialog) {
        // The handler runs while exec shows the preview. Each negative return marks the step that
        // failed: -1 for a missing button, -2 for no design request, -3 for a window still open
        // after Close. The final compare therefore shows where it went wrong.
        auto &shown = *static_cast<ReportPreview *>(dialog);
        QToolButton *edit = toolButton(shown, QStringLiteral("Upravit šablonu"));
        QToolButton *close = toolButton(shown, QStringLiteral("Zavřít"));
        if (!edit || !close)
            return -1;
        QTest::mouseClick(edit, Qt::LeftButton);
        if (design.count() != 1)
            return -2;
        QTest::mouseClick(close, Qt::LeftButton);
        return dialog->isVisible() ? -3 : dialog->result();
    });
    // Closing by the Close button must end exec with Rejected.
    QCOMPARE(ModalDialogs::exec(&preview), int(QDialog::Rejected));
    QCOMPARE(design.count(), 1);
}

void TestReportPreview::everyCommandShowsOnANarrowWindow()
{
    Prompts prompts;
    auto preview = openPreview(listTemplate(), listData(10), QSize(800, 600));
    QVERIFY(preview);
    // At 800 × 600 every listed command must have its own visible button, not just an action on a
    // tool bar.
    for (const QString &text :
         {QStringLiteral("Tisk…"), QStringLiteral("Export do PDF…"), QStringLiteral("Vzhled stránky…"),
          QStringLiteral("Upravit šablonu"), QStringLiteral("Zavřít"), QStringLiteral("Přiblížit"),
          QStringLiteral("Oddálit"), QStringLiteral("Celá stránka"), QStringLiteral("První strana"),
          QStringLiteral("Předchozí strana"), QStringLiteral("Následující strana"), QStringLiteral("Poslední strana"),
          QStringLiteral("Další")}) {
        QToolButton *button = toolButton(*preview, text);
        QVERIFY2(button && button->isVisible(), qPrintable(text));
    }
    // Both widgets are looked up by object name and dereferenced without a null check.
    for (const char *name : {"pageNumber", "searchBox"})
        QVERIFY2(preview->findChild<QWidget *>(QLatin1String(name))->isVisible(), name);
}

void TestReportPreview::longReportKeepsFewPagePictures()
{
    Prompts prompts;
    const ReportTemplate report = listTemplate();
    const ReportData data = listData(6400);

    ReportPreview preview;
    preview.setReport(report, data);
    // 6400 rows must give at least 200 pages at the default page.
    QVERIFY2(preview.pageCount() >= 200, qPrintable(QString::number(preview.pageCount())));
    // The size is set before showing, so the first layout and drawing use it.
    preview.resize(1000, 1000);

    // Opening draws the pages in view, not the report: the whole report at
    // this size would take hundreds of megabytes.
    const qint64 before = residentBytes();
    // When statm cannot be read, the test stops here instead of comparing -1 values.
    QVERIFY(before > 0);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // Grabbing the viewport forces the pages in view to be drawn before memory is measured.
    pageView(preview)->viewport()->grab();
    const QSizeF pagePx = preview.rendered().pageSize * pixelsPerMm(preview);
    // Four bytes per pixel for every page, used only in the message. For example, A4 at 3.78 px/mm
    // is about 794 × 1123 pixels, about 3.6 MB, so 200 pages would be about 700 MB.
    const qint64 allPages = qint64(pagePx.width() * pagePx.height() * 4) * preview.pageCount();
    const qint64 opened = residentBytes() - before;
    // 50ll << 20 is 50 MB, and >> 20 turns bytes back into MB for the message.
    QVERIFY2(opened < 50ll << 20,
             qPrintable(QStringLiteral("%1 MB to open; all pages are %2 MB").arg(opened >> 20).arg(allPages >> 20)));

    // Paged through at a high zoom, where every page is a large picture: the
    // pictures kept stay within a bound.
    while (preview.zoom() < 2.0)
        preview.zoomIn();
    // Drawing only the pages in view, this takes a second or two; drawing
    // every page on each step takes minutes.
    const qint64 start = residentBytes();
    // The timer covers the whole paging run, so a per-page drawing cost would pass the 60 second
    // limit long before the last page.
    QElapsedTimer time;
    time.start();
    for (int page = 0; page < preview.pageCount(); ++page) {
        preview.setCurrentPage(page);
        // Each grab draws the newly current page. Memory from the start of paging must stay under
        // 300 MB after every page, not only at the end.
        pageView(preview)->viewport()->grab();
        const qint64 grown = residentBytes() - start;
        QVERIFY2(grown < 300ll << 20, qPrintable(QStringLiteral("%1 MB more after %2 pages").arg(grown >> 20).arg(page + 1)));
        QVERIFY2(time.elapsed() < 60000, qPrintable(QStringLiteral("%1 pages in a minute").arg(page + 1)));
    }
}

// Creates the application that the widgets need and runs the test slots in their declared order.
QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
