#pragma once
// A prepared report: the template laid out once over its data, as pages of
// drawing primitives in millimetres. Painting replays them on any device
// (printer, PDF, image), so the preview, the printout, the PDF and the tests
// show the same pages.

#include "output/ReportData.h"
#include "output/ReportTemplate.h"

#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace trasovka {

struct Primitive {
    enum Kind { Text, Line, Rect, Image, Bars };
    Kind kind = Text;
    QRectF rect;               // mm on the page; nothing is painted outside it
    // Text: as printed ("[Page]" and "[TotalPages]" resolved), cut to its
    // rectangle and marked with "…" where it did not fit (ReportText.h).
    QString text;
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    QLineF line;               // Line
    double penWidth = 0.2;     // Line, Rect, frames (mm)
    QImage image;              // Image
    QList<QRectF> bars;        // Bars: the dark modules, mm on the page
    bool squareModules = false; // Bars: a two-dimensional symbol, its modules kept square
    int sourceItem = 0;        // the template item it came from
};

struct RenderedPage {
    QList<Primitive> primitives;
};

struct RenderedReport {
    QSizeF pageSize;           // mm
    QList<RenderedPage> pages;
    // Text runs containing the phrase (case-insensitive) on a page, for search.
    QList<QRectF> find(int page, const QString &phrase) const;
};

namespace ReportLayout {

// Lays the template out over the data: report title on the first page, page
// header and column header on every page, a detail band per row (a row that
// does not fit goes to the next page), the group header before the first row
// and before each row whose group differs from the row before (together with
// that row: a header never ends a page alone), the summary after the last
// row, the page footer at the foot of every page. Always at least one page.
RenderedReport layout(const ReportTemplate &report, const ReportData &data);

// Paints one page filling target (device coordinates) on the painter.
void paintPage(QPainter &painter, const RenderedReport &report, int page, const QRectF &target);
// Paints pages [from, to] (0-based) on a paged device, a device page each,
// with the report's page size and no device margins. False when the device
// refused to start.
bool print(QPagedPaintDevice *device, const RenderedReport &report, int from = 0, int to = -1);
// The page as an image at the given resolution (dots per inch).
QImage pageImage(const RenderedReport &report, int page, double dpi);

} // namespace ReportLayout
} // namespace trasovka
