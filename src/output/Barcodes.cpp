#include "output/Barcodes.h"

#include "app/TextHelpers.h"

#include <zint.h>

#include <QHash>

#include <algorithm>
#include <memory>

namespace trasovka::Barcodes {

namespace {

// zint's symbologies by their names without the "BARCODE_" prefix, lower case.
const QHash<QString, int> &symbologies()
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> names;
        for (int id = 1; id < 256; ++id) {
            if (!ZBarcode_ValidID(id))
                continue;
            char name[32] = {};
            if (ZBarcode_BarcodeName(id, name) != 0)
                continue;
            QString text = QString::fromLatin1(name).toLower();
            if (text.startsWith(QLatin1String("barcode_")))
                text = text.mid(8);
            names.insert(text, id);
        }
        // The names people know them by, where zint's differ.
        names.insert(QStringLiteral("ean13"), BARCODE_EANX);
        names.insert(QStringLiteral("ean8"), BARCODE_EANX);
        names.insert(QStringLiteral("ean"), BARCODE_EANX);
        names.insert(QStringLiteral("qr"), BARCODE_QRCODE);
        names.insert(QStringLiteral("itf"), BARCODE_C25INTER);
        names.insert(QStringLiteral("interleaved2of5"), BARCODE_C25INTER);
        return names;
    }();
    return table;
}

struct SymbolDeleter {
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};

bool keepsProportions(int id)
{
    // Two-dimensional symbols keep their proportions; linear ones stretch to the box.
    return ZBarcode_Cap(id, ZINT_CAP_FIXED_RATIO) != 0;
}

// Only black modules on white can be drawn as rectangles: symbols made of
// hexagons or circles (MaxiCode) or of coloured modules (Ultracode) cannot.
bool drawableAsRectangles(const zint_vector *vector)
{
    if (vector->hexagons || vector->circles)
        return false;
    for (const zint_vector_rect *r = vector->rectangles; r; r = r->next)
        if (r->colour > 0 && r->colour != 7 && r->colour != 8)
            return false;
    return true;
}

} // namespace

QString documentBarcode(const QString &label, const QString &kind)
{
    const QString prefix = kind == QLatin1String("OBJ") ? QStringLiteral("02") : QStringLiteral("04");
    return prefix + QStringLiteral("00") + TokenAt(label, u'/', 0);
}

QString batchBarcode(const QDateTime &start)
{
    const int seconds = start.time().msecsSinceStartOfDay() / 1000;
    return QStringLiteral("5500") + start.date().toString(QStringLiteral("yyMMdd"))
           + QStringLiteral("%1").arg(seconds, 5, 10, QLatin1Char('0'));
}

bool isKnownSymbology(const QString &symbology)
{
    return symbologies().contains(symbology.toLower());
}

bool hasSquareModules(const QString &symbology)
{
    const auto id = symbologies().constFind(symbology.toLower());
    return id != symbologies().cend() && keepsProportions(*id);
}

bool hasReadableText(const QString &symbology)
{
    const auto id = symbologies().constFind(symbology.toLower());
    return id != symbologies().cend() && ZBarcode_Cap(*id, ZINT_CAP_HRT) != 0;
}

std::optional<QList<QRectF>> bars(const QString &symbology, const QString &value, const QRectF &box)
{
    const auto id = symbologies().constFind(symbology.toLower());
    if (id == symbologies().cend() || value.isEmpty() || box.isEmpty())
        return std::nullopt;
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return std::nullopt;
    symbol->symbology = *id;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    symbol->output_options |= BARCODE_QUIET_ZONES;
    const QByteArray data = value.toUtf8();
    // Without an ECI zint chooses a character set of its own for what
    // Latin-1 cannot hold; UTF-8, said so in the symbol, is what any phone's
    // scanner expects.
    const bool ascii = std::all_of(data.cbegin(), data.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii && ZBarcode_Cap(*id, ZINT_CAP_ECI) != 0)
        symbol->eci = 26;
    if (ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                          int(data.size()), 0)
        >= ZINT_ERROR)
        return std::nullopt;
    const zint_vector *vector = symbol->vector;
    if (!vector || vector->width <= 0 || vector->height <= 0 || !drawableAsRectangles(vector))
        return std::nullopt;

    double sx = box.width() / vector->width;
    double sy = box.height() / vector->height;
    double ox = box.left();
    double oy = box.top();
    if (keepsProportions(*id)) {
        sx = sy = qMin(sx, sy);
        ox += (box.width() - vector->width * sx) / 2;
        oy += (box.height() - vector->height * sy) / 2;
    }
    QList<QRectF> modules;
    for (const zint_vector_rect *r = vector->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7)
            continue; // white (8): only the foreground (-1) and black (7) are dark
        modules.append(QRectF(ox + r->x * sx, oy + r->y * sy, r->width * sx, r->height * sy));
    }
    return modules;
}

} // namespace trasovka::Barcodes
