#include "app/Cp1250.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstdint>

namespace trasovka::cp1250 {

namespace {

// Characters of the bytes 0x80..0xFF; the lower half is ASCII. The five bytes
// Windows leaves undefined (0x81, 0x83, 0x88, 0x90, 0x98) stand for the C1
// control of the same number, so that every byte string survives a round trip.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 0x98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // 0xA0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // 0xA8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // 0xB8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // 0xC0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // 0xC8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // 0xD0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // 0xD8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // 0xE0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // 0xE8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // 0xF0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // 0xF8
};

struct ReverseEntry {
    char16_t unicode;
    std::uint8_t code;
};

// The upper half sorted by character, for a binary search in the other direction
// (seven steps; no hash to build or to allocate at start-up).
constexpr std::array<ReverseEntry, 128> makeReverse()
{
    std::array<ReverseEntry, 128> entries{};
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = {kUpperHalf[i], static_cast<std::uint8_t>(0x80 + i)};
    std::sort(entries.begin(), entries.end(),
              [](const ReverseEntry &a, const ReverseEntry &b) { return a.unicode < b.unicode; });
    return entries;
}

constexpr std::array<ReverseEntry, 128> kReverse = makeReverse();

constexpr bool isSortedWithoutDuplicates()
{
    for (std::size_t i = 1; i < kReverse.size(); ++i) {
        if (kReverse[i - 1].unicode >= kReverse[i].unicode)
            return false;
    }
    return true;
}
static_assert(isSortedWithoutDuplicates(), "every character has exactly one code");

int codeOfUnit(char16_t unit)
{
    if (unit < 0x80)
        return unit;
    const auto it = std::lower_bound(kReverse.begin(), kReverse.end(), unit,
                                     [](const ReverseEntry &e, char16_t u) { return e.unicode < u; });
    if (it != kReverse.end() && it->unicode == unit)
        return it->code;
    return -1;
}

} // namespace

QByteArray fromUnicode(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    const char16_t *unit = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = unit + text.size();
    for (; unit != end; ++unit) {
        const char16_t u = *unit;
        if (u < 0x80) {
            bytes.append(static_cast<char>(u));
            continue;
        }
        // A character beyond the BMP is one character, so it gets one '?'.
        if (QChar::isHighSurrogate(u) && unit + 1 != end && QChar::isLowSurrogate(unit[1])) {
            bytes.append('?');
            ++unit;
            continue;
        }
        const int code = codeOfUnit(u);
        bytes.append(code < 0 ? '?' : static_cast<char>(code));
    }
    return bytes;
}

QString toUnicode(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        *out++ = QChar(code < 0x80 ? char16_t(code) : kUpperHalf[code - 0x80]);
    }
    return text;
}

int codeOf(QChar c)
{
    return codeOfUnit(c.unicode());
}

QString decodeFile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder.decode(bytes.mid(2));
    }
    // Stateless: a sequence cut off at the end is an error too, not something
    // to wait for; Windows-1250 text often ends with a letter such as 'í'
    // whose byte starts a UTF-8 sequence.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return toUnicode(bytes);
}

} // namespace trasovka::cp1250
