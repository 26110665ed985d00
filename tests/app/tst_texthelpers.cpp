/*
 * Unit tests for the text helper functions, run by Qt Test: each data function fills a table of
 * named rows, and the matching test method fetches one row at a time and compares the helper's
 * result with the expected column. The cases fix the edge behaviour callers rely on: splitting
 * tokens on a separator character, 1-based search positions, case-insensitive replacement,
 * diacritic folding tied to the CP1250 code page, UTF-8 encoding of malformed surrogates, and
 * lists longer than 65,535 characters. Some tests need the running application object and its
 * event loop, for the program folder and for waits that process events.
 */
#include "app/Cp1250.h"
#include "app/TextHelpers.h"

#include <QtTest>

using namespace trasovka;

namespace {

// Builds a QString straight from UTF-16 code units, because the u"..." literals passed here can
// hold a lone surrogate or an exact unit that a narrow literal, converted from UTF-8, could not
// carry.
QString units(QStringView text)
{
    return text.toString();
}

// Row ids as the callers join them: "1000|1001|...".
QString idList(int count)
{
    QStringList ids;
    // Each id is 100000 + i, six digits here, so every token takes seven characters with its
    // separator and token i starts at offset 7 * i.
    for (int i = 0; i < count; ++i)
        ids << QString::number(100000 + i);
    return ids.join(u'|');
}

} // namespace

// Qt Test runs each private slot as a test function, and a slot named X_data supplies the rows for
// slot X, which then runs once per row.
class TestTextHelpers : public QObject {
    Q_OBJECT

private slots:
    void leftAndRight_data();
    void leftAndRight();

    void takeToken_data();
    void takeToken();
    void tokenAt_data();
    void tokenAt();
    void tokenCount_data();
    void tokenCount();
    void tokensOfListsLongerThan16Bits();

    void upperText_data();
    void upperText();
    void containsText_data();
    void containsText();
    void findFrom_data();
    void findFrom();
    void replaceAllText_data();
    void replaceAllText();

    void foldDiacritics_data();
    void foldDiacritics();
    void foldDiacriticsTouchesExactlyTheTableCodes();

    void encodeUtf8_data();
    void encodeUtf8();
    void encodeUtf8AgreesWithQtForValidText();

    void programFolderHoldsTheExecutable();
    void shellOpenRefusesMissingFiles();
    void waitPumpingRunsTimersMeanwhile();
    void waitPumpingProcessesPendingEventsEvenForZero();
    void randomText_data();
    void randomText();
    void randomTextUsesTheWholeAlphabet();
};

void TestTextHelpers::leftAndRight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");

    // The counts are in characters: a count past the length returns the whole text, and zero or a
    // negative count gives an empty string, for the left and the right end alike.
    QTest::newRow("part") << "Brno" << 2 << "Br" << "no";
    QTest::newRow("exact length") << "Brno" << 4 << "Brno" << "Brno";
    QTest::newRow("beyond the length") << "Brno" << 5 << "Brno" << "Brno";
    QTest::newRow("zero") << "Brno" << 0 << "" << "";
    QTest::newRow("negative") << "Brno" << -1 << "" << "";
    QTest::newRow("empty text") << "" << 3 << "" << "";
    QTest::newRow("Czech") << "Kůň" << 2 << "Ků" << "ůň";
}

void TestTextHelpers::leftAndRight()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, left);
    QFETCH(QString, right);

    QCOMPARE(LeftText(text, count), left);
    QCOMPARE(RightText(text, count), right);
}

void TestTextHelpers::takeToken_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("rest");

    // TakeToken returns the text before the first separator and leaves in its argument only what
    // follows that separator. The separator itself is dropped, so "a|" leaves an empty rest rather
    // than "|".
    QTest::newRow("first of three") << "a|b|c" << "a" << "b|c";
    QTest::newRow("no separator") << "abc" << "abc" << "";
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("leading separator") << "|a" << "" << "a";
    QTest::newRow("trailing separator") << "a|" << "a" << "";
    QTest::newRow("lone separator") << "|" << "" << "";
}

void TestTextHelpers::takeToken()
{
    QFETCH(QString, text);
    QFETCH(QString, token);
    QFETCH(QString, rest);

    // TakeToken works in place, so the remainder is read back from this copy.
    QString changed = text;
    QCOMPARE(TakeToken(changed, u'|'), token);
    QCOMPARE(changed, rest);
}

void TestTextHelpers::tokenAt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("token");

    // The index is 0-based. An index below zero or past the last token yields an empty string, and
    // so does an empty token between two adjacent separators, so an empty result alone does not
    // tell these cases apart.
    QTest::newRow("a;b;c 0") << "a;b;c" << QChar(u';') << 0 << "a";
    QTest::newRow("a;b;c 1") << "a;b;c" << QChar(u';') << 1 << "b";
    QTest::newRow("a;b;c 2") << "a;b;c" << QChar(u';') << 2 << "c";
    QTest::newRow("a;b;c 3") << "a;b;c" << QChar(u';') << 3 << "";
    QTest::newRow("a;b;c -1") << "a;b;c" << QChar(u';') << -1 << "";
    QTest::newRow("console report") << "osivo:A1201|1202" << QChar(u':') << 1 << "A1201|1202";
    QTest::newRow("empty between two") << "a||b" << QChar(u'|') << 1 << "";
    QTest::newRow("after the empty one") << "a||b" << QChar(u'|') << 2 << "b";
    QTest::newRow("behind a trailing separator") << "a|b|" << QChar(u'|') << 2 << "";
    QTest::newRow("before a leading separator") << "|a" << QChar(u'|') << 0 << "";
    QTest::newRow("after a leading separator") << "|a" << QChar(u'|') << 1 << "a";
    QTest::newRow("no separator") << "abc" << QChar(u'|') << 0 << "abc";
    QTest::newRow("empty text") << "" << QChar(u'|') << 0 << "";
    QTest::newRow("multi-character tokens") << "12,34;56,78" << QChar(u';') << 1 << "56,78";
}

void TestTextHelpers::tokenAt()
{
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(int, index);
    QFETCH(QString, token);

    QCOMPARE(TokenAt(text, separator, index), token);
}

void TestTextHelpers::tokenCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");

    // A separator that ends the text opens no new token, but every other separator does: "a|b|"
    // has 2 tokens, "|a" has 2, and "||" has 2 because the second separator ends the text. Empty
    // text has none.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("one") << "a" << 1;
    QTest::newRow("trailing separator") << "a|b|" << 2;
    QTest::newRow("empty token inside") << "a||b" << 3;
    QTest::newRow("lone separator") << "|" << 1;
    QTest::newRow("leading separator") << "|a" << 2;
    QTest::newRow("two separators") << "||" << 2;
    QTest::newRow("three") << "1201|1202|1203" << 3;
}

void TestTextHelpers::tokenCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);

    QCOMPARE(TokenCount(text, u'|'), count);
}

void TestTextHelpers::tokensOfListsLongerThan16Bits()
{
    // The joined list is 15000 * 7 - 1 = 104,999 characters, since the last id has no separator
    // after it, so both counting and indexing work past the 16-bit range.
    const int count = 15000; // 7 characters a token: about 105,000 characters
    const QString list = idList(count);
    QVERIFY(list.size() > 65535);

    QCOMPARE(TokenCount(list, u'|'), count);
    QCOMPARE(TokenAt(list, u'|', 0), QStringLiteral("100000"));
    QCOMPARE(TokenAt(list, u'|', 9362), QStringLiteral("109362")); // starts beyond 65,535
    QCOMPARE(TokenAt(list, u'|', count - 1), QString::number(100000 + count - 1));
    // One past the last index behaves like any other out-of-range index and yields an empty
    // string.
    QCOMPARE(TokenAt(list, u'|', count), QString());

    // A first separator beyond 65,535 characters.
    QString text = QString(70000, u'a') + QStringLiteral("|b");
    // Here the separator itself lies beyond 65,535, so both the token and the remainder depend on
    // a separator position above the 16-bit range.
    QCOMPARE(TakeToken(text, u'|'), QString(70000, u'a'));
    QCOMPARE(text, QStringLiteral("b"));
    // The trailing separator adds no token, the same rule that applies to short text.
    QCOMPARE(TokenCount(QString(70000, u'a') + QStringLiteral("|b|"), u'|'), 2);
}

void TestTextHelpers::upperText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("upper");

    // Letters with caron, acute and ring are upper-cased like ASCII letters, while digits, blanks
    // and punctuation stay as they are.
    QTest::newRow("Czech") << "pšen" << "PŠEN";
    QTest::newRow("Czech sentence") << "Příliš žluťoučký kůň úpěl ďábelské ódy"
                                    << "PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY";
    QTest::newRow("digits and punctuation") << "psč 530 02, č.p. 5" << "PSČ 530 02, Č.P. 5";
    QTest::newRow("already upper") << "BRNO" << "BRNO";
    QTest::newRow("empty") << "" << "";
    // One character per character even where the full mapping is longer (ß → SS).
    QTest::newRow("sharp s keeps its place") << "straße x" << "STRAßE X";
}

void TestTextHelpers::upperText()
{
    QFETCH(QString, text);
    QFETCH(QString, upper);

    QCOMPARE(UpperText(text), upper);
}

void TestTextHelpers::containsText_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("contains");

    // Matching is exact and case-sensitive, for Czech letters too. An empty part is reported as
    // not contained, even when the text is empty as well.
    QTest::newRow("inside") << "rn" << "Brno" << true;
    QTest::newRow("whole") << "Brno" << "Brno" << true;
    QTest::newRow("case differs") << "brno" << "Brno" << false;
    QTest::newRow("Czech case differs") << "Č" << "č" << false;
    QTest::newRow("longer than text") << "Brno2" << "Brno" << false;
    QTest::newRow("empty part") << "" << "Brno" << false;
    QTest::newRow("both empty") << "" << "" << false;
}

void TestTextHelpers::containsText()
{
    QFETCH(QString, part);
    QFETCH(QString, text);
    QFETCH(bool, contains);

    QCOMPARE(ContainsText(part, text), contains);
}

void TestTextHelpers::findFrom_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("position");

    const QString reply = QStringLiteral("<result>\n<lat>50.08</lat><lng>14.42</lng>");
    // Checks inside the data function that "<lat>" sits at 0-based index 9, so the rows below can
    // expect the 1-based position 10 from FindFrom.
    QCOMPARE(reply.indexOf(QStringLiteral("<lat>")), 9); // position 10, once

    // FindFrom returns 1-based positions, with 0 for not found, and takes a 1-based start: from
    // start 10 the match at 10 is found, and from 11 there is none. A start of zero or below
    // searches from the beginning.
    QTest::newRow("<lat> start 0") << "<lat>" << reply << 0 << 10;
    QTest::newRow("<lat> start 1") << "<lat>" << reply << 1 << 10;
    QTest::newRow("<lat> start 10") << "<lat>" << reply << 10 << 10;
    QTest::newRow("<lat> start 11") << "<lat>" << reply << 11 << 0;
    QTest::newRow("negative start") << "<lat>" << reply << -5 << 10;
    QTest::newRow("second occurrence") << "ab" << "abxab" << 2 << 4;
    QTest::newRow("occurrence at the start position") << "ab" << "abxab" << 4 << 4;
    // In "abxab" (length 5) a start of 5 still finds the last "b" at 5, while a start of 6 or more
    // is past the end and returns 0.
    QTest::newRow("ends the text") << "b" << "abxab" << 5 << 5;
    QTest::newRow("start one beyond the end") << "b" << "abxab" << 6 << 0;
    QTest::newRow("start far beyond the end") << "b" << "abxab" << 1000 << 0;
    QTest::newRow("case matters") << "AB" << "abxab" << 1 << 0;
    QTest::newRow("empty part") << "" << "abc" << 1 << 0;
    QTest::newRow("empty text") << "a" << "" << 1 << 0;
}

void TestTextHelpers::findFrom()
{
    QFETCH(QString, part);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, position);

    QCOMPARE(FindFrom(part, text, start), position);
}

void TestTextHelpers::replaceAllText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");

    // Matching ignores case, Czech letters included, runs left to right without overlap and never
    // searches inside inserted text: "aXa" with "x" replaced by "xx" gives "axxa" and stops, and
    // "aaa" with "aa" replaced by "b" gives "ba".
    QTest::newRow("replacement holds the search") << "aXa" << "x" << "xx" << "axxa";
    QTest::newRow("marker removed") << "#0#abc#0#" << "#0#" << "" << "abc";
    QTest::newRow("marker replaced") << "#0#abc#0#" << "#0#" << "X" << "XabcX";
    QTest::newRow("blank to plus") << "Brno 2" << " " << "+" << "Brno+2";
    // An empty search string leaves the text unchanged rather than inserting the replacement
    // between characters.
    QTest::newRow("empty search") << "Brno 2" << "" << "+" << "Brno 2";
    QTest::newRow("not found") << "Brno" << "x" << "y" << "Brno";
    QTest::newRow("empty text") << "" << "x" << "y" << "";
    QTest::newRow("Czech case-insensitive") << "Škoda ŠKODA škoda" << "škoda" << "VW" << "VW VW VW";
    QTest::newRow("rest keeps its case") << "aBcAbC" << "b" << "-" << "a-cA-C";
    QTest::newRow("replacement keeps its case") << "ab" << "A" << "Aa" << "Aab";
    QTest::newRow("no overlap") << "aaa" << "aa" << "b" << "ba";
    QTest::newRow("whole text") << "abc" << "ABC" << "" << "";
    // The match that follows the ß must still be replaced in place, so comparing without case must
    // not move positions in the text.
    QTest::newRow("after a sharp s") << "straße x" << "X" << "y" << "straße y";
    QTest::newRow("html placeholder") << "var a = #1#; var b = #1#;" << "#1#" << "50.1,14.4"
                                      << "var a = 50.1,14.4; var b = 50.1,14.4;";
}

void TestTextHelpers::replaceAllText()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(QString, result);

    QCOMPARE(ReplaceAllText(text, search, replacement), result);
}

void TestTextHelpers::foldDiacritics_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");

    // The rows expect letters to fold to plain ASCII letters while everything else passes through:
    // ß, Cyrillic, signs outside the folding table and surrogates alike. A lone high surrogate
    // before "š" stays, and the "š" still becomes "s".
    QTest::newRow("town") << "Ústí nad Orlicí" << "Usti nad Orlici";
    QTest::newRow("Třebíč") << "Třebíč" << "Trebic";
    QTest::newRow("capital L stroke folds") << "Łódź" << "Lodz";
    QTest::newRow("small l stroke stays") << "łódź" << "łodz";
    QTest::newRow("Ž and ů") << "Žůžo" << "Zuzo";
    QTest::newRow("Czech sentence") << "Příliš žluťoučký kůň úpěl ďábelské ódy"
                                    << "Prilis zlutoucky kun upel dabelske ody";
    QTest::newRow("Hungarian and Romanian") << "Őrség Ű ţ Ş ă" << "Orseg U t S a";
    QTest::newRow("digits, blanks, punctuation") << "530 02, č.p. 5; (x)!" << "530 02, c.p. 5; (x)!";
    QTest::newRow("sharp s stays") << "Straße" << "Straße";
    QTest::newRow("Cyrillic stays") << "Жук" << "Жук";
    QTest::newRow("Latin-1 outside the code page stays") << "Àñ" << "Àñ";
    QTest::newRow("euro and quotes stay") << "„5 €“" << "„5 €“";
    QTest::newRow("emoji stays") << "a\U0001F600ř" << "a\U0001F600r";
    QTest::newRow("lone surrogate stays") << units(u"\xD83Dš") << units(u"\xD83Ds");
    QTest::newRow("empty") << "" << "";
}

void TestTextHelpers::foldDiacritics()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);

    const QString result = FoldDiacritics(text);
    QCOMPARE(result, folded);
    // Folding goes one unit for one unit, so offsets in the folded text match those in the
    // original.
    QCOMPARE(result.size(), text.size());
}

void TestTextHelpers::foldDiacriticsTouchesExactlyTheTableCodes()
{
    // The expected plain letter for each upper code of the code page that folds; any code not
    // listed must come back unchanged.
    const QList<QPair<char, QList<int>>> table = {
        {'A', {0xA5, 0xC1, 0xC2, 0xC3, 0xC4}}, {'a', {0xB9, 0xE1, 0xE2, 0xE3, 0xE4}},
        {'C', {0xC6, 0xC7, 0xC8}},             {'c', {0xE6, 0xE7, 0xE8}},
        {'D', {0xCF, 0xD0}},                   {'d', {0xEF, 0xF0}},
        {'E', {0xC9, 0xCA, 0xCB, 0xCC}},       {'e', {0xE9, 0xEA, 0xEB, 0xEC}},
        {'I', {0xCD, 0xCE}},                   {'i', {0xED, 0xEE}},
        {'L', {0xA3, 0xBC, 0xC5}},             {'l', {0xBE, 0xE5}},
        {'N', {0xD1, 0xD2}},                   {'n', {0xF1, 0xF2}},
        {'O', {0xD3, 0xD4, 0xD5, 0xD6}},       {'o', {0xF3, 0xF4, 0xF5, 0xF6}},
        {'R', {0xC0, 0xD8}},                   {'r', {0xE0, 0xF8}},
        {'S', {0x8A, 0x8C, 0xAA}},             {'s', {0x9A, 0x9C, 0xBA}},
        {'T', {0x8D, 0xDE}},                   {'t', {0x9D, 0xFE}},
        {'U', {0xD9, 0xDA, 0xDB, 0xDC}},       {'u', {0xF9, 0xFA, 0xFB, 0xFC}},
        {'Y', {0xDD}},                         {'y', {0xFD}},
        {'Z', {0x8E, 0x8F, 0xAF}},             {'z', {0x9E, 0x9F, 0xBF}},
    };
    // Keying the hash by code catches a code listed under two letters, because the later insert
    // would overwrite the earlier one and the size would fall below 79.
    QHash<int, QChar> expected;
    for (const auto &[plain, codes] : table) {
        for (const int code : codes)
            expected.insert(code, QLatin1Char(plain));
    }
    QCOMPARE(expected.size(), 79);

    int folded = 0;
    // Each byte from 0x80 to 0xFF is decoded through the code page into one character and folded
    // on its own. A character that folds but is missing from the table, or that folds to the wrong
    // letter, fails with its code in the message.
    for (int code = 0x80; code <= 0xFF; ++code) {
        const QString character = cp1250::toUnicode(QByteArray(1, static_cast<char>(code)));
        const QString result = FoldDiacritics(character);
        const QString want = expected.contains(code) ? QString(expected.value(code)) : character;
        QVERIFY2(result == want, qPrintable(QStringLiteral("code 0x%1").arg(code, 2, 16)));
        if (result != character)
            ++folded;
    }
    // Exactly the 79 table codes change, which together with the per-code check shows that no
    // other upper code is touched.
    QCOMPARE(folded, 79);

    // All 128 ASCII units, control characters included, must come back unchanged.
    QString ascii;
    for (char16_t u = 0; u < 0x80; ++u)
        ascii += QChar(u);
    QCOMPARE(FoldDiacritics(ascii), ascii);
}

void TestTextHelpers::encodeUtf8_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // The rows step across each UTF-8 length boundary, from one byte up to four, the last being
    // the highest code point.
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ASCII") << "A1|" << QByteArray("A1|");
    QTest::newRow("c caron") << "č" << QByteArray::fromHex("c48d");
    QTest::newRow("last two-byte") << units(u"\x07FF") << QByteArray::fromHex("dfbf");
    QTest::newRow("first three-byte") << units(u"\x0800") << QByteArray::fromHex("e0a080");
    QTest::newRow("euro") << "€" << QByteArray::fromHex("e282ac");
    QTest::newRow("last BMP") << units(u"\xFFFF") << QByteArray::fromHex("efbfbf");
    QTest::newRow("surrogate pair") << "\U0001F600" << QByteArray::fromHex("f09f9880");
    QTest::newRow("first supplementary") << "\U00010000" << QByteArray::fromHex("f0908080");
    QTest::newRow("last code point") << "\U0010FFFF" << QByteArray::fromHex("f48fbfbf");
    // The literal is split so that the "b" is not read as a further hex digit of the escape. Each
    // unpaired surrogate unit becomes the same three-byte sequence on its own, and the characters
    // around it are kept.
    QTest::newRow("lone high surrogate") << units(u"a\xD83D" "b") << QByteArray::fromHex("61efbfbd62");
    QTest::newRow("lone low surrogate") << units(u"a\xDE00") << QByteArray::fromHex("61efbfbd");
    QTest::newRow("high at the end") << units(u"\xD83D") << QByteArray::fromHex("efbfbd");
    QTest::newRow("pair in the wrong order") << units(u"\xDE00\xD83D") << QByteArray::fromHex("efbfbdefbfbd");
    // The first high surrogate is followed by another high, so it stands alone, while the second
    // pairs with the low and yields the four bytes of one code point.
    QTest::newRow("two highs then a low") << units(u"\xD83D\xD83D\xDE00")
                                          << QByteArray::fromHex("efbfbdf09f9880");
}

void TestTextHelpers::encodeUtf8()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    QCOMPARE(EncodeUtf8(text), bytes);
}

void TestTextHelpers::encodeUtf8AgreesWithQtForValidText()
{
    const QString text = QStringLiteral("Příliš žluťoučký kůň, 5 €, Жук, 漢字, \U0001F600 and \U0010FFFF");
    // For well-formed text the output must equal QString::toUtf8, and this one string covers two-,
    // three- and four-byte characters.
    QCOMPARE(EncodeUtf8(text), text.toUtf8());
}

void TestTextHelpers::programFolderHoldsTheExecutable()
{
    // The folder must end with a slash so that a file name can be appended directly, as the last
    // check does with the executable's own name.
    const QString folder = ProgramFolder();
    QVERIFY(folder.endsWith(u'/'));
    // Canonical paths are compared so that symbolic links and the trailing slash do not make equal
    // folders differ.
    QCOMPARE(QFileInfo(folder).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());
    QVERIFY(QFileInfo::exists(folder + QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

void TestTextHelpers::shellOpenRefusesMissingFiles()
{
    // A fresh temporary directory makes sure the named file does not exist, and ShellOpen must
    // then return false, as it must for an empty path.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!ShellOpen(dir.filePath(QStringLiteral("dokl.pdf"))));
    QVERIFY(!ShellOpen(QString()));
}

void TestTextHelpers::waitPumpingRunsTimersMeanwhile()
{
    bool fired = false;
    // The timer fires at 100 ms, inside the 500 ms wait, so it runs only if WaitPumping keeps
    // processing events while it waits. The elapsed check shows that the event does not cut the
    // wait short.
    QTimer::singleShot(100, this, [&fired] { fired = true; });

    QElapsedTimer clock;
    clock.start();
    WaitPumping(500);
    const qint64 elapsed = clock.elapsed();

    QVERIFY(fired);
    QVERIFY2(elapsed >= 500, qPrintable(QString::number(elapsed)));
}

void TestTextHelpers::waitPumpingProcessesPendingEventsEvenForZero()
{
    bool ran = false;
    // A queued call runs only when events are next processed, so this shows that a zero or
    // negative wait still handles pending events once.
    QMetaObject::invokeMethod(this, [&ran] { ran = true; }, Qt::QueuedConnection);
    WaitPumping(0);
    QVERIFY(ran);

    ran = false;
    QMetaObject::invokeMethod(this, [&ran] { ran = true; }, Qt::QueuedConnection);
    WaitPumping(-10);
    QVERIFY(ran);
}

void TestTextHelpers::randomText_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<int>("expectedLength");

    // The result must have exactly length characters, all from the alphabet. A length of zero or
    // below, or an empty alphabet, gives an empty string.
    QTest::newRow("table name suffix") << 5 << "abcdefghijklmnopqrstuvwxyz" << 5;
    QTest::newRow("long") << 1000 << "0123456789" << 1000;
    QTest::newRow("one letter") << 10 << "x" << 10;
    QTest::newRow("Czech letters") << 20 << "čřž" << 20;
    QTest::newRow("zero length") << 0 << "abc" << 0;
    QTest::newRow("negative length") << -3 << "abc" << 0;
    QTest::newRow("empty alphabet") << 5 << "" << 0;
}

void TestTextHelpers::randomText()
{
    QFETCH(int, length);
    QFETCH(QString, alphabet);
    QFETCH(int, expectedLength);

    const QString text = RandomText(length, alphabet);
    QCOMPARE(text.size(), expectedLength);
    // Every character must come from the alphabet, non-ASCII letters included.
    for (const QChar c : text)
        QVERIFY2(alphabet.contains(c), qPrintable(text));
}

void TestTextHelpers::randomTextUsesTheWholeAlphabet()
{
    const QString alphabet = QStringLiteral("abcd");
    // There are 4000 draws over four letters. A floor of 500 per letter, half the even share,
    // fails a generator that skips a letter or rarely picks it, yet leaves room for chance.
    const QString text = RandomText(4000, alphabet);
    for (const QChar c : alphabet)
        QVERIFY2(text.count(c) > 500, qPrintable(QString(c))); // about 1000 expected
}

// The GUI-less main creates a QCoreApplication, which applicationFilePath and the event-processing
// waits depend on.
QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
