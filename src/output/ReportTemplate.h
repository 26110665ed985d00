#pragma once
// A report template: the page set-up and the bands of a printed list, each
// band with its items. Lengths are millimetres, font sizes points. The file
// format is in ReportFile.h.

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>

namespace trasovka {

struct ReportFont {
    QString family = QStringLiteral("DejaVu Sans");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const ReportFont &, const ReportFont &) = default;
};

struct ReportFrame {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    double width = 0.2; // mm
    bool any() const { return left || top || right || bottom; }
    friend bool operator==(const ReportFrame &, const ReportFrame &) = default;
};

enum class ItemKind { Text, Line, Rectangle, Image, Barcode };

struct ReportItem {
    int id = 0;              // stable within a template; the designer refers to items by it
    ItemKind kind = ItemKind::Text;
    QRectF geometry;         // mm, from the band's top left corner; a line runs from topLeft to bottomRight
    // Text: the text with [field], [variable], [Page], [TotalPages], [Date].
    // Barcode: the expression of its value (usually "[carkod]").
    // Image: empty for the picture in image, or the name of one of the
    // data's pictures in brackets ("[mapa]"; ReportData::images).
    // The names in brackets: ReportExpression.h.
    QString expression;
    // Printed only when this condition holds: empty, or "[name] = 'text'" /
    // "[name] <> 'text'" over a field or variable (or [Page]).
    QString printIf;
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    ReportFrame frame;
    bool wordWrap = false;
    QString symbology = QStringLiteral("code128"); // barcodes: a zint symbology name
    bool barcodeText = true;                        // barcodes: the human-readable line under the bars
    QByteArray image;                               // images without an expression: the picture's file bytes (PNG, JPEG)
    double lineWidth = 0.3;                         // lines and rectangles, mm
    friend bool operator==(const ReportItem &, const ReportItem &) = default;
};

enum class BandKind { ReportTitle, PageHeader, ColumnHeader, GroupHeader, Detail, Summary, PageFooter };

struct ReportBand {
    BandKind kind = BandKind::Detail;
    double height = 10; // mm
    QList<ReportItem> items;
    // GroupHeader: the expression whose value makes the groups ("[zastavka]");
    // the header prints before the first row and before every row whose value
    // differs from the row before it. Empty: one group of all the rows.
    QString condition;
    friend bool operator==(const ReportBand &, const ReportBand &) = default;
};

struct ReportPage {
    QPageSize::PageSizeId size = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // mm
    // The sheet in mm with its orientation applied; the margins lie inside it.
    QSizeF sizeMm() const;
    friend bool operator==(const ReportPage &, const ReportPage &) = default;
};

struct ReportTemplate {
    static constexpr int CurrentVersion = 1;
    ReportPage page;
    QList<ReportBand> bands; // at most one band of each kind, in the order of BandKind

    // The layout the program prints without a template: an empty A4 page with
    // 10 mm margins and the page number at the right of its footer.
    static ReportTemplate builtIn();

    const ReportBand *band(BandKind kind) const;
    ReportBand *band(BandKind kind);
    // The highest item id plus one.
    int nextItemId() const;
    friend bool operator==(const ReportTemplate &, const ReportTemplate &) = default;
};

} // namespace trasovka
