/*
 * Checks the Windows-1250 code in cp1250. Every byte must decode and encode back, and chosen bytes
 * must map to and from their Unicode characters. Characters outside the code page must become
 * question marks, and codeOf must agree with toUnicode across the whole basic plane. decodeFile
 * must tell UTF-8, UTF-16LE with a mark, and Windows-1250 apart from the bytes alone.
 */
#include "app/Cp1250.h"

#include <QtTest>

using namespace trasovka;

class TestCp1250 : public QObject {
    Q_OBJECT

private slots:
    void everyByteRoundTrips();
    void mapsBothWays_data();
    void mapsBothWays();
    void czechTextRoundTrips();
    void outsideCharactersBecomeQuestionMarks_data();
    void outsideCharactersBecomeQuestionMarks();
    void codeOfAgreesWithTheTableForEveryCharacter();
    void decodeFileTellsTheEncoding_data();
    void decodeFileTellsTheEncoding();
};

void TestCp1250::everyByteRoundTrips()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(static_cast<char>(b));

    const QString text = cp1250::toUnicode(bytes);
    // 256 bytes give 256 characters: each byte decodes to exactly one character and none is
    // dropped.
    QCOMPARE(text.size(), 256);
    QCOMPARE(cp1250::fromUnicode(text), bytes);
}

void TestCp1250::mapsBothWays_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("unicode");

    QTest::newRow("NUL") << 0x00 << 0x0000;
    QTest::newRow("A") << 0x41 << 0x0041;
    QTest::newRow("DEL") << 0x7F << 0x007F;
    QTest::newRow("euro") << 0x80 << 0x20AC;
    // Bytes the code page leaves undefined decode to the C1 control of the same number, so they
    // too round trip.
    QTest::newRow("undefined 0x81") << 0x81 << 0x0081;
    QTest::newRow("undefined 0x83") << 0x83 << 0x0083;
    QTest::newRow("undefined 0x88") << 0x88 << 0x0088;
    QTest::newRow("undefined 0x90") << 0x90 << 0x0090;
    QTest::newRow("undefined 0x98") << 0x98 << 0x0098;
    QTest::newRow("low double quote") << 0x84 << 0x201E;
    QTest::newRow("S caron") << 0x8A << 0x0160;
    QTest::newRow("T caron") << 0x8D << 0x0164;
    QTest::newRow("Z caron") << 0x8E << 0x017D;
    QTest::newRow("s caron") << 0x9A << 0x0161;
    QTest::newRow("t caron") << 0x9D << 0x0165;
    QTest::newRow("z caron") << 0x9E << 0x017E;
    QTest::newRow("no-break space") << 0xA0 << 0x00A0;
    QTest::newRow("caron") << 0xA1 << 0x02C7;
    QTest::newRow("L stroke") << 0xA3 << 0x0141;
    QTest::newRow("l stroke") << 0xB3 << 0x0142;
    QTest::newRow("C caron") << 0xC8 << 0x010C;
    QTest::newRow("D caron") << 0xCF << 0x010E;
    QTest::newRow("R caron") << 0xD8 << 0x0158;
    QTest::newRow("U ring") << 0xD9 << 0x016E;
    QTest::newRow("sharp s") << 0xDF << 0x00DF;
    QTest::newRow("c caron") << 0xE8 << 0x010D;
    QTest::newRow("e caron") << 0xEC << 0x011B;
    QTest::newRow("n caron") << 0xF2 << 0x0148;
    QTest::newRow("r caron") << 0xF8 << 0x0159;
    QTest::newRow("u ring") << 0xF9 << 0x016F;
    QTest::newRow("y acute") << 0xFD << 0x00FD;
    QTest::newRow("dot above") << 0xFF << 0x02D9;
}

void TestCp1250::mapsBothWays()
{
    QFETCH(int, code);
    QFETCH(int, unicode);

    // Each row is checked three ways: decoding, encoding and codeOf must all agree on one pair.
    const QByteArray byte(1, static_cast<char>(code));
    const QString character{QChar(char16_t(unicode))};
    QCOMPARE(cp1250::toUnicode(byte), character);
    QCOMPARE(cp1250::fromUnicode(character), byte);
    QCOMPARE(cp1250::codeOf(character.at(0)), code);
}

void TestCp1250::czechTextRoundTrips()
{
    const QString text = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy");
    const QByteArray bytes = cp1250::fromUnicode(text);

    // One byte per character and no question mark: every letter of the sentence lies inside the
    // code page.
    QCOMPARE(bytes.size(), text.size());
    QVERIFY(!bytes.contains('?'));
    QCOMPARE(bytes.left(6), QByteArray::fromHex("50f8ed6c699a")); // Příliš
    QCOMPARE(cp1250::toUnicode(bytes), text);
}

void TestCp1250::outsideCharactersBecomeQuestionMarks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("Cyrillic") << QStringLiteral("Жук") << QByteArray("???");
    QTest::newRow("Latin-1 letters not in the code page") << QStringLiteral("Àñ") << QByteArray("??");
    // A character beyond the basic plane takes two UTF-16 units yet gives a single question mark;
    // each lone surrogate gives one as well.
    QTest::newRow("emoji is one character") << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
    QTest::newRow("two emoji") << QStringLiteral("\U0001F600\U0001F601") << QByteArray("??");
    QTest::newRow("lone high surrogate") << QStringView(u"a\xD83D" "b").toString() << QByteArray("a?b");
    QTest::newRow("lone low surrogate") << QStringView(u"a\xDE00" "b").toString() << QByteArray("a?b");
    QTest::newRow("high surrogate at the end") << QStringView(u"a\xD83D").toString() << QByteArray("a?");
    QTest::newRow("euro is inside") << QStringLiteral("5 €") << QByteArray("5 \x80");
    // A null string encodes to an empty byte array.
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestCp1250::outsideCharactersBecomeQuestionMarks()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    QCOMPARE(cp1250::fromUnicode(text), bytes);
}

void TestCp1250::codeOfAgreesWithTheTableForEveryCharacter()
{
    int mapped = 0;
    // The loop walks all 65536 UTF-16 units, surrogates included, and codeOf must be negative for
    // every unit outside the code page.
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QChar c{char16_t(u)};
        const int code = cp1250::codeOf(c);
        if (code < 0)
            continue;
        ++mapped;
        QVERIFY2(code <= 0xFF, qPrintable(QString::number(u, 16)));
        QCOMPARE(cp1250::toUnicode(QByteArray(1, static_cast<char>(code))), QString(c));
    }
    // Exactly 256 units map, one for each byte, so no two characters share a code.
    QCOMPARE(mapped, 256);
}

void TestCp1250::decodeFileTellsTheEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString kocici = QStringLiteral("Heslo=kočičí");
    QTest::newRow("UTF-8") << kocici.toUtf8() << kocici;
    QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBF") + kocici.toUtf8() << kocici;
    QTest::newRow("UTF-16LE with a byte-order mark")
        << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(kocici.utf16()), kocici.size() * 2)
        << kocici;
    // The CR LF ending stays in the decoded text; decodeFile changes no line ends.
    QTest::newRow("Windows-1250") << cp1250::fromUnicode(kocici + QStringLiteral("\r\n"))
                                  << kocici + QStringLiteral("\r\n");
    // The last byte starts a UTF-8 sequence that the end cuts off: no UTF-8.
    QTest::newRow("Windows-1250 ending in í") << QByteArray("Obec=Doln\xED") << QStringLiteral("Obec=Dolní");
    // The same holds when a different byte starts the cut-off sequence.
    QTest::newRow("Windows-1250 ending in Ý") << QByteArray("Jihlava 5860\xDD") << QStringLiteral("Jihlava 5860Ý");
}

void TestCp1250::decodeFileTellsTheEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // decodeFile gets no hint of the encoding, and each row must come out as the same text.
    QCOMPARE(cp1250::decodeFile(bytes), text);
}

QTEST_GUILESS_MAIN(TestCp1250)
#include "tst_cp1250.moc"
