// Painting a laid-out report: the primitives replayed on any QPainter device.

#include "output/ReportLayout.h"
#include "output/ReportText.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace trasovka::ReportLayout {

namespace {

using ReportText::kUnitsPerMm;
using ReportText::units;

// Fills each module at its exact place, converted to hundredths of a millimetre, with no snapping
// to pixels; the fallback whenever snapping cannot be used.
void paintBarsAsTheyFall(QPainter &painter, const Primitive &p)
{
    for (const QRectF &bar : p.bars)
        painter.fillRect(units(bar), Qt::black);
}

// The bars snapped to whole device pixels: every module the same number of
// pixels wide (and, for square modules, high), so that a scanner reads the
// printout even at a coarse resolution.
void paintBars(QPainter &painter, const Primitive &p)
{
    // An empty symbol paints nothing. Snapping needs a transform that only scales and moves, with
    // positive scales, and an inverse to map pixels back; rotation, shear, mirroring or
    // perspective fall back to exact placement.
    if (p.bars.isEmpty())
        return;
    const QTransform toDevice = painter.combinedTransform();
    bool invertible = false;
    const QTransform toUnits = toDevice.inverted(&invertible);
    if (toDevice.type() > QTransform::TxScale || !invertible || toDevice.m11() <= 0 || toDevice.m22() <= 0) {
        paintBarsAsTheyFall(painter, p);
        return;
    }
    // The transform maps units (hundredths of a mm) to pixels, so pixels per mm is the scale times
    // 100: at 300 dpi the scale is about 0.1181 per unit, giving about 11.81 px/mm.
    const double pxPerMmX = toDevice.m11() * kUnitsPerMm;
    const double pxPerMmY = toDevice.m22() * kUnitsPerMm;
    // The narrowest bar is taken as one module, and wider bars as multiples of it; the union of
    // all bars is the symbol's box, which the snapped symbol is centred in.
    QRectF extent = p.bars.first();
    double narrowest = extent.width();
    double lowest = extent.height();
    for (const QRectF &bar : p.bars) {
        narrowest = std::min(narrowest, bar.width());
        lowest = std::min(lowest, bar.height());
        extent |= bar;
    }
    const double moduleX = narrowest * pxPerMmX;
    // A linear symbol is snapped only across; its vertical module stays 0 and is not used.
    const double moduleY = p.squareModules ? lowest * pxPerMmY : 0;
    const double modulePx = p.squareModules ? std::min(moduleX, moduleY) : moduleX;
    if (modulePx < 1) {
        // Too coarse for whole pixels (a small preview): drawn as they fall.
        paintBarsAsTheyFall(painter, p);
        return;
    }
    // Never larger than drawn, or the bars would eat into their quiet zone.
    const double snapped = std::floor(modulePx + 0.01);
    const QPointF corner = toDevice.map(QPointF(extent.left() * kUnitsPerMm, extent.top() * kUnitsPerMm));
    const double extentX = extent.width() * pxPerMmX;
    // The snapped symbol is narrower by snapped/moduleX, so it starts half the lost width in:
    // extent 300 px, module 3.9 px, snapped 3 gives 230.8 px wide and starts 34.6 px in.
    const double startX = std::round(corner.x() + (extentX - extentX * snapped / moduleX) / 2);
    double startY = 0;
    if (p.squareModules) {
        const double extentY = extent.height() * pxPerMmY;
        startY = std::round(corner.y() + (extentY - extentY * snapped / moduleY) / 2);
    }
    for (const QRectF &bar : p.bars) {
        const QRectF device = toDevice.mapRect(units(bar));
        // A bar's place is its module index from the symbol's left edge, and its width its module
        // count (at least one), each times the snapped pixel width.
        const double left = startX + std::round((device.left() - corner.x()) / moduleX) * snapped;
        const double width = std::max(1.0, std::round(device.width() / moduleX)) * snapped;
        // Linear bars keep their own height, rounded to whole pixels and at least one pixel.
        double top = std::round(device.top());
        double height = std::max(1.0, std::round(device.bottom()) - top);
        if (p.squareModules) {
            top = startY + std::round((device.top() - corner.y()) / moduleY) * snapped;
            height = std::max(1.0, std::round(device.height() / moduleY)) * snapped;
        }
        // The pixel rectangle is mapped back into painter units, so the fill lands on whole device
        // pixels.
        painter.fillRect(toUnits.mapRect(QRectF(left, top, width, height)), Qt::black);
    }
}

// The image is scaled to the largest size inside the box that keeps its aspect ratio, and centred:
// a 2:1 image in a 40 × 40 mm box is 40 × 20 mm, 10 mm from the top.
void paintImage(QPainter &painter, const Primitive &p)
{
    const QRectF box = units(p.rect);
    QSizeF size = QSizeF(p.image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF fitted(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2,
                        size.width(), size.height());
    painter.drawImage(fitted, p.image);
}

// The size is given with the shorter side first, and print() sets the orientation separately, so a
// 297 × 210 mm report becomes a portrait size plus Landscape; FuzzyMatch lets a size near a
// standard one be taken as it.
QPageSize portraitPageSize(const QSizeF &mm)
{
    const QSizeF portrait(std::min(mm.width(), mm.height()), std::max(mm.width(), mm.height()));
    return QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

} // namespace

// A page out of range, an empty page size or an empty target paints nothing. The scale maps the
// page in units onto the target: 210 mm onto 2480 px gives 2480 / 21000 ≈ 0.118. save/restore
// leaves the caller's painter as it was.
void paintPage(QPainter &painter, const RenderedReport &report, int page, const QRectF &target)
{
    if (page < 0 || page >= report.pages.size() || report.pageSize.isEmpty() || target.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / (report.pageSize.width() * kUnitsPerMm),
                  target.height() / (report.pageSize.height() * kUnitsPerMm));
    // Lines, frames and bars are drawn without antialiasing so that their edges stay sharp; only
    // text is smoothed.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setBrush(Qt::NoBrush);
    ReportText::Fonts fonts;
    QPen pen(Qt::black);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    for (const Primitive &p : report.pages[page].primitives) {
        switch (p.kind) {
        case Primitive::Text:
            painter.setPen(Qt::black);
            ReportText::draw(painter, units(p.rect), p.text, fonts.font(p.font), p.alignment, p.wordWrap);
            break;
        case Primitive::Line:
            // Widths are in mm and are converted to units; flat caps end a line exactly at its end
            // points.
            pen.setWidthF(p.penWidth * kUnitsPerMm);
            painter.setPen(pen);
            painter.drawLine(QLineF(p.line.p1() * kUnitsPerMm, p.line.p2() * kUnitsPerMm));
            break;
        case Primitive::Rect:
            pen.setWidthF(p.penWidth * kUnitsPerMm);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(units(p.rect));
            break;
        case Primitive::Image:
            paintImage(painter, p);
            break;
        case Primitive::Bars:
            paintBars(painter, p);
            break;
        }
    }
    painter.restore();
}

// A negative or too large `to` means the last page and `from` is clamped at 0; an empty range, a
// null device or a report without pages prints nothing and returns false.
bool print(QPagedPaintDevice *device, const RenderedReport &report, int from, int to)
{
    if (!device || report.pages.isEmpty())
        return false;
    if (to < 0 || to >= report.pages.size())
        to = int(report.pages.size()) - 1;
    from = std::max(from, 0);
    if (from > to)
        return false;
    const QPageSize size = portraitPageSize(report.pageSize);
    const auto orientation =
        report.pageSize.width() > report.pageSize.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    // When the device does not take the whole layout, size, orientation and margins are set one by
    // one, so the size and orientation still apply.
    if (!device->setPageLayout(QPageLayout(size, orientation, QMarginsF(), QPageLayout::Millimeter))) {
        // A printer keeps the margins it cannot print into; the page is placed
        // on the sheet all the same (below).
        device->setPageSize(size);
        device->setPageOrientation(orientation);
        device->setPageMargins(QMarginsF(), QPageLayout::Millimeter);
    }
    QPainter painter;
    if (!painter.begin(device))
        return false;
    // The painter's origin is the corner of the device's printable area, which
    // lies inside whatever margins the device has kept.
    const QPageLayout layout = device->pageLayout();
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    const QRectF paintable = layout.paintRect(QPageLayout::Millimeter);
    // The device's width in pixels over the paintable width in mm: 4724 px over 200 mm is 23.62
    // px/mm. A left margin of 5 mm then puts the target at x = −118.1 px, so that the page's 0 mm
    // falls on the sheet's edge.
    const double pxPerMmX = paintable.width() > 0 ? device->width() / paintable.width() : 0;
    const double pxPerMmY = paintable.height() > 0 ? device->height() / paintable.height() : 0;
    const QRectF target((full.left() - paintable.left()) * pxPerMmX, (full.top() - paintable.top()) * pxPerMmY,
                        report.pageSize.width() * pxPerMmX, report.pageSize.height() * pxPerMmY);
    for (int page = from; page <= to; ++page) {
        // A new device page is opened before each page but the first; if that fails, painting ends
        // and the result is false.
        if (page > from && !device->newPage()) {
            painter.end();
            return false;
        }
        paintPage(painter, report, page, target);
    }
    // The result is whether the painter finished.
    return painter.end();
}

// The pixel size is mm / 25.4 × dpi, rounded, and at least 1: A4 at 150 dpi is 1240 × 1754. The
// image is filled white first, and it carries its resolution as dpi / 0.0254 dots per metre (5906
// at 150 dpi).
QImage pageImage(const RenderedReport &report, int page, double dpi)
{
    if (page < 0 || page >= report.pages.size() || dpi <= 0)
        return {};
    const QSize size(std::max(1, int(std::lround(report.pageSize.width() / 25.4 * dpi))),
                     std::max(1, int(std::lround(report.pageSize.height() / 25.4 * dpi))));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    paintPage(painter, report, page, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

} // namespace trasovka::ReportLayout
