#pragma once
// What the fuzz targets share: a check that stops the run where it fails, and
// a reader of script string literals to prove that a value put into page
// script stays inside its quotes and reads back as the value.

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdio>
#include <optional>

// libFuzzer reports a trap as a crash and keeps the input that caused it.
#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            __builtin_trap();                                                                   \
        }                                                                                       \
    } while (false)

namespace fuzz {

// The text a script string literal stands for, given what stands between its
// quotes; nothing when that could not stand there: an unescaped quote of
// either kind, a raw line break (CR, LF, U+2028, U+2029, which end a literal
// or a line), a backslash at the end, or an escape the page's values never use.
inline std::optional<QString> decodeJsBody(QStringView body)
{
    QString text;
    text.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char16_t c = body.at(i).unicode();
        switch (c) {
        case u'"': case u'\'': case u'\r': case u'\n': case 0x2028: case 0x2029:
            return std::nullopt;
        case u'\\':
            break;
        default:
            text += QChar(c);
            continue;
        }
        if (++i >= body.size())
            return std::nullopt;
        const char16_t e = body.at(i).unicode();
        const auto hex = [&](int digits) -> std::optional<char16_t> {
            if (i + digits >= body.size())
                return std::nullopt;
            bool ok = false;
            const uint value = body.mid(i + 1, digits).toUInt(&ok, 16);
            // toUInt accepts a sign or blanks; an escape takes hex digits only.
            for (QChar d : body.mid(i + 1, digits))
                if (!d.isDigit() && !QStringView(u"abcdefABCDEF").contains(d))
                    ok = false;
            if (!ok)
                return std::nullopt;
            i += digits;
            return char16_t(value);
        };
        switch (e) {
        case u'\\': case u'"': case u'\'': case u'/':
            text += QChar(e);
            break;
        case u'n': text += u'\n'; break;
        case u'r': text += u'\r'; break;
        case u'x': case u'u': {
            const auto unit = hex(e == u'x' ? 2 : 4);
            if (!unit)
                return std::nullopt;
            text += QChar(*unit);
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return text;
}

// The raw bodies of the double-quoted literals of a call written as
//   <prefix>"a", "b", ... ");
// in bytes (ASCII quotes and backslashes stand for themselves in both UTF-8
// and Windows-1250); nothing when the line is not exactly such a call.
inline std::optional<QList<QByteArray>> callArguments(const QByteArray &line, const QByteArray &prefix)
{
    if (!line.startsWith(prefix))
        return std::nullopt;
    QList<QByteArray> arguments;
    qsizetype at = prefix.size();
    for (;;) {
        if (at >= line.size() || line.at(at) != '"')
            return std::nullopt;
        const qsizetype start = ++at;
        while (at < line.size() && line.at(at) != '"')
            at += line.at(at) == '\\' ? 2 : 1;
        if (at >= line.size())
            return std::nullopt;
        arguments.append(line.mid(start, at - start));
        ++at;
        const QByteArray rest = line.mid(at);
        if (rest == ");")
            return arguments;
        if (!rest.startsWith(", "))
            return std::nullopt;
        at += 2;
    }
}

} // namespace fuzz
