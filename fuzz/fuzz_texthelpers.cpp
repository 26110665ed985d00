// The pure text helpers (app/TextHelpers.h).
//
// Input: byte 0 chooses how the rest is read (even: UTF-8, odd: UTF-16LE code
// units, so that lone surrogates occur), byte 1 is the token separator (a
// Latin-1 character), byte 2 a signed count or position; the rest is read as
// text and split at U+0000 into the text, a part to find and a replacement.

#include "FuzzCheck.h"

#include "app/Cp1250.h"
#include "app/TextHelpers.h"

#include <QStringList>

#include <algorithm>

#include <cstdint>

using namespace trasovka;

namespace {

void checkLeftRight(const QString &text, int count)
{
    const QString left = LeftText(text, count);
    const QString right = RightText(text, count);
    const qsizetype expected = std::clamp<qsizetype>(count, 0, text.size());
    FUZZ_CHECK(left.size() == expected && right.size() == expected);
    FUZZ_CHECK(text.startsWith(left) && text.endsWith(right));
}

void checkTokens(const QString &text, QChar separator)
{
    QString rest = text;
    QStringList tokens;
    while (!rest.isEmpty()) {
        const qsizetype before = rest.size();
        tokens.append(TakeToken(rest, separator));
        FUZZ_CHECK(rest.size() < before);
        FUZZ_CHECK(!tokens.last().contains(separator));
    }
    FUZZ_CHECK(TokenCount(text, separator) == tokens.size());
    const QString joined = tokens.join(separator);
    // A separator at the very end leaves no empty token behind it.
    FUZZ_CHECK(joined == text || joined + separator == text);
    for (qsizetype i = 0; i < tokens.size(); ++i)
        FUZZ_CHECK(TokenAt(text, separator, int(i)) == tokens.at(i));
    FUZZ_CHECK(TokenAt(text, separator, -1).isEmpty());
    FUZZ_CHECK(TokenAt(text, separator, int(tokens.size()) + 1).isEmpty());
}

void checkFind(const QString &part, const QString &text, int start)
{
    const bool contained = ContainsText(part, text);
    FUZZ_CHECK(contained == (!part.isEmpty() && FindFrom(part, text, 1) > 0));
    const int found = FindFrom(part, text, start);
    if (found > 0) {
        FUZZ_CHECK(found >= start);
        FUZZ_CHECK(QStringView(text).mid(found - 1, part.size()) == part);
        // The first from there on.
        FUZZ_CHECK(text.indexOf(part, qMax(start, 1) - 1) == found - 1);
    } else if (!part.isEmpty() && start >= 1 && start <= text.size()) {
        FUZZ_CHECK(text.indexOf(part, start - 1) < 0);
    }
}

void checkUpperAndReplace(const QString &text, const QString &search, const QString &replacement)
{
    // Callers find positions in the upper-cased text and use them on the original.
    const QString upper = UpperText(text);
    FUZZ_CHECK(upper.size() == text.size());
    FUZZ_CHECK(UpperText(search).size() == search.size());

    const QString replaced = ReplaceAllText(text, search, replacement);
    if (search.isEmpty()) {
        FUZZ_CHECK(replaced == text);
        return;
    }
    // Counting the matches by replacing them with a character the texts lack
    // tells how long the result must be.
    const QString marker(QChar(0xE000));
    if (!text.contains(marker) && !replacement.contains(marker)) {
        const QString marked = ReplaceAllText(text, search, marker);
        const qsizetype matches = marked.count(marker);
        FUZZ_CHECK(marked.size() == text.size() - matches * (search.size() - 1));
        FUZZ_CHECK(replaced.size() == text.size() + matches * (replacement.size() - search.size()));
        // Outside the matches nothing changes.
        const QStringList kept = marked.split(marker);
        qsizetype at = 0;
        for (qsizetype i = 0; i < kept.size(); ++i) {
            FUZZ_CHECK(QStringView(replaced).mid(at, kept.at(i).size()) == kept.at(i));
            at += kept.at(i).size();
            if (i + 1 < kept.size()) {
                FUZZ_CHECK(QStringView(replaced).mid(at, replacement.size()) == replacement);
                at += replacement.size();
            }
        }
        FUZZ_CHECK(at == replaced.size());
    }
    // Replacing each match with the text searched for changes letter case at most.
    FUZZ_CHECK(UpperText(ReplaceAllText(text, search, search)) == upper);
}

void checkFold(const QString &text)
{
    const QString folded = FoldDiacritics(text);
    FUZZ_CHECK(folded.size() == text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar was = text.at(i), now = folded.at(i);
        if (was != now) {
            FUZZ_CHECK(now.unicode() < 0x80 && now.isLetter());
            FUZZ_CHECK(cp1250::codeOf(was) >= 0x80);
        }
    }
    FUZZ_CHECK(FoldDiacritics(folded) == folded);
}

void checkUtf8(const QString &text)
{
    const QByteArray bytes = EncodeUtf8(text);
    QString expected = text;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QChar c = expected.at(i);
        if (c.isHighSurrogate() && i + 1 < expected.size() && expected.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            expected[i] = QChar(QChar::ReplacementCharacter);
    }
    // (Not compared through fromUtf8, which drops a leading U+FEFF.)
    FUZZ_CHECK(bytes == expected.toUtf8());
}

void checkJsString(const QString &value)
{
    const QString literal = JsString(value);
    // Nothing that ends the literal, the line or the script element.
    const auto decoded = fuzz::decodeJsBody(literal);
    FUZZ_CHECK(decoded.has_value());
    FUZZ_CHECK(*decoded == value);
    FUZZ_CHECK(!literal.contains(QLatin1String("</")));
    FUZZ_CHECK(!literal.contains(QLatin1String("<!--")));
    const bool plain = std::none_of(value.cbegin(), value.cend(), [](QChar c) {
        return QStringView(u"\\\"'\r\n<\u2028\u2029").contains(c);
    });
    if (plain)
        FUZZ_CHECK(literal == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const bool utf16 = data[0] & 1;
    const QChar separator = QLatin1Char(char(data[1]));
    const int count = int(int8_t(data[2]));
    const uint8_t *rest = data + 3;
    const size_t restSize = size - 3;

    QString all;
    if (utf16) {
        all.resize(qsizetype(restSize / 2));
        for (size_t i = 0; i + 1 < restSize; i += 2)
            all[qsizetype(i / 2)] = QChar(char16_t(rest[i] | (rest[i + 1] << 8)));
    } else {
        all = QString::fromUtf8(reinterpret_cast<const char *>(rest), qsizetype(restSize));
    }
    const QStringList parts = all.split(QChar(0));
    const QString text = parts.value(0);
    const QString part = parts.value(1);
    const QString replacement = parts.value(2);

    checkLeftRight(text, count);
    checkTokens(text, separator);
    checkFind(part, text, count);
    checkUpperAndReplace(text, part, replacement);
    checkFold(text);
    checkUtf8(all);
    checkJsString(text);
    checkJsString(part);
    return 0;
}
