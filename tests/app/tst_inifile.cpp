// INI files written by people and by Windows programs: saving changes only the
// values set, and leaves every other byte of the file as it was; values read as
// the enterprise system's Windows reader reads them.

#include "app/IniFile.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// Builds the bytes of a UTF-16 file: the little-endian byte-order mark FF FE, then the string's
// UTF-16 code units copied as they lie in memory, two bytes for each unit, so "Ab" gives six bytes
// in all.
QByteArray utf16le(const QString &text)
{
    return QByteArray("\xFF\xFE")
        + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// "Třebíč" and "Žďár" in Windows-1250.
const QByteArray kTrebicCp1250("T\xF8" "eb\xED\xE8");
const QByteArray kZdarCp1250("\x8E\xEF\xE1r");
// The UTF-8 byte-order mark, put in front of the UTF-8 fixture to check that a file which starts
// with it still starts with it after saving.
const QByteArray kBom("\xEF\xBB\xBF");
} // namespace

// Each slot named with _data fills a table of rows, and the slot of the same name without _data
// runs once for each row, reading that row's columns with QFETCH.
class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void savingChangesOnlyTheValueSet_data();
    void savingChangesOnlyTheValueSet();
    void newFile();
    void quotesAsWindowsReadsThem_data();
    void quotesAsWindowsReadsThem();
    void valuesReadBackAsSet_data();
    void valuesReadBackAsSet();
    void permissionsStay_data();
    void permissionsStay();
};

// Columns: the file's bytes before saving, the section, key and value passed to setValue, and the
// exact bytes the file must hold after save.
void TestIniFile::savingChangesOnlyTheValueSet_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    // The fixture mixes ';' and '#' comments, an indented comment, a key above the first section,
    // a key and a section the program does not know, and a value with " ; " inside it.
    const QByteArray commented = "; Trasovka - nastaveni\n"
                                 "# psano rucne\n"
                                 "Volny=radek pred oddilem\n"
                                 "\n"
                                 "[Services]\n"
                                 "; klic od spravce\n"
                                 "ApiKey = stary ; neni komentar\n"
                                 "   # odsazeny komentar\n"
                                 "Neznamy=1\n"
                                 "\n"
                                 "[Neznamy oddil]\n"
                                 "X=y\n";
    // The whole text after '=' is the value, " ; neni komentar" included, so all of it is
    // replaced; the key's spelling and the " = " around it stay, which gives "ApiKey = novy".
    QTest::newRow("comments, unknown keys and sections")
        << commented << "Services" << "ApiKey" << "novy"
        << QByteArray(commented).replace("ApiKey = stary ; neni komentar", "ApiKey = novy");
    // "services" finds [Services]; the new key goes after Neznamy=1, the section's last line that
    // is not blank, so the blank line before [Neznamy oddil] still separates the two sections.
    QTest::newRow("new key after the section's last line, before its blank lines")
        << commented << "services" << "GeocodingUrl" << "http://127.0.0.1:9/"
        << QByteArray(commented).replace("Neznamy=1\n", "Neznamy=1\nGeocodingUrl=http://127.0.0.1:9/\n");
    // A section the file lacks is added at the end, after one blank line, with the file's own LF
    // endings.
    QTest::newRow("new section at the end")
        << commented << "TRuzaZeduzovFrm" << "Left" << "10"
        << commented + "\n[TRuzaZeduzovFrm]\nLeft=10\n";
    // Section and key names match without regard to case, and the file keeps its own spelling
    // "[logon]" and "ip".
    QTest::newRow("names differ in case only")
        << QByteArray("[logon]\nip=1\n") << "LogOn" << "IP" << "2" << QByteArray("[logon]\nip=2\n");
    // [A] and [a] are one section; only the first k, the one a read returns, is changed, and [B]'s
    // k and the later k=2 stay as they were.
    QTest::newRow("first of two equal keys, as read")
        << QByteArray("[A]\nk=1\n[B]\nk=9\n[a]\nk=2\n") << "A" << "K" << "3"
        << QByteArray("[A]\nk=3\n[B]\nk=9\n[a]\nk=2\n");
    // k=1 stands above every section header, so it belongs to no section, and [A] gets a k of its
    // own.
    QTest::newRow("a key before the first section is no key of a section")
        << QByteArray("k=1\n[A]\n") << "A" << "k" << "2" << QByteArray("k=1\n[A]\nk=2\n");
    // With no key yet, the new line goes directly under the header, and the blank line that
    // followed the header stays after it.
    QTest::newRow("empty section at the end")
        << QByteArray("[A]\n\n") << "A" << "k" << "2" << QByteArray("[A]\nk=2\n\n");
    // The new line gets a break before it but none after, so the file still ends without a line
    // ending.
    QTest::newRow("no line ending after the last line")
        << QByteArray("[A]\nk=1") << "A" << "j" << "2" << QByteArray("[A]\nk=1\nj=2");
    // A new section after a last line with no ending gets the break and a blank line before its
    // header, and the file still ends without a line ending.
    QTest::newRow("no line ending, new section")
        << QByteArray("[A]\nk=1") << "B" << "j" << "2" << QByteArray("[A]\nk=1\n\n[B]\nj=2");
    // The file already ends in a blank line, so no second one is added before [B].
    QTest::newRow("blank line already before the new section")
        << QByteArray("[A]\nk=1\n\n") << "B" << "j" << "2" << QByteArray("[A]\nk=1\n\n[B]\nj=2\n");

    // A file with CRLF endings: every line that is added uses CRLF too.
    const QByteArray crlf = "; hlavicka\r\n[LogOn]\r\nIP=10.0.0.1\r\n\r\n[Jine]\r\nk=v\r\n";
    QTest::newRow("CRLF, changed value")
        << crlf << "Jine" << "k" << "w" << QByteArray(crlf).replace("k=v", "k=w");
    QTest::newRow("CRLF, new key")
        << crlf << "LogOn" << "User" << "u"
        << QByteArray(crlf).replace("IP=10.0.0.1\r\n", "IP=10.0.0.1\r\nUser=u\r\n");
    QTest::newRow("CRLF, new section") << crlf << "Nove" << "a" << "b" << crlf + "\r\n[Nove]\r\na=b\r\n";

    // The fixture is built from the Windows-1250 byte constants; its bytes are not valid UTF-8, so
    // it is read as Windows-1250 and saved in it again.
    const QByteArray cp1250 = "; Sklad " + kTrebicCp1250 + "\r\n[Sklad]\r\nMisto=" + kZdarCp1250 + "\r\nPSC=591 01\r\n";
    QTest::newRow("Windows-1250 stays")
        << cp1250 << "Sklad" << "PSC" << "674 01"
        << QByteArray(cp1250).replace("591 01", "674 01");
    // The Unicode value is encoded to Windows-1250, so the saved bytes equal kTrebicCp1250.
    QTest::newRow("Windows-1250 value")
        << cp1250 << "Sklad" << "Misto" << "Třebíč"
        << QByteArray(cp1250).replace(kZdarCp1250, kTrebicCp1250);
    // Once one character has no Windows-1250 byte, the whole file is written as UTF-8 without a
    // byte-order mark, the untouched comment line included.
    QTest::newRow("a character Windows-1250 lacks makes the file UTF-8")
        << cp1250 << "Sklad" << "Misto" << "Třebíč ✓"
        << QStringLiteral("; Sklad Třebíč\r\n[Sklad]\r\nMisto=Třebíč ✓\r\nPSC=591 01\r\n").toUtf8();
    // Only the line of k is rewritten; the comment line's bytes go through reading and saving
    // unchanged.
    QTest::newRow("Windows-1250 bytes without a character stay")
        << QByteArray("; \x81\x83\x88\x90\x98\n[A]\nk=1\n") << "A" << "k" << "2"
        << QByteArray("; \x81\x83\x88\x90\x98\n[A]\nk=2\n");

    // 'í' (0xED) starts a three-byte UTF-8 sequence: a file ending with it is
    // Windows-1250 all the same.
    QTest::newRow("Windows-1250 ending in a letter that starts a UTF-8 sequence")
        << QByteArray("[LogOn]\r\nObec=Doln\xED") << "LogOn" << "User" << "dispečer"
        << QByteArray("[LogOn]\r\nObec=Doln\xED\r\nUser=dispe\xE8" "er");

    // "píšťala" in Windows-1250 (70 ED 9A 9D ...) is valid UTF-8; once the only
    // byte that was not goes, the file would read as UTF-8, so it is written so.
    QTest::newRow("Windows-1250 that would read as UTF-8 becomes UTF-8")
        << QByteArray("[A]\r\nnastroj=p\xED\x9A\x9D" "ala\r\nk=\xE8\r\n") << "A" << "k" << "c"
        << QStringLiteral("[A]\r\nnastroj=píšťala\r\nk=c\r\n").toUtf8();

    // UTF-8 without a byte-order mark, since "Třebíč" in it is not ASCII.
    const QByteArray utf8 = QStringLiteral("; Sklad Třebíč\n[Sklad]\nMisto=Jihlava\n").toUtf8();
    QTest::newRow("UTF-8 without a byte-order mark stays so")
        << utf8 << "Sklad" << "Misto" << "Žďár"
        << QByteArray(utf8).replace("Jihlava", QStringLiteral("Žďár").toUtf8());
    QTest::newRow("UTF-8 keeps its byte-order mark")
        << kBom + utf8 << "Sklad" << "Misto" << "Žďár"
        << kBom + QByteArray(utf8).replace("Jihlava", QStringLiteral("Žďár").toUtf8());
    // A file that starts with FF FE is read as UTF-16 and written back in UTF-16 with the same
    // mark.
    QTest::newRow("UTF-16 stays UTF-16")
        << utf16le(QStringLiteral("[Sklad]\r\nMisto=Jihlava\r\n")) << "Sklad" << "Misto" << "Žďár"
        << utf16le(QStringLiteral("[Sklad]\r\nMisto=Žďár\r\n"));
}

// Each row is checked twice: a save with nothing set must return the original bytes, then a save
// after one setValue must give the expected bytes and be read back as the value that was set.
void TestIniFile::savingChangesOnlyTheValueSet()
{
    QFETCH(QByteArray, original);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = writeFile(dir, "trasovka.INI", original);

    // No setValue: saving must give back the file byte for byte, whatever its line endings and
    // encoding.
    IniFile unchanged(path);
    QVERIFY(unchanged.save());
    QCOMPARE(readFile(path), original);

    IniFile ini(path);
    ini.setValue(section, key, value);
    QString error;
    QVERIFY2(ini.save(&error), qPrintable(error));
    QCOMPARE(readFile(path), expected);
    // A new IniFile reads the file again, so the value must survive both writing and reading.
    QCOMPARE(IniFile(path).value(section, key), value);
}

// The file does not exist yet, so existed() is false and save creates it.
void TestIniFile::newFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("trasovka.INI");
    IniFile ini(path);
    QVERIFY(!ini.existed());
    ini.setValue("TRuzaZeduzovFrm", "suiEdit1_Text", "12,15");
    ini.setValue("TRuzaZeduzovFrm", "Left", "10");
    ini.setValue("Services", "ApiKey", "k");
    QVERIFY(ini.save());
    // Keys follow the order of setValue within their section; sections are parted by one blank
    // line, and a new file uses LF endings.
    QCOMPARE(readFile(path), QByteArray("[TRuzaZeduzovFrm]\nsuiEdit1_Text=12,15\nLeft=10\n\n[Services]\nApiKey=k\n"));
}

// written is what follows "Password=" in the file; read is what value() must return.
void TestIniFile::quotesAsWindowsReadsThem_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("read");
    QTest::newRow("double quotes") << QByteArray("\"heslo\"") << "heslo";
    QTest::newRow("single quotes") << QByteArray("'heslo'") << "heslo";
    QTest::newRow("empty double quotes") << QByteArray("\"\"") << "";
    QTest::newRow("empty single quotes") << QByteArray("''") << "";
    QTest::newRow("one quote alone") << QByteArray("\"") << "\"";
    QTest::newRow("only at the start") << QByteArray("\"heslo") << "\"heslo";
    QTest::newRow("only at the end") << QByteArray("heslo'") << "heslo'";
    QTest::newRow("different quotes") << QByteArray("\"heslo'") << "\"heslo'";
    QTest::newRow("inside") << QByteArray("a\"b") << "a\"b";
    QTest::newRow("inside and around") << QByteArray("\"a\"b\"c\"") << "a\"b\"c";
    // One pair of equal quotes at both ends is taken off, and only once: "\"\"x\"\"" loses its
    // outer pair and gives "\"x\"".
    QTest::newRow("doubled pair") << QByteArray("\"\"x\"\"") << "\"x\"";
    // The value starts with a quote but ends with 'y', so nothing is taken off.
    QTest::newRow("quoted start only") << QByteArray("'x'y") << "'x'y";
    QTest::newRow("blanks outside go, inside stay") << QByteArray("  \" tajne \"  ") << " tajne ";
    QTest::newRow("commas, equals, semicolon") << QByteArray("\"a,b=c;d#e\"") << "a,b=c;d#e";
}

void TestIniFile::quotesAsWindowsReadsThem()
{
    QFETCH(QByteArray, written);
    QFETCH(QString, read);
    QTemporaryDir dir;
    // SQLport is quoted too, so readInteger must take off its quotes before it gives 3307 instead
    // of the default 3306.
    const QString path = writeFile(dir, "zemdat05.ini", "[LogOn]\r\nPassword=" + written + "\r\nSQLport=\"3307\"\r\n");
    const IniFile ini(path);
    QCOMPARE(ini.value("LogOn", "Password"), read);
    QCOMPARE(ini.readInteger("LogOn", "SQLport", 3306), 3307);
}

// value is passed to setValue, read is what a new reader returns, and line is the exact line saved
// for k.
void TestIniFile::valuesReadBackAsSet_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("read"); // what the next reader sees
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("plain") << "12, 15 \"Žďár\"" << "12, 15 \"Žďár\"" << QStringLiteral("k=12, 15 \"Žďár\"").toUtf8();
    QTest::newRow("blank at the start") << " 12" << " 12" << QByteArray("k=\" 12\"");
    QTest::newRow("blank at the end") << "12 " << "12 " << QByteArray("k=\"12 \"");
    // A value that starts and ends with a quote gets one more pair of double quotes, which reading
    // takes off, so "\"12\"" comes back as "\"12\"".
    QTest::newRow("in double quotes") << "\"12\"" << "\"12\"" << QByteArray("k=\"\"12\"\"");
    QTest::newRow("in single quotes") << "'12'" << "'12'" << QByteArray("k=\"'12'\"");
    QTest::newRow("two quotes") << "\"\"" << "\"\"" << QByteArray("k=\"\"\"\"");
    // A lone quote, or a quote at one end only, is written bare, since reading keeps such quotes
    // anyway.
    QTest::newRow("one quote") << "\"" << "\"" << QByteArray("k=\"");
    QTest::newRow("quote at one end") << "\"12" << "\"12" << QByteArray("k=\"12");
    QTest::newRow("empty") << "" << "" << QByteArray("k=");
    // A line break would start a line of its own: here a section and a key.
    QTest::newRow("line breaks") << "x\r\n[LogOn]\nPassword=zlo\r" << "x [LogOn] Password=zlo "
                                 << QByteArray("k=\"x [LogOn] Password=zlo \"");
}

// The file holds a [LogOn] section so that a value smuggling a Password line into it would show.
void TestIniFile::valuesReadBackAsSet()
{
    QFETCH(QString, value);
    QFETCH(QString, read);
    QFETCH(QByteArray, line);
    QTemporaryDir dir;
    const QString path = writeFile(dir, "trasovka.INI", "[LogOn]\nUser=u\n[A]\nk=old\n");
    IniFile ini(path);
    ini.setValue("A", "k", value);
    QVERIFY(ini.save());
    // Only the line of k may change; the lines before it stay as they were.
    QCOMPARE(readFile(path), "[LogOn]\nUser=u\n[A]\n" + line + "\n");
    const IniFile again(path);
    QCOMPARE(again.value("A", "k"), read);
    // The line breaks became spaces, so no Password key ended up in LogOn.
    QVERIFY(!again.value("LogOn", "Password"));
}

// Each row sets the file's mode before saving, and the save must keep it.
void TestIniFile::permissionsStay_data()
{
    QTest::addColumn<QFile::Permissions>("permissions");
    QTest::newRow("owner only") << (QFile::ReadOwner | QFile::WriteOwner);
    QTest::newRow("group reads") << (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // Shared with the group and others: more than a new file gets by default.
    QTest::newRow("everyone writes") << (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                                         | QFile::ReadOther | QFile::WriteOther);
}

void TestIniFile::permissionsStay()
{
    QFETCH(QFile::Permissions, permissions);
    QTemporaryDir dir;
    const QString path = writeFile(dir, "trasovka.INI", "[A]\nk=1\n");
    QVERIFY(QFile::setPermissions(path, permissions));
    IniFile ini(path);
    ini.setValue("A", "k", "2");
    QVERIFY(ini.save());
    QCOMPARE(readFile(path), QByteArray("[A]\nk=2\n"));
    // The User bits describe the rights of whoever runs the test, so they are masked out, and only
    // the owner, group and other bits must equal the mode that was set.
    QCOMPARE(QFile::permissions(path) & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             permissions);
}

// No widgets are needed, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
