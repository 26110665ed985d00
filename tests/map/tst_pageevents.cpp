// What the map page and the browser report to the main window, with the real
// embedded browser and a real database: a press in the page, the page's answer
// through its console and the selection handed on; that only the map page
// itself is heard (not a further window, a frame inside it or another page);
// the loading progress, title and load end in the status bar; and the page
// shown for a failed load.

#include "app/ui/BrowserEngine.h"
#include "app/ui/StatusPanels.h"
#include "data/ui/FilterHeader.h"
#include "map/ui/MapPageController.h"
#include "support/AppFixture.h"
#include "support/Prompts.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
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

QString bodyText(QWebEnginePage *page)
{
    return evalJs(page, QStringLiteral("document.body ? document.body.innerText : ''")).toString().trimmed();
}

int markerCount(QWebEnginePage *page)
{
    return evalJs(page, QStringLiteral("document.querySelectorAll('button.marker').length")).toInt();
}

MapPageController *mapPage(QObject *w)
{
    return w->findChild<MapPageController *>(QStringLiteral("mapPage"));
}

QLabel *unlocatedIndicator(QWidget *w)
{
    return w->findChild<QLabel *>(QStringLiteral("unlocatedIndicator"));
}

// The selections handed on so far, oldest first.
QStringList selections(const QSignalSpy &ukaz)
{
    QStringList list;
    for (const QList<QVariant> &args : ukaz)
        list << args.first().toString();
    return list;
}

// The map page of the current document set is shown, with its markers made.
bool mapShown(TRuzaZeduzovFrm &w, int markers)
{
    return QTest::qWaitFor(
        [&] {
            QWebEnginePage *page = browser(&w)->mainPage();
            return page && browser(&w)->currentUrl().fileName() == QLatin1String("map.html")
                && w.windowTitle() == QLatin1String("Trasovka - Mapa") && panel(&w, 0) == QLatin1String("Hotovo")
                && markerCount(page) == markers;
        },
        30000);
}

// The widget the page draws into: the one that gets the user's mouse.
QWidget *renderWidget(TRuzaZeduzovFrm &w)
{
    QWebEngineView *view = browser(&w)->mainView();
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
    QSignalSpy finished(browser(&w)->mainPage(), &QWebEnginePage::loadFinished);
    browser(&w)->LoadURL(QUrl::fromLocalFile(file));
    return QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &args : std::as_const(finished))
                if (args.first().toBool())
                    return true;
            return false;
        },
        20000);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// A console message as the window had handled it by the time it was
// delivered: the watch is connected after the map page's own handler.
struct Delivery {
    int browserId = 0;
    QString sourceId;
    bool delayRunning = false; // Timer4, which hands the selection on
    QString panel4;
    QString pending;
    qsizetype handedOn = 0; // selections handed on by then
};

class Deliveries {
public:
    Deliveries(TRuzaZeduzovFrm &w, const QString &message, const QSignalSpy &ukaz) : m_message(message)
    {
        QObject::connect(browser(&w), &ChromiumBrowser::ConsoleMessage, &m_context,
                         [this, &w, &ukaz](int id, const QString &text, const QString &sourceId) {
                             if (text != m_message)
                                 return;
                             m_seen.append(Delivery{id, sourceId, timer(&w, "Timer4")->isActive(), panel(&w, 4),
                                            mapPage(&w)->pendingSelection(), ukaz.count()});
                         });
    }
    const QList<Delivery> &seen() const { return m_seen; }

private:
    QString m_message;
    QList<Delivery> m_seen;
    QObject m_context; // first to go: the watch ends before what it writes to
};

// After a report that was ignored, one the map page writes itself is still
// handed on, and alone.
bool ownReportHandedOn(TRuzaZeduzovFrm &w, QSignalSpy &ukaz, const QString &selection)
{
    const qsizetype before = ukaz.count();
    browser(&w)->ExecuteJavaScript(QStringLiteral("console.log(%1);").arg(jsString("osivo:" + selection)),
                                   browser(&w)->currentUrl(), 0);
    if (!QTest::qWaitFor([&] { return ukaz.count() > before; }, 20000))
        return false;
    return ukaz.count() == before + 1 && ukaz.last().first().toString() == selection;
}

} // namespace

class TestPageEvents : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void pressOnMarkersReachesUkaz();
    void pageConsoleReports_data();
    void pageConsoleReports();
    void laterReportWithinDelayWins();
    void pressWhileWaitingRestartsNothing();
    void furtherWindowReportsAreIgnored_data();
    void furtherWindowReportsAreIgnored();
    void frameReportsAreIgnored_data();
    void frameReportsAreIgnored();
    void foreignPageReportsAreIgnored_data();
    void foreignPageReportsAreIgnored();
    void mapPageLoadedOnceThenReloaded();
    void statusPanelsFollowLoading();
    void loadErrorShowsErrorPage_data();
    void loadErrorShowsErrorPage();
    void abortedNavigationKeepsPage_data();
    void abortedNavigationKeepsPage();

private:
    // A window that stays open for the tests that only need some page in it.
    TRuzaZeduzovFrm &shared();
    // The shared window, showing its map page again if it had been left.
    bool sharedShowsMap();
    QString sharedMapFile() const { return m_app->paths.programFolder + QStringLiteral("map.html"); }

    std::unique_ptr<BrowserEngine> m_engine;
    std::unique_ptr<Prompts> m_prompts;
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<TRuzaZeduzovFrm> m_window;
};

void TestPageEvents::initTestCase()
{
    m_engine = std::make_unique<BrowserEngine>();
    m_prompts = std::make_unique<Prompts>();
}

void TestPageEvents::cleanupTestCase()
{
    if (m_window)
        QVERIFY(closeFully(*m_window));
    m_window.reset();
    m_app.reset();
    // Nothing here asks the user anything.
    QVERIFY2(m_prompts->texts().isEmpty(), qPrintable(m_prompts->texts().join(QLatin1Char('\n'))));
    m_prompts.reset();
    m_engine.reset();
}

TRuzaZeduzovFrm &TestPageEvents::shared()
{
    if (!m_window) {
        m_app = std::make_unique<AppFixture>();
        m_app->db.run(QString::fromUtf8(kDocuments));
        m_app->writeProgramIni(kHeader);
        // The page's own code writes to the console through a function of its own.
        QByteArray page = minimalTemplate();
        page.replace("</body>", "<script>function zapis(level, text) { console[level](text); }</script></body>");
        m_app->writeTemplate(page);
        m_window = m_app->makeWindow(m_engine->profile());
        m_window->show();
        if (!mapShown(*m_window, 2))
            qWarning("the shared window did not show its map");
    }
    return *m_window;
}

bool TestPageEvents::sharedShowsMap()
{
    TRuzaZeduzovFrm &w = shared();
    const QUrl map = QUrl::fromLocalFile(sharedMapFile());
    // Nothing of a test before is still on its way to `ukaz`.
    if (!QTest::qWaitFor([&] { return !timer(&w, "Timer3")->isActive() && !timer(&w, "Timer4")->isActive(); },
                         20000))
        return false;
    // Panel 0 may show the progress of a further window's page by now.
    if (browser(&w)->currentUrl() == map && markerCount(browser(&w)->mainPage()) == 2)
        return true;
    browser(&w)->LoadURL(map);
    return mapShown(w, 2);
}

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
    ChromiumBrowser *chromium = browser(w.get());
    QTimer *question = timer(w.get(), "Timer3");
    QTimer *handOver = timer(w.get(), "Timer4");
    QVERIFY(question && handOver);
    QWebEnginePage *page = chromium->mainPage();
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
    QSignalSpy console(chromium, &ChromiumBrowser::ConsoleMessage);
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
        const QString panel4Before = panel(w.get(), 4);

        QTest::mousePress(render, Qt::LeftButton, {}, step.at);
        // The press is seen before the page handles it; the page is asked later.
        QCOMPARE(panel(w.get(), 2), QStringLiteral("x : %1").arg(step.at.x()));
        QCOMPARE(panel(w.get(), 3), QStringLiteral("y : %1").arg(step.at.y()));
        QVERIFY2(question->isActive(), what);
        QCOMPARE(ukaz.count(), callsBefore);
        QTest::mouseRelease(render, Qt::LeftButton, {}, step.at);

        // The page's answer to the program's script, which runs with the page's
        // address as its source.
        QTRY_VERIFY2_WITH_TIMEOUT(console.count() > reportsBefore, what, 20000);
        QCOMPARE(console.count(), reportsBefore + 1);
        QCOMPARE(console.last().at(0).toInt(), chromium->BrowserId());
        QCOMPARE(console.last().at(1).toString(), step.report);
        QCOMPARE(QUrl(console.last().at(2).toString()), chromium->currentUrl());
        QVERIFY2(!question->isActive(), what);

        if (step.selection) {
            QVERIFY2(ukaz.wait(20000) || ukaz.count() > callsBefore, what);
            QCOMPARE(ukaz.count(), callsBefore + 1);
            QCOMPARE(ukaz.last().first().toString(), *step.selection);
            QCOMPARE(panel(w.get(), 4), step.report);
            expectedCalls << *step.selection;
        } else {
            // An empty report starts nothing, so nothing can follow.
            QVERIFY2(!handOver->isActive(), what);
            QCOMPARE(panel(w.get(), 4), panel4Before);
        }
        QCOMPARE(selections(ukaz), expectedCalls);
    }

    // Nothing is left running that could call `ukaz` once more.
    evalJs(page, QStringLiteral("1"));
    QVERIFY(!question->isActive());
    QVERIFY(!handOver->isActive());
    QCOMPARE(selections(ukaz), expectedCalls);
    QCOMPARE(mapPage(w.get())->pendingSelection(), QStringLiteral("A110"));
    QVERIFY(closeFully(*w));
}

// Any console message of the map page is judged by its text, whether the
// program's own script or the page's own code wrote it.
void TestPageEvents::pageConsoleReports_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("selection");

    QTest::newRow("report without a press") << "program" << "log" << "osivo:A7|8" << true << "A7|8";
    QTest::newRow("warning level counts too") << "program" << "warn" << "osivo:Z9" << true << "Z9";
    QTest::newRow("error level counts too") << "program" << "error" << "osivo:A4" << true << "A4";
    QTest::newRow("no colon gives an empty selection") << "program" << "log" << "osivoA1201" << true << "";
    QTest::newRow("second colon ends the selection") << "program" << "log" << "osivo:A1:Z2" << true << "A1";
    QTest::newRow("upper-case prefix") << "program" << "log" << "OSIVO:A1" << false << "";
    QTest::newRow("prefix not at the start") << "program" << "log" << "x osivo:A1" << false << "";
    QTest::newRow("empty report") << "program" << "log" << "osivo:" << false << "";
    QTest::newRow("blank report") << "program" << "log" << "osivo:   " << false << "";
    QTest::newRow("unrelated message") << "program" << "info" << "hotovo" << false << "";
    QTest::newRow("the page's own script reports") << "page" << "log" << "osivo:A3|5" << true << "A3|5";
    QTest::newRow("the page's own script, second colon") << "page" << "warn" << "osivo:Z6:x" << true << "Z6";
    QTest::newRow("the page's own script, empty report") << "page" << "log" << "osivo:" << false << "";
    QTest::newRow("the page's own script, other text") << "page" << "log" << "Osivo:A1" << false << "";
}

void TestPageEvents::pageConsoleReports()
{
    QFETCH(QString, writer);
    QFETCH(QString, level);
    QFETCH(QString, message);
    QFETCH(bool, accepted);
    QFETCH(QString, selection);

    QVERIFY(sharedShowsMap());
    TRuzaZeduzovFrm &w = shared();
    QWebEnginePage *page = browser(&w)->mainPage();
    QTimer *handOver = timer(&w, "Timer4");
    QVERIFY(page && handOver);
    statusBar(&w)->setPanelText(4, QString());
    QVERIFY(!handOver->isActive());

    QSignalSpy ukaz(&w, &TRuzaZeduzovFrm::ukazRequested);
    Deliveries delivered(w, message, ukaz);
    // The program's script writes to the console itself, run the way the
    // program runs its scripts (the page's address as their source); the
    // page's own code through a function of the page (the shared window's
    // template has one).
    if (writer == QLatin1String("program"))
        browser(&w)->ExecuteJavaScript(QStringLiteral("console.%1(%2);").arg(level, jsString(message)),
                                       browser(&w)->currentUrl(), 0);
    else
        page->runJavaScript(QStringLiteral("zapis('%1', %2);").arg(level, jsString(message)));
    QTRY_VERIFY_WITH_TIMEOUT(!delivered.seen().isEmpty(), 20000);
    const Delivery report = delivered.seen().first();
    QCOMPARE(report.browserId, browser(&w)->BrowserId());
    QCOMPARE(QUrl(report.sourceId), QUrl::fromLocalFile(sharedMapFile()));
    QCOMPARE(report.handedOn, 0); // never handed over at once

    if (accepted) {
        QVERIFY(report.delayRunning);
        QCOMPARE(report.panel4, message);
        QCOMPARE(report.pending, selection);
        QVERIFY(ukaz.wait(20000) || ukaz.count() > 0);
        QCOMPARE(selections(ukaz), QStringList{selection});
        QVERIFY(!handOver->isActive());
    } else {
        QVERIFY(!report.delayRunning);
        QVERIFY(!handOver->isActive());
        QVERIFY(ukaz.isEmpty());
        QCOMPARE(panel(&w, 4), QString());
    }
}

// Two reports in quick succession: the pending selection is the later one and
// `ukaz` runs once, when it was due for the first.
void TestPageEvents::laterReportWithinDelayWins()
{
    QVERIFY(sharedShowsMap());
    TRuzaZeduzovFrm &w = shared();
    QWebEnginePage *page = browser(&w)->mainPage();
    QTimer *handOver = timer(&w, "Timer4");
    QVERIFY(!handOver->isActive());

    // The page's later report has to arrive well into the delay; when a busy
    // machine delivers it only after the hand-over, the case was not tried
    // and is tried again.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QSignalSpy ukaz(&w, &TRuzaZeduzovFrm::ukazRequested);
        Deliveries later(w, QStringLiteral("osivo:Z1305"), ukaz);
        browser(&w)->ExecuteJavaScript(QStringLiteral("console.log('osivo:A1201|1202');"), page->url(), 0);
        // Far from its 300 ms even for a coarse timer; it must not put the hand-over off.
        QVERIFY(QTest::qWaitFor([&] { return handOver->isActive() && handOver->remainingTime() < 200; }, 20000));
        QVERIFY(ukaz.isEmpty());
        const int dueIn = handOver->remainingTime();
        browser(&w)->ExecuteJavaScript(QStringLiteral("console.log('osivo:Z1305');"), page->url(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!later.seen().isEmpty(), 20000);
        const Delivery report = later.seen().first();
        if (report.handedOn > 0) {
            QVERIFY(QTest::qWaitFor([&] { return !handOver->isActive() && ukaz.count() == 2; }, 20000));
            qWarning("attempt %d: the later report came after the hand-over", attempt);
            continue;
        }
        QVERIFY(report.delayRunning);
        QVERIFY2(handOver->remainingTime() <= dueIn,
                 qPrintable(QStringLiteral("%1 ms before, %2 ms after").arg(dueIn).arg(handOver->remainingTime())));
        QCOMPARE(report.pending, QStringLiteral("Z1305"));
        QCOMPARE(report.panel4, QStringLiteral("osivo:Z1305"));

        QVERIFY(ukaz.wait(20000) || ukaz.count() > 0);
        QVERIFY(!handOver->isActive());
        QCOMPARE(selections(ukaz), QStringList{QStringLiteral("Z1305")});
        return;
    }
    QFAIL("the later report never came within the delay");
}

// A second press while the page is about to be asked does not put the
// question off: the page is asked once, one second after the first press.
void TestPageEvents::pressWhileWaitingRestartsNothing()
{
    QVERIFY(sharedShowsMap());
    TRuzaZeduzovFrm &w = shared();
    QTRY_VERIFY_WITH_TIMEOUT(renderWidget(w), 20000);
    QWidget *render = renderWidget(w);
    QTimer *question = timer(&w, "Timer3");
    QVERIFY(!question->isActive());
    QSignalSpy console(browser(&w), &ChromiumBrowser::ConsoleMessage);

    QTest::mousePress(render, Qt::LeftButton, {}, kBackground);
    QTest::mouseRelease(render, Qt::LeftButton, {}, kBackground);
    QVERIFY(question->isActive());
    // Well into the second, far from its 1000 ms even for a coarse timer.
    QVERIFY(QTest::qWaitFor([&] { return question->remainingTime() < 800; }, 5000));
    QVERIFY(question->isActive());
    QCOMPARE(console.count(), 0);
    const int dueIn = question->remainingTime();

    const QPoint again = kBackground + QPoint(25, 15);
    QTest::mousePress(render, Qt::LeftButton, {}, again);
    // A button left down would spoil the later tests' mouse.
    auto release = qScopeGuard([&] { QTest::mouseRelease(render, Qt::LeftButton, {}, again); });
    // The press itself is still shown.
    QCOMPARE(panel(&w, 2), QStringLiteral("x : %1").arg(again.x()));
    QCOMPARE(panel(&w, 3), QStringLiteral("y : %1").arg(again.y()));
    QVERIFY(question->isActive());
    QVERIFY2(question->remainingTime() <= dueIn,
             qPrintable(QStringLiteral("%1 ms before, %2 ms after").arg(dueIn).arg(question->remainingTime())));
    release.dismiss();
    QTest::mouseRelease(render, Qt::LeftButton, {}, again);

    QTRY_COMPARE_WITH_TIMEOUT(console.count(), 1, 20000);
    QVERIFY(!question->isActive());
    QVERIFY(console.first().at(1).toString().startsWith(QLatin1String("osivo:")));
}

// A window the map page opens is a browser of its own: what its page writes
// is no marker report, even when it shows the map page too.
void TestPageEvents::furtherWindowReportsAreIgnored_data()
{
    QTest::addColumn<QString>("shows");
    QTest::newRow("a page of its own") << "okno.html";
    QTest::newRow("the map page again") << "map.html";
}

void TestPageEvents::furtherWindowReportsAreIgnored()
{
    QFETCH(QString, shows);
    QVERIFY(sharedShowsMap());
    TRuzaZeduzovFrm &w = shared();
    ChromiumBrowser *chromium = browser(&w);
    QVERIFY(writeFile(m_app->path(QStringLiteral("okno.html")),
                      "<html><head><meta charset=\"utf-8\"><title>Okno</title></head><body>okno"
                      "<script>console.log('osivo:A555');</script></body></html>"));
    statusBar(&w)->setPanelText(4, QString());
    const QString pendingBefore = mapPage(&w)->pendingSelection();
    const bool ownPage = shows == QLatin1String("okno.html");

    QSignalSpy ukaz(&w, &TRuzaZeduzovFrm::ukazRequested);
    QSignalSpy created(chromium, &ChromiumBrowser::AfterCreated);
    const QString message = ownPage ? QStringLiteral("osivo:A555") : QStringLiteral("osivo:A556");
    Deliveries delivered(w, message, ukaz);
    chromium->mainPage()->runJavaScript(QStringLiteral("window.open(%1, 'okno');").arg(jsString(shows)));
    QTRY_VERIFY_WITH_TIMEOUT(!created.isEmpty(), 20000);
    const int popup = created.first().first().toInt();
    QVERIFY(popup != chromium->BrowserId());
    QCOMPARE(chromium->browserCount(), 2);
    auto closePopup = qScopeGuard([&] {
        if (QWidget *host = chromium->hostWindowOf(popup))
            host->close();
        QTRY_COMPARE_WITH_TIMEOUT(chromium->browserCount(), 1, 20000);
    });

    if (!ownPage) {
        // The same map, with its markers, in the further window; its own
        // code reports, with the map page's address as the source.
        QWebEnginePage *popupPage = chromium->pageOf(popup);
        QVERIFY(popupPage);
        QVERIFY(QTest::qWaitFor(
            [&] { return popupPage->url() == QUrl::fromLocalFile(sharedMapFile()) && markerCount(popupPage) == 2; },
            20000));
        popupPage->runJavaScript(QStringLiteral("zapis('log', 'osivo:A556');"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!delivered.seen().isEmpty(), 20000);
    const Delivery report = delivered.seen().first();
    QCOMPARE(report.browserId, popup);
    if (!ownPage) // only the browser tells it from the map's own report
        QCOMPARE(QUrl(report.sourceId), QUrl::fromLocalFile(sharedMapFile()));
    QVERIFY(!report.delayRunning);
    QCOMPARE(report.panel4, QString());
    QCOMPARE(report.pending, pendingBefore);
    QVERIFY(ukaz.isEmpty());
    // The main browser still shows the map, which is still heard.
    QCOMPARE(chromium->currentUrl(), QUrl::fromLocalFile(sharedMapFile()));
    QVERIFY(ownReportHandedOn(w, ukaz, QStringLiteral("A42")));
    QCOMPARE(selections(ukaz), QStringList{QStringLiteral("A42")});
}

// A frame inside the map page writes to the same console, with its own
// address: its reports are not the map's.
void TestPageEvents::frameReportsAreIgnored_data()
{
    QTest::addColumn<QString>("frame"); // how the frame element is made
    QTest::addColumn<QString>("source"); // the frame's address, as the console gives it

    const QString script = QStringLiteral("<script>console.log(\\'osivo:A999\\');</script>");
    QTest::newRow("a file of its own") << "f.src = 'ramec.html';" << "ramec.html";
    QTest::newRow("a document given inline") << "f.srcdoc = '<p>ramec</p>" + script + "';" << "about:srcdoc";
    QTest::newRow("code the frame made") << "f.src = 'ramec-eval.html';" << "";
}

void TestPageEvents::frameReportsAreIgnored()
{
    QFETCH(QString, frame);
    QFETCH(QString, source);
    QVERIFY(sharedShowsMap());
    TRuzaZeduzovFrm &w = shared();
    ChromiumBrowser *chromium = browser(&w);
    QWebEnginePage *page = chromium->mainPage();
    QVERIFY(writeFile(m_app->path(QStringLiteral("ramec.html")),
                      "<html><head><meta charset=\"utf-8\"></head><body>ramec"
                      "<script>console.log('osivo:A999');</script></body></html>"));
    QVERIFY(writeFile(m_app->path(QStringLiteral("ramec-eval.html")),
                      "<html><head><meta charset=\"utf-8\"></head><body>ramec"
                      "<script>eval(\"console.log('osivo:A999')\");</script></body></html>"));
    statusBar(&w)->setPanelText(4, QString());
    const QString pendingBefore = mapPage(&w)->pendingSelection();

    QSignalSpy ukaz(&w, &TRuzaZeduzovFrm::ukazRequested);
    Deliveries delivered(w, QStringLiteral("osivo:A999"), ukaz);
    page->runJavaScript(QStringLiteral("var f = document.createElement('iframe'); f.id = 'ramec'; %1"
                                       " document.body.appendChild(f);")
                            .arg(frame));
    auto removeFrame = qScopeGuard(
        [&] { evalJs(page, QStringLiteral("var f = document.getElementById('ramec'); if (f) f.remove(); 1")); });
    QTRY_VERIFY_WITH_TIMEOUT(!delivered.seen().isEmpty(), 20000);
    const Delivery report = delivered.seen().first();
    // The main browser's own page, still the map: only the frame tells it apart.
    QCOMPARE(report.browserId, chromium->BrowserId());
    QCOMPARE(chromium->currentUrl(), QUrl::fromLocalFile(sharedMapFile()));
    if (!source.endsWith(QLatin1String(".html")))
        QCOMPARE(report.sourceId, source);
    else
        QCOMPARE(QUrl(report.sourceId), QUrl::fromLocalFile(m_app->path(source)));
    QVERIFY(!report.delayRunning);
    QCOMPARE(report.panel4, QString());
    QCOMPARE(report.pending, pendingBefore);
    QVERIFY(ukaz.isEmpty());
    QVERIFY(ownReportHandedOn(w, ukaz, QStringLiteral("A43")));
    QCOMPARE(selections(ukaz), QStringList{QStringLiteral("A43")});
}

// Another page in the main browser is not the map: neither its own script nor
// its answer to the program's question after a press is a marker report.
void TestPageEvents::foreignPageReportsAreIgnored_data()
{
    QTest::addColumn<bool>("press");
    QTest::newRow("the page's own script") << false;
    QTest::newRow("its answer to the question after a press") << true;
}

void TestPageEvents::foreignPageReportsAreIgnored()
{
    QFETCH(bool, press);
    QVERIFY(sharedShowsMap());
    TRuzaZeduzovFrm &w = shared();
    ChromiumBrowser *chromium = browser(&w);
    // A page that keeps the map's contract, the element the question reads included.
    const QString foreign = m_app->path(QStringLiteral("cizi.html"));
    QVERIFY(writeFile(foreign, "<html><head><meta charset=\"utf-8\"><title>Cizí</title></head><body>"
                               "<input type=\"hidden\" id=\"identrad\" value=\"A1\">"
                               "<script>console.log('osivo:A1');</script></body></html>"));
    statusBar(&w)->setPanelText(4, QString());
    const QString pendingBefore = mapPage(&w)->pendingSelection();
    auto backToMap = qScopeGuard([&] { QVERIFY(sharedShowsMap()); });

    QSignalSpy ukaz(&w, &TRuzaZeduzovFrm::ukazRequested);
    Deliveries delivered(w, QStringLiteral("osivo:A1"), ukaz);
    QVERIFY(loadFile(w, foreign));
    QTRY_VERIFY_WITH_TIMEOUT(!delivered.seen().isEmpty(), 20000);
    QCOMPARE(QUrl(delivered.seen().first().sourceId), QUrl::fromLocalFile(foreign));
    if (press) {
        QTRY_VERIFY_WITH_TIMEOUT(renderWidget(w), 20000);
        QWidget *render = renderWidget(w);
        QTest::mousePress(render, Qt::LeftButton, {}, kBackground);
        QTest::mouseRelease(render, Qt::LeftButton, {}, kBackground);
        QVERIFY(timer(&w, "Timer3")->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(delivered.seen().size(), 2, 20000);
        // The program's own script, with the foreign page's address as its source.
        QCOMPARE(QUrl(delivered.seen().last().sourceId), QUrl::fromLocalFile(foreign));
    }
    for (const Delivery &report : delivered.seen()) {
        QCOMPARE(report.browserId, chromium->BrowserId());
        QVERIFY(!report.delayRunning);
        QCOMPARE(report.panel4, QString());
        QCOMPARE(report.pending, pendingBefore);
    }
    QCOMPARE(chromium->currentUrl(), QUrl::fromLocalFile(foreign));
    QVERIFY(ukaz.isEmpty());

    // Back on the map, its reports are heard again.
    backToMap.dismiss();
    QVERIFY(sharedShowsMap());
    QVERIFY(ownReportHandedOn(w, ukaz, QStringLiteral("A44")));
    QCOMPARE(selections(ukaz), QStringList{QStringLiteral("A44")});
}

// The first page of the run is loaded, a later run reloads the map the
// browser shows, or brings the map back when the user has gone on to another
// page; map.html is written each time, and places without coordinates are
// listed for the user.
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
    MapPageController *map = mapPage(w.get());
    QVERIFY(map);
    QVERIFY(!map->pageLoaded());
    w->show();
    QVERIFY(mapShown(*w, 2));

    const QString mapFile = app.paths.programFolder + QStringLiteral("map.html");
    const QUrl mapUrl = QUrl::fromLocalFile(mapFile);
    QWebEnginePage *page = browser(w.get())->mainPage();
    QVERIFY(map->pageLoaded());
    QCOMPARE(browser(w.get())->currentUrl(), mapUrl);
    auto readMap = [&] {
        QFile f(mapFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QByteArray written = readMap();
    QVERIFY(written.endsWith("\r\n"));
    QCOMPARE(written.count("\n"), written.count("\r\n"));
    QCOMPARE(written.count("    codeAddress2(\""), 2);

    const QString unlocated = QStringLiteral("|67401  Třebíč");
    QLabel *indicator = unlocatedIndicator(w.get());
    QVERIFY(indicator);
    QCOMPARE(part<QLabel>(header(w.get()), "Label1")->text(), unlocated);
    QVERIFY(indicator->isVisibleTo(w.get()));
    QCOMPARE(indicator->text(), QStringLiteral("Nenalezená místa: 1"));
    QVERIFY2(shownToolTip(indicator).contains(QStringLiteral("67401  Třebíč")), qPrintable(indicator->toolTip()));

    // The loads a refresh starts, once the page it writes has been shown.
    auto refresh = [&]() -> QList<QUrl> {
        QList<QUrl> started;
        bool finished = false;
        QObject watch; // ends the watching with the refresh, however it ends
        connect(page, &QWebEnginePage::loadingChanged, &watch, [&](const QWebEngineLoadingInfo &info) {
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                started << info.url();
            else
                finished = true;
        });
        QSignalSpy pageWritten(w.get(), &TRuzaZeduzovFrm::mapPageWritten);
        part<QPushButton>(header(w.get()), "suiButton1")->click();
        if (!(pageWritten.wait(20000) || pageWritten.count() > 0))
            qWarning("no page was written");
        if (!QTest::qWaitFor([&] { return finished; }, 20000))
            qWarning("the page did not finish loading");
        return started;
    };

    // Třebíč has been located meanwhile; the map is reloaded where it is.
    app.db.run(QStringLiteral("UPDATE psc_gps SET gps = '49.2149,15.8817' WHERE psc = '67401';"));
    QCOMPARE(refresh(), QList<QUrl>{mapUrl});
    QVERIFY(mapShown(*w, 3));
    written = readMap();
    QCOMPARE(written.count("    codeAddress2(\""), 3);
    QVERIFY(written.contains("\"T\xC5\x99" "eb\xC3\xAD\xC4\x8D\""));

    // Nothing is missing any more; the hidden label keeps its last list.
    QVERIFY(!indicator->isVisibleTo(w.get()));
    QCOMPARE(part<QLabel>(header(w.get()), "Label1")->text(), unlocated);

    // The user has gone on to another page: that page is not the one to
    // reload, the map comes back instead.
    const QString other = app.path(QStringLiteral("titul.html"));
    QVERIFY(loadFile(*w, other));
    QCOMPARE(bodyText(page), QStringLiteral("Trasovka"));
    QCOMPARE(refresh(), QList<QUrl>{mapUrl});
    QVERIFY(mapShown(*w, 3));
    QCOMPARE(browser(w.get())->currentUrl(), mapUrl);
    QVERIFY(map->pageLoaded());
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
    ChromiumBrowser *chromium = browser(w.get());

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
    connect(chromium, &ChromiumBrowser::LoadingProgressChange, &watch, [&seen, win](int, double progress) {
        seen.append({"progress", QString::number(qRound(progress * 100)), panel(win, 0)});
    });
    connect(chromium, &ChromiumBrowser::LoadingStateChange, &watch, [&seen, win, chromium](int id, bool loading) {
        if (chromium->IsSameBrowser(id))
            seen.append({"state", loading ? "loading" : "idle", panel(win, 0)});
    });
    connect(chromium, &ChromiumBrowser::LoadEnd, &watch, [&seen, win, chromium](int id, const QString &frame, bool) {
        if (chromium->IsSameBrowser(id))
            seen.append({"end", frame, panel(win, 1)});
    });
    connect(chromium, &ChromiumBrowser::TitleChange, &watch, [&seen, win, chromium](int id, const QString &title) {
        if (chromium->IsSameBrowser(id))
            seen.append({"title", title, win->windowTitle()});
    });

    w->show();
    QVERIFY(mapShown(*w, 2));
    QCOMPARE(panel(w.get(), 0), QStringLiteral("Hotovo"));
    QCOMPARE(panel(w.get(), 1), QStringLiteral("načteno : ''"));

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
    QWebEnginePage *page = chromium->mainPage();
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
    QVERIFY(hoverUntil(render, QPoint(450, 320), [&] { return panel(w.get(), 1) == target; }));
    QVERIFY(hoverUntil(render, QPoint(450, 500), [&] { return panel(w.get(), 1).isEmpty(); }));

    // Closing silences the load-end, loading-state and status texts; progress
    // and title are still shown. The browser's events are given here as it
    // gives them, before it has closed.
    StatusPanels *bar = statusBar(w.get());
    bar->setPanelText(0, QStringLiteral("Hotovo"));
    bar->setPanelText(1, QStringLiteral("před zavřením"));
    QVERIFY(!w->close());
    QVERIFY(!w->isVisible()); // closing has begun: the window waits for its browser
    const int id = chromium->BrowserId();
    QVERIFY(id != 0);
    w->ShowStatusText(QStringLiteral("po zavření"));
    emit chromium->StatusMessage(id, QStringLiteral("https://example.invalid/"));
    emit chromium->LoadEnd(id, QStringLiteral("x"), true);
    QCOMPARE(bar->panelText(1), QStringLiteral("před zavřením"));
    emit chromium->LoadingStateChange(id, true);
    QCOMPARE(bar->panelText(0), QStringLiteral("Hotovo"));
    emit chromium->LoadingProgressChange(id, 0.5);
    QCOMPARE(bar->panelText(0), QStringLiteral("Načítání... 50%"));
    emit chromium->TitleChange(id, QStringLiteral("Konec"));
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
    ChromiumBrowser *chromium = browser(&w);
    QWebEnginePage *page = chromium->mainPage();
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

    QSignalSpy errors(chromium, &ChromiumBrowser::LoadError);
    chromium->LoadURL(url);
    auto failure = [&]() -> int {
        for (qsizetype i = 0; i < errors.count(); ++i)
            if (errors.at(i).at(1).toInt() != -3)
                return int(i);
        return -1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(failure() >= 0, 30000);
    const QList<QVariant> report = errors.at(failure());
    QCOMPARE(report.at(0).toInt(), chromium->BrowserId());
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
    ChromiumBrowser *chromium = browser(&w);
    QWebEnginePage *page = chromium->mainPage();
    QVERIFY(page);

    const QUrl newer = QUrl::fromLocalFile(m_app->path(QStringLiteral("nova.html")));
    QVERIFY(writeFile(newer.toLocalFile(), "<html><head><meta charset=\"utf-8\"><title>Nová</title></head>"
                                           "<body>nová stránka</body></html>"));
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
    QSignalSpy errors(chromium, &ChromiumBrowser::LoadError);

    chromium->LoadURL(slow);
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
        chromium->LoadURL(newer);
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
