/*
 * Turns a report template and its data into pages of drawing primitives. A Builder first compiles
 * every item once, binding its expression and printIf condition and loading its picture. It then
 * paginates from the fixed band heights alone, and finally walks the placements, emitting each
 * band's items at its page position. Because the page count is known before any item is expanded,
 * every item sees the total number of pages in its PrintContext. Barcode bars are cached by
 * symbology, box size and value.
 */
#include "output/ReportLayout.h"

#include "output/Barcodes.h"
#include "output/ReportBinding.h"
#include "output/ReportExpression.h"
#include "output/ReportText.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace trasovka {

using ReportExpression::Segment;

// Only Text primitives are searched, so a barcode's value is found only through its readable line.
// A page out of range or an empty phrase gives no hits.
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

// 25.4 mm per inch over 72 points per inch, about 0.3528 mm per point.
constexpr double kMmPerPoint = 25.4 / 72;
// The human-readable line under the bars: its height per point of font size.
constexpr double kBarcodeTextLine = 1.2 * kMmPerPoint;
// Slack so that a band ending exactly on the footer's top, give or take rounding, still counts as
// fitting.
constexpr double kFitTolerance = 1e-6;

// The per-item work done once per layout: the bound expression, the printIf parts (subject, equal
// or not, compared text) and the decoded picture.
struct CompiledItem {
    const ReportItem *item = nullptr;
    QList<BoundPiece> text;
    std::optional<BoundPiece> subject; // printIf: none prints always
    bool equal = true;
    QString compared;
    QImage image;
};

// One printed instance of a band. row is -1 when there is no data row, for example a title with no
// rows. top already includes the top margin.
struct Placement {
    const ReportBand *band = nullptr;
    int page = 0;
    double top = 0; // mm from the page's top
    int row = -1;
};

// A failed encoding is cached too, as an empty optional, so a value that cannot be encoded is not
// tried again for each placement.
class BarcodeCache {
public:
    // The bars of the value in a box of the size, from the box's top left corner.
    const std::optional<QList<QRectF>> &bars(const QString &symbology, const QString &value, const QSizeF &size)
    {
        // Newlines separate the parts, so the symbology, the size and the value cannot run into
        // one another.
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
    // Items are keyed by their address in the template, so the template must stay unchanged while
    // the builder lives.
    Builder(const ReportTemplate &report, const ReportData &data) : m_report(report), m_data(data), m_binding(data)
    {
        for (const ReportBand &band : report.bands)
            for (const ReportItem &item : band.items)
                m_items.insert(&item, compile(item));
        // Without a group header the key stays empty and groupOf is never called.
        if (const ReportBand *group = report.band(BandKind::GroupHeader))
            m_groupKey = m_binding.bind(group->condition);
    }

    RenderedReport build()
    {
        // The placements fix every page, so the total page count can be taken from them before any
        // item is drawn.
        const QList<Placement> placements = paginate();
        RenderedReport rendered;
        rendered.pageSize = m_report.page.sizeMm();
        int pageCount = 0;
        for (const Placement &p : placements)
            pageCount = std::max(pageCount, p.page + 1);
        // At least one page, even when no band was placed.
        rendered.pages.resize(std::max(pageCount, 1));
        for (const Placement &p : placements) {
            // The row, the 1-based page number and the total number of pages.
            const PrintContext c{p.row, p.page + 1, int(rendered.pages.size())};
            // x starts at the left margin. y is the placement's top, which already holds the top
            // margin.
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
        c.text = m_binding.bind(item.expression);
        // A printIf that cannot be read, or one without a subject, leaves subject empty, so the
        // item always prints.
        if (const auto condition = ReportExpression::parseCondition(item.printIf); condition && condition->subject) {
            c.subject = m_binding.bind(*condition->subject);
            c.equal = condition->equal;
            c.compared = condition->text;
        }
        if (item.kind == ItemKind::Image)
            c.image = item.expression.trimmed().isEmpty() ? QImage::fromData(item.image) : dataImage(item.expression);
        return c;
    }

    // The data's picture an image item names; none for an expression that is
    // not one name in brackets, or a name the data has no picture of.
    QImage dataImage(const QString &expression) const
    {
        // "[mapa]" gives one segment; "[a][b]" or "x [a]" give more and so no picture.
        const QList<Segment> segments = ReportExpression::parse(expression.trimmed());
        if (segments.size() != 1)
            return {};
        const Segment &name = segments.first();
        if (name.kind != Segment::Name && name.kind != Segment::Field && name.kind != Segment::Variable)
            return {};
        return m_data.image(name.text);
    }

    // The group a row belongs to.
    QString groupOf(int row) const { return m_binding.expand(m_groupKey, PrintContext{row, 0, 0}); }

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
        const ReportBand *group = m_report.band(BandKind::GroupHeader);
        const ReportBand *detail = m_report.band(BandKind::Detail);
        const ReportBand *summary = m_report.band(BandKind::Summary);
        const ReportBand *footer = m_report.band(BandKind::PageFooter);
        // For example, an A4 page 297 mm high with a 10 mm bottom margin and a 15 mm footer gives
        // 272: bands fit while y plus their height stays at or below that.
        const double footerTop = pageHeight - page.margins.bottom() - (footer ? footer->height : 0);
        const int rows = int(m_data.rows.size());
        const int lastRow = rows - 1;

        // -1, so the first startPage makes page 0.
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
            // Headers take the next row, held to the last row; with no rows that is -1.
            const int row = std::min(nextRow, lastRow);
            // The title prints only on the first page, above the page and column headers.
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
            // The footer takes the last detail row on its page, or the next row when the page has
            // none.
            placements.append({footer, current, footerTop, lastOnPage >= 0 ? lastOnPage : std::min(nextRow, lastRow)});
        };
        // What does not fit goes to a new page, unless the page has nothing
        // but its headers: there it would not fit either.
        const auto makeRoom = [&](double height, int nextRow) {
            // A band taller than the room left on a page that holds only headers is placed anyway
            // and runs into the footer's area.
            if (y + height > footerTop + kFitTolerance && pageHasBody) {
                endPage(nextRow);
                startPage(nextRow);
            }
        };

        startPage(0);
        // With neither a detail nor a group header, the rows are not walked: only the title,
        // headers, summary and footer print.
        if (detail || group) {
            QString previousGroup;
            for (int row = 0; row < rows; ++row) {
                if (group) {
                    const QString thisGroup = groupOf(row);
                    if (row == 0 || thisGroup != previousGroup) {
                        // The header goes with its group's first row.
                        makeRoom(group->height + (detail ? detail->height : 0), row);
                        place(group, row);
                        pageHasBody = true;
                    }
                    previousGroup = thisGroup;
                }
                // A template with a group header but no detail prints only the headers, and
                // lastOnPage stays -1.
                if (!detail)
                    continue;
                makeRoom(detail->height, row);
                place(detail, row);
                pageHasBody = true;
                lastOnPage = row;
            }
        }
        if (summary) {
            // The summary takes the last row, or -1 with no data.
            makeRoom(summary->height, lastRow);
            place(summary, lastRow);
            pageHasBody = true;
        }
        // The last page always gets its footer; earlier pages get theirs from makeRoom.
        endPage(lastRow);
        return placements;
    }

    bool prints(const CompiledItem &c, const PrintContext &context) const
    {
        if (!c.subject)
            return true;
        QString value;
        m_binding.append(value, *c.subject, context);
        // For "[skupina] = 'A'", the value "B" gives (false) == true, which is false, so the item
        // is skipped. With <> it would print.
        return (value == c.compared) == c.equal;
    }

    void addItem(QList<Primitive> &out, const CompiledItem &c, const QPointF &origin, const PrintContext &context)
    {
        if (!prints(c, context))
            return;
        const ReportItem &item = *c.item;
        // Item geometry is relative to the band's top left corner; this moves it into page
        // millimetres.
        const QRectF box = item.geometry.translated(origin);
        Primitive p;
        p.sourceItem = item.id;
        p.font = item.font;
        switch (item.kind) {
        case ItemKind::Text: {
            p.kind = Primitive::Text;
            p.rect = box;
            p.alignment = item.alignment;
            p.wordWrap = item.wordWrap;
            // Text that expands or fits to nothing adds no primitive, but the frame below is still
            // drawn.
            p.text = fitted(m_binding.expand(c.text, context), p);
            if (!p.text.isEmpty())
                out.append(p);
            break;
        }
        case ItemKind::Line:
            p.kind = Primitive::Line;
            // The line runs from the box's top left corner by the geometry's width and height. Its
            // rect is normalized so that it always has a positive size.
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
        // The frame comes after the content, so it is drawn over it.
        emitFrame(out, item, box);
    }

    // The text as it fits the primitive's rectangle.
    QString fitted(const QString &text, const Primitive &p)
    {
        // m_fonts is shared by all items and lives as long as the builder.
        return ReportText::fit(text, m_fonts.font(p.font), p.rect.size(), p.alignment, p.wordWrap);
    }

    void emitBarcode(QList<Primitive> &out, const CompiledItem &c, const QRectF &box, const PrintContext &context)
    {
        const ReportItem &item = *c.item;
        const QString value = m_binding.expand(c.text, context);
        // An empty value draws neither bars nor text; addItem still adds the frame.
        if (value.isEmpty())
            return;
        // A two-dimensional symbol has no readable line: its value may be a
        // whole address, and the symbol takes the item's whole box.
        const bool readable = item.barcodeText && Barcodes::hasReadableText(item.symbology);
        const double textHeight = readable ? item.font.pointSize * kBarcodeTextLine : 0;
        QRectF barsBox = box;
        // With a text line taller than the box, the bars box is held at zero height instead of
        // going negative.
        barsBox.setBottom(std::max(box.top(), box.bottom() - textHeight));
        Primitive text;
        text.kind = Primitive::Text;
        text.sourceItem = item.id;
        text.font = item.font;
        text.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        const std::optional<QList<QRectF>> &bars = m_barcodes.bars(item.symbology, value, barsBox.size());
        // When the value cannot be encoded, it fills the whole box as wrapped text.
        if (!bars) {
            // What cannot be drawn as bars is still readable as its text.
            text.rect = box;
            text.wordWrap = true;
            text.text = fitted(value, text);
            out.append(text);
            return;
        }
        Primitive p;
        p.kind = Primitive::Bars;
        p.sourceItem = item.id;
        p.rect = barsBox;
        p.text = value;
        p.squareModules = Barcodes::hasSquareModules(item.symbology);
        p.bars.reserve(bars->size());
        // The encoder gives bars from the bars box's own origin; they are moved onto the page
        // here.
        for (const QRectF &bar : *bars)
            p.bars.append(bar.translated(barsBox.topLeft()));
        out.append(p);
        if (readable) {
            // The readable line fills the strip between the bars' bottom and the box's bottom.
            text.rect = QRectF(box.left(), barsBox.bottom(), box.width(), box.bottom() - barsBox.bottom());
            text.text = fitted(value, text);
            out.append(text);
        }
    }

    static void emitFrame(QList<Primitive> &out, const ReportItem &item, const QRectF &box)
    {
        const ReportFrame &f = item.frame;
        // Lines never get a frame.
        if (!f.any() || item.kind == ItemKind::Line)
            return;
        Primitive p;
        p.sourceItem = item.id;
        p.penWidth = f.width;
        // All four sides together become one rectangle instead of four lines.
        if (f.left && f.top && f.right && f.bottom) {
            p.kind = Primitive::Rect;
            p.rect = box;
            out.append(p);
            return;
        }
        p.kind = Primitive::Line;
        // Each side reuses p, changing only its line and rect before it is appended.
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
    ReportBinding m_binding;
    QHash<const ReportItem *, CompiledItem> m_items;
    QList<BoundPiece> m_groupKey;
    BarcodeCache m_barcodes;
    ReportText::Fonts m_fonts;
};

} // namespace

RenderedReport layout(const ReportTemplate &report, const ReportData &data)
{
    // Each call builds a new Builder, so the barcode and font caches live only for that call.
    return Builder(report, data).build();
}

} // namespace ReportLayout
} // namespace trasovka
