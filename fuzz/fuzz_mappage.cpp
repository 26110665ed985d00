// The map page (map/MapPage.h) filled with hostile place texts: whatever the
// database holds, each value must stay inside its script string and read back
// as the value, and nothing may end the script element early.
//
// Input: records separated by byte 0x1E, fields within a record by byte 0x1F;
// texts are read as UTF-8 (invalid sequences as U+FFFD).
//   record 0:  flags, store text, store coordinates
//              flags (its first byte): bit 0 the built-in template instead of
//              the shipped script.txt, bit 1 show the store, bit 2 terrain map
//   record 1+: one place each: ids, postal code, post office, gps, marker lines
//              (a place without a fourth field has no coordinates; "chyba" is
//              a place that cannot be located)

#include "FuzzCheck.h"

#include "app/Cp1250.h"
#include "app/TextHelpers.h"
#include "map/MapPage.h"

#include <cstdint>

using namespace trasovka;

namespace {

const QByteArray &shippedTemplate()
{
    static const QByteArray bytes =
        MapPage::readTemplate(QStringLiteral(TRASOVKA_SOURCE_DIR "/resources/script.txt"));
    return bytes;
}

const QByteArray &builtInTemplate()
{
    static const QByteArray bytes = MapPage::defaultTemplate(QStringLiteral("fuzz-key"));
    return bytes;
}

QString viaAnsi(const QString &text)
{
    return cp1250::toUnicode(cp1250::fromUnicode(text));
}

// A value escaped first and then put in Windows-1250: the line separators
// were escapes by then and come through; anything else the code page lacks
// becomes '?'.
QString escapedViaAnsi(const QString &text)
{
    QString result;
    QString piece;
    for (const QChar c : text) {
        if (c.unicode() == 0x2028 || c.unicode() == 0x2029) {
            result += viaAnsi(piece) + c;
            piece.clear();
        } else {
            piece += c;
        }
    }
    return result + viaAnsi(piece);
}

qsizetype occurrences(const QByteArray &bytes, const char *what)
{
    return bytes.toLower().count(what);
}

// The decoded script values of a call line; Windows-1250 arguments are named
// in ansi, the rest are UTF-8.
QStringList callValues(const QByteArray &line, const QByteArray &prefix, QList<bool> ansi)
{
    const auto arguments = fuzz::callArguments(line, prefix);
    FUZZ_CHECK(arguments.has_value());
    QStringList values;
    for (qsizetype i = 0; i < arguments->size(); ++i) {
        const QByteArray &raw = arguments->at(i);
        const QString body = ansi.value(i) ? cp1250::toUnicode(raw) : QString::fromUtf8(raw);
        const auto value = fuzz::decodeJsBody(body);
        FUZZ_CHECK(value.has_value());
        values.append(*value);
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> records = input.split('\x1E');

    const QList<QByteArray> head = records.value(0).split('\x1F');
    const uchar flags = head.value(0).isEmpty() ? 0 : uchar(head.value(0).at(0));
    MapPage::Options options;
    options.showStore = flags & 2;
    options.mapTypeIndex = (flags & 4) ? 1 : 0;
    options.storeText = QString::fromUtf8(head.value(1));
    options.storeCoordinates = QString::fromUtf8(head.value(2));
    const QByteArray &pageTemplate = (flags & 1) ? builtInTemplate() : shippedTemplate();

    QList<MapPage::Place> places;
    for (qsizetype r = 1; r < records.size(); ++r) {
        const QList<QByteArray> fields = records.at(r).split('\x1F');
        MapPage::Place place;
        place.ids = QString::fromUtf8(fields.value(0));
        place.psc = QString::fromUtf8(fields.value(1));
        place.postOffice = QString::fromUtf8(fields.value(2));
        if (fields.size() > 3)
            place.gps = QString::fromUtf8(fields.value(3));
        place.lines = QString::fromUtf8(fields.value(4));
        places.append(place);
    }

    const MapPage::Result result = MapPage::generate(pageTemplate, options, places);
    const QByteArray &page = result.page;

    // Nothing ends the script element, or starts a comment that keeps it
    // from ending, beyond what the template writes itself.
    FUZZ_CHECK(occurrences(page, "</script") == occurrences(pageTemplate, "</script"));
    FUZZ_CHECK(occurrences(page, "<!--") == occurrences(pageTemplate, "<!--"));

    QList<const MapPage::Place *> located;
    int unlocated = 0;
    for (const MapPage::Place &place : std::as_const(places)) {
        if (!place.gps || *place.gps == QLatin1String("chyba"))
            ++unlocated;
        else
            located.append(&place);
    }
    FUZZ_CHECK(result.unlocatedCount == unlocated);

    // Each marker and store call is one line of its own, its values intact.
    const QByteArray markerPrefix = "    codeAddress2(";
    const QByteArray storePrefix = "    codeAddress(";
    qsizetype markers = 0, stores = 0;
    for (const QByteArray &line : page.split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        if (text.startsWith(markerPrefix)) {
            FUZZ_CHECK(markers < located.size());
            const MapPage::Place &place = *located.at(markers++);
            const QStringList values = callValues(text, markerPrefix, {true, true});
            FUZZ_CHECK(values.size() == 5);
            const QString office = viaAnsi(place.postOffice);
            QString lines = viaAnsi(place.lines);
            lines.replace(u'@', u'\n');
            lines.replace(u'|', u' ');
            FUZZ_CHECK(values.at(0) == escapedViaAnsi(TokenAt(*place.gps, u',', 0)));
            FUZZ_CHECK(values.at(1) == escapedViaAnsi(TokenAt(*place.gps, u',', 1)));
            FUZZ_CHECK(values.at(2) == office + u'\n' + lines);
            FUZZ_CHECK(values.at(3) == office);
            FUZZ_CHECK(values.at(4) == viaAnsi(place.ids));
        } else if (text.startsWith(storePrefix)) {
            ++stores;
            const QStringList values = callValues(text, storePrefix, {true, true, true});
            FUZZ_CHECK(values.size() == (options.storeCoordinates.isEmpty() ? 2 : 3));
            FUZZ_CHECK(values.at(0) == escapedViaAnsi(FoldDiacritics(options.storeText)) + QLatin1String(",Cesko"));
            FUZZ_CHECK(values.at(1) == QLatin1String("Sklad"));
            if (values.size() == 3)
                FUZZ_CHECK(values.at(2) == escapedViaAnsi(options.storeCoordinates));
        }
    }
    FUZZ_CHECK(markers == located.size());
    FUZZ_CHECK(stores == ((options.showStore && !options.storeText.trimmed().isEmpty()) ? 1 : 0));
    return 0;
}
