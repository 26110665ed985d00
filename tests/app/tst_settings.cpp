// The enterprise settings file and the program's own INI: values arrive exactly
// as written, defaults stand in for what is missing, and the stored header
// values come back (with their handlers run) at the next start.

#include "app/IniFile.h"
#include "support/TestFiles.h"
#include "app/Settings.h"
#include "app/ui/FormStorage.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace trasovka;
using namespace trasovka::test;

namespace {
// A control whose value is an item number, like the map type choice.
class ItemIndexHolder : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)
public:
    using QWidget::QWidget;
    int itemIndex() const { return m_index; }
    void setItemIndex(int i) { m_index = i; }

private:
    // Starts at 0, the value a form keeps when nothing is restored into it.
    int m_index = 0;
};
} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void enterpriseValuesArriveExactly_data();
    void enterpriseValuesArriveExactly();
    void defaults_data();
    void defaults();
    void windowsFilesInCp1250();
    void serviceSettings();
    void settingsFilesOfAnInstalledProgram_data();
    void settingsFilesOfAnInstalledProgram();
    void storedValuesRoundTrip();
    void restoringRunsChangeHandlersInOrder();
    void missingProgramIniKeepsInitialStates();
    void unwritableIniIsReportedNotLost();
};

void TestSettings::enterpriseValuesArriveExactly_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("password");
    // Each row puts one Password line into the LogOn section. A comma is not a separator, so the
    // value stays whole.
    QTest::newRow("commas") << QByteArray("Password=a,b,c") << QStringLiteral("a,b,c");
    // One pair of quotes around the whole value goes, as with Windows' own reader.
    QTest::newRow("double quotes") << QByteArray("Password=\"quoted\"") << QStringLiteral("quoted");
    // Only the outer pair of double quotes goes. The inner quote and the comma stay, so "a"b,c"
    // reads as a"b,c.
    QTest::newRow("quotes inside quotes") << QByteArray("Password=\"a\"b,c\"") << QStringLiteral("a\"b,c");
    // Single quotes are kept as written; only double quotes around the whole value are taken off.
    QTest::newRow("single quotes") << QByteArray("Password='x'y") << QStringLiteral("'x'y");
    QTest::newRow("backslashes") << QByteArray("Password=C:\\tmp\\n\\") << QStringLiteral("C:\\tmp\\n\\");
    QTest::newRow("equals signs") << QByteArray("Password=a=b==c") << QStringLiteral("a=b==c");
    // Semicolon and hash inside a value do not start a comment.
    QTest::newRow("semicolon and hash") << QByteArray("Password=a;b#c") << QStringLiteral("a;b#c");
    QTest::newRow("czech utf-8") << QByteArray("Password=Žluťoučký kůň") << QStringLiteral("Žluťoučký kůň");
    // Blanks around both the key and the value are trimmed, so "Password =  tajne  " gives
    // "tajne".
    QTest::newRow("blanks around") << QByteArray("Password =  tajne  ") << QStringLiteral("tajne");
    QTest::newRow("percent") << QByteArray("Password=100%") << QStringLiteral("100%");
    QTest::newRow("empty") << QByteArray("Password=") << QString();
}

void TestSettings::enterpriseValuesArriveExactly()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, password);
    QTemporaryDir dir;
    // A Password in an earlier [Other] section is written first, so a match proves that only the
    // LogOn section is read. The lines end in CRLF.
    const QString path = writeFile(dir, "zemdat05.ini",
                                   "[Other]\r\nPassword=wrong\r\n[LogOn]\r\nIP=10.1.2.3\r\nUser=dispecer\r\n" + line
                                       + "\r\nSQLport=3307\r\nDatabase=zemdat2\r\n");
    const DbParams p = readEnterpriseSettings(path);
    QCOMPARE(p.password, password);
    QCOMPARE(p.host, QStringLiteral("10.1.2.3"));
    QCOMPARE(p.user, QStringLiteral("dispecer"));
    QCOMPARE(p.port, 3307);
    QCOMPARE(p.database, QStringLiteral("zemdat2"));
}

void TestSettings::defaults_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::newRow("no file") << QByteArray() << "0.0.0.0" << 3306 << "zemdat";
    QTest::newRow("no section") << QByteArray("[Jine]\nIP=1.2.3.4\n") << "0.0.0.0" << 3306 << "zemdat";
    QTest::newRow("port and database missing") << QByteArray("[LogOn]\nIP=db.local\nUser=u\n") << "db.local" << 3306
                                               << "zemdat";
    // A port that is not a number falls back to 3306 rather than being partly parsed.
    QTest::newRow("port not a number") << QByteArray("[logon]\nSQLport=33o6\n") << "0.0.0.0" << 3306 << "zemdat";
    // Blanks around a number are trimmed, so " 3310 " gives 3310.
    QTest::newRow("port with blanks") << QByteArray("[LogOn]\nSQLport= 3310 \n") << "0.0.0.0" << 3310 << "zemdat";
    QTest::newRow("garbage lines") << QByteArray("\x01\x02 nonsense\n=x\n[LogOn\nIP=9.9.9.9\n[LogOn]\nDatabase=z\n")
                                   << "0.0.0.0" << 3306 << "z";
}

void TestSettings::defaults()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QTemporaryDir dir;
    // An empty row means no file is written at all, and a path that does not exist is read.
    const QString path = content.isEmpty() ? dir.filePath("missing.ini") : writeFile(dir, "zemdat05.ini", content);
    const DbParams p = readEnterpriseSettings(path);
    QCOMPARE(p.host, host);
    QCOMPARE(p.port, port);
    QCOMPARE(p.database, database);
}

void TestSettings::windowsFilesInCp1250()
{
    QTemporaryDir dir;
    // "Heslo Řepa" written by a Windows program: Ř is 0xD8 in Windows-1250.
    const QString path = writeFile(dir, "zemdat05.ini", QByteArray("[LogOn]\r\nPassword=Heslo \xD8" "epa\r\n"));
    // Together with the UTF-8 row of the first test, this shows the reader accepts both encodings.
    QCOMPARE(readEnterpriseSettings(path).password, QStringLiteral("Heslo Řepa"));
}

void TestSettings::serviceSettings()
{
    QTemporaryDir dir;
    // With no file, the API key is empty and the geocoding URL keeps its default path.
    const ServiceSettings defaults = readServiceSettings(dir.filePath("none.INI"));
    QVERIFY(defaults.apiKey.isEmpty());
    QVERIFY(defaults.geocodingUrl.endsWith("/maps/api/geocode/xml"));
    QVERIFY(defaults.distanceMatrixUrl.isEmpty()); // the provider's own address

    const QString path = writeFile(dir, "trasovka.INI",
                                   "[Services]\nGeocodingUrl=http://127.0.0.1:9/maps/api/geocode/xml\nApiKey=k,e=y\n");
    const ServiceSettings s = readServiceSettings(path);
    QCOMPARE(s.geocodingUrl, QStringLiteral("http://127.0.0.1:9/maps/api/geocode/xml"));
    QCOMPARE(s.apiKey, QStringLiteral("k,e=y"));
    // A key the file does not set keeps its default.
    QCOMPARE(s.distanceMatrixUrl, defaults.distanceMatrixUrl);

    // Days of the leg cache: 30 unless set, 0 turns it off, nothing below 0.
    QCOMPARE(defaults.distanceCacheDays, 30);
    // The pairs are: "7" gives 7, "0" gives 0 (turned off), "-5" is raised to 0, and "x" is not a
    // number so it gives the default 30.
    for (const auto &[text, days] : {std::pair{"7", 7}, std::pair{"0", 0}, std::pair{"-5", 0}, std::pair{"x", 30}}) {
        const QString ini = writeFile(dir, "days.INI", QByteArray("[Services]\nDistanceCacheDays=") + text + '\n');
        QCOMPARE(readServiceSettings(ini).distanceCacheDays, days);
    }
}

// An installed program lives in /usr/lib/trasovka: the folder above it is the
// system's, so the administrator may put both files in /etc/trasovka instead.
// The program's own places win; without either file they are the ones named.
void TestSettings::settingsFilesOfAnInstalledProgram_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("enterprise");
    QTest::addColumn<QString>("program");
    // All paths are relative to the temporary root. The program folder is lib/trasovka and the
    // system folder is etc. With neither file present, each path falls back to the program's own
    // place.
    QTest::newRow("none") << QStringList{} << "lib/zemdat05.ini" << "lib/trasovka/trasovka.INI";
    QTest::newRow("system folder") << QStringList{"etc/zemdat05.ini", "etc/trasovka.INI"} << "etc/zemdat05.ini"
                                   << "etc/trasovka.INI";
    QTest::newRow("beside wins") << QStringList{"etc/zemdat05.ini", "lib/zemdat05.ini", "etc/trasovka.INI",
                                                "lib/trasovka/trasovka.INI"}
                                 << "lib/zemdat05.ini" << "lib/trasovka/trasovka.INI";
    // Each file is chosen on its own: the enterprise file beside the program, the program INI from
    // the system folder.
    QTest::newRow("one of each") << QStringList{"lib/zemdat05.ini", "etc/trasovka.INI"} << "lib/zemdat05.ini"
                                 << "etc/trasovka.INI";
}

void TestSettings::settingsFilesOfAnInstalledProgram()
{
    QFETCH(QStringList, files);
    QFETCH(QString, enterprise);
    QFETCH(QString, program);
    QTemporaryDir root;
    // Both folders must exist before the listed files can be written into them.
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("lib/trasovka")) && QDir(root.path()).mkpath(QStringLiteral("etc")));
    for (const QString &file : files)
        writeFile(root, file, "[LogOn]\n");
    // The program folder is passed with a trailing slash. The enterprise file is expected in the
    // folder above it, lib.
    const QString programFolder = root.filePath(QStringLiteral("lib/trasovka/"));
    const QString systemFolder = root.filePath(QStringLiteral("etc"));
    QCOMPARE(enterpriseSettingsPath(programFolder, systemFolder), root.filePath(enterprise));
    QCOMPARE(programIniPath(programFolder, QStringLiteral("trasovka"), systemFolder), root.filePath(program));
}

namespace {
// A small window whose controls carry the object names the stored keys refer to. Two of its change
// handlers write to `handlerLog`.
struct Form {
    QWidget window;
    QLineEdit *edit;
    QCheckBox *check;
    QRadioButton *first;
    QRadioButton *second;
    ItemIndexHolder *choice;
    QStringList handlerLog;

    Form()
    {
        auto *layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        edit->setObjectName("suiEdit1");
        check = new QCheckBox(&window);
        check->setObjectName("suiCheckBox1");
        first = new QRadioButton(&window);
        first->setObjectName("suiRadioButton1");
        // The first radio starts checked. Restoring must uncheck it when the second is stored as
        // checked.
        first->setChecked(true);
        second = new QRadioButton(&window);
        second->setObjectName("suiRadioButton2");
        choice = new ItemIndexHolder(&window);
        choice->setObjectName("RadioGroup1");
        for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(check), static_cast<QWidget *>(first),
                           static_cast<QWidget *>(second), static_cast<QWidget *>(choice)})
            layout->addWidget(w);
        // The handler logs the edit's text at the moment it runs. So the log shows whether the
        // centres were restored before the check box.
        QObject::connect(check, &QCheckBox::toggled, &window,
                         [this](bool on) { handlerLog << QStringLiteral("filtr %1 centres=%2").arg(on).arg(edit->text()); });
        // Only the second radio's changes are logged. The first radio's changes leave no trace.
        QObject::connect(second, &QRadioButton::toggled, &window,
                         [this](bool on) { handlerLog << QStringLiteral("DL %1").arg(on); });
    }
};

// Each entry pairs an INI key with a control's object name and the kind of value stored. The list
// order is the order the tests expect restoring to follow.
QList<FormStorage::StoredValue> formValues()
{
    using K = FormStorage::Kind;
    return {{"suiEdit1_Text", "suiEdit1", K::Text},
            {"suiCheckBox1_Checked", "suiCheckBox1", K::Checked},
            {"suiRadioButton1_Checked", "suiRadioButton1", K::Checked},
            {"suiRadioButton2_Checked", "suiRadioButton2", K::Checked},
            {"RadioGroup1_ItemIndex", "RadioGroup1", K::ItemIndex}};
}
} // namespace

void TestSettings::storedValuesRoundTrip()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("trasovka.INI");
    // The file already holds a Services section, so that saving can be shown to leave it alone.
    writeFile(dir, "trasovka.INI", "[Services]\nApiKey=secret-stays\n");
    {
        // The first form and its storage are destroyed at the end of this block, before the file
        // is read back.
        Form form;
        // Text with a comma, quotes and Czech letters must be stored and read back unchanged.
        form.edit->setText(QStringLiteral("12, 15 \"Žďár\""));
        form.check->setChecked(true);
        form.second->setChecked(true);
        form.choice->setItemIndex(1);
        form.window.setGeometry(40, 50, 640, 480);
        FormStorage storage(&form.window, ini, "TRuzaZeduzovFrm");
        storage.setStoredValues(formValues());
        QVERIFY(storage.save());
    }
    const IniFile file(ini);
    QCOMPARE(file.value("TRuzaZeduzovFrm", "suiEdit1_Text"), QStringLiteral("12, 15 \"Žďár\""));
    // Check states are stored as "True" and "False".
    QCOMPARE(file.value("TRuzaZeduzovFrm", "suiCheckBox1_Checked"), QStringLiteral("True"));
    // Checking the second radio unchecked the first, since both share a parent. So the first is
    // stored as False.
    QCOMPARE(file.value("TRuzaZeduzovFrm", "suiRadioButton1_Checked"), QStringLiteral("False"));
    QCOMPARE(file.value("TRuzaZeduzovFrm", "suiRadioButton2_Checked"), QStringLiteral("True"));
    QCOMPARE(file.value("TRuzaZeduzovFrm", "RadioGroup1_ItemIndex"), QStringLiteral("1"));
    // Other sections of the file are left as they were.
    QCOMPARE(file.value("Services", "ApiKey"), QStringLiteral("secret-stays"));

    // A fresh form starts from its constructor states, so every value compared below comes from
    // the file.
    Form again;
    FormStorage storage(&again.window, ini, "TRuzaZeduzovFrm");
    storage.setStoredValues(formValues());
    storage.restore();
    QCOMPARE(again.edit->text(), QStringLiteral("12, 15 \"Žďár\""));
    QVERIFY(again.check->isChecked());
    QVERIFY(again.second->isChecked());
    QVERIFY(!again.first->isChecked());
    QCOMPARE(again.choice->itemIndex(), 1);
    QCOMPARE(again.window.geometry().size(), QSize(640, 480));
}

void TestSettings::restoringRunsChangeHandlersInOrder()
{
    QTemporaryDir dir;
    const QString ini = writeFile(dir, "trasovka.INI",
                                  "[TRuzaZeduzovFrm]\nsuiEdit1_Text=12\nsuiCheckBox1_Checked=True\n"
                                  "suiRadioButton1_Checked=False\nsuiRadioButton2_Checked=True\n");
    Form form;
    FormStorage storage(&form.window, ini, "TRuzaZeduzovFrm");
    storage.setStoredValues(formValues());
    // The file holds no RadioGroup1 key, so only the four keys it has are restored.
    storage.restore();
    // The variety box's handler sees the centres already restored, and runs
    // before the document kind is restored.
    QCOMPARE(form.handlerLog, QStringList({"filtr 1 centres=12", "DL 1"}));
}

void TestSettings::missingProgramIniKeepsInitialStates()
{
    QTemporaryDir dir;
    Form form;
    FormStorage storage(&form.window, dir.filePath("none.INI"), "TRuzaZeduzovFrm");
    storage.setStoredValues(formValues());
    // With no file, `restore` changes no control, so no handler runs and the log stays empty.
    storage.restore();
    QVERIFY(form.first->isChecked());
    QVERIFY(!form.check->isChecked());
    QVERIFY(form.edit->text().isEmpty());
    QVERIFY(form.handlerLog.isEmpty());
}

void TestSettings::unwritableIniIsReportedNotLost()
{
    QTemporaryDir dir;
    // A folder where the file should be: unwritable even for root.
    QVERIFY(QDir(dir.path()).mkdir("trasovka.INI"));
    Form form;
    FormStorage storage(&form.window, dir.filePath("trasovka.INI"), "TRuzaZeduzovFrm");
    storage.setStoredValues(formValues());
    QString error;
    // `save` returns false and fills the error text instead of failing without a word.
    QVERIFY(!storage.save(&error));
    QVERIFY(!error.isEmpty());
    // `saved()` stays false after the failed save.
    QVERIFY(!storage.saved());
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
