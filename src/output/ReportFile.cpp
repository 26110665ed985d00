/*
 * Reads and writes report templates as XML. load() falls back to the built-in template when the
 * path does not exist, and otherwise passes the bytes to parse(). parse() has a Reader walk the
 * document with a QXmlStreamReader, checking each attribute as it is read and throwing a
 * TemplateError with the file and line at the first problem. serialize() writes the same format
 * back, leaving out item attributes that keep their defaults. save() writes through a QSaveFile.
 * Lengths pass through snapped() on both sides, and expressions and conditions are checked with
 * the ReportExpression functions.
 */
#include "output/ReportFile.h"

#include "output/Barcodes.h"
#include "output/ReportExpression.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace trasovka {

namespace {

// A line above zero is named in the message; 0 leaves it out, which load() uses for errors before
// any XML is read.
QString describe(const QString &file, qint64 line, const QString &problem)
{
    const QString name = QDir::toNativeSeparators(file);
    if (line > 0)
        return QStringLiteral("Šablonu sestavy „%1“ nelze načíst, chyba na řádku %2: %3").arg(name).arg(line).arg(problem);
    return QStringLiteral("Šablonu sestavy „%1“ nelze načíst: %2").arg(name, problem);
}

} // namespace

TemplateError::TemplateError(const QString &file, qint64 line, const QString &problem)
    : Error(describe(file, line, problem)), m_file(file), m_line(line)
{
}

namespace ReportFile {

namespace {

// Lengths are kept to a thousandth of a millimetre, so that a line's end,
// written as its start plus its extent, reads back as the same number.
double snapped(double mm)
{
    // Example: 12.34567 mm becomes round(12345.67) / 1000 = 12.346.
    return std::round(mm * 1000) / 1000;
}

QString number(double value)
{
    // FloatingPointShortest writes the fewest digits that read back as the same double, always
    // with a decimal point.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString length(double mm)
{
    // Example: -0.0004 snaps to -0.0, and adding 0.0 turns that into +0, which is written as "0".
    return number(snapped(mm) + 0.0); // + 0.0: never "-0"
}

// Indexed by BandKind's value, so this order must follow the enum. readBand maps names back by
// their position here.
const char *const kBandNames[] = {"reportTitle", "pageHeader",  "columnHeader", "groupHeader",
                                  "detail",      "summary",     "pageFooter"};

QString bandName(BandKind kind)
{
    return QLatin1String(kBandNames[int(kind)]);
}

QString elementName(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Text:
        return QStringLiteral("text");
    case ItemKind::Line:
        return QStringLiteral("line");
    case ItemKind::Rectangle:
        return QStringLiteral("rect");
    case ItemKind::Image:
        return QStringLiteral("image");
    case ItemKind::Barcode:
        return QStringLiteral("barcode");
    }
    return {};
}

std::optional<ItemKind> itemKind(QStringView element)
{
    // The reverse of elementName; an element name that matches no kind gives nullopt.
    for (ItemKind kind : {ItemKind::Text, ItemKind::Line, ItemKind::Rectangle, ItemKind::Image, ItemKind::Barcode})
        if (element == elementName(kind))
            return kind;
    return std::nullopt;
}

struct AlignmentName {
    const char *name;
    Qt::Alignment flag;
};
const AlignmentName kHorizontal[] = {
    {"left", Qt::AlignLeft}, {"right", Qt::AlignRight}, {"hcenter", Qt::AlignHCenter}, {"justify", Qt::AlignJustify}};
const AlignmentName kVertical[] = {{"top", Qt::AlignTop}, {"bottom", Qt::AlignBottom}, {"vcenter", Qt::AlignVCenter}};

QString alignmentText(Qt::Alignment alignment)
{
    QStringList words;
    // Each axis writes a word only when its masked flag equals one table entry. Example:
    // AlignRight|AlignBottom writes "right bottom".
    for (const AlignmentName &a : kHorizontal)
        if ((alignment & Qt::AlignHorizontal_Mask) == a.flag)
            words.append(QLatin1String(a.name));
    for (const AlignmentName &a : kVertical)
        if ((alignment & Qt::AlignVertical_Mask) == a.flag)
            words.append(QLatin1String(a.name));
    return words.join(u' ');
}

QString frameText(const ReportFrame &frame)
{
    // All four sides write "all" and no side writes "none"; otherwise the sides are listed in the
    // order left, top, right, bottom.
    if (frame.left && frame.top && frame.right && frame.bottom)
        return QStringLiteral("all");
    QStringList sides;
    if (frame.left)
        sides.append(QStringLiteral("left"));
    if (frame.top)
        sides.append(QStringLiteral("top"));
    if (frame.right)
        sides.append(QStringLiteral("right"));
    if (frame.bottom)
        sides.append(QStringLiteral("bottom"));
    return sides.isEmpty() ? QStringLiteral("none") : sides.join(u' ');
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// --- reading -----------------------------------------------------------------

class Reader {
public:
    Reader(const QByteArray &xml, const QString &fileName) : m_xml(xml), m_file(fileName) {}

    ReportTemplate read()
    {
        // This fails on an empty document or on a parse error, and failXml tells which.
        if (!m_xml.readNextStartElement())
            failXml(QStringLiteral("soubor neobsahuje žádný prvek <report>"));
        if (m_xml.name() != QLatin1String("report"))
            fail(QStringLiteral("šablona musí začínat prvkem <report>, ne <%1>").arg(m_xml.name()));
        // The version is checked before any child is read, so a newer file is refused with its
        // version rather than on an element this reader does not know.
        readVersion();

        ReportTemplate report;
        // The page and the bands may come in any order, but there is at most one page and one band
        // of each kind.
        bool pageSeen = false;
        QSet<BandKind> bandsSeen;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("page")) {
                if (pageSeen)
                    fail(QStringLiteral("prvek <page> je v šabloně dvakrát"));
                pageSeen = true;
                report.page = readPage();
            } else if (m_xml.name() == QLatin1String("band")) {
                // The band's start line is remembered first, since after readBand the reader
                // stands at the band's end; a duplicate is reported where it begins.
                const qint64 line = m_xml.lineNumber();
                ReportBand band = readBand();
                if (bandsSeen.contains(band.kind))
                    fail(QStringLiteral("pás „%1“ je v šabloně dvakrát").arg(bandName(band.kind)), line);
                bandsSeen.insert(band.kind);
                report.bands.append(band);
            } else {
                unknownElement(QStringLiteral("<report>"));
            }
        }
        if (m_xml.hasError())
            failXml();
        // Anything after the root element, or a root element left open.
        while (!m_xml.atEnd())
            m_xml.readNext();
        if (m_xml.hasError())
            failXml();

        // Sorting by kind puts the bands in print order whatever order the file used.
        std::stable_sort(report.bands.begin(), report.bands.end(),
                         [](const ReportBand &a, const ReportBand &b) { return a.kind < b.kind; });
        // Items written by hand without an id get one.
        int next = report.nextItemId();
        for (ReportBand &band : report.bands)
            for (ReportItem &item : band.items)
                if (item.id == 0)
                    item.id = next++;
        return report;
    }

private:
    [[noreturn]] void fail(const QString &problem, qint64 line = -1) const
    {
        // A negative line means the reader's current line. Callers pass a remembered line to point
        // at where an element began.
        throw TemplateError(m_file, line < 0 ? m_xml.lineNumber() : line, problem);
    }

    [[noreturn]] void failXml(const QString &fallback = QString()) const
    {
        // Each case calls fail(), which never returns, so no case falls through.
        switch (m_xml.error()) {
        case QXmlStreamReader::PrematureEndOfDocumentError:
            fail(QStringLiteral("soubor končí dřív, než je šablona úplná (neuzavřený prvek nebo prázdný soubor)"));
        case QXmlStreamReader::NotWellFormedError:
            fail(QStringLiteral("soubor není platné XML (%1)").arg(m_xml.errorString()));
        default:
            break;
        }
        // For any other error, or none, the caller's message is used when one was given, and
        // otherwise the reader's own error text.
        fail(fallback.isEmpty() ? QStringLiteral("šablonu nelze přečíst (%1)").arg(m_xml.errorString()) : fallback);
    }

    [[noreturn]] void unknownElement(const QString &parent) const
    {
        fail(QStringLiteral("neznámý prvek <%1> v %2").arg(m_xml.name(), parent));
    }

    void readVersion()
    {
        // A missing or empty version is refused, as is anything that is not an integer from 1 up
        // to CurrentVersion.
        const QStringView text = m_xml.attributes().value(QLatin1String("version"));
        if (text.isEmpty())
            fail(QStringLiteral("prvek <report> nemá atribut version (verzi formátu)"));
        bool ok = false;
        const int version = text.toInt(&ok);
        if (!ok || version < 1)
            fail(QStringLiteral("neplatná verze formátu „%1“").arg(text));
        if (version > ReportTemplate::CurrentVersion)
            fail(QStringLiteral("šablona má verzi formátu %1, tento program umí číst jen verzi %2; "
                                "šablonu uložila novější Trasovka")
                     .arg(version)
                     .arg(ReportTemplate::CurrentVersion));
    }

    // Both read the attributes of the element the reader stands on, so they must be called before
    // the reader moves past its start tag.
    bool has(const char *name) const { return m_xml.attributes().hasAttribute(QLatin1String(name)); }
    QString text(const char *name) const { return m_xml.attributes().value(QLatin1String(name)).toString(); }

    // A missing attribute gives the fallback. A present one must read fully as a finite number
    // with a decimal point, so "1,5", "abc" and an empty value all fail.
    double numberAt(const char *name, double fallback) const
    {
        if (!has(name))
            return fallback;
        bool ok = false;
        const QString value = text(name);
        const double result = value.toDouble(&ok);
        if (!ok || !std::isfinite(result))
            fail(QStringLiteral("atribut %1 prvku <%2> musí být číslo s desetinnou tečkou, ne „%3“")
                     .arg(QLatin1String(name), m_xml.name(), value));
        return result;
    }

    double lengthAt(const char *name, double fallback) const
    {
        // Far beyond any sheet, yet small enough that a line's extent and the
        // thousandths it is kept to stay finite numbers the file can hold.
        constexpr double limit = 1e6;
        const double value = numberAt(name, fallback);
        // Example: x="2e6" is refused, while x="12.34567" passes and is kept as 12.346.
        if (value < -limit || value > limit)
            fail(QStringLiteral("atribut %1 prvku <%2> je mimo rozsah (nejvýš ±1 000 000 mm)")
                     .arg(QLatin1String(name), m_xml.name()));
        return snapped(value);
    }

    double positiveAt(const char *name, double fallback) const
    {
        const double value = numberAt(name, fallback);
        // Zero is refused as well as negatives; when the attribute is missing, the fallback is
        // checked the same way.
        if (value <= 0)
            fail(QStringLiteral("atribut %1 prvku <%2> musí být kladné číslo").arg(QLatin1String(name), m_xml.name()));
        return value;
    }

    bool boolAt(const char *name, bool fallback) const
    {
        if (!has(name))
            return fallback;
        const QString value = text(name).trimmed();
        // Only true, 1, false and 0 are accepted, with blanks around them ignored; "True" or "yes"
        // fail.
        if (value == QLatin1String("true") || value == QLatin1String("1"))
            return true;
        if (value == QLatin1String("false") || value == QLatin1String("0"))
            return false;
        fail(QStringLiteral("atribut %1 prvku <%2> musí být true nebo false, ne „%3“")
                 .arg(QLatin1String(name), m_xml.name(), value));
    }

    ReportPage readPage()
    {
        ReportPage page;
        if (has("size")) {
            const QString name = text("size").trimmed();
            bool found = false;
            // The name is matched against each QPageSize key in any case, so "a4" finds A4. Custom
            // is skipped, since it names no fixed sheet.
            for (int id = 0; id <= int(QPageSize::LastPageSize) && !found; ++id) {
                const auto size = QPageSize::PageSizeId(id);
                if (size != QPageSize::Custom && QPageSize::key(size).compare(name, Qt::CaseInsensitive) == 0) {
                    page.size = size;
                    found = true;
                }
            }
            if (!found)
                fail(QStringLiteral("neznámá velikost stránky „%1“ (např. A4, A5, Letter)").arg(name));
        }
        if (has("orientation")) {
            const QString orientation = text("orientation").trimmed();
            if (orientation == QLatin1String("portrait"))
                page.orientation = QPageLayout::Portrait;
            else if (orientation == QLatin1String("landscape"))
                page.orientation = QPageLayout::Landscape;
            else
                fail(QStringLiteral("orientace stránky musí být portrait nebo landscape, ne „%1“").arg(orientation));
        }
        // Each margin falls back to the default page's margin when its attribute is missing.
        page.margins = QMarginsF(lengthAt("left", page.margins.left()), lengthAt("top", page.margins.top()),
                                 lengthAt("right", page.margins.right()), lengthAt("bottom", page.margins.bottom()));
        // The sheet is taken after size and orientation have been set from the file.
        const QSizeF sheet = page.sizeMm();
        // Example: on a sheet 210 mm wide, left 110 and right 100 add up to 210 and are refused,
        // because the printable width must stay above zero.
        if (page.margins.left() < 0 || page.margins.top() < 0 || page.margins.right() < 0 || page.margins.bottom() < 0
            || page.margins.left() + page.margins.right() >= sheet.width()
            || page.margins.top() + page.margins.bottom() >= sheet.height())
            fail(QStringLiteral("okraje stránky musí být nezáporné a menší než stránka"));
        // Anything inside <page> is skipped unread.
        m_xml.skipCurrentElement();
        if (m_xml.hasError())
            failXml();
        return page;
    }

    ReportBand readBand()
    {
        ReportBand band;
        const QString kind = text("kind").trimmed();
        bool found = false;
        // The kind is the index of its name in kBandNames, matched exactly. A missing kind
        // attribute gives an empty name, which fails.
        for (int k = 0; k < int(std::size(kBandNames)) && !found; ++k) {
            if (kind == QLatin1String(kBandNames[k])) {
                band.kind = BandKind(k);
                found = true;
            }
        }
        if (!found)
            fail(QStringLiteral("neznámý druh pásu „%1“ (reportTitle, pageHeader, columnHeader, groupHeader, "
                                "detail, summary, pageFooter)")
                     .arg(kind));
        band.height = lengthAt("height", band.height);
        // A zero height passes here, whereas setBandHeight and addBand in the designer refuse it.
        if (band.height < 0)
            fail(QStringLiteral("výška pásu nesmí být záporná"));
        if (band.kind == BandKind::GroupHeader) {
            // Only a group header reads a condition; on any other band the attribute is ignored.
            band.condition = text("condition");
            if (const std::optional<QString> why = ReportExpression::groupProblem(band.condition))
                fail(*why);
        }
        while (m_xml.readNextStartElement()) {
            const std::optional<ItemKind> kind = itemKind(m_xml.name());
            if (!kind)
                unknownElement(QStringLiteral("<band>"));
            band.items.append(readItem(*kind));
        }
        if (m_xml.hasError())
            failXml();
        return band;
    }

    ReportItem readItem(ItemKind kind)
    {
        // The line is taken at the element's start, so errors found in its content are reported
        // there rather than at its end tag.
        const qint64 line = m_xml.lineNumber();
        ReportItem item;
        item.kind = kind;
        // The id is read as a number so that "1.5" or "-3" get a clear message, and the 1e9 limit
        // keeps it within int. A missing id or 0 means read() assigns one later.
        const double id = numberAt("id", 0);
        if (id < 0 || id != std::floor(id) || id > 1e9)
            fail(QStringLiteral("id prvku musí být kladné celé číslo"));
        item.id = int(id);
        // Duplicates are checked across the whole file because m_ids belongs to the Reader; zero
        // ids may repeat.
        if (item.id != 0) {
            if (m_ids.contains(item.id))
                fail(QStringLiteral("id %1 má v šabloně víc prvků").arg(item.id));
            m_ids.insert(item.id);
        }
        if (kind == ItemKind::Line) {
            const QPointF from(lengthAt("x1", 0), lengthAt("y1", 0));
            const QPointF to(lengthAt("x2", 0), lengthAt("y2", 0));
            // A line keeps its direction because QRectF(from, to) may have a negative width or
            // height. Example: x1=50 and x2=10 give a width of -40, and writeItem writes x2 back
            // as 50 + -40 = 10.
            item.geometry = QRectF(from, to);
        } else {
            item.geometry = QRectF(lengthAt("x", 0), lengthAt("y", 0), lengthAt("width", 0), lengthAt("height", 0));
        }
        // printIf is checked on load, so a condition the layout cannot test, such as one on
        // [TotalPages], is refused here.
        item.printIf = text("printIf");
        if (const std::optional<QString> why = ReportExpression::conditionProblem(item.printIf))
            fail(*why);

        if (has("font"))
            item.font.family = text("font");
        // Each style attribute starts from ReportItem's default and changes only when present in
        // the file.
        item.font.pointSize = positiveAt("size", item.font.pointSize);
        item.font.bold = boolAt("bold", item.font.bold);
        item.font.italic = boolAt("italic", item.font.italic);
        item.font.underline = boolAt("underline", item.font.underline);
        if (has("align"))
            item.alignment = readAlignment(text("align"));
        if (has("frame"))
            item.frame = readFrame(text("frame"));
        item.frame.width = numberAt("frameWidth", item.frame.width);
        item.wordWrap = boolAt("wrap", item.wordWrap);
        if (has("symbology")) {
            item.symbology = text("symbology").trimmed();
            if (!Barcodes::isKnownSymbology(item.symbology))
                fail(QStringLiteral("neznámý druh čárového kódu „%1“ (např. code128, ean13, qrcode)")
                         .arg(item.symbology));
        }
        item.barcodeText = boolAt("showText", item.barcodeText);
        item.lineWidth = numberAt("lineWidth", item.lineWidth);
        if (item.frame.width < 0 || item.lineWidth < 0)
            fail(QStringLiteral("šířka čáry nesmí být záporná"));
        if (kind == ItemKind::Image) {
            // An image's expression is an attribute because the element's content holds the
            // picture.
            item.expression = text("expression");
            if (const std::optional<QString> why = ReportExpression::imageProblem(item.expression))
                fail(*why);
        }

        // ErrorOnUnexpectedElement makes a child element an error instead of reading past it, and
        // the check below names the element.
        const QString content = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.error() == QXmlStreamReader::UnexpectedElementError)
            fail(QStringLiteral("prvek <%1> smí obsahovat jen text, ne další prvky").arg(elementName(kind)));
        if (m_xml.hasError())
            failXml();
        if (kind == ItemKind::Image) {
            // Base64 errors abort decoding rather than being skipped, so a damaged picture is
            // refused.
            const auto decoded = QByteArray::fromBase64Encoding(content.trimmed().toLatin1(),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                fail(QStringLiteral("obrázek není zapsán v base64"), line);
            item.image = *decoded;
        } else {
            // The content is kept untrimmed and becomes the expression as it stands.
            item.expression = content;
            if (const std::optional<QString> why = ReportExpression::problem(item.expression))
                fail(*why, line);
        }
        return item;
    }

    Qt::Alignment readAlignment(const QString &value) const
    {
        // Words that are missing leave left and vertically centred. A later word overrides an
        // earlier one on its axis, so "left right" means right.
        Qt::Alignment horizontal = Qt::AlignLeft;
        Qt::Alignment vertical = Qt::AlignVCenter;
        for (const QString &word : value.split(u' ', Qt::SkipEmptyParts)) {
            bool found = false;
            for (const AlignmentName &a : kHorizontal)
                if (word == QLatin1String(a.name)) {
                    horizontal = a.flag;
                    found = true;
                }
            for (const AlignmentName &a : kVertical)
                if (word == QLatin1String(a.name)) {
                    vertical = a.flag;
                    found = true;
                }
            // "center" sets both axes at once.
            if (word == QLatin1String("center")) {
                horizontal = Qt::AlignHCenter;
                vertical = Qt::AlignVCenter;
                found = true;
            }
            if (!found)
                fail(QStringLiteral("neznámé zarovnání „%1“ (left, right, hcenter, justify, top, bottom, vcenter)")
                         .arg(word));
        }
        return horizontal | vertical;
    }

    ReportFrame readFrame(const QString &value) const
    {
        ReportFrame frame;
        for (const QString &word : value.split(u' ', Qt::SkipEmptyParts)) {
            // Words only ever add sides, so "none left" still frames the left side.
            if (word == QLatin1String("all"))
                frame.left = frame.top = frame.right = frame.bottom = true;
            else if (word == QLatin1String("left"))
                frame.left = true;
            else if (word == QLatin1String("top"))
                frame.top = true;
            else if (word == QLatin1String("right"))
                frame.right = true;
            else if (word == QLatin1String("bottom"))
                frame.bottom = true;
            else if (word != QLatin1String("none"))
                fail(QStringLiteral("neznámá strana rámečku „%1“ (left, top, right, bottom, all, none)").arg(word));
        }
        return frame;
    }

    QXmlStreamReader m_xml;
    QString m_file;
    QSet<int> m_ids;
};

// --- writing -----------------------------------------------------------------

void writeItem(QXmlStreamWriter &xml, const ReportItem &item)
{
    // A default-built item is the reference for what counts as left unchanged.
    static const ReportItem defaults;
    xml.writeStartElement(elementName(item.kind));
    // The id is always written, so a reloaded template keeps each item's id.
    xml.writeAttribute(QStringLiteral("id"), QString::number(item.id));
    if (item.kind == ItemKind::Line) {
        xml.writeAttribute(QStringLiteral("x1"), length(item.geometry.left()));
        xml.writeAttribute(QStringLiteral("y1"), length(item.geometry.top()));
        // The end is written as start plus extent; with both sides snapped to thousandths, it
        // reads back as the same end.
        xml.writeAttribute(QStringLiteral("x2"), length(item.geometry.left() + item.geometry.width()));
        xml.writeAttribute(QStringLiteral("y2"), length(item.geometry.top() + item.geometry.height()));
    } else {
        xml.writeAttribute(QStringLiteral("x"), length(item.geometry.x()));
        xml.writeAttribute(QStringLiteral("y"), length(item.geometry.y()));
        xml.writeAttribute(QStringLiteral("width"), length(item.geometry.width()));
        xml.writeAttribute(QStringLiteral("height"), length(item.geometry.height()));
    }
    // What keeps its default value is left out, so that a file shows what was chosen.
    if (!item.printIf.isEmpty())
        xml.writeAttribute(QStringLiteral("printIf"), item.printIf);
    if (item.font.family != defaults.font.family)
        xml.writeAttribute(QStringLiteral("font"), item.font.family);
    if (item.font.pointSize != defaults.font.pointSize)
        xml.writeAttribute(QStringLiteral("size"), number(item.font.pointSize));
    if (item.font.bold != defaults.font.bold)
        xml.writeAttribute(QStringLiteral("bold"), boolText(item.font.bold));
    if (item.font.italic != defaults.font.italic)
        xml.writeAttribute(QStringLiteral("italic"), boolText(item.font.italic));
    if (item.font.underline != defaults.font.underline)
        xml.writeAttribute(QStringLiteral("underline"), boolText(item.font.underline));
    if (item.alignment != defaults.alignment)
        xml.writeAttribute(QStringLiteral("align"), alignmentText(item.alignment));
    // The sides and the width are written separately, so a width can be kept even with no sides
    // set.
    if (item.frame.any())
        xml.writeAttribute(QStringLiteral("frame"), frameText(item.frame));
    if (item.frame.width != defaults.frame.width)
        xml.writeAttribute(QStringLiteral("frameWidth"), number(item.frame.width));
    if (item.wordWrap != defaults.wordWrap)
        xml.writeAttribute(QStringLiteral("wrap"), boolText(item.wordWrap));
    if (item.symbology != defaults.symbology)
        xml.writeAttribute(QStringLiteral("symbology"), item.symbology);
    if (item.barcodeText != defaults.barcodeText)
        xml.writeAttribute(QStringLiteral("showText"), boolText(item.barcodeText));
    if (item.lineWidth != defaults.lineWidth)
        xml.writeAttribute(QStringLiteral("lineWidth"), number(item.lineWidth));
    if (item.kind == ItemKind::Image) {
        if (!item.expression.isEmpty())
            xml.writeAttribute(QStringLiteral("expression"), item.expression);
        // The picture's bytes are written as base64 in the element's content, and readItem decodes
        // them back.
        if (!item.image.isEmpty())
            xml.writeCharacters(QString::fromLatin1(item.image.toBase64()));
    } else if (!item.expression.isEmpty()) {
        // A reader turns a carriage return written as it is into a line feed;
        // written as a reference it reads back as itself.
        const QStringList parts = item.expression.split(u'\r');
        // Example: "a\rb" is written as "a", then a reference to character 13, then "b".
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                xml.writeEntityReference(QStringLiteral("#13"));
            if (!parts.at(i).isEmpty())
                xml.writeCharacters(parts.at(i));
        }
    }
    xml.writeEndElement();
}

} // namespace

// Throws a TemplateError at the first problem found; fileName appears only in error messages.
ReportTemplate parse(const QByteArray &xml, const QString &fileName)
{
    return Reader(xml, fileName).read();
}

QByteArray serialize(const ReportTemplate &report)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("report"));
    xml.writeAttribute(QStringLiteral("version"), QString::number(ReportTemplate::CurrentVersion));

    xml.writeStartElement(QStringLiteral("page"));
    // The size is written as its QPageSize key, which readPage matches back.
    xml.writeAttribute(QStringLiteral("size"), QPageSize::key(report.page.size));
    xml.writeAttribute(QStringLiteral("orientation"), report.page.orientation == QPageLayout::Landscape
                                                          ? QStringLiteral("landscape")
                                                          : QStringLiteral("portrait"));
    xml.writeAttribute(QStringLiteral("left"), length(report.page.margins.left()));
    xml.writeAttribute(QStringLiteral("top"), length(report.page.margins.top()));
    xml.writeAttribute(QStringLiteral("right"), length(report.page.margins.right()));
    xml.writeAttribute(QStringLiteral("bottom"), length(report.page.margins.bottom()));
    xml.writeEndElement();

    for (const ReportBand &band : report.bands) {
        xml.writeStartElement(QStringLiteral("band"));
        xml.writeAttribute(QStringLiteral("kind"), bandName(band.kind));
        xml.writeAttribute(QStringLiteral("height"), length(band.height));
        // Written only for a group header that has a condition, the same case in which readBand
        // reads one.
        if (band.kind == BandKind::GroupHeader && !band.condition.isEmpty())
            xml.writeAttribute(QStringLiteral("condition"), band.condition);
        for (const ReportItem &item : band.items)
            writeItem(xml, item);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

ReportTemplate load(const QString &path)
{
    const QFileInfo info(path);
    // A missing file is not an error; the built-in template is used instead.
    if (!info.exists())
        return ReportTemplate::builtIn();
    if (!info.isFile())
        throw TemplateError(path, 0, QStringLiteral("není to soubor"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TemplateError(path, 0, QStringLiteral("soubor nelze otevřít (%1)").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    // The device's error state tells a failed read apart from an empty file, since readAll returns
    // empty bytes in both cases.
    if (file.error() != QFileDevice::NoError)
        throw TemplateError(path, 0, QStringLiteral("soubor nelze přečíst (%1)").arg(file.errorString()));
    return parse(bytes, path);
}

void save(const QString &path, const ReportTemplate &report)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failure
    // at any of the three steps leaves the previous file as it was. All three failures share one
    // message carrying the device's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(serialize(report)) < 0 || !file.commit())
        throw FileError(QStringLiteral("Šablonu sestavy nelze uložit do „%1“: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace ReportFile
} // namespace trasovka
