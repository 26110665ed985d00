// What pages do inside the embedded browser of the main window: printing,
// dialogs at closing time, focus warnings and the shipped map's layer switcher.

#include "app/ui/BrowserEngine.h"
#include "app/ui/PrintPreview.h"
#include "support/AppFixture.h"
#include "support/Prompts.h"

#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// Turns the local path into a file URL and returns whatever loadPage reports, so callers can
// QVERIFY the load.
bool loadFile(TRuzaZeduzovFrm &w, const QString &file)
{
    return loadPage(w, QUrl::fromLocalFile(file));
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // Opening with WriteOnly creates or truncates the file. A failed open records the test failure
    // but returns only from this helper, so the caller keeps running.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// The widget the page draws into: the one that gets the user's mouse.
QWidget *renderWidget(TRuzaZeduzovFrm &w)
{
    QWebEngineView *view = browser(&w)->mainView();
    // The view's focus proxy is the widget that takes input, so synthetic mouse clicks must go to
    // it. Returns null while the browser has no main view.
    return view ? view->focusProxy() : nullptr;
}

QList<QMessageBox *> visibleBoxes()
{
    QList<QMessageBox *> boxes;
    // Keeps only message boxes that are shown. Cleanup closes them and focusWarningsShareOneBox
    // counts them.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            boxes.append(box);
    return boxes;
}

// Seed rows for each test. The one obj record has ode_ico '12', which matches the suiEdit1_Text=12
// that init writes into the ini. The psc_gps row gives that record's postal code 58601 its
// coordinates.
const char kDocuments[] = R"SQL(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dealer, nazevosiva, mnozstvi, mj, stavskladu, odb_psc, odb_posta)
VALUES (1201, '12', 5, 24067, 'D01', 'Pšenice', 2.5, 'T', 10, '58601', 'Jihlava');
INSERT INTO psc_gps (psc, gps) VALUES ('58601', '49.3961,15.5912');
)SQL";

} // namespace

// Each test builds its own fixture and window. The browser engine is made once and outlives every
// window.
class TestBrowserPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void windowPrintPrintsThePageToTheEnd();
    void closingWithAnAlertOpenWaitsForTheAlert();
    void focusWarningShowsTheFieldsValueOutsideTheConsole();
    void focusWarningsShareOneBox();
    void shippedLayerSwitcherRaisesNoWarning();

private:
    bool showMap();

    // Created before every test and released after all of them, so no window is ever left without
    // its engine.
    std::unique_ptr<BrowserEngine> m_engine;
    std::unique_ptr<AppFixture> m_app;
    // Set by showMap. Cleanup closes it fully unless the test has already reset it.
    std::unique_ptr<TRuzaZeduzovFrm> m_window;
};

void TestBrowserPages::initTestCase()
{
    m_engine = std::make_unique<BrowserEngine>();
}

void TestBrowserPages::init()
{
    // A fresh fixture per test, seeded before any window exists, with an ini that prefills
    // suiEdit1 with 12 and checks suiRadioButton1.
    m_app = std::make_unique<AppFixture>();
    m_app->db.run(QString::fromUtf8(kDocuments));
    m_app->writeProgramIni("[TRuzaZeduzovFrm]\nsuiEdit1_Text=12\nsuiRadioButton1_Checked=True\n");
}

void TestBrowserPages::cleanup()
{
    // Leftover boxes are closed so that the next test starts with none shown. The window is then
    // closed and destroyed before the fixture that created it.
    for (QMessageBox *box : visibleBoxes())
        box->close();
    if (m_window)
        QVERIFY(closeFully(*m_window));
    m_window.reset();
    m_app.reset();
}

void TestBrowserPages::cleanupTestCase()
{
    m_engine.reset();
}

bool TestBrowserPages::showMap()
{
    // The window uses the engine's shared profile. The map-wait result is returned so each test
    // can QVERIFY it.
    m_window = m_app->makeWindow(m_engine->profile());
    m_window->show();
    return waitForMap(*m_window);
}

// The engine renders the page into the printer after print() has returned; the
// printer must still be there when it does.
void TestBrowserPages::windowPrintPrintsThePageToTheEnd()
{
    Prompts prompts;
    QVERIFY(showMap());
    const QString page = m_app->path(QStringLiteral("tisk.html"));
    writeFile(page, "<html><body><h1>Seznam k tisku</h1><p>Pšenice Bohemia 25 t, Ječmen Bojos 8 t.</p></body></html>");
    QVERIFY(loadFile(*m_window, page));

    const QString pdf = m_app->path(QStringLiteral("tisk.pdf"));
    // The next print request writes to this PDF instead of asking the user.
    PrintPreview::setNextPrintToFile(pdf);
    QSignalSpy finished(browser(m_window.get())->mainView(), &QWebEngineView::printFinished);
    // window.print() runs from the page's own timer 100 ms later, so the print starts in the page
    // and not inside runJavaScript.
    browser(m_window.get())->mainPage()->runJavaScript(QStringLiteral("setTimeout(function () { window.print(); }, 100);"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    // The first argument of printFinished is the engine's success flag.
    QVERIFY(finished.first().first().toBool());
    QCOMPARE(PrintPreview::answeredCount(), 1);

    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A PDF starts with %PDF- and gets its %%EOF trailer only once complete. The size check rules
    // out a file holding little beyond a header.
    QVERIFY(bytes.startsWith("%PDF-"));
    QVERIFY2(bytes.contains("%%EOF"), "the PDF was not finished");
    QVERIFY(bytes.size() > 1000);
}

// A page's alert is a call into the program that the page waits on; the page
// must not lose its view before that call has returned.
void TestBrowserPages::closingWithAnAlertOpenWaitsForTheAlert()
{
    Prompts prompts;
    QVERIFY(showMap());
    QSignalSpy closed(m_window.get(), &TRuzaZeduzovFrm::closed);
    // A QPointer turns null once the panel is destroyed, which lets the handler and the end of the
    // test see whether it still exists.
    QPointer<QWidget> panel = m_window->findChild<QWidget *>(QStringLiteral("CEFWindowParent1"));
    QVERIFY(panel);

    bool alertSeen = false;
    bool panelAliveDuringAlert = false;
    // Answers every message box of the test. Any text other than the alert's gets its default
    // button, so only the alert drives the close.
    MessageBox::setHandler([&](const MessageBox::Request &request) {
        if (request.text != QLatin1String("Pozor!"))
            return request.defaultButton;
        alertSeen = true;
        // The user closes the window while the alert is open; everything the
        // close sets going runs inside the alert.
        m_window->close();
        // Spins the event loop for 1.5 s inside the handler, so the close's queued work runs while
        // the alert call is still open.
        QTest::qWait(1500);
        panelAliveDuringAlert = !panel.isNull();
        return MessageBox::Ok;
    });
    // A timeout of 0 raises the alert from the page's own task, after runJavaScript has returned.
    browser(m_window.get())->mainPage()->runJavaScript(QStringLiteral("setTimeout(function () { alert('Pozor!'); }, 0);"));

    QTRY_VERIFY_WITH_TIMEOUT(alertSeen, 20000);
    QVERIFY(panelAliveDuringAlert);
    // Once the alert has returned, the close completes: one closed signal, then the panel is
    // destroyed.
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(panel.isNull(), 10000);
    // The window is already closed, so resetting it here makes cleanup skip closeFully.
    m_window.reset();
}

void TestBrowserPages::focusWarningShowsTheFieldsValueOutsideTheConsole()
{
    Prompts prompts;
    QVERIFY(showMap());
    const QString page = m_app->path(QStringLiteral("formular.html"));
    writeFile(page, "<html><body><input id=jmeno value='Novák'><input id=heslo type=password value='tajne'>"
                    "<textarea id=pozn>poznámka</textarea></body></html>");
    QVERIFY(loadFile(*m_window, page));

    QStringList console;
    connect(browser(m_window.get()), &ChromiumBrowser::ConsoleMessage, this,
            [&](int, const QString &message, const QString &) { console.append(message); });
    QWebEnginePage *p = browser(m_window.get())->mainPage();
    // Focusing the field triggers the warning. The trailing 1 gives the script a plain result for
    // evalJs.
    evalJs(p, QStringLiteral("document.getElementById('jmeno').focus(); 1"));
    QTRY_COMPARE_WITH_TIMEOUT(prompts.texts(), QStringList{QStringLiteral("Novák")}, 10000);
    QCOMPARE(MessageBox::answered().last().icon, MessageBox::Warning);
    QCOMPARE(prompts.captions().last(), QStringLiteral("Trasovka"));

    // A password field reports nothing; a text area reports its value.
    evalJs(p, QStringLiteral("document.getElementById('heslo').focus(); 1"));
    evalJs(p, QStringLiteral("document.getElementById('pozn').focus(); 1"));
    // Two focuses produce only one more prompt. After 300 ms more the count is still 2, so the
    // password field produced none, late or not.
    QTRY_COMPARE_WITH_TIMEOUT(prompts.texts().size(), 2, 10000);
    QCOMPARE(prompts.texts().last(), QStringLiteral("poznámka"));
    QTest::qWait(300);
    QCOMPARE(prompts.texts().size(), 2);

    // Nothing of it passed through the console, which the engine logs.
    for (const QString &message : std::as_const(console))
        QVERIFY2(!message.contains(QLatin1String("Novák")) && !message.contains(QLatin1String("poznámka")),
                 qPrintable(message));
    // The page itself cannot see the channel the values travel on.
    QCOMPARE(evalJs(p, QStringLiteral("typeof qt")).toString(), QStringLiteral("undefined"));
}

void TestBrowserPages::focusWarningsShareOneBox()
{
    QVERIFY(showMap());
    const QString page = m_app->path(QStringLiteral("pole.html"));
    QByteArray fields;
    // Six inputs, f1 to f6, whose values are 'hodnota 1' to 'hodnota 6'.
    for (int i = 1; i <= 6; ++i)
        fields += "<input id=f" + QByteArray::number(i) + " value='hodnota " + QByteArray::number(i) + "'>";
    writeFile(page, "<html><body>" + fields + "</body></html>");
    QVERIFY(loadFile(*m_window, page));

    QWebEnginePage *p = browser(m_window.get())->mainPage();
    // All six focus changes happen in one script, so the notices arrive back to back and the box
    // ends up showing the last value.
    evalJs(p, QStringLiteral("for (var i = 1; i <= 6; i++) document.getElementById('f' + i).focus(); 1"));
    QTRY_VERIFY_WITH_TIMEOUT(!visibleBoxes().isEmpty() && visibleBoxes().first()->text() == QLatin1String("hodnota 6"),
                             10000);
    QTest::qWait(300);
    // 300 ms later there is still a single box: all six notices went into it.
    QCOMPARE(visibleBoxes().size(), 1);

    // Once closed, the next notice opens a box again. (The page has lost the
    // focus to the box by now, so the notice is given as the browser gives it.)
    visibleBoxes().first()->close();
    QTRY_VERIFY(visibleBoxes().isEmpty());
    ChromiumBrowser *b = browser(m_window.get());
    // Emitted directly with the main browser's id, in the same form the browser uses for a focus
    // change.
    emit b->FocusedNodeChanged(b->BrowserId(), QStringLiteral("hodnota 2"));
    QTRY_VERIFY(visibleBoxes().size() == 1 && visibleBoxes().first()->text() == QLatin1String("hodnota 2"));
}

void TestBrowserPages::shippedLayerSwitcherRaisesNoWarning()
{
    Prompts prompts;
    // The shipped template with the Leaflet library beside the page.
    QFile shipped(TestDatabase::sourceDir() + QStringLiteral("/resources/script.txt"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    m_app->writeTemplate(shipped.readAll());
    const QString leaflet = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/leaflet");
    // Without leaflet.js in bin/leaflet the test is skipped rather than failed.
    if (!QFileInfo::exists(leaflet + QStringLiteral("/leaflet.js")))
        QSKIP("Leaflet is not installed beside the program (scripts/install-leaflet.sh)");
    // A symbolic link named leaflet in the fixture's folder puts the library beside the page.
    QVERIFY(QFile::link(leaflet, m_app->path(QStringLiteral("leaflet"))));
    QVERIFY(showMap());

    QWebEnginePage *p = browser(m_window.get())->mainPage();
    // Waits up to 20 s for the switcher's two entries. Leaflet's own control container must then
    // hold no inputs.
    QTRY_COMPARE_WITH_TIMEOUT(evalJs(p, QStringLiteral("document.querySelectorAll('.prepinac .vrstva').length")).toInt(),
                              2, 20000);
    QCOMPARE(evalJs(p, QStringLiteral("document.querySelectorAll('.leaflet-control-container input').length")).toInt(), 0);

    // The user clicks "terénní" with the mouse.
    const QVariantList rect = evalJs(p, QStringLiteral(
        "(function () { var r = document.querySelectorAll('.prepinac .vrstva')[1].getBoundingClientRect();"
        " return [r.left + r.width / 2, r.top + r.height / 2]; })()")).toList();
    QCOMPARE(rect.size(), 2);
    const QPoint at(rect.at(0).toInt(), rect.at(1).toInt());
    QWidget *render = renderWidget(*m_window);
    QVERIFY(render);
    // QTRY re-evaluates the lambda, so the click repeats until terénní is marked as chosen or 10 s
    // pass.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QTest::mouseClick(render, Qt::LeftButton, {}, at);
            return evalJs(p, QStringLiteral("document.querySelector('.prepinac .zvolena').textContent")).toString()
                   == QString::fromUtf8("terénní");
        }(),
        10000);
    QTest::qWait(500);
    // 500 ms after the switch no prompt has been raised. On failure the message lists the prompt
    // texts.
    QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestBrowserPages)
#include "tst_browserpages.moc"
