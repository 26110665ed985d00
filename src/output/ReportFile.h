#pragma once
// The template file (seznam.fr3): XML in UTF-8, versioned, human-readable.
//
//   <report version="1">
//     <page size="A4" orientation="portrait" left="10" top="10" right="10" bottom="10"/>
//     <band kind="groupHeader" height="8" condition="[zastavka]">...</band>
//     <band kind="pageHeader" height="20">
//       <text id="1" x="0" y="0" width="190" height="8" printIf="[skupina] = 'A'"
//             font="DejaVu Sans" size="12" bold="true" italic="false" underline="false"
//             align="left vcenter" frame="bottom" frameWidth="0.3" wrap="false">Seznam – [var:typ]</text>
//       <barcode id="2" x="0" y="0" width="60" height="15" symbology="code128" showText="true">[carkod]</barcode>
//       <line id="3" x1="0" y1="9" x2="190" y2="9" lineWidth="0.3"/>
//       <rect id="4" x="0" y="0" width="190" height="20" lineWidth="0.3"/>
//       <image id="5" x="0" y="0" width="20" height="20">base64 of the PNG or JPEG file</image>
//       <image id="6" x="0" y="0" width="90" height="60" expression="[mapa]"/>
//     </band>
//   </report>
//
// <report version>: the format's version; a file of a newer version is refused.
// <page>: size is a paper name (A4, A5, Letter...), orientation portrait or
//   landscape, the margins in mm. Left out: A4 portrait with 10 mm margins.
// <band>: kind is reportTitle, pageHeader, columnHeader, groupHeader, detail,
//   summary or pageFooter, at most one band of each; height in mm. The bands
//   are printed in that order whatever their order in the file. condition (a
//   groupHeader's only): the expression whose value makes the groups, e.g.
//   "[zastavka]"; the header prints before the first row and before each row
//   whose value differs from the row before. Left out: one group of all rows.
// Items: lengths in mm from the band's top left corner; a line runs from
//   (x1, y1) to (x2, y2). id: stable and unique within the file (an item
//   without one gets the next free id). The content of <text> and <barcode>
//   is the expression (names in brackets: ReportExpression.h); of <image> the
//   picture. An <image> with expression="[name]" shows the data's picture of
//   that name (ReportData::images) instead, and nothing when the data has
//   none; its content may then be left out. printIf: "[name] = 'text'" or
//   "[name] <> 'text'".
//   Fonts: font (family), size (points), bold, italic, underline.
//   align: left, right, hcenter or justify, and top, bottom or vcenter ("center"
//   is both centres). frame: any of left, top, right, bottom, or all, or none;
//   frameWidth in mm. wrap: the text breaks into lines within its box.
//   symbology: a zint name (code128, ean13, qrcode, datamatrix...); showText:
//   the human-readable line under the bars. lineWidth (lines, rectangles) in mm.
// Attributes at their default values are left out when the program writes a
// file (the defaults are those of ReportTemplate.h); booleans are true/false.
// Numbers are written with a decimal point whatever the locale; lengths are
// kept to a thousandth of a millimetre. Unknown attributes are ignored; an
// unknown element, a broken document, a value, expression or condition that
// cannot be read or a newer version is an error naming the file and the line.

#include "app/Error.h"
#include "output/ReportTemplate.h"

#include <QByteArray>
#include <QString>

namespace trasovka {

class TemplateError : public Error {
public:
    TemplateError(const QString &file, qint64 line, const QString &problem);
    const QString &file() const { return m_file; }
    qint64 line() const { return m_line; }

private:
    QString m_file;
    qint64 m_line;
};

namespace ReportFile {

// Parses a template; fileName only names it in errors. Throws TemplateError.
ReportTemplate parse(const QByteArray &xml, const QString &fileName);
QByteArray serialize(const ReportTemplate &report);

// A missing file gives the built-in layout and no error. Throws TemplateError
// for a file that cannot be read or understood.
ReportTemplate load(const QString &path);
// Writes the file at once or not at all. Throws FileError.
void save(const QString &path, const ReportTemplate &report);

} // namespace ReportFile
} // namespace trasovka
