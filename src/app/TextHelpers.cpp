/*
 * Text, file and event helpers shared across the program. Positions handed to callers count from
 * 1, with 0 for not found. The case-insensitive replace depends on UpperText keeping one character
 * per character. FoldDiacritics looks up each character's Windows-1250 code in a table built at
 * compile time. The desktop opener is one process-wide function slot: while it is set,
 * OpenInDesktop and ShellOpen hand addresses to it instead of QDesktopServices.
 */
#include "app/TextHelpers.h"

#include "app/Cp1250.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <random>

namespace trasovka {

QString LeftText(const QString &text, int count)
{
    // A zero or negative count gives an empty text; QString::left alone would return the whole
    // text for a negative count.
    return count <= 0 ? QString() : text.left(count);
}

QString RightText(const QString &text, int count)
{
    return count <= 0 ? QString() : text.right(count);
}

QString TakeToken(QString &text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    if (at < 0) {
        QString token;
        // swap moves the whole text into the token and leaves the caller's text empty without
        // copying it.
        token.swap(text);
        return token;
    }
    QString token = text.left(at);
    // Removing from the front of an unshared string only moves its start, so
    // taking every token of a long list stays linear.
    text.remove(0, at + 1);
    return token;
}

int TokenCount(const QString &text, QChar separator)
{
    QString rest = text;
    int count = 0;
    // Each pass takes one token, so an empty text counts 0 and a trailing separator adds no empty
    // token: "a,b," counts 2, while "a,,b" counts 3.
    while (!rest.isEmpty()) {
        TakeToken(rest, separator);
        ++count;
    }
    return count;
}

QString TokenAt(const QString &text, QChar separator, int index)
{
    if (index < 0)
        return {};
    qsizetype start = 0;
    // Skips index separators: for index 2 of "a,b,c" the start moves past two commas to 4 and the
    // token runs to the end, giving "c". An index beyond the last separator gives an empty text.
    for (int skipped = 0; skipped < index; ++skipped) {
        start = text.indexOf(separator, start);
        if (start < 0)
            return {};
        ++start;
    }
    qsizetype end = text.indexOf(separator, start);
    if (end < 0)
        end = text.size();
    return text.mid(start, end - start);
}

QString UpperText(const QString &text)
{
    const QLocale locale = QLocale::system();
    QString upper = locale.toUpper(text);
    // The common case: the whole-text result is kept when its length did not change.
    if (upper.size() == text.size())
        return upper;

    // A few letters (ß, ligatures) upper-case to several characters. Callers find
    // positions in the upper-cased text and apply them to the original, so such a
    // letter keeps its own form and every other one is upper-cased alone.
    upper.clear();
    upper.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // A well-formed surrogate pair is upper-cased as one letter; a lone surrogate counts as a
        // character of its own.
        const qsizetype width =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QString letter = text.mid(i, width);
        const QString upperLetter = locale.toUpper(letter);
        upper += upperLetter.size() == width ? upperLetter : letter;
        i += width;
    }
    return upper;
}

bool ContainsText(const QString &part, const QString &text)
{
    return !part.isEmpty() && text.contains(part, Qt::CaseSensitive);
}

int FindFrom(const QString &part, const QString &text, int start)
{
    if (part.isEmpty())
        return 0;
    // start counts from 1, so 0 and 1 both search from the beginning. Example: "b" in "abcb" from
    // 3 searches from index 2, finds index 3 and returns 4; a start past the end returns 0.
    const qsizetype from = start > 1 ? start - 1 : 0;
    if (from >= text.size())
        return 0;
    const qsizetype found = text.indexOf(part, from, Qt::CaseSensitive);
    return found < 0 ? 0 : int(found + 1);
}

QString ReplaceAllText(const QString &text, const QString &search, const QString &replacement)
{
    // An empty search would match at every position, so the text comes back as it is.
    if (search.isEmpty())
        return text;
    // UpperText keeps one character per character, so positions found in the
    // upper-cased text address the same characters of the original. The search
    // goes on behind each replacement, i.e. in the untouched rest of the text.
    const QString upperText = UpperText(text);
    const QString upperSearch = UpperText(search);
    QString result;
    qsizetype copied = 0;
    for (qsizetype found = upperText.indexOf(upperSearch); found >= 0;
         found = upperText.indexOf(upperSearch, copied)) {
        result += QStringView(text).mid(copied, found - copied);
        result += replacement;
        // The match covers search.size() characters of the original, because the upper-cased
        // search has the same length as the search itself.
        copied = found + search.size();
    }
    // Only a text without any match leaves copied at 0, because every match moves it past a
    // non-empty search; such a text is returned without building a copy.
    if (copied == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}

namespace {

// Plain letters for the Windows-1250 codes 0x80..0xFF; 0 keeps the character.
constexpr std::array<char, 128> makeFoldTable()
{
    std::array<char, 128> table{};
    const auto set = [&table](char plain, std::initializer_list<int> codes) {
        // The codes run from 0x80 to 0xFF and are stored from index 0; every code that is not set
        // stays 0.
        for (const int code : codes)
            table[code - 0x80] = plain;
    };
    set('A', {0xA5, 0xC1, 0xC2, 0xC3, 0xC4});
    set('a', {0xB9, 0xE1, 0xE2, 0xE3, 0xE4});
    set('C', {0xC6, 0xC7, 0xC8});
    set('c', {0xE6, 0xE7, 0xE8});
    set('D', {0xCF, 0xD0});
    set('d', {0xEF, 0xF0});
    set('E', {0xC9, 0xCA, 0xCB, 0xCC});
    set('e', {0xE9, 0xEA, 0xEB, 0xEC});
    set('I', {0xCD, 0xCE});
    set('i', {0xED, 0xEE});
    set('L', {0xA3, 0xBC, 0xC5});
    set('l', {0xBE, 0xE5});
    set('N', {0xD1, 0xD2});
    set('n', {0xF1, 0xF2});
    set('O', {0xD3, 0xD4, 0xD5, 0xD6});
    set('o', {0xF3, 0xF4, 0xF5, 0xF6});
    set('R', {0xC0, 0xD8});
    set('r', {0xE0, 0xF8});
    set('S', {0x8A, 0x8C, 0xAA});
    set('s', {0x9A, 0x9C, 0xBA});
    set('T', {0x8D, 0xDE});
    set('t', {0x9D, 0xFE});
    set('U', {0xD9, 0xDA, 0xDB, 0xDC});
    set('u', {0xF9, 0xFA, 0xFB, 0xFC});
    set('Y', {0xDD});
    set('y', {0xFD});
    set('Z', {0x8E, 0x8F, 0xAF});
    set('z', {0x9E, 0x9F, 0xBF});
    return table;
}

constexpr std::array<char, 128> kFold = makeFoldTable();

} // namespace

QString FoldDiacritics(const QString &text)
{
    QString folded = text;
    for (QChar &c : folded) {
        // ASCII characters are kept without a table lookup.
        if (c.unicode() < 0x80)
            continue;
        const int code = cp1250::codeOf(c);
        // A character is replaced only when its code is 0x80 or above and the table has a plain
        // letter for it; every other character stays as it is.
        if (code >= 0x80 && kFold[code - 0x80] != 0)
            c = QLatin1Char(kFold[code - 0x80]);
    }
    return folded;
}

QByteArray EncodeUtf8(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 3);
    const auto put = [&bytes](unsigned value) { bytes.append(static_cast<char>(value)); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A well-formed pair becomes one code point and the loop steps past its low half; a lone
        // surrogate becomes U+FFFD.
        char32_t point = text.at(i).unicode();
        if (QChar::isHighSurrogate(point) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            point = QChar::surrogateToUcs4(char16_t(point), text.at(i + 1).unicode());
            ++i;
        } else if (QChar::isSurrogate(point)) {
            point = 0xFFFD;
        }

        // One to four bytes by range: below 0x80 one, below 0x800 two, below 0x10000 three,
        // otherwise four. Example: U+00E9 gives 0xC3 0xA9.
        if (point < 0x80) {
            put(point);
        } else if (point < 0x800) {
            put(0xC0 | (point >> 6));
            put(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            put(0xE0 | (point >> 12));
            put(0x80 | ((point >> 6) & 0x3F));
            put(0x80 | (point & 0x3F));
        } else {
            put(0xF0 | (point >> 18));
            put(0x80 | ((point >> 12) & 0x3F));
            put(0x80 | ((point >> 6) & 0x3F));
            put(0x80 | (point & 0x3F));
        }
    }
    return bytes;
}

QString ProgramFolder()
{
    // applicationDirPath has no trailing slash, so one is added to match the fallback's form.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath() + u'/';
    // Before the application object exists (engine settings at process entry).
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() + u'/';
}

namespace {
std::function<bool(const QUrl &)> &desktopOpener()
{
    // A function-local static: one opener for the whole process, empty until it is set.
    static std::function<bool(const QUrl &)> opener;
    return opener;
}
} // namespace

void setDesktopOpener(std::function<bool(const QUrl &url)> opener)
{
    desktopOpener() = std::move(opener);
}

bool desktopOpenerSet()
{
    return bool(desktopOpener());
}

bool OpenInDesktop(const QUrl &url)
{
    // A set opener decides alone; QDesktopServices is then not asked.
    if (const auto &opener = desktopOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

bool ShellOpen(const QString &fileName)
{
    const QFileInfo file(fileName);
    // A missing file gives false without asking the desktop; a relative name is made absolute, as
    // a file URL needs.
    if (fileName.isEmpty() || !file.exists())
        return false;
    return OpenInDesktop(QUrl::fromLocalFile(file.absoluteFilePath()));
}

void WaitPumping(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // Events are processed once even when the wait is zero or negative.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (qint64 remaining = milliseconds - clock.elapsed(); remaining > 0;
         remaining = milliseconds - clock.elapsed()) {
        // Without an application object there is no loop to run, so the rest of the wait is slept,
        // and the loop then checks the clock again.
        if (!QCoreApplication::instance()) {
            QThread::msleep(static_cast<unsigned long>(remaining));
            continue;
        }
        // Sleep in a nested loop rather than polling: timers, clicks and the
        // program's other handlers run meanwhile, without burning a core.
        QEventLoop loop;
        // A precise timer ends the nested loop once the remaining time is up; the outer loop
        // recomputes what is left, in case the nested loop ended early.
        QTimer::singleShot(std::chrono::milliseconds(remaining), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::AllEvents);
    }
}

QString RandomText(int length, const QString &alphabet)
{
    if (length <= 0 || alphabet.isEmpty())
        return {};
    const auto ticks = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    // Both halves of the clock count go into the seed, so the generator is seeded from the full
    // count.
    std::seed_seq seed{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
    std::mt19937 generator(seed);
    // The bounds are inclusive, so the last index is size() - 1; each alphabet position is equally
    // likely.
    std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
    // Uninitialized is enough here because the loop overwrites every character.
    QString text(length, Qt::Uninitialized);
    for (QChar &c : text)
        c = alphabet.at(pick(generator));
    return text;
}

QString JsString(const QString &value)
{
    const auto special = [](QChar c) {
        switch (c.unicode()) {
        // U+2028 and U+2029 count as line ends in older JavaScript string literals, so they are
        // escaped like "\r" and "\n".
        case u'\\': case u'"': case u'\'': case u'\r': case u'\n': case u'<': case 0x2028: case 0x2029:
            return true;
        default:
            return false;
        }
    };
    // A value with no special character comes back as it is, without a copy.
    if (std::none_of(value.cbegin(), value.cend(), special))
        return value;

    QString escaped;
    escaped.reserve(value.size() + 16);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        switch (c.unicode()) {
        case u'\\': escaped += QLatin1String("\\\\"); break;
        case u'"': escaped += QLatin1String("\\\""); break;
        case u'\'': escaped += QLatin1String("\\'"); break;
        case u'\r': escaped += QLatin1String("\\r"); break;
        case u'\n': escaped += QLatin1String("\\n"); break;
        case 0x2028: escaped += QLatin1String("\\u2028"); break;
        case 0x2029: escaped += QLatin1String("\\u2029"); break;
        case u'<':
            // "</script>" would end the script element and "<!--" can keep the
            // next one from ending it; a lone "<" is harmless.
            if (QStringView(value).mid(i + 1).startsWith(u'/')) {
                escaped += QLatin1String("<\\/");
                ++i;
            } else if (QStringView(value).mid(i + 1).startsWith(QLatin1String("!--"))) {
                escaped += QLatin1String("\\x3C");
            } else {
                escaped += c;
            }
            break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace trasovka
