// Windows-1250 conversion (app/Cp1250.h).
//
// Input: any bytes. They are taken three ways: as Windows-1250 bytes, as the
// contents of a file (decodeFile), and as UTF-16LE code units so that any
// text, lone surrogates included, reaches fromUnicode.

#include "FuzzCheck.h"

#include "app/Cp1250.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstring>

using namespace trasovka;

namespace {

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

bool hasBom(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

void checkBytes(const QByteArray &bytes)
{
    // Every byte is one character with a code, and every byte string comes back.
    const QString text = cp1250::toUnicode(bytes);
    FUZZ_CHECK(text.size() == bytes.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        FUZZ_CHECK(cp1250::codeOf(text.at(i)) == uchar(bytes.at(i)));
    FUZZ_CHECK(cp1250::fromUnicode(text) == bytes);

    const QString file = cp1250::decodeFile(bytes);
    if (!hasBom(bytes)) {
        if (isValidUtf8(bytes))
            FUZZ_CHECK(file == QString::fromUtf8(bytes));
        else
            FUZZ_CHECK(cp1250::fromUnicode(file) == bytes); // a Windows-1250 file survives byte for byte
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        FUZZ_CHECK(file == QString::fromUtf8(bytes.mid(3)));
    }
}

void checkText(const QString &text)
{
    const QByteArray bytes = cp1250::fromUnicode(text);
    // One byte per character; a surrogate pair is one character.
    qsizetype characters = 0;
    QString expected;
    for (qsizetype i = 0; i < text.size(); ++i, ++characters) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            expected += u'?';
            continue;
        }
        const int code = cp1250::codeOf(c);
        FUZZ_CHECK(code >= -1 && code <= 0xFF);
        expected += code < 0 ? QChar(u'?') : c;
        if (code >= 0)
            FUZZ_CHECK(uchar(bytes.at(characters)) == code);
        else
            FUZZ_CHECK(bytes.at(characters) == '?');
    }
    FUZZ_CHECK(bytes.size() == characters);
    // What fits the code page comes back as it was; the rest as '?'.
    FUZZ_CHECK(cp1250::toUnicode(bytes) == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkBytes(bytes);

    QString units(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2)
        units[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
    checkText(units);
    checkText(QString::fromUtf8(bytes));
    checkText(cp1250::decodeFile(bytes));
    return 0;
}
