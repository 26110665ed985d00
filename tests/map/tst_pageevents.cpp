// What the map page and the browser report to the main window, with the real
// embedded browser and a real database: a press in the page, the page's answer
// through its console and the selection handed to `ukaz`; the loading progress,
// title and load end in the status bar; and the page shown for a failed load.

#include "app/ui/BrowserEngine.h"
#include "app/ui/StatusPanels.h"
#include "data/ui/FilterHeader.h"
#include "map/PageEvents.h"
#include "support/AppFixture.h"
#include "support/MessageBoxCatcher.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// Open orders of centre 12 at two located places (Pardubice with two lines,
// Jihlava with one) and one order of centre 20 that the header does not ask for.
const char *kDocuments = R"(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dealer, nazevosiva, mnozstvi, mj, stavskladu, odb_psc, odb_posta) VALUES
(101, '12', 5, 1001, 'D05', 'Pšenice Bohemia', 25, 'T', 12, '530 02', 'Pardubice'),
(103, '12', 5, 1003, 'D05', 'Pšenice Bohemia', 5, 'T', 3, '53002', 'Pardubice'),
(110, '12', 5, 1010, 'D07', 'Ječmen Bojos', 8, 'T', 1, '586 01', 'Jihlava'),
(104, '20', 5, 1004, 'D09', 'Pšenice Bohemia', 1, 'T', 9, '53002', 'Pardubice');
INSERT INTO psc_gps (psc, gps) VALUES ('53002', '50.0343,15.7812'), ('58601', '49.3961,15.5912');
)";

// Orders of centre 12; every postal code is in the cache, so no web request is made.
const QByteArray kHeader = "[TRuzaZeduzovFrm]\nsuiEdit1_Text=12\nsuiRadioButton1_Checked=True\n"
                           "suiRadioButton2_Checked=False\nsuiCheckBox4_Checked=False\n";

// A point of the page that no marker covers (markers are 200 x 40 at the top).
const QPoint kBackground(300, 200);

QString jsString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QVariant evalJs(QWebEnginePage *page, const QString &script)
{
    struct State {
        QVariant result;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    page->runJavaScript(script, [state](const QVariant &value) {
        state->result = value;
        state->done = true;
    });
    if (!QTest::qWaitFor([&] { return state->done; }, 20000))
        qWarning("script did not finish: %s", qPrintable(script.left(80)));
    return state->result;
}

QString bodyText(QWebEnginePage *page)
{
    return evalJs(page, QStringLiteral("document.body ? document.body.innerText : ''")).toString().trimmed();
}

int markerCount(QWebEnginePage *page)
{
    return evalJs(page, QStringLiteral("document.querySelectorAll('button.marker').length")).toInt();
}

QString panel(const TRuzaZeduzovFrm &w, int index)
{
    return w.StatusBar1->panelText(index);
}

// The map page of the current document set is shown, with its markers made.
bool mapShown(TRuzaZeduzovFrm &w, int markers)
{
    return QTest::qWaitFor(
        [&] {
            QWebEnginePage *page = w.Chromium1->mainPage();
            return page && w.Chromium1->currentUrl().fileName() == QLatin1String("map.html")
                && w.windowTitle() == QLatin1String("Trasovka - Mapa") && panel(w, 0) == QLatin1String("Hotovo")
                && markerCount(page) == markers;
        },
        30000);
}

// The widget the page draws into: the one that gets the user's mouse.
QWidget *renderWidget(TRuzaZeduzovFrm &w)
{
    QWebEngineView *view = w.Chromium1->mainView();
    return view ? view->focusProxy() : nullptr;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The engine may take the first move into the view for the mouse entering it;
// the mouse keeps moving on the spot until the page has reacted.
bool hoverUntil(QWidget *render, const QPoint &at, const std::function<bool()> &reacted)
{
    int step = 0;
    return QTest::qWaitFor(
        [&] {
            if (reacted())
                return true;
            QTest::mouseMove(render, at + QPoint(step++ % 2, 0));
            return false;
        },
        20000);
}

// Loads a page that is not the map, for tests that only need some page.
bool loadFile(TRuzaZeduzovFrm &w, const QString &file)
{
    QSignalSpy finished(w.Chromium1->mainPage(), &QWebEnginePage::loadFinished);
    w.Chromium1->LoadURL(QUrl::fromLocalFile(file));
    return QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &args : std::as_const(finished))
                if (args.first().toBool())
                    return true;
            return false;
        },
        20000);
}

} // namespace

class TestPageEvents : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Texts and decisions, on their own.
    void acceptConsoleReport_data();
    void acceptConsoleReport();
    void caption_data();
    void caption();
    void progressText_data();
    void progressText();
    void loadEndText_data();
    void loadEndText();
    void errorPage_data();
    void errorPage();
    void abortedNavigation_data();
    void abortedNavigation();

    // The window with the real browser.
    void pressOnMarkersReachesUkaz();
    void pageConsoleReports_data();
    void pageConsoleReports();
    void laterReportWithinDelayWins();
    void pressWhileWaitingRestartsNothing();
    void mapPageLoadedOnceThenReloaded();
    void statusPanelsFollowLoading();
    void loadErrorShowsErrorPage_data();
    void loadErrorShowsErrorPage();
    void abortedNavigationKeepsPage_data();
    void abortedNavigationKeepsPage();

private:
    // A window that stays open for the tests that only need some page in it.
    TRuzaZeduzovFrm &shared();

    std::unique_ptr<BrowserEngine> m_engine;
    std::unique_ptr<MessageBoxCatcher> m_boxes;
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<TRuzaZeduzovFrm> m_window;
};

void TestPageEvents::initTestCase()
{
    m_engine = std::make_unique<BrowserEngine>();
    m_boxes = std::make_unique<MessageBoxCatcher>();
}

void TestPageEvents::cleanupTestCase()
{
    if (m_window)
        QVERIFY(closeFully(*m_window));
    m_window.reset();
    m_app.reset();
    QVERIFY2(m_boxes->texts.isEmpty(), qPrintable(m_boxes->texts.join(QLatin1Char('\n'))));
    m_boxes.reset();
    m_engine.reset();
}

TRuzaZeduzovFrm &TestPageEvents::shared()
{
    if (!m_window) {
        m_app = std::make_unique<AppFixture>();
        m_app->db.run(QString::fromUtf8(kDocuments));
        m_app->writeProgramIni(kHeader);
        m_window = m_app->makeWindow(m_engine->profile());
        m_window->show();
        if (!mapShown(*m_window, 2))
            qWarning("the shared window did not show its map");
    }
    return *m_window;
}

// --- texts -----------------------------------------------------------------

void TestPageEvents::acceptConsoleReport_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("selection");

    QTest::newRow("marker chosen") << "osivo:A1201|1202" << true << "A1201|1202";
    QTest::newRow("marker released") << "osivo:Z1201" << true << "Z1201";
    QTest::newRow("no colon: accepted, empty selection") << "osivoA1201" << true << "";
    QTest::newRow("prefix alone without colon") << "osivo" << true << "";
    QTest::newRow("second colon ends the selection") << "osivo:A1:Z2" << true << "A1";
    QTest::newRow("value is not trimmed") << "osivo: A1 " << true << " A1 ";
    QTest::newRow("repeated prefix is the selection") << "osivo:osivo:A5" << true << "osivo";
    QTest::newRow("empty value") << "osivo:" << false << "";
    QTest::newRow("blank value") << "osivo:   " << false << "";
    QTest::newRow("only prefixes, any case") << "osivo:OSIVO:Osivo:" << false << "";
    QTest::newRow("upper-case prefix") << "OSIVO:A1" << false << "";
    QTest::newRow("capitalised prefix") << "Osivo:A1" << false << "";
    QTest::newRow("prefix not at the start") << "x osivo:A1" << false << "";
    QTest::newRow("leading blank") << " osivo:A1" << false << "";
    QTest::newRow("other message") << "Uncaught ReferenceError: x is not defined" << false << "";
    QTest::newRow("empty message") << "" << false << "";
}

void TestPageEvents::acceptConsoleReport()
{
    QFETCH(QString, message);
    QFETCH(bool, accepted);
    QFETCH(QString, selection);
    const std::optional<QString> result = pageevents::acceptConsoleReport(message);
    QCOMPARE(result.has_value(), accepted);
    if (accepted)
        QCOMPARE(*result, selection);
}

void TestPageEvents::caption_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::newRow("title") << "Mapa" << "Trasovka - Mapa";
    QTest::newRow("empty") << "" << "Trasovka";
    QTest::newRow("blank is a title") << " " << "Trasovka -  ";
    QTest::newRow("markup stays text") << "<b>Mapa</b>" << "Trasovka - <b>Mapa</b>";
}

void TestPageEvents::caption()
{
    QFETCH(QString, title);
    QFETCH(QString, caption);
    QCOMPARE(pageevents::captionFor(title), caption);
}

void TestPageEvents::progressText_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("text");
    QTest::newRow("0.456 rounds up") << 0.456 << "Načítání... 46%";
    QTest::newRow("whole") << 1.0 << "Načítání... 100%";
    QTest::newRow("nothing yet") << 0.0 << "Načítání... 0%";
    QTest::newRow("0.1 is 10 despite binary fractions") << 0.1 << "Načítání... 10%";
    QTest::newRow("0.29 is 29 despite binary fractions") << 0.29 << "Načítání... 29%";
    QTest::newRow("0.454 rounds down") << 0.454 << "Načítání... 45%";
}

void TestPageEvents::progressText()
{
    QFETCH(double, progress);
    QFETCH(QString, text);
    QCOMPARE(pageevents::loadingProgressText(progress), text);
}

void TestPageEvents::loadEndText_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("text");
    QTest::newRow("main frame without a name") << "" << "načteno : ''";
    QTest::newRow("named frame") << "mapa" << "načteno : 'mapa'";
    QTest::newRow("quote doubled") << "it's" << "načteno : 'it''s'";
    QTest::newRow("two quotes") << "''" << "načteno : ''''''";
}

void TestPageEvents::loadEndText()
{
    QFETCH(QString, frame);
    QFETCH(QString, text);
    QCOMPARE(pageevents::loadEndText(frame), text);
}

void TestPageEvents::errorPage_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("page");

    const QString head = QStringLiteral("<html><body bgcolor=\"white\"><h2>Problém natažení ");
    const QString tail = QStringLiteral(").</h2></body></html>");
    QTest::newRow("refused") << QUrl("http://127.0.0.1:9/mapa.html") << "net::ERR_CONNECTION_REFUSED" << -102
                             << head + "http://127.0.0.1:9/mapa.html s chybour net::ERR_CONNECTION_REFUSED (-102"
                                    + tail;
    QTest::newRow("url with markup and entities")
        << QUrl("http://example.invalid/?a=1&b=&lt;i&gt;") << "Not found" << 404
        << head + "http://example.invalid/?a=1&amp;b=&amp;lt;i&amp;gt; s chybour Not found (404" + tail;
    QTest::newRow("error text with markup") << QUrl("file:///tmp/x.html") << "<script>x</script> & co" << -6
                                            << head + "file:///tmp/x.html s chybour &lt;script&gt;x&lt;/script&gt; "
                                                      "&amp; co (-6"
                                                   + tail;
}

void TestPageEvents::errorPage()
{
    QFETCH(QUrl, url);
    QFETCH(QString, errorText);
    QFETCH(int, code);
    QFETCH(QString, page);
    QCOMPARE(pageevents::loadErrorPage(url, errorText, code), page);
}

void TestPageEvents::abortedNavigation_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("aborted");
    QTest::newRow("aborted") << -3 << true;
    QTest::newRow("failed") << -2 << false;
    QTest::newRow("file not found") << -6 << false;
    QTest::newRow("positive 3") << 3 << false;
    QTest::newRow("no error") << 0 << false;
}

void TestPageEvents::abortedNavigation()
{
    QFETCH(int, code);
    QFETCH(bool, aborted);
    QCOMPARE(pageevents::isAbortedNavigation(code), aborted);
}

// --- the window with the real browser -------------------------------------

// The dispatcher's presses in the map page, in order: each press asks the page
// one second later, and an accepted answer reaches `ukaz` 300 ms after that.
void TestPageEvents::pressOnMarkersReachesUkaz()
{
    AppFixture app;
    app.db.run(QString::fromUtf8(kDocuments));
    app.writeProgramIni(kHeader);
    auto w = app.makeWindow(m_engine->profile());
    w->show();
    QVERIFY(mapShown(*w, 2));
    QWebEnginePage *page = w->Chromium1->mainPage();
    QTRY_VERIFY_WITH_TIMEOUT(renderWidget(*w), 20000);
    QWidget *render = renderWidget(*w);

    // Markers in postal-code order, each carrying the ids of its place.
    const QStringList ids = evalJs(page, QStringLiteral("Array.prototype.map.call(document.querySelectorAll("
                                                        "'button.marker'), function (b) { return b.dataset.ids; })"))
                                .toStringList();
    QCOMPARE(ids.size(), 2);
    QCOMPARE(sorted(ids[0].split(QLatin1Char('|'))), QStringList({"101", "103"}));
    QCOMPARE(ids[1], QStringLiteral("110"));

    auto markerCentre = [&](int index) {
        const QVariantList r = evalJs(page, QStringLiteral("(function () { var r = document.querySelectorAll("
                                                           "'button.marker')[%1].getBoundingClientRect();"
                                                           " return [r.left, r.top, r.width, r.height]; })()")
                                                .arg(index))
                                   .toList();
        return QRectF(r.value(0).toDouble(), r.value(1).toDouble(), r.value(2).toDouble(), r.value(3).toDouble())
            .center()
            .toPoint();
    };

    QSignalSpy ukaz(w.get(), &TRuzaZeduzovFrm::ukazRequested);
    QSignalSpy console(w->Chromium1, &ChromiumBrowser::ConsoleMessage);
    QStringList expectedCalls;

    // Presses, what the page then reports, and what `ukaz` gets (none: nothing).
    struct Step {
        const char *what;
        QPoint at;
        QString report;
        std::optional<QString> selection;
    };
    const QList<Step> steps = {
        {"background before any marker", kBackground, "osivo:", std::nullopt},
        {"first marker", markerCentre(0), "osivo:A" + ids[0], "A" + ids[0]},
        {"background repeats the last report", kBackground, "osivo:A" + ids[0], "A" + ids[0]},
        {"first marker again releases it", markerCentre(0), "osivo:Z" + ids[0], "Z" + ids[0]},
        {"second marker", markerCentre(1), "osivo:A110", QStringLiteral("A110")},
    };

    for (const Step &step : steps) {
        const QByteArray what(step.what);
        const qsizetype reportsBefore = console.count();
        const qsizetype callsBefore = ukaz.count();
        const QString panel4Before = panel(*w, 4);

        QTest::mousePress(render, Qt::LeftButton, {}, step.at);
        // The press is seen before the page handles it; the page is asked later.
        QCOMPARE(panel(*w, 2), QStringLiteral("x : %1").arg(step.at.x()));
        QCOMPARE(panel(*w, 3), QStringLiteral("y : %1").arg(step.at.y()));
        QVERIFY2(w->Timer3->isActive(), what);
        QCOMPARE(ukaz.count(), callsBefore);
        QTest::mouseRelease(render, Qt::LeftButton, {}, step.at);

        // The page's answer to the program's script.
        QTRY_VERIFY2_WITH_TIMEOUT(console.count() > reportsBefore, what, 20000);
        QCOMPARE(console.count(), reportsBefore + 1);
        QCOMPARE(console.last().at(0).toInt(), w->Chromium1->BrowserId());
        QCOMPARE(console.last().at(1).toString(), step.report);
        QVERIFY2(!w->Timer3->isActive(), what);

        if (step.selection) {
            QVERIFY2(ukaz.wait(20000) || ukaz.count() > callsBefore, what);
            QCOMPARE(ukaz.count(), callsBefore + 1);
            QCOMPARE(ukaz.last().first().toString(), *step.selection);
            QCOMPARE(panel(*w, 4), step.report);
            expectedCalls << *step.selection;
        } else {
            // An empty report starts nothing, so nothing can follow.
            QVERIFY2(!w->Timer4->isActive(), what);
            QCOMPARE(panel(*w, 4), panel4Before);
        }
        QCOMPARE(w->ukazCalls, expectedCalls);
    }

    // Nothing is left running that could call `ukaz` once more.
    evalJs(page, QStringLiteral("1"));
    QVERIFY(!w->Timer3->isActive());
    QVERIFY(!w->Timer4->isActive());
    QCOMPARE(w->ukazCalls, expectedCalls);
    QCOMPARE(ukaz.count(), expectedCalls.size());
    QCOMPARE(w->pendingSelection, QStringLiteral("A110"));
    QVERIFY(closeFully(*w));
}

// Any console message of the page is judged by its text alone, whether or not
// it answers the program's own script.
void TestPageEvents::pageConsoleReports_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("selection");

    QTest::newRow("report without a press") << "log" << "osivo:A7|8" << true << "A7|8";
    QTest::newRow("warning level counts too") << "warn" << "osivo:Z9" << true << "Z9";
    QTest::newRow("error level counts too") << "error" << "osivo:A4" << true << "A4";
    QTest::newRow("no colon gives an empty selection") << "log" << "osivoA1201" << true << "";
    QTest::newRow("second colon ends the selection") << "log" << "osivo:A1:Z2" << true << "A1";
    QTest::newRow("upper-case prefix") << "log" << "OSIVO:A1" << false << "";
    QTest::newRow("prefix not at the start") << "log" << "x osivo:A1" << false << "";
    QTest::newRow("empty report") << "log" << "osivo:" << false << "";
    QTest::newRow("blank report") << "log" << "osivo:   " << false << "";
    QTest::newRow("unrelated message") << "info" << "hotovo" << false << "";
}

void TestPageEvents::pageConsoleReports()
{
    QFETCH(QString, level);
    QFETCH(QString, message);
    QFETCH(bool, accepted);
    QFETCH(QString, selection);

    TRuzaZeduzovFrm &w = shared();
    QWebEnginePage *page = w.Chromium1->mainPage();
    QVERIFY(page);
    w.ukazCalls.clear();
    w.StatusBar1->setPanelText(4, QString());
    QVERIFY(!w.Timer4->isActive());

    // What the window had done by the time the message was delivered.
    std::optional<bool> delayRunning;
    std::optional<qsizetype> callsAtReport;
    QSignalSpy ukaz(&w, &TRuzaZeduzovFrm::ukazRequested);
    QObject watch; // ends the watching with the test, however it ends
    connect(w.Chromium1, &ChromiumBrowser::ConsoleMessage, &watch, [&](int, const QString &text) {
        if (text == message && !delayRunning) {
            delayRunning = w.Timer4->isActive();
            callsAtReport = w.ukazCalls.size();
        }
    });

    page->runJavaScript(QStringLiteral("console.%1(%2);").arg(level, jsString(message)));
    QTRY_VERIFY_WITH_TIMEOUT(delayRunning.has_value(), 20000);
    QCOMPARE(*callsAtReport, 0); // never handed over at once

    if (accepted) {
        QVERIFY(*delayRunning);
        QCOMPARE(panel(w, 4), message);
        QVERIFY(ukaz.wait(20000) || ukaz.count() > 0);
        QCOMPARE(ukaz.count(), 1);
        QCOMPARE(ukaz.first().first().toString(), selection);
        QCOMPARE(w.ukazCalls, QStringList{selection});
        QVERIFY(!w.Timer4->isActive());
    } else {
        QVERIFY(!*delayRunning);
        QVERIFY(!w.Timer4->isActive());
        QVERIFY(w.ukazCalls.isEmpty());
        QCOMPARE(panel(w, 4), QString());
    }
}

// Two reports in quick succession: the pending selection is the later one and
// `ukaz` runs once.
void TestPageEvents::laterReportWithinDelayWins()
{
    TRuzaZeduzovFrm &w = shared();
    w.ukazCalls.clear();
    QSignalSpy ukaz(&w, &TRuzaZeduzovFrm::ukazRequested);
    const int id = w.Chromium1->BrowserId();
    QVERIFY(id != 0);

    emit w.Chromium1->ConsoleMessage(id, QStringLiteral("osivo:A1201|1202"));
    // The later report comes well into the delay (far from its 300 ms even for
    // a coarse timer); it must not put the hand-over off.
    QVERIFY(QTest::qWaitFor([&] { return w.Timer4->remainingTime() < 200; }, 5000));
    QVERIFY(w.Timer4->isActive());
    QVERIFY(w.ukazCalls.isEmpty());
    const int dueIn = w.Timer4->remainingTime();
    emit w.Chromium1->ConsoleMessage(id, QStringLiteral("osivo:Z1305"));
    QVERIFY(w.Timer4->isActive());
    QVERIFY2(w.Timer4->remainingTime() <= dueIn,
             qPrintable(QStringLiteral("%1 ms before, %2 ms after").arg(dueIn).arg(w.Timer4->remainingTime())));
    QCOMPARE(w.pendingSelection, QStringLiteral("Z1305"));
    QCOMPARE(panel(w, 4), QStringLiteral("osivo:Z1305"));
    QVERIFY(w.ukazCalls.isEmpty());

    QVERIFY(ukaz.wait(20000) || ukaz.count() > 0);
    QVERIFY(!w.Timer4->isActive());
    QCOMPARE(w.ukazCalls, QStringList{QStringLiteral("Z1305")});
    QCOMPARE(ukaz.count(), 1);
}

// A second press while the page is about to be asked does not put the
// question off: the page is asked once, one second after the first press.
void TestPageEvents::pressWhileWaitingRestartsNothing()
{
    TRuzaZeduzovFrm &w = shared();
    QTRY_VERIFY_WITH_TIMEOUT(renderWidget(w), 20000);
    QWidget *render = renderWidget(w);
    QVERIFY(!w.Timer3->isActive());
    QSignalSpy console(w.Chromium1, &ChromiumBrowser::ConsoleMessage);

    QTest::mousePress(render, Qt::LeftButton, {}, kBackground);
    QTest::mouseRelease(render, Qt::LeftButton, {}, kBackground);
    QVERIFY(w.Timer3->isActive());
    // Well into the second, far from its 1000 ms even for a coarse timer.
    QVERIFY(QTest::qWaitFor([&] { return w.Timer3->remainingTime() < 800; }, 5000));
    QVERIFY(w.Timer3->isActive());
    QCOMPARE(console.count(), 0);
    const int dueIn = w.Timer3->remainingTime();

    const QPoint again = kBackground + QPoint(25, 15);
    QTest::mousePress(render, Qt::LeftButton, {}, again);
    // A button left down would spoil the later tests' mouse.
    auto release = qScopeGuard([&] { QTest::mouseRelease(render, Qt::LeftButton, {}, again); });
    // The press itself is still shown.
    QCOMPARE(panel(w, 2), QStringLiteral("x : %1").arg(again.x()));
    QCOMPARE(panel(w, 3), QStringLiteral("y : %1").arg(again.y()));
    QVERIFY(w.Timer3->isActive());
    QVERIFY2(w.Timer3->remainingTime() <= dueIn,
             qPrintable(QStringLiteral("%1 ms before, %2 ms after").arg(dueIn).arg(w.Timer3->remainingTime())));
    release.dismiss();
    QTest::mouseRelease(render, Qt::LeftButton, {}, again);

    QTRY_COMPARE_WITH_TIMEOUT(console.count(), 1, 20000);
    QVERIFY(!w.Timer3->isActive());
    QVERIFY(console.first().at(1).toString().startsWith(QLatin1String("osivo:")));
}

// The first page of the run is loaded, every later run reloads whatever page
// the browser shows; map.html is written each time, and places without
// coordinates are listed for the user.
void TestPageEvents::mapPageLoadedOnceThenReloaded()
{
    AppFixture app;
    app.db.run(QString::fromUtf8(kDocuments));
    // Třebíč is known not to be locatable: no web request is made for it.
    app.db.run(QStringLiteral("INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dealer, nazevosiva, mnozstvi, mj,"
                              " stavskladu, odb_psc, odb_posta) VALUES"
                              " (120, '12', 5, 1020, 'D05', 'Oves Zorro', 3, 'T', 2, '674 01', 'Třebíč');\n"
                              "INSERT INTO psc_gps (psc, gps) VALUES ('67401', 'chyba');"));
    app.writeProgramIni(kHeader);
    auto w = app.makeWindow(m_engine->profile());
    QVERIFY(!w->pageLoaded);
    w->show();
    QVERIFY(mapShown(*w, 2));

    const QString mapFile = app.paths.programFolder + QStringLiteral("map.html");
    QVERIFY(w->pageLoaded);
    QCOMPARE(w->Chromium1->currentUrl(), QUrl::fromLocalFile(mapFile));
    auto readMap = [&] {
        QFile f(mapFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QByteArray written = readMap();
    QVERIFY(written.endsWith("\r\n"));
    QCOMPARE(written.count("\n"), written.count("\r\n"));
    QCOMPARE(written.count("    codeAddress2(\""), 2);

    const QString unlocated = QStringLiteral("|67401  Třebíč");
    QCOMPARE(w->header->Label1->text(), unlocated);
    QVERIFY(w->unlocatedIndicator->isVisibleTo(w.get()));
    QCOMPARE(w->unlocatedIndicator->text(), QStringLiteral("Nenalezená místa: 1"));
    QVERIFY2(w->unlocatedIndicator->toolTip().contains(QStringLiteral("67401  Třebíč")),
             qPrintable(w->unlocatedIndicator->toolTip()));

    // The user has gone on to another page; Třebíč has been located meanwhile.
    const QString other = app.path(QStringLiteral("titul.html"));
    QVERIFY(loadFile(*w, other));
    app.db.run(QStringLiteral("UPDATE psc_gps SET gps = '49.2149,15.8817' WHERE psc = '67401';"));

    QWebEnginePage *page = w->Chromium1->mainPage();
    QList<QUrl> started;
    bool finished = false;
    QObject watch; // ends the watching with the test, however it ends
    connect(page, &QWebEnginePage::loadingChanged, &watch, [&](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            started << info.url();
        else
            finished = true;
    });
    QSignalSpy pageWritten(w.get(), &TRuzaZeduzovFrm::mapPageWritten);
    w->header->suiButton1->click();
    QVERIFY(pageWritten.wait(20000) || pageWritten.count() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);

    QCOMPARE(started, QList<QUrl>{QUrl::fromLocalFile(other)});
    QCOMPARE(w->Chromium1->currentUrl(), QUrl::fromLocalFile(other));
    QCOMPARE(bodyText(page), QStringLiteral("Trasovka"));
    written = readMap();
    QCOMPARE(written.count("    codeAddress2(\""), 3);
    QVERIFY(written.contains("\"T\xC5\x99" "eb\xC3\xAD\xC4\x8D\""));

    // Nothing is missing any more; the hidden label keeps its last list.
    QVERIFY(!w->unlocatedIndicator->isVisibleTo(w.get()));
    QCOMPARE(w->header->Label1->text(), unlocated);
    QVERIFY(closeFully(*w));
}

// Progress, loading state, title and load end of the map page as the status
// bar and the caption show them, and what stays quiet once closing began.
void TestPageEvents::statusPanelsFollowLoading()
{
    // The mouse is to hover over this window's page alone.
    if (m_window)
        m_window->hide();
    auto showShared = qScopeGuard([this] {
        if (m_window)
            m_window->show();
    });
    AppFixture app;
    app.db.run(QString::fromUtf8(kDocuments));
    app.writeProgramIni(kHeader);
    auto w = app.makeWindow(m_engine->profile());

    // Connected after the window's own handlers: each records what the
    // window shows once it has handled the event.
    struct Seen {
        QString event;
        QString value;
        QString shown;
    };
    QList<Seen> seen;
    QObject watch;
    TRuzaZeduzovFrm *win = w.get();
    connect(w->Chromium1, &ChromiumBrowser::LoadingProgressChange, &watch, [&seen, win](int, double progress) {
        seen.append({"progress", QString::number(qRound(progress * 100)), panel(*win, 0)});
    });
    connect(w->Chromium1, &ChromiumBrowser::LoadingStateChange, &watch, [&seen, win](int id, bool loading) {
        if (win->Chromium1->IsSameBrowser(id))
            seen.append({"state", loading ? "loading" : "idle", panel(*win, 0)});
    });
    connect(w->Chromium1, &ChromiumBrowser::LoadEnd, &watch, [&seen, win](int id, const QString &frame, bool) {
        if (win->Chromium1->IsSameBrowser(id))
            seen.append({"end", frame, panel(*win, 1)});
    });
    connect(w->Chromium1, &ChromiumBrowser::TitleChange, &watch, [&seen, win](int id, const QString &title) {
        if (win->Chromium1->IsSameBrowser(id))
            seen.append({"title", title, win->windowTitle()});
    });

    w->show();
    QVERIFY(mapShown(*w, 2));
    QCOMPARE(panel(*w, 0), QStringLiteral("Hotovo"));
    QCOMPARE(panel(*w, 1), QStringLiteral("načteno : ''"));

    QSet<QString> events;
    bool wholeProgress = false;
    for (const Seen &s : std::as_const(seen)) {
        events << s.event;
        if (s.event == QLatin1String("progress")) {
            QCOMPARE(s.shown, QStringLiteral("Načítání... %1%").arg(s.value));
            wholeProgress = wholeProgress || s.value == QLatin1String("100");
        } else if (s.event == QLatin1String("state")) {
            QCOMPARE(s.shown, s.value == QLatin1String("loading") ? QStringLiteral("Načítání...")
                                                                  : QStringLiteral("Hotovo"));
        } else if (s.event == QLatin1String("end")) {
            QCOMPARE(s.shown, "načteno : '" + s.value + "'");
        } else if (s.event == QLatin1String("title") && !s.value.isEmpty()) {
            QCOMPARE(s.shown, "Trasovka - " + s.value);
        }
    }
    QCOMPARE(events, QSet<QString>({"progress", "state", "end", "title"}));
    QVERIFY(wholeProgress);

    // A title the page sets itself reaches the caption as it is.
    QWebEnginePage *page = w->Chromium1->mainPage();
    page->runJavaScript(QStringLiteral("document.title = 'Trasa <b>Pardubice</b>';"));
    QTRY_COMPARE_WITH_TIMEOUT(w->windowTitle(), QStringLiteral("Trasovka - Trasa <b>Pardubice</b>"), 20000);

    // Link targets under the mouse go to panel 1, and away again with the mouse.
    page->runJavaScript(QStringLiteral(
        "var a = document.createElement('a'); a.id = 'odkaz'; a.href = 'https://example.invalid/trasa?a=1&b=2';"
        " a.textContent = 'trasa'; a.style.cssText = 'position:absolute;left:400px;top:300px;"
        "display:block;width:200px;height:50px'; document.body.appendChild(a);"));
    QTRY_COMPARE_WITH_TIMEOUT(evalJs(page, QStringLiteral("!!document.getElementById('odkaz')")).toBool(), true,
                              20000);
    QWidget *render = renderWidget(*w);
    QVERIFY(render);
    const QString target = QStringLiteral("https://example.invalid/trasa?a=1&b=2");
    QVERIFY(hoverUntil(render, QPoint(450, 320), [&] { return panel(*w, 1) == target; }));
    QVERIFY(hoverUntil(render, QPoint(450, 500), [&] { return panel(*w, 1).isEmpty(); }));

    // Closing silences the load-end, loading-state and status texts; progress
    // and title are still shown.
    StatusPanels *bar = w->StatusBar1;
    bar->setPanelText(0, QStringLiteral("Hotovo"));
    bar->setPanelText(1, QStringLiteral("před zavřením"));
    QVERIFY(!w->close());
    QVERIFY(w->FClosing);
    const int id = w->Chromium1->BrowserId();
    QVERIFY(id != 0);
    w->ShowStatusText(QStringLiteral("po zavření"));
    emit w->Chromium1->StatusMessage(id, QStringLiteral("https://example.invalid/"));
    emit w->Chromium1->LoadEnd(id, QStringLiteral("x"), true);
    QCOMPARE(bar->panelText(1), QStringLiteral("před zavřením"));
    emit w->Chromium1->LoadingStateChange(id, true);
    QCOMPARE(bar->panelText(0), QStringLiteral("Hotovo"));
    emit w->Chromium1->LoadingProgressChange(id, 0.5);
    QCOMPARE(bar->panelText(0), QStringLiteral("Načítání... 50%"));
    emit w->Chromium1->TitleChange(id, QStringLiteral("Konec"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Trasovka - Konec"));

    QSignalSpy closed(w.get(), &TRuzaZeduzovFrm::closed);
    QVERIFY(closed.wait(20000) || closed.count() > 0);
}

// A failed load replaces the page by the program's error page, which shows the
// failed address as text even when it holds markup or entities.
void TestPageEvents::loadErrorShowsErrorPage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "file";
    QTest::newRow("closed loopback port") << "port";
}

void TestPageEvents::loadErrorShowsErrorPage()
{
    QFETCH(QString, kind);
    TRuzaZeduzovFrm &w = shared();
    QWebEnginePage *page = w.Chromium1->mainPage();
    QVERIFY(page);

    QUrl url;
    if (kind == QLatin1String("file")) {
        url = QUrl::fromLocalFile(m_app->path(QStringLiteral("chybi.html")));
    } else {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close(); // nobody listens there now
        url = QUrl(QStringLiteral("http://127.0.0.1:%1/trasa.html").arg(port));
    }
    // Entities that an unescaped page would turn into a tag.
    url.setQuery(QStringLiteral("a=&lt;b&gt;tučně&lt;/b&gt;&c=1"));

    QSignalSpy errors(w.Chromium1, &ChromiumBrowser::LoadError);
    w.Chromium1->LoadURL(url);
    auto failure = [&]() -> int {
        for (qsizetype i = 0; i < errors.count(); ++i)
            if (errors.at(i).at(1).toInt() != -3)
                return int(i);
        return -1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(failure() >= 0, 30000);
    const QList<QVariant> report = errors.at(failure());
    QCOMPARE(report.at(0).toInt(), w.Chromium1->BrowserId());
    const int code = report.at(1).toInt();
    const QString errorText = report.at(2).toString();
    const QUrl failedUrl = report.at(3).toUrl();
    QVERIFY2(code < 0, qPrintable(QString::number(code))); // the engine's network error codes
    QVERIFY(!errorText.isEmpty());
    QVERIFY2(failedUrl.toString().contains(QLatin1String("&lt;b&gt;")), qPrintable(failedUrl.toString()));

    const QString expected = QStringLiteral("Problém natažení %1 s chybour %2 (%3).")
                                 .arg(failedUrl.toString(), errorText, QString::number(code));
    QTRY_COMPARE_WITH_TIMEOUT(bodyText(page), expected, 20000);
    QCOMPARE(evalJs(page, QStringLiteral("document.querySelectorAll('h2').length")).toInt(), 1);
    QCOMPARE(evalJs(page, QStringLiteral("document.querySelectorAll('body *').length")).toInt(), 1);
    QCOMPARE(evalJs(page, QStringLiteral("document.body.getAttribute('bgcolor')")).toString(),
             QStringLiteral("white"));
}

// A navigation that is cut short is no error: the page is not replaced by the
// error page, whether the user stopped it or a newer load took its place.
void TestPageEvents::abortedNavigationKeepsPage_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("stopped") << true;
    QTest::newRow("replaced by a newer load") << false;
}

void TestPageEvents::abortedNavigationKeepsPage()
{
    QFETCH(bool, stopped);
    TRuzaZeduzovFrm &w = shared();
    QWebEnginePage *page = w.Chromium1->mainPage();
    QVERIFY(page);

    const QUrl newer = QUrl::fromLocalFile(m_app->path(QStringLiteral("nova.html")));
    {
        QFile f(newer.toLocalFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><head><meta charset=\"utf-8\"><title>Nová</title></head><body>nová stránka</body></html>");
    }
    QVERIFY(loadFile(w, m_app->path(QStringLiteral("titul.html"))));

    // A server that takes the request and never answers keeps the navigation open.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QSignalSpy connected(&silent, &QTcpServer::newConnection);
    const QUrl slow(QStringLiteral("http://127.0.0.1:%1/pomalu.html").arg(silent.serverPort()));

    // Every load the page starts from here on, and whether the newer one arrived.
    QList<QUrl> started;
    bool newerShown = false;
    QObject watch; // ends the watching with the test, however it ends
    connect(page, &QWebEnginePage::loadingChanged, &watch, [&](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            started << info.url();
        else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && info.url() == newer)
            newerShown = true;
    });
    QSignalSpy errors(w.Chromium1, &ChromiumBrowser::LoadError);

    w.Chromium1->LoadURL(slow);
    QVERIFY(connected.wait(20000) || connected.count() > 0);
    if (stopped) {
        page->triggerAction(QWebEnginePage::Stop);
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 20000);
        // The earlier page goes on to the newer one by itself. Had an error
        // page been asked for at the abort, that load would already be under
        // way and the page's own navigation could not cut it short (nor could
        // the error page, whose address is the failed one, open a local file).
        page->runJavaScript(QStringLiteral("location.href = %1;").arg(jsString(newer.toString())));
    } else {
        w.Chromium1->LoadURL(newer);
    }
    QTRY_VERIFY_WITH_TIMEOUT(newerShown, 20000);

    for (const QList<QVariant> &e : std::as_const(errors)) {
        QCOMPARE(e.at(1).toInt(), -3);
        QCOMPARE(e.at(3).toUrl(), slow);
    }
    if (stopped)
        QCOMPARE(started, QList<QUrl>({slow, newer}));
    QCOMPARE(started.count(slow), 1);
    QCOMPARE(started.size() - started.count(newer), 1);

    QCOMPARE(bodyText(page), QStringLiteral("nová stránka"));
    QCOMPARE(page->url(), newer);
    QTRY_COMPARE_WITH_TIMEOUT(w.windowTitle(), QStringLiteral("Trasovka - Nová"), 20000);
}

QTEST_MAIN(TestPageEvents)
#include "tst_pageevents.moc"
