#include "output/ReportLayout.h"

#include "output/Barcodes.h"
#include "output/ReportExpression.h"

#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <list>
#include <optional>

namespace trasovka {

using ReportExpression::Segment;

QList<QRectF> RenderedReport::find(int page, const QString &phrase) const
{
    QList<QRectF> hits;
    if (page < 0 || page >= pages.size() || phrase.isEmpty())
        return hits;
    for (const Primitive &p : pages[page].primitives)
        if (p.kind == Primitive::Text && p.text.contains(phrase, Qt::CaseInsensitive))
            hits.append(p.rect);
    return hits;
}

namespace ReportLayout {

namespace {

constexpr double kMmPerPoint = 25.4 / 72;
// Painting works in hundredths of a millimetre: fine enough that fonts set by
// their (whole) pixel size in these units keep their sizes.
constexpr double kUnitsPerMm = 100;
// Text keeps this distance from the sides of its box, clear of its frame.
constexpr double kTextInsetMm = 0.5;
// The human-readable line under the bars: its height per point of font size.
constexpr double kBarcodeTextLine = 1.2 * kMmPerPoint;
constexpr double kFitTolerance = 1e-6;

// A name resolved against the data once, so that each row only looks up its cell.
struct Piece {
    Segment::Kind kind = Segment::Literal;
    QString text;  // Literal, and a name that is a variable or unknown
    int field = -1; // Name/Field: the column
};

struct Context {
    int row = -1;
    int page = 0;  // from 1
    int pages = 0;
};

class Binding {
public:
    explicit Binding(const ReportData &data) : m_data(data)
    {
        const QDateTime printed = data.printed.isValid() ? data.printed : QDateTime::currentDateTime();
        m_date = printed.toString(QStringLiteral("dd.MM.yyyy"));
        m_time = printed.toString(QStringLiteral("hh:mm:ss"));
    }

    Piece resolve(const Segment &segment) const
    {
        Piece piece{segment.kind, segment.text, -1};
        switch (segment.kind) {
        case Segment::Name:
            piece.field = fieldIndex(segment.text);
            if (piece.field < 0)
                piece.text = m_data.value(-1, segment.text);
            break;
        case Segment::Field:
            piece.field = fieldIndex(segment.text);
            piece.text.clear();
            break;
        case Segment::Variable:
            piece.kind = Segment::Literal;
            piece.text = variable(segment.text);
            break;
        default:
            break;
        }
        if (piece.field >= 0)
            piece.kind = Segment::Field;
        else if (piece.kind == Segment::Name || piece.kind == Segment::Field)
            piece.kind = Segment::Literal;
        return piece;
    }

    QList<Piece> resolve(const QList<Segment> &segments) const
    {
        QList<Piece> pieces;
        pieces.reserve(segments.size());
        for (const Segment &s : segments)
            pieces.append(resolve(s));
        return pieces;
    }

    void append(QString &out, const Piece &piece, const Context &c) const
    {
        switch (piece.kind) {
        case Segment::Literal:
            out += piece.text;
            break;
        case Segment::Field:
            if (c.row >= 0 && c.row < m_data.rows.size() && piece.field < m_data.rows[c.row].size())
                out += m_data.rows[c.row][piece.field];
            break;
        case Segment::Page:
            out += QString::number(c.page);
            break;
        case Segment::TotalPages:
            out += QString::number(c.pages);
            break;
        case Segment::Date:
            out += m_date;
            break;
        case Segment::Time:
            out += m_time;
            break;
        case Segment::Line:
            if (c.row >= 0)
                out += QString::number(c.row + 1);
            break;
        case Segment::Count:
            out += QString::number(m_data.rows.size());
            break;
        case Segment::Name:
        case Segment::Variable:
            break;
        }
    }

    QString expand(const QList<Piece> &pieces, const Context &c) const
    {
        if (pieces.size() == 1 && pieces.first().kind == Segment::Literal)
            return pieces.first().text;
        QString out;
        for (const Piece &p : pieces)
            append(out, p, c);
        return out;
    }

private:
    int fieldIndex(const QString &name) const
    {
        for (int i = 0; i < m_data.fields.size(); ++i)
            if (m_data.fields[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    QString variable(const QString &name) const
    {
        auto it = m_data.variables.constFind(name);
        if (it == m_data.variables.cend())
            for (it = m_data.variables.cbegin(); it != m_data.variables.cend(); ++it)
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    break;
        return it == m_data.variables.cend() ? QString() : ReportData::evaluateVariable(*it);
    }

    const ReportData &m_data;
    QString m_date;
    QString m_time;
};

struct CompiledItem {
    const ReportItem *item = nullptr;
    QList<Piece> text;
    std::optional<Piece> subject; // printIf: none prints always
    bool equal = true;
    QString compared;
    QImage image;
};

struct Placement {
    const ReportBand *band = nullptr;
    int page = 0;
    double top = 0; // mm from the page's top
    int row = -1;
};

class BarcodeCache {
public:
    // The bars of the value in a box of the size, from the box's top left corner.
    const std::optional<QList<QRectF>> &bars(const QString &symbology, const QString &value, const QSizeF &size)
    {
        const QString key = symbology + QLatin1Char('\n') + QString::number(size.width()) + QLatin1Char('x')
                            + QString::number(size.height()) + QLatin1Char('\n') + value;
        auto it = m_cache.find(key);
        if (it == m_cache.end())
            it = m_cache.insert(key, Barcodes::bars(symbology, value, QRectF(QPointF(0, 0), size)));
        return *it;
    }

private:
    QHash<QString, std::optional<QList<QRectF>>> m_cache;
};

class Builder {
public:
    Builder(const ReportTemplate &report, const ReportData &data) : m_report(report), m_data(data), m_binding(data)
    {
        for (const ReportBand &band : report.bands)
            for (const ReportItem &item : band.items)
                m_items.insert(&item, compile(item));
    }

    RenderedReport build()
    {
        const QList<Placement> placements = paginate();
        RenderedReport rendered;
        rendered.pageSize = m_report.page.sizeMm();
        int pageCount = 0;
        for (const Placement &p : placements)
            pageCount = std::max(pageCount, p.page + 1);
        rendered.pages.resize(std::max(pageCount, 1));
        for (const Placement &p : placements) {
            const Context c{p.row, p.page + 1, int(rendered.pages.size())};
            const QPointF origin(m_report.page.margins.left(), p.top);
            QList<Primitive> &out = rendered.pages[p.page].primitives;
            for (const ReportItem &item : p.band->items)
                addItem(out, *m_items.constFind(&item), origin, c);
        }
        return rendered;
    }

private:
    CompiledItem compile(const ReportItem &item) const
    {
        CompiledItem c;
        c.item = &item;
        c.text = m_binding.resolve(ReportExpression::parse(item.expression));
        if (const auto condition = ReportExpression::parseCondition(item.printIf); condition && condition->subject) {
            c.subject = m_binding.resolve(*condition->subject);
            c.equal = condition->equal;
            c.compared = condition->text;
        }
        if (item.kind == ItemKind::Image)
            c.image = QImage::fromData(item.image);
        return c;
    }

    // Where each band goes. The bands have fixed heights, so the pages are
    // known before anything is drawn, and [TotalPages] needs no second pass.
    QList<Placement> paginate() const
    {
        QList<Placement> placements;
        const ReportPage &page = m_report.page;
        const double pageHeight = page.sizeMm().height();
        const ReportBand *title = m_report.band(BandKind::ReportTitle);
        const ReportBand *header = m_report.band(BandKind::PageHeader);
        const ReportBand *columns = m_report.band(BandKind::ColumnHeader);
        const ReportBand *detail = m_report.band(BandKind::Detail);
        const ReportBand *summary = m_report.band(BandKind::Summary);
        const ReportBand *footer = m_report.band(BandKind::PageFooter);
        const double footerTop = pageHeight - page.margins.bottom() - (footer ? footer->height : 0);
        const int rows = int(m_data.rows.size());
        const int lastRow = rows - 1;

        int current = -1;
        double y = 0;
        bool pageHasBody = false; // something besides the title and the headers
        int lastOnPage = -1;
        const auto place = [&](const ReportBand *band, int row) {
            placements.append({band, current, y, row});
            y += band->height;
        };
        const auto startPage = [&](int nextRow) {
            ++current;
            y = page.margins.top();
            pageHasBody = false;
            lastOnPage = -1;
            const int row = std::min(nextRow, lastRow);
            if (current == 0 && title)
                place(title, rows > 0 ? 0 : -1);
            if (header)
                place(header, row);
            if (columns)
                place(columns, row);
        };
        const auto endPage = [&](int nextRow) {
            if (!footer)
                return;
            placements.append({footer, current, footerTop, lastOnPage >= 0 ? lastOnPage : std::min(nextRow, lastRow)});
        };
        // A band that does not fit goes to a new page, unless the page has
        // nothing but its headers: there it would not fit either.
        const auto makeRoom = [&](const ReportBand *band, int nextRow) {
            if (y + band->height > footerTop + kFitTolerance && pageHasBody) {
                endPage(nextRow);
                startPage(nextRow);
            }
        };

        startPage(0);
        if (detail) {
            for (int row = 0; row < rows; ++row) {
                makeRoom(detail, row);
                place(detail, row);
                pageHasBody = true;
                lastOnPage = row;
            }
        }
        if (summary) {
            makeRoom(summary, lastRow);
            place(summary, lastRow);
            pageHasBody = true;
        }
        endPage(lastRow);
        return placements;
    }

    bool prints(const CompiledItem &c, const Context &context) const
    {
        if (!c.subject)
            return true;
        QString value;
        m_binding.append(value, *c.subject, context);
        return (value == c.compared) == c.equal;
    }

    void addItem(QList<Primitive> &out, const CompiledItem &c, const QPointF &origin, const Context &context)
    {
        if (!prints(c, context))
            return;
        const ReportItem &item = *c.item;
        const QRectF box = item.geometry.translated(origin);
        Primitive p;
        p.sourceItem = item.id;
        p.font = item.font;
        switch (item.kind) {
        case ItemKind::Text: {
            p.kind = Primitive::Text;
            p.rect = box;
            p.text = m_binding.expand(c.text, context);
            p.alignment = item.alignment;
            p.wordWrap = item.wordWrap;
            if (!p.text.isEmpty())
                out.append(p);
            break;
        }
        case ItemKind::Line:
            p.kind = Primitive::Line;
            p.line = QLineF(box.topLeft(), box.topLeft() + QPointF(item.geometry.width(), item.geometry.height()));
            p.rect = QRectF(p.line.p1(), p.line.p2()).normalized();
            p.penWidth = item.lineWidth;
            out.append(p);
            break;
        case ItemKind::Rectangle:
            p.kind = Primitive::Rect;
            p.rect = box;
            p.penWidth = item.lineWidth;
            out.append(p);
            break;
        case ItemKind::Image:
            if (c.image.isNull())
                break;
            p.kind = Primitive::Image;
            p.rect = box;
            p.image = c.image;
            out.append(p);
            break;
        case ItemKind::Barcode:
            emitBarcode(out, c, box, context);
            break;
        }
        emitFrame(out, item, box);
    }

    void emitBarcode(QList<Primitive> &out, const CompiledItem &c, const QRectF &box, const Context &context)
    {
        const ReportItem &item = *c.item;
        const QString value = m_binding.expand(c.text, context);
        if (value.isEmpty())
            return;
        const double textHeight = item.barcodeText ? item.font.pointSize * kBarcodeTextLine : 0;
        QRectF barsBox = box;
        barsBox.setBottom(std::max(box.top(), box.bottom() - textHeight));
        Primitive text;
        text.kind = Primitive::Text;
        text.sourceItem = item.id;
        text.font = item.font;
        text.text = value;
        text.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        const std::optional<QList<QRectF>> &bars = m_barcodes.bars(item.symbology, value, barsBox.size());
        if (!bars) {
            // What cannot be drawn as bars is still readable as its text.
            text.rect = box;
            out.append(text);
            return;
        }
        Primitive p;
        p.kind = Primitive::Bars;
        p.sourceItem = item.id;
        p.rect = barsBox;
        p.text = value;
        p.bars.reserve(bars->size());
        for (const QRectF &bar : *bars)
            p.bars.append(bar.translated(barsBox.topLeft()));
        out.append(p);
        if (item.barcodeText) {
            text.rect = QRectF(box.left(), barsBox.bottom(), box.width(), box.bottom() - barsBox.bottom());
            out.append(text);
        }
    }

    static void emitFrame(QList<Primitive> &out, const ReportItem &item, const QRectF &box)
    {
        const ReportFrame &f = item.frame;
        if (!f.any() || item.kind == ItemKind::Line)
            return;
        Primitive p;
        p.sourceItem = item.id;
        p.penWidth = f.width;
        if (f.left && f.top && f.right && f.bottom) {
            p.kind = Primitive::Rect;
            p.rect = box;
            out.append(p);
            return;
        }
        p.kind = Primitive::Line;
        const auto side = [&](bool on, QPointF a, QPointF b) {
            if (!on)
                return;
            p.line = QLineF(a, b);
            p.rect = QRectF(a, b).normalized();
            out.append(p);
        };
        side(f.left, box.topLeft(), box.bottomLeft());
        side(f.top, box.topLeft(), box.topRight());
        side(f.right, box.topRight(), box.bottomRight());
        side(f.bottom, box.bottomLeft(), box.bottomRight());
    }

    const ReportTemplate &m_report;
    const ReportData &m_data;
    Binding m_binding;
    QHash<const ReportItem *, CompiledItem> m_items;
    BarcodeCache m_barcodes;
};

// --- painting ----------------------------------------------------------------

QRectF units(const QRectF &mm)
{
    return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm, mm.height() * kUnitsPerMm);
}

class FontCache {
public:
    const QFont &font(const ReportFont &f)
    {
        if (m_last && m_lastKey == f)
            return *m_last;
        for (const auto &[key, font] : m_fonts)
            if (key == f) {
                m_lastKey = f;
                m_last = &font;
                return font;
            }
        QFont font(f.family);
        font.setPixelSize(std::max(1, int(std::lround(f.pointSize * kMmPerPoint * kUnitsPerMm))));
        font.setBold(f.bold);
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        // Unhinted glyphs keep the same widths on the screen, the printer and in PDF.
        font.setHintingPreference(QFont::PreferNoHinting);
        m_fonts.emplace_back(f, font);
        m_lastKey = f;
        m_last = &m_fonts.back().second;
        return *m_last;
    }

private:
    std::list<std::pair<ReportFont, QFont>> m_fonts;
    ReportFont m_lastKey;
    const QFont *m_last = nullptr;
};

// The bars snapped to whole device pixels: every module the same number of
// pixels wide, so that a scanner reads the printout even at a coarse resolution.
void paintBars(QPainter &painter, const Primitive &p)
{
    if (p.bars.isEmpty())
        return;
    const QTransform toDevice = painter.combinedTransform();
    bool invertible = false;
    const QTransform toUnits = toDevice.inverted(&invertible);
    if (toDevice.type() > QTransform::TxScale || !invertible || toDevice.m11() <= 0 || toDevice.m22() <= 0) {
        for (const QRectF &bar : p.bars)
            painter.fillRect(units(bar), Qt::black);
        return;
    }
    const double pxPerMmX = toDevice.m11() * kUnitsPerMm;
    double narrowest = p.bars.first().width();
    double left = p.bars.first().left();
    double right = p.bars.first().right();
    for (const QRectF &bar : p.bars) {
        narrowest = std::min(narrowest, bar.width());
        left = std::min(left, bar.left());
        right = std::max(right, bar.right());
    }
    const double modulePx = narrowest * pxPerMmX;
    if (modulePx < 1) {
        // Too coarse for whole pixels (a small preview): drawn as they fall.
        for (const QRectF &bar : p.bars)
            painter.fillRect(units(bar), Qt::black);
        return;
    }
    // Never wider than drawn, or the bars would eat into their quiet zone.
    const double snappedPx = std::floor(modulePx + 0.01);
    const double leftPx = toDevice.map(QPointF(left * kUnitsPerMm, 0)).x();
    const double extentPx = (right - left) * pxPerMmX;
    const double startPx = std::round(leftPx + (extentPx - extentPx * snappedPx / modulePx) / 2);
    for (const QRectF &bar : p.bars) {
        const QRectF device = toDevice.mapRect(units(bar));
        const double offset = std::round((device.left() - leftPx) / modulePx) * snappedPx;
        const double width = std::max(1.0, std::round(device.width() / modulePx)) * snappedPx;
        const double top = std::round(device.top());
        const double bottom = std::round(device.bottom());
        painter.fillRect(toUnits.mapRect(QRectF(startPx + offset, top, width, std::max(1.0, bottom - top))),
                         Qt::black);
    }
}

void paintImage(QPainter &painter, const Primitive &p)
{
    const QRectF box = units(p.rect);
    QSizeF size = QSizeF(p.image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF fitted(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2,
                        size.width(), size.height());
    painter.drawImage(fitted, p.image);
}

QPageSize portraitPageSize(const QSizeF &mm)
{
    const QSizeF portrait(std::min(mm.width(), mm.height()), std::max(mm.width(), mm.height()));
    return QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

} // namespace

RenderedReport layout(const ReportTemplate &report, const ReportData &data)
{
    return Builder(report, data).build();
}

void paintPage(QPainter &painter, const RenderedReport &report, int page, const QRectF &target)
{
    if (page < 0 || page >= report.pages.size() || report.pageSize.isEmpty() || target.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / (report.pageSize.width() * kUnitsPerMm),
                  target.height() / (report.pageSize.height() * kUnitsPerMm));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setBrush(Qt::NoBrush);
    FontCache fonts;
    QPen pen(Qt::black);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    const double inset = kTextInsetMm * kUnitsPerMm;
    for (const Primitive &p : report.pages[page].primitives) {
        switch (p.kind) {
        case Primitive::Text: {
            QRectF box = units(p.rect);
            if (box.width() > 2 * inset)
                box.adjust(inset, 0, -inset, 0);
            painter.setFont(fonts.font(p.font));
            painter.setPen(Qt::black);
            painter.drawText(box, int(p.alignment) | (p.wordWrap ? int(Qt::TextWordWrap) : 0), p.text);
            break;
        }
        case Primitive::Line:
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
    const double pxPerMmX = paintable.width() > 0 ? device->width() / paintable.width() : 0;
    const double pxPerMmY = paintable.height() > 0 ? device->height() / paintable.height() : 0;
    const QRectF target((full.left() - paintable.left()) * pxPerMmX, (full.top() - paintable.top()) * pxPerMmY,
                        report.pageSize.width() * pxPerMmX, report.pageSize.height() * pxPerMmY);
    for (int page = from; page <= to; ++page) {
        if (page > from && !device->newPage()) {
            painter.end();
            return false;
        }
        paintPage(painter, report, page, target);
    }
    return painter.end();
}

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

} // namespace ReportLayout
} // namespace trasovka
