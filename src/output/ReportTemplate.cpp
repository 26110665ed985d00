/*
 * Gives the page set-up its size in millimetres, builds the default template and looks up bands
 * and item ids. sizeMm takes the portrait size of the page id and swaps the sides for landscape.
 * builtIn uses it to make its page-number text as wide as the page less its left and right
 * margins: 190 mm on A4 portrait. band returns the first band of a kind, or null.
 */
#include "output/ReportTemplate.h"

#include <algorithm>

namespace trasovka {

QSizeF ReportPage::sizeMm() const
{
    const QSizeF portrait = QPageSize(size).size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? portrait.transposed() : portrait;
}

ReportTemplate ReportTemplate::builtIn()
{
    ReportTemplate report;
    const double width = report.page.sizeMm().width() - report.page.margins.left() - report.page.margins.right();
    ReportItem number;
    number.id = 1;
    number.kind = ItemKind::Text;
    number.geometry = QRectF(0, 0, width, 8);
    number.expression = QStringLiteral("[Page]");
    number.alignment = Qt::AlignRight | Qt::AlignVCenter;
    ReportBand footer;
    footer.kind = BandKind::PageFooter;
    footer.height = 8;
    footer.items.append(number);
    report.bands.append(footer);
    return report;
}

const ReportBand *ReportTemplate::band(BandKind kind) const
{
    for (const ReportBand &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

ReportBand *ReportTemplate::band(BandKind kind)
{
    for (ReportBand &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

int ReportTemplate::nextItemId() const
{
    // Starting from 0, a template without items gets id 1.
    int highest = 0;
    for (const ReportBand &b : bands)
        for (const ReportItem &item : b.items)
            highest = std::max(highest, item.id);
    return highest + 1;
}

} // namespace trasovka
