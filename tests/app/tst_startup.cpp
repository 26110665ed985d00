// Start-up and the ordered close of the main window, with the real embedded
// browser: the header waits for the browser, closing lets the browser go before
// the window, and every way of ending the program saves the stored values.

#include "app/IniFile.h"
#include "app/TerminationSignals.h"
#include "app/ui/BrowserEngine.h"
#include "app/ui/StatusPanels.h"
#include "data/ui/FilterHeader.h"
#include "support/AppFixture.h"
#include "support/MessageBoxCatcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include <csignal>

using namespace trasovka;
using namespace trasovka::test;

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsAndEnablesHeaderOnceBrowserExists();
    void closeHandshakeLetsBrowserGoFirst();
    void storedValuesAreRestoredBeforeFirstShow();
    void closesWhenNoBrowserWasEverCreated();
    void databaseDownStillStartsAndCloses();
    void missingTemplateKeepsDefaultPage();
    void unwritableMapPageIsReported();
    void unwritableSettingsAreReportedOnce();
    void terminationSignalClosesInOrder();
    void focusWarningNeverShowsPasswords();
    void mapaVyberIsCreatedOnceAndKept();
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

} // namespace

void TestStartup::startsAndEnablesHeaderOnceBrowserExists()
{
    AppFixture app;
    auto w = app.makeWindow(m_engine->profile());
    QVERIFY(!w->databaseFailed());
    QVERIFY(!w->NavControlPnl->isEnabled());
    QVERIFY(!w->Chromium1->Initialized());
    w->show();
    // The first show creates the browser; the header follows once it exists.
    QVERIFY(w->Chromium1->Initialized());
    QVERIFY(!w->NavControlPnl->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(w->NavControlPnl->isEnabled(), 20000);
    // The first document set (empty) leads to the map page of the template.
    QTRY_COMPARE_WITH_TIMEOUT(w->windowTitle(), QStringLiteral("Trasovka - Mapa"), 20000);
    QVERIFY(closeFully(*w));
}

void TestStartup::closeHandshakeLetsBrowserGoFirst()
{
    AppFixture app;
    auto w = app.makeWindow(m_engine->profile());
    w->show();
    QTRY_VERIFY_WITH_TIMEOUT(w->NavControlPnl->isEnabled(), 20000);

    QSignalSpy closed(w.get(), &TRuzaZeduzovFrm::closed);
    QVERIFY(!w->close()); // the first request only starts closing
    QVERIFY(w->FClosing);
    QVERIFY(!w->isVisible());
    QVERIFY(!w->FCanClose);
    QVERIFY(w->CEFWindowParent1); // the panel stays until the browser lets go
    QVERIFY(!w->close());         // a second request meanwhile does nothing more
    QVERIFY(!w->isVisible());

    QVERIFY(closed.wait(20000));
    QVERIFY(w->FCanClose);
    QVERIFY(w->CEFWindowParent1.isNull());
    QCOMPARE(w->Chromium1->BrowserId(), 0);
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
    QVERIFY(w->header->suiRadioButton2->isChecked());
    QVERIFY(w->header->suiCheckBox2->isEnabledTo(w->NavControlPnl));
    QVERIFY(w->header->suiCheckBox2->isChecked());
    QVERIFY(w->header->suiCheckBox3->isEnabledTo(w->NavControlPnl));
    QVERIFY(!w->header->suiCheckBox5->isEnabledTo(w->NavControlPnl));
    QCOMPARE(w->header->suiEdit1->text(), QStringLiteral("12"));
    // The store place for routes is taken at the first show, folded.
    QCOMPARE(w->sklad, QStringLiteral("Zdar nad Sazavou,Cesko"));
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
    QVERIFY(w->FCanClose);
}

void TestStartup::databaseDownStillStartsAndCloses()
{
    MessageBoxCatcher boxes;
    AppFixture app;
    app.writeEnterpriseIni("[LogOn]\nIP=127.0.0.1\nUser=nikdo\nPassword=x\nSQLport=1\n");
    auto w = app.makeWindow(m_engine->profile());
    QVERIFY(w->databaseFailed());
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts[0].startsWith(QStringLiteral("Nelze se připojit k databázi")), qPrintable(boxes.texts[0]));
    QCOMPARE(boxes.captions[0], QStringLiteral("Trasovka"));
    w->show();
    QTRY_VERIFY_WITH_TIMEOUT(w->NavControlPnl->isEnabled(), 20000);
    QCOMPARE(boxes.texts.size(), 1); // no second box for the same cause
    QVERIFY(closeFully(*w));
}

void TestStartup::missingTemplateKeepsDefaultPage()
{
    MessageBoxCatcher boxes;
    AppFixture app;
    QFile::remove(app.paths.workingFolder + "script.txt");
    auto w = app.makeWindow(m_engine->profile());
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts[0].contains("script.txt"), qPrintable(boxes.texts[0]));
    QVERIFY(w->pageTemplate.contains("map_canvas"));
    QVERIFY(closeFully(*w));
}

void TestStartup::unwritableMapPageIsReported()
{
    MessageBoxCatcher boxes;
    AppFixture app;
    // A folder where the page should be: no user, root included, can write it.
    QVERIFY(QDir(app.dir.path()).mkdir("map.html"));
    auto w = app.makeWindow(m_engine->profile());
    w->show();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts.isEmpty(), 20000);
    QVERIFY2(boxes.texts[0].contains("map.html"), qPrintable(boxes.texts[0]));
    QCOMPARE(boxes.captions[0], QStringLiteral("Trasovka"));
    QVERIFY(QFileInfo(app.path("map.html")).isDir()); // nothing was replaced
    QVERIFY(closeFully(*w));
}

void TestStartup::unwritableSettingsAreReportedOnce()
{
    MessageBoxCatcher boxes;
    AppFixture app;
    // A folder where the program's INI should be: nobody can write it.
    QFile::remove(app.paths.programIni);
    QVERIFY(QDir().mkpath(app.paths.programIni));
    {
        auto w = app.makeWindow(m_engine->profile());
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(w->NavControlPnl->isEnabled(), 20000);
        QVERIFY(closeFully(*w));
    } // destroying the window must not report the same failure again
    QTRY_COMPARE(boxes.texts.size(), 1);
    QTest::qWait(200);
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts[0].contains(QDir::toNativeSeparators(app.paths.programIni)), qPrintable(boxes.texts[0]));
}

void TestStartup::terminationSignalClosesInOrder()
{
    AppFixture app;
    auto w = app.makeWindow(m_engine->profile());
    TerminationSignals termination;
    connect(&termination, &TerminationSignals::terminationRequested, w.get(), &TRuzaZeduzovFrm::endSession);
    w->show();
    QTRY_VERIFY_WITH_TIMEOUT(w->NavControlPnl->isEnabled(), 20000);
    w->header->suiEdit1->setText("21,30");

    QSignalSpy closed(w.get(), &TRuzaZeduzovFrm::closed);
    ::raise(SIGTERM);
    QVERIFY(closed.wait(20000));
    QVERIFY(w->CEFWindowParent1.isNull()); // the browser went first
    QCOMPARE(IniFile(app.paths.programIni).value("TRuzaZeduzovFrm", "suiEdit1_Text"), QStringLiteral("21,30"));
}

void TestStartup::focusWarningNeverShowsPasswords()
{
    MessageBoxCatcher boxes;
    AppFixture app;
    auto w = app.makeWindow(m_engine->profile());
    w->show();
    // Wait for the first map page, so that it does not replace the test page.
    QTRY_COMPARE_WITH_TIMEOUT(w->windowTitle(), QStringLiteral("Trasovka - Mapa"), 20000);
    QWebEnginePage *page = w->Chromium1->mainPage();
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
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.texts.isEmpty(), 10000);
    QTest::qWait(300);
    for (const QString &t : std::as_const(boxes.texts))
        QCOMPARE(t, QStringLiteral("Pšenice")); // never the password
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
    DbConnection c(app.db.params());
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
                                      "cislodokla char(10) YES ", "vlozil char(19) YES ", "carkod varchar(20) YES "}));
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

void TestStartup::furtherBrowserWindowsDoNotHoldUpTheMainOne()
{
    AppFixture app;
    auto w = app.makeWindow(m_engine->profile());
    EventCounter browserCreated(TRuzaZeduzovFrm::UM_BROWSER_CREATED);
    w->installEventFilter(&browserCreated);
    QSignalSpy afterCreated(w->Chromium1, &ChromiumBrowser::AfterCreated);
    QSignalSpy beforeClose(w->Chromium1, &ChromiumBrowser::BeforeClose);
    QPixmap iconPixmap(16, 16);
    iconPixmap.fill(Qt::darkGreen);
    QApplication::setWindowIcon(QIcon(iconPixmap));
    const auto resetIcon = qScopeGuard([] { QApplication::setWindowIcon(QIcon()); });

    w->show();
    QTRY_COMPARE_WITH_TIMEOUT(w->windowTitle(), QStringLiteral("Trasovka - Mapa"), 20000);
    QVERIFY(w->NavControlPnl->isEnabled());
    const int mainId = w->Chromium1->BrowserId();
    QCOMPARE(browserCreated.count, 1);

    // The page opens a window of its own.
    w->Chromium1->mainPage()->runJavaScript("window.open('about:blank', '_blank', 'width=300,height=200');");
    QTRY_COMPARE_WITH_TIMEOUT(afterCreated.count(), 2, 20000);
    const int popupId = afterCreated.at(1).at(0).toInt();
    QVERIFY(popupId != mainId);
    QPointer<QWidget> popup = w->Chromium1->hostWindowOf(popupId);
    QVERIFY(popup && popup->isWindow() && popup != w.get());
    // It carries the application's icon and is not taken for the main browser.
    QVERIFY(popup->testAttribute(Qt::WA_SetWindowIcon));
    QCOMPARE(popup->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    QTest::qWait(100);
    QCOMPARE(browserCreated.count, 1);
    QCOMPARE(w->Chromium1->BrowserId(), mainId);

    // Closing it leaves the program running: the main browser is still there.
    popup->close();
    QTRY_COMPARE_WITH_TIMEOUT(beforeClose.count(), 1, 20000);
    QCOMPARE(beforeClose.at(0).at(0).toInt(), popupId);
    QTest::qWait(100);
    QVERIFY(!w->FCanClose);
    QVERIFY(!w->FClosing);
    QVERIFY(w->isVisible());
    QCOMPARE(w->Chromium1->BrowserId(), mainId);
    QVERIFY(w->CEFWindowParent1);

    // With a further window open, closing the program closes both.
    w->Chromium1->mainPage()->runJavaScript("window.open('about:blank', '_blank', 'width=300,height=200');");
    QTRY_COMPARE_WITH_TIMEOUT(afterCreated.count(), 3, 20000);
    QPointer<QWidget> second = w->Chromium1->hostWindowOf(afterCreated.at(2).at(0).toInt());
    QVERIFY(second);
    QVERIFY(closeFully(*w));
    QVERIFY(w->CEFWindowParent1.isNull());
    QTRY_COMPARE_WITH_TIMEOUT(w->Chromium1->browserCount(), 0, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(second.isNull(), 20000);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
