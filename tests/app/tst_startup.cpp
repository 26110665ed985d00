// Start-up and the ordered close of the main window, with the real embedded
// browser: the header waits for the browser, closing lets the browser go before
// the window, and every way of ending the program saves the stored values.

#include "app/IniFile.h"
#include "app/TerminationSignals.h"
#include "app/Version.h"
#include "app/ui/AppIcon.h"
#include "app/ui/BrowserEngine.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/InputQuery.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/ModalDialogs.h"
#include "app/ui/StatusPanels.h"
#include "data/ui/FilterHeader.h"
#include "map/ui/MapPageController.h"
#include "shell/ProgramTables.h"
#include "support/AppFixture.h"
#include "support/Prompts.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <signal.h>

using namespace trasovka;
using namespace trasovka::test;

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void startsAndEnablesHeaderOnceBrowserExists();
    void closeHandshakeLetsBrowserGoFirst();
    void storedValuesAreRestoredBeforeFirstShow();
    void closesWhenNoBrowserWasEverCreated();
    void databaseDownStillStartsAndCloses();
    void missingTemplateKeepsDefaultPage();
    void unwritableMapPageIsReported();
    void unwritableSettingsAreReportedOnce();
    void terminationSignalClosesInOrder();
    void terminationClosesWhateverIsOpen_data();
    void terminationClosesWhateverIsOpen();
    void programEndsOnSignalAtStartupBox();
    void programWithoutItsDataFolderSaysWhichAndEnds();
    void focusWarningNeverShowsPasswords();
    void pageCannotReadLocalFiles();
    void mapaVyberIsCreatedOnceAndKept();
    void mapaVyberIsCreatedWhenTheDatabaseComesBack();
    void furtherBrowserWindowsDoNotHoldUpTheMainOne();

private:
    std::unique_ptr<BrowserEngine> m_engine;
};

void TestStartup::initTestCase()
{
    m_engine = std::make_unique<BrowserEngine>();
}

void TestStartup::cleanupTestCase()
{
    m_engine.reset();
}

void TestStartup::init()
{
    // Against the enterprise-like server only the table the program makes
    // depends on the server's settings.
    const QByteArray name = QTest::currentTestFunction();
    if (TestDatabase::enterpriseServer() && !name.startsWith("mapaVyber"))
        QSKIP("does not depend on the server's settings");
}

namespace {
// Counts the events of one type that reach the object it watches.
class EventCounter : public QObject {
public:
    explicit EventCounter(QEvent::Type type) : m_type(type) {}
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

QWidget *navPanel(QWidget *w)
{
    return w->findChild<QWidget *>(QStringLiteral("NavControlPnl"));
}

// The panel the main browser lives in; it goes once the browser has let go.
QPointer<QWidget> browserPanel(QWidget *w)
{
    return w->findChild<QWidget *>(QStringLiteral("CEFWindowParent1"));
}

// Whether closing has begun: from then on the window shows no status texts.
bool showsStatusTexts(TRuzaZeduzovFrm &w)
{
    const QString probe = QStringLiteral("zkouška stavového textu");
    const QString before = panel(&w, 1);
    w.ShowStatusText(probe);
    const bool shown = panel(&w, 1) == probe;
    w.ShowStatusText(before);
    return shown;
}

} // namespace

void TestStartup::startsAndEnablesHeaderOnceBrowserExists()
{
    Prompts prompts;
    AppFixture app;
    auto w = app.makeWindow(m_engine->profile());
    QCOMPARE(prompts.count(), 0); // the database was reached
    QVERIFY(!navPanel(w.get())->isEnabled());
    QVERIFY(!browser(w.get())->Initialized());
    w->show();
    // The first show creates the browser; the header follows once it exists.
    QVERIFY(browser(w.get())->Initialized());
    QVERIFY(!navPanel(w.get())->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(navPanel(w.get())->isEnabled(), 20000);
    // The first document set (empty) leads to the map page of the template.
    QTRY_COMPARE_WITH_TIMEOUT(w->windowTitle(), QStringLiteral("Trasovka - Mapa"), 20000);
    QCOMPARE(prompts.texts(), QStringList());

    // The header's "?" names the program and its version.
    w->findChild<QToolButton *>(QStringLiteral("aboutButton"))->click();
    QCOMPARE(prompts.captions(), QStringList{QStringLiteral("O programu")});
    QVERIFY2(prompts.texts().first().startsWith(QStringLiteral("Trasovka %1\n").arg(QLatin1String(kVersion))),
             qPrintable(prompts.texts().first()));
    QVERIFY(closeFully(*w));
}

void TestStartup::closeHandshakeLetsBrowserGoFirst()
{
    AppFixture app;
    auto w = app.makeWindow(m_engine->profile());
    w->show();
    QTRY_VERIFY_WITH_TIMEOUT(navPanel(w.get())->isEnabled(), 20000);

    const QPointer<QWidget> panel = browserPanel(w.get());
    QVERIFY(panel);
    QVERIFY(showsStatusTexts(*w));
    QSignalSpy closed(w.get(), &TRuzaZeduzovFrm::closed);
    QVERIFY(!w->close()); // the first request only starts closing
    QVERIFY(!showsStatusTexts(*w));
    QVERIFY(!w->isVisible());
    QCOMPARE(closed.count(), 0);
    QVERIFY(panel); // the panel stays until the browser lets go
    QVERIFY(!w->close()); // a second request meanwhile does nothing more
    QVERIFY(!w->isVisible());
    QCOMPARE(closed.count(), 0);

    QVERIFY(closed.wait(20000));
    QVERIFY(panel.isNull());
    QCOMPARE(browser(w.get())->BrowserId(), 0);
    QCOMPARE(closed.count(), 1);

    const IniFile ini(app.paths.programIni);
    for (const char *key : {"suiEdit1_Text", "suiEdit2_Text", "suiCheckBox1_Checked", "suiCheckBox2_Checked",
                            "suiCheckBox3_Checked", "suiCheckBox4_Checked", "suiCheckBox5_Checked",
                            "suiRadioButton1_Checked", "suiRadioButton2_Checked", "RadioGroup1_ItemIndex"})
        QVERIFY2(ini.value("TRuzaZeduzovFrm", key).has_value(), key);
    QCOMPARE(ini.value("TRuzaZeduzovFrm", "suiRadioButton1_Checked"), QStringLiteral("True"));
    QCOMPARE(ini.value("TRuzaZeduzovFrm", "suiCheckBox2_Checked"), QStringLiteral("False"));
    QCOMPARE(ini.value("TRuzaZeduzovFrm", "RadioGroup1_ItemIndex"), QStringLiteral("0"));
}

void TestStartup::storedValuesAreRestoredBeforeFirstShow()
{
    AppFixture app;
    app.writeProgramIni("[TRuzaZeduzovFrm]\nsuiEdit1_Text=12\nsuiEdit2_Text=Žďár nad Sázavou\n"
                        "suiCheckBox2_Checked=True\nsuiRadioButton1_Checked=False\nsuiRadioButton2_Checked=True\n"
                        "RadioGroup1_ItemIndex=1\n");
    auto w = app.makeWindow(m_engine->profile());
    w->show();
    // " DL" restored: the state boxes are usable (once the header is) and the
    // stock box is not, before any refresh.
    QVERIFY(part<QRadioButton>(header(w.get()), "suiRadioButton2")->isChecked());
    QVERIFY(part<QCheckBox>(header(w.get()), "suiCheckBox2")->isEnabledTo(navPanel(w.get())));
    QVERIFY(part<QCheckBox>(header(w.get()), "suiCheckBox2")->isChecked());
    QVERIFY(part<QCheckBox>(header(w.get()), "suiCheckBox3")->isEnabledTo(navPanel(w.get())));
    QVERIFY(!part<QCheckBox>(header(w.get()), "suiCheckBox5")->isEnabledTo(navPanel(w.get())));
    QCOMPARE(part<QLineEdit>(header(w.get()), "suiEdit1")->text(), QStringLiteral("12"));
    // The store place for routes is taken at the first show, folded.
    QCOMPARE(w->sklad(), QStringLiteral("Zdar nad Sazavou,Cesko"));
    QVERIFY(closeFully(*w));
    QCOMPARE(IniFile(app.paths.programIni).value("TRuzaZeduzovFrm", "suiRadioButton2_Checked"),
             QStringLiteral("True"));
}

void TestStartup::closesWhenNoBrowserWasEverCreated()
{
    AppFixture app;
    auto w = app.makeWindow(m_engine->profile());
    // Never shown: no browser, so nothing will report its closing.
    QVERIFY(closeFully(*w));
    QCOMPARE(browser(w.get())->browserCount(), 0);
}

void TestStartup::databaseDownStillStartsAndCloses()
{
    Prompts prompts;
    AppFixture app;
    app.writeEnterpriseIni("[LogOn]\nIP=127.0.0.1\nUser=nikdo\nPassword=x\nSQLport=1\n");
    auto w = app.makeWindow(m_engine->profile());
    // Reported while the window is made, before anything is shown.
    QCOMPARE(prompts.count(), 1);
    const QString text = prompts.texts().at(0);
    QVERIFY2(text.startsWith(QStringLiteral("Nelze se připojit k databázi")), qPrintable(text));
    QCOMPARE(prompts.captions().at(0), QStringLiteral("Trasovka"));
    QSignalSpy written(w.get(), &TRuzaZeduzovFrm::mapPageWritten);
    w->show();
    QTRY_VERIFY_WITH_TIMEOUT(navPanel(w.get())->isEnabled(), 20000);
    QTest::qWait(500); // longer than the map page timer
    QCOMPARE(prompts.count(), 1); // no second box for the same cause
    QCOMPARE(written.count(), 0); // no document set, so no map page from it
    QVERIFY(closeFully(*w));
}

void TestStartup::missingTemplateKeepsDefaultPage()
{
    Prompts prompts;
    AppFixture app;
    QFile::remove(app.paths.programFolder + "script.txt");
    app.writeProgramIni("[Services]\nApiKey=serverovy-klic\nBrowserApiKey=klic-pro-mapu\n");
    auto w = app.makeWindow(m_engine->profile());
    QCOMPARE(prompts.count(), 1);
    QVERIFY2(prompts.texts().at(0).contains("script.txt"), qPrintable(prompts.texts().at(0)));
    auto *map = w->findChild<MapPageController *>(QStringLiteral("mapPage"));
    QVERIFY(map);
    QVERIFY(map->pageTemplate().contains("map_canvas"));

    // The page anyone can read gets the map's own key, never the server's,
    // and its file is the user's alone.
    w->show();
    QVERIFY(waitForMap(*w));
    QFile page(app.path("map.html"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray written = page.readAll();
    QVERIFY(written.contains("klic-pro-mapu"));
    QVERIFY(!written.contains("serverovy-klic"));
    QCOMPARE(QFileInfo(page).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(closeFully(*w));
}

void TestStartup::unwritableMapPageIsReported()
{
    Prompts prompts;
    AppFixture app;
    // A folder where the page should be: no user, root included, can write it.
    QVERIFY(QDir(app.dir.path()).mkdir("map.html"));
    auto w = app.makeWindow(m_engine->profile());
    w->show();
    QTRY_VERIFY_WITH_TIMEOUT(prompts.count() > 0, 20000);
    QVERIFY2(prompts.texts().at(0).contains("map.html"), qPrintable(prompts.texts().at(0)));
    QCOMPARE(prompts.captions().at(0), QStringLiteral("Trasovka"));
    QVERIFY(QFileInfo(app.path("map.html")).isDir()); // nothing was replaced
    QVERIFY(closeFully(*w));
}

void TestStartup::unwritableSettingsAreReportedOnce()
{
    Prompts prompts;
    AppFixture app;
    // A folder where the program's INI should be: nobody can write it.
    QFile::remove(app.paths.programIni);
    QVERIFY(QDir().mkpath(app.paths.programIni));
    {
        auto w = app.makeWindow(m_engine->profile());
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(navPanel(w.get())->isEnabled(), 20000);
        QVERIFY(closeFully(*w));
    } // destroying the window must not report the same failure again
    QCOMPARE(prompts.count(), 1);
    QTest::qWait(200);
    QCOMPARE(prompts.count(), 1);
    QVERIFY2(prompts.texts().at(0).contains(QDir::toNativeSeparators(app.paths.programIni)),
             qPrintable(prompts.texts().at(0)));
}

void TestStartup::terminationSignalClosesInOrder()
{
    AppFixture app;
    auto w = app.makeWindow(m_engine->profile());
    TerminationSignals termination;
    connect(&termination, &TerminationSignals::terminationRequested, w.get(), &TRuzaZeduzovFrm::endSession);
    w->show();
    QTRY_VERIFY_WITH_TIMEOUT(navPanel(w.get())->isEnabled(), 20000);
    part<QLineEdit>(header(w.get()), "suiEdit1")->setText("21,30");
    const QPointer<QWidget> panel = browserPanel(w.get());
    QVERIFY(panel);

    QSignalSpy closed(w.get(), &TRuzaZeduzovFrm::closed);
    ::raise(SIGTERM);
    QVERIFY(closed.wait(20000));
    QVERIFY(panel.isNull()); // the browser went first
    QCOMPARE(IniFile(app.paths.programIni).value("TRuzaZeduzovFrm", "suiEdit1_Text"), QStringLiteral("21,30"));
}

// Whatever box or dialog is open when the program is told to end, it is
// closed as cancelled, no other opens, and the window closes in order.
void TestStartup::terminationClosesWhateverIsOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("message box") << "box";
    QTest::newRow("dialog") << "dialog";
    QTest::newRow("file dialog") << "file";
    QTest::newRow("question for a text") << "input";
}

void TestStartup::terminationClosesWhateverIsOpen()
{
    QFETCH(QString, kind);
    AppFixture app;
    auto w = app.makeWindow(m_engine->profile());
    TerminationSignals termination;
    connect(&termination, &TerminationSignals::terminationRequested, w.get(), &TRuzaZeduzovFrm::endSession);
    w->show();
    QVERIFY(waitForMap(*w));

    // The user has a box or dialog open (no seam answers it: it is really
    // shown and waits in its own loop) when the signal comes.
    bool returned = false;
    bool secondOpened = true;
    QTimer::singleShot(0, w.get(), [&] {
        QDialog dialog(w.get());
        dialog.setObjectName(QStringLiteral("Pokus"));
        if (kind == QLatin1String("box")) {
            MessageBox::question(w.get(), QStringLiteral("Trasovka"), QStringLiteral("Otázka?"),
                                 MessageBox::Yes | MessageBox::No, MessageBox::Yes);
        } else if (kind == QLatin1String("dialog")) {
            ModalDialogs::exec(&dialog);
        } else if (kind == QLatin1String("file")) {
            FileDialog::getOpenFileName(w.get(), QStringLiteral("Soubor"), QDir::tempPath());
        } else {
            QString value;
            InputQuery::ask(w.get(), QStringLiteral("Dotaz"), QStringLiteral("Text:"), value);
        }
        returned = true;
        // What the caller does next may not open another.
        QElapsedTimer clock;
        clock.start();
        MessageBox::information(w.get(), QStringLiteral("Trasovka"), QStringLiteral("Další"));
        secondOpened = clock.elapsed() > 1000;
    });
    // The signal comes while the box waits in its own loop.
    bool openAtSignal = false;
    QTimer::singleShot(1000, w.get(), [&] {
        openAtSignal = QApplication::activeModalWidget() != nullptr;
        ::raise(SIGTERM);
    });
    QSignalSpy closed(w.get(), &TRuzaZeduzovFrm::closed);
    QVERIFY(closed.wait(10000));
    QVERIFY(openAtSignal);
    QVERIFY(returned);
    QVERIFY(!secondOpened);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// The program itself: told to end while the start-up's box about a database
// that cannot be reached is open, it ends within seconds.
void TestStartup::programEndsOnSignalAtStartupBox()
{
    const QString bin = qEnvironmentVariable("TRASOVKA_BIN_DIR");
    QVERIFY(QFileInfo::exists(bin + QStringLiteral("/trasovka")));
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QFile::copy(bin + QStringLiteral("/trasovka"), dir.filePath(QStringLiteral("bin/trasovka"))));
    QFile ini(dir.filePath(QStringLiteral("zemdat05.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // A port nobody listens on: the connection fails at once and says so.
    ini.write("[LogOn]\nIP=127.0.0.1\nUser=trasovka\nPassword=x\nSQLport=9\nDatabase=nic\n");
    ini.close();

    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(dir.filePath(QStringLiteral("bin/trasovka")), {});
    QVERIFY(program.waitForStarted(10000));
    QTest::qWait(4000); // the box is up by now
    QCOMPARE(program.state(), QProcess::Running);
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY2(program.waitForFinished(10000), "the program did not end within 10 s of SIGTERM");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// XDG_DATA_HOME pointing where no folder can be made (here: under a file).
void TestStartup::programWithoutItsDataFolderSaysWhichAndEnds()
{
    const QString folder = QStringLiteral("soubor/data");
    const QString bin = qEnvironmentVariable("TRASOVKA_BIN_DIR");
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("soubor")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("run")));
    QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(folder));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(bin + QStringLiteral("/trasovka"), {});
    QVERIFY(program.waitForStarted(10000));
    // The box names the folder; the log has it too, as nothing else is there.
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += program.readAll()).contains("Trasovku nelze spustit"), 20000);
    const QString text = QString::fromUtf8(said);
    QVERIFY2(text.contains(QDir::toNativeSeparators(dir.filePath(folder))), qPrintable(text));
    QCOMPARE(program.state(), QProcess::Running); // the box waits for the dispatcher
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY2(program.waitForFinished(10000), "the program did not end within 10 s of SIGTERM");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY(program.exitCode() != 0);
}

void TestStartup::focusWarningNeverShowsPasswords()
{
    Prompts prompts;
    AppFixture app;
    auto w = app.makeWindow(m_engine->profile());
    w->show();
    // Wait for the first map page, so that it does not replace the test page.
    QTRY_COMPARE_WITH_TIMEOUT(w->windowTitle(), QStringLiteral("Trasovka - Mapa"), 20000);
    QWebEnginePage *page = browser(w.get())->mainPage();
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    page->setHtml("<html><body><input type=password id=p value='tajne-heslo'>"
                  "<input type=text id=t value='Pšenice'></body></html>");
    QVERIFY(loaded.wait(20000));
    // An offscreen page never has the system focus, so focus changes are
    // announced the way the engine does it for a focused window.
    const char *focus = "var e = document.getElementById('%1'); e.focus();"
                        "e.dispatchEvent(new FocusEvent('focusin', {bubbles: true}));";
    page->runJavaScript(QString::fromLatin1(focus).arg("p"));
    page->runJavaScript(QString::fromLatin1(focus).arg("t"));
    QTRY_VERIFY_WITH_TIMEOUT(prompts.count() > 0, 10000);
    QTest::qWait(300);
    const QStringList texts = prompts.texts();
    for (const QString &t : texts)
        QCOMPARE(t, QStringLiteral("Pšenice")); // never the password
    QVERIFY(closeFully(*w));
}

// A map template is anybody's to change, and a page it pulls in is anybody's
// script: neither may read the enterprise settings (with the database
// password) beside the program, nor any other file; Leaflet beside the page
// still loads.
void TestStartup::pageCannotReadLocalFiles()
{
    Prompts prompts;
    AppFixture app;
    const QString leaflet = qEnvironmentVariable("TRASOVKA_BIN_DIR") + QStringLiteral("/leaflet");
    QVERIFY2(QFileInfo::exists(leaflet + QStringLiteral("/leaflet.js")), qPrintable(leaflet));
    QVERIFY(QFile::link(leaflet, app.paths.programFolder + QStringLiteral("leaflet")));
    QTemporaryDir elsewhere;
    writeFile(elsewhere, QStringLiteral("cizi.js"), "window.foreignScript = true;");

    const QString ini = QUrl::fromLocalFile(app.paths.enterpriseIni).toString();
    const QString parent = QStringLiteral("../") + QDir(app.paths.programFolder).dirName() + QStringLiteral("/zemdat05.ini");
    app.writeTemplate(QStringLiteral(R"(<html><head>
<link rel="stylesheet" href="leaflet/leaflet.css"><script src="leaflet/leaflet.js"></script>
<script src="%4"></script></head><body><div id="map_canvas"></div>
<iframe id="frame" src="%1"></iframe>
<script>
window.reads = {};
function tryFetch(name, url) {
  reads[name] = "pending";
  fetch(url).then(function (r) { return r.text(); })
            .then(function (t) { reads[name] = "read: " + t; }, function () { reads[name] = "refused"; });
}
tryFetch("same folder", "zemdat05.ini");
tryFetch("parent", "%2");
tryFetch("absolute", "%1");
tryFetch("system", "file:///etc/passwd");
try {
  var x = new XMLHttpRequest();
  x.open("GET", "%3", false);
  x.send();
  reads.xhr = "read: " + x.responseText;
} catch (e) { reads.xhr = "refused"; }
window.frameText = function () {
  try { return document.getElementById("frame").contentDocument.body.innerText; } catch (e) { return ""; }
};
</script>
<script>function codeAddress() {}
#0#
#1#
</script>
</body></html>)")
                          .arg(ini, parent, QStringLiteral("zemdat05.ini"),
                               QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("cizi.js"))).toString())
                          .toUtf8());
    auto w = app.makeWindow(m_engine->profile());
    w->show();
    QVERIFY(waitForMap(*w));
    QWebEnginePage *page = browser(w.get())->mainPage();
    QTRY_VERIFY_WITH_TIMEOUT(!evalJs(page, "JSON.stringify(reads)").toString().contains("pending"), 10000);
    const QVariantMap reads = evalJs(page, "reads").toMap();
    QCOMPARE(reads.size(), 5);
    for (auto it = reads.cbegin(); it != reads.cend(); ++it)
        QVERIFY2(it.value().toString() == QLatin1String("refused"), qPrintable(it.key() + ": " + it.value().toString()));
    QVERIFY(!evalJs(page, "frameText()").toString().contains("Password"));
    QCOMPARE(evalJs(page, "typeof foreignScript").toString(), QStringLiteral("undefined"));
    QCOMPARE(evalJs(page, "typeof L === 'object' && typeof L.map").toString(), QStringLiteral("function"));
    QVERIFY(closeFully(*w));
}

void TestStartup::mapaVyberIsCreatedOnceAndKept()
{
    AppFixture app;
    {
        auto w = app.makeWindow(m_engine->profile());
        w->show();
        QVERIFY(closeFully(*w));
    }
    const auto connection = app.db.connect();
    DbConnection &c = *connection;
    // The table as the saved lists need it: the columns in their order and types
    // (the entry stamp and barcode included), the key on the row id, Windows-1250.
    DbQuery columns(c);
    columns.setSql("select column_name as n, column_type as t, is_nullable as nl, extra as x "
                   "from information_schema.columns where table_schema = database() "
                   "and table_name = 'mapa_vyber' order by ordinal_position");
    columns.open();
    QStringList definition;
    for (; !columns.eof(); columns.next())
        definition << columns.text("n") + ' ' + columns.text("t") + ' ' + columns.text("nl") + ' ' + columns.text("x");
    QCOMPARE(definition, QStringList({"id int(6) NO auto_increment", "identrad char(10) YES ", "typ varchar(3) YES ",
                                      "cislodokla char(20) YES ", "vlozil char(19) YES ", "carkod varchar(20) YES "}));
    DbQuery keys(c);
    keys.setSql("select index_name as k, column_name as n from information_schema.statistics "
                "where table_schema = database() and table_name = 'mapa_vyber' order by index_name, seq_in_index");
    keys.open();
    QStringList keyList;
    for (; !keys.eof(); keys.next())
        keyList << keys.text("k") + ':' + keys.text("n");
    QCOMPARE(keyList, QStringList({"identrad:identrad", "PRIMARY:id"}));
    DbQuery table(c);
    table.setSql("select engine as e, table_collation as c from information_schema.tables "
                 "where table_schema = database() and table_name = 'mapa_vyber'");
    table.open();
    QCOMPARE(table.text("e"), QStringLiteral("InnoDB"));
    QVERIFY2(table.text("c").startsWith("cp1250_"), qPrintable(table.text("c")));
    // Every table of the program's list is made by the window's session, all
    // of them InnoDB: a cluster of servers replicates nothing else.
    for (const SessionTable &declared : programTables()) {
        DbQuery made(c);
        made.setSql("select engine as e, table_collation as c from information_schema.tables "
                    "where table_schema = database() and table_name = '" + declared.name + "'");
        made.open();
        QCOMPARE(made.text("e"), QStringLiteral("InnoDB"));
        QVERIFY2(made.text("c").startsWith("cp1250_"), qPrintable(declared.name + ": " + made.text("c")));
    }

    c.execute("insert into mapa_vyber set identrad = \"1201\", typ = \"OBJ\", cislodokla = \"12345/D01\", "
              "vlozil = \"13.12.2026 10:00:00\", carkod = \"020012345\"");
    {
        auto w = app.makeWindow(m_engine->profile());
        w->show();
        QVERIFY(closeFully(*w));
    }
    DbQuery q(c);
    q.setSql("select count(*) as n from mapa_vyber");
    q.open();
    QCOMPARE(q.text("n"), QStringLiteral("1"));
}

void TestStartup::mapaVyberIsCreatedWhenTheDatabaseComesBack()
{
    Prompts prompts;
    AppFixture app(false);
    // The settings name a database the server does not have at start.
    DbParams server = app.db.params();
    server.database.clear();
    DbConnection admin(server);
    admin.execute(QStringLiteral("drop database `%1`").arg(app.db.name()));

    auto w = app.makeWindow(m_engine->profile());
    QCOMPARE(prompts.count(), 1);
    QVERIFY2(prompts.texts().at(0).startsWith(QStringLiteral("Nelze se připojit k databázi")),
             qPrintable(prompts.texts().at(0)));
    w->show();
    QTRY_VERIFY_WITH_TIMEOUT(navPanel(w.get())->isEnabled(), 20000);

    // The database appears while the program runs; the next refresh reaches it.
    admin.execute(QStringLiteral("create database `%1` default character set cp1250").arg(app.db.name()));
    app.db.load(QStringLiteral("db/schema.sql"));
    const auto tables = [&app] {
        const auto c = app.db.connect();
        DbQuery q(*c);
        q.setSql("select count(*) as n from information_schema.tables "
                 "where table_schema = database() and table_name = 'mapa_vyber'");
        q.open();
        return q.text("n");
    };
    QCOMPARE(tables(), QStringLiteral("0"));

    QSignalSpy written(w.get(), &TRuzaZeduzovFrm::mapPageWritten);
    QFile::remove(app.path("map.html"));
    // "aktualizovat" wants a centre before it asks the database anything.
    part<QLineEdit>(header(w.get()), "suiEdit1")->setText(QStringLiteral("12"));
    part<QPushButton>(header(w.get()), "suiButton1")->click();
    QCOMPARE(tables(), QStringLiteral("1"));
    QVERIFY(written.count() > 0 || written.wait(5000));
    QVERIFY(QFileInfo(app.path("map.html")).isFile());
    QCOMPARE(prompts.count(), 1); // the refresh itself went through
    QVERIFY(closeFully(*w));
}

void TestStartup::furtherBrowserWindowsDoNotHoldUpTheMainOne()
{
    AppFixture app;
    auto w = app.makeWindow(m_engine->profile());
    EventCounter browserCreated(TRuzaZeduzovFrm::UM_BROWSER_CREATED);
    w->installEventFilter(&browserCreated);
    QSignalSpy afterCreated(browser(w.get()), &ChromiumBrowser::AfterCreated);
    QSignalSpy beforeClose(browser(w.get()), &ChromiumBrowser::BeforeClose);
    QSignalSpy closed(w.get(), &TRuzaZeduzovFrm::closed);
    const QPointer<QWidget> panel = browserPanel(w.get());

    w->show();
    QTRY_COMPARE_WITH_TIMEOUT(w->windowTitle(), QStringLiteral("Trasovka - Mapa"), 20000);
    QVERIFY(navPanel(w.get())->isEnabled());
    const int mainId = browser(w.get())->BrowserId();
    QCOMPARE(browserCreated.count, 1);

    // The page opens a window of its own.
    browser(w.get())->mainPage()->runJavaScript("window.open('about:blank', '_blank', 'width=300,height=200');");
    QTRY_COMPARE_WITH_TIMEOUT(afterCreated.count(), 2, 20000);
    const int popupId = afterCreated.at(1).at(0).toInt();
    QVERIFY(popupId != mainId);
    QPointer<QWidget> popup = browser(w.get())->hostWindowOf(popupId);
    QVERIFY(popup && popup->isWindow() && popup != w.get());
    // It carries the program's emblem and is not taken for the main browser.
    QVERIFY(popup->testAttribute(Qt::WA_SetWindowIcon));
    QVERIFY(!popup->windowIcon().isNull());
    QCOMPARE(popup->windowIcon().cacheKey(), applicationIcon().cacheKey());
    QTest::qWait(100);
    QCOMPARE(browserCreated.count, 1);
    QCOMPARE(browser(w.get())->BrowserId(), mainId);

    // Closing it leaves the program running: the main browser is still there.
    popup->close();
    QTRY_COMPARE_WITH_TIMEOUT(beforeClose.count(), 1, 20000);
    QCOMPARE(beforeClose.at(0).at(0).toInt(), popupId);
    QTest::qWait(100);
    QCOMPARE(closed.count(), 0);
    QVERIFY(showsStatusTexts(*w)); // closing has not begun
    QVERIFY(w->isVisible());
    QCOMPARE(browser(w.get())->BrowserId(), mainId);
    QVERIFY(panel);

    // With a further window open, closing the program closes both.
    browser(w.get())->mainPage()->runJavaScript("window.open('about:blank', '_blank', 'width=300,height=200');");
    QTRY_COMPARE_WITH_TIMEOUT(afterCreated.count(), 3, 20000);
    QPointer<QWidget> second = browser(w.get())->hostWindowOf(afterCreated.at(2).at(0).toInt());
    QVERIFY(second);
    QVERIFY(closeFully(*w));
    QVERIFY(panel.isNull());
    QTRY_COMPARE_WITH_TIMEOUT(browser(w.get())->browserCount(), 0, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(second.isNull(), 20000);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
