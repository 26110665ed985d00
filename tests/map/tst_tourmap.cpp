// What the map page shows of the overview: the measured tour drawn by the
// shipped template, the chosen places kept chosen when the page is loaded
// anew, and a template without either left alone.

#include "app/ui/BrowserEngine.h"
#include "map/MapPage.h"
#include "map/MapWindowFixture.h"
#include "selection/Overview.h"
#include "support/Prompts.h"

#include <QSignalSpy>
#include <QWebEngineProfile>
#include <QtTest>

using namespace trasovka;
using namespace trasovka::test;

class TestTourMap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_engine = std::make_unique<BrowserEngine>();
        m_engine->profile()->setUrlRequestInterceptor(&m_interceptor);
    }
    void cleanupTestCase() { m_engine.reset(); }

    void tourDrawnOnShippedTemplate();
    void templateWithoutTourIsLeftAlone();
    void chosenPlacesStayChosenAfterReload();
    void tourPicturedOnceDrawnAndFitted();
    void pictureOfAPageWithoutTheTour();

private:
    std::unique_ptr<BrowserEngine> m_engine;
    OfflineInterceptor m_interceptor;
};

// The tour reaches the page: the store and the places in visiting order, drawn
// again after the page is loaded anew, taken off with no places.
void TestTourMap::tourDrawnOnShippedTemplate()
{
    MapWindow m(headerValues(true, QStringLiteral("Žďár nad Sázavou")));
    Prompts &prompts = m.prompts;
    m.stub.setPlace(QStringLiteral("59101"), QStringLiteral("49.5630"), QStringLiteral("15.9390"),
                    QStringLiteral("Žďár nad Sázavou"));
    QVERIFY(m.useShippedTemplate());
    m.addOrders({{"1", "58601", "Jihlava", "A1", "x"}, {"2", "67401", "Třebíč", "B1", "y"}});
    m.addCached("58601", kJihlavaGps);
    m.addCached("67401", kTrebicGps);
    QVERIFY(m.show(m_engine->profile(), kPlacesDrawn));

    QStringList reports;
    QObject context;
    QObject::connect(browser(m.w), &ChromiumBrowser::ConsoleMessage, &context,
                     [&](int, const QString &message, const QString &) {
                         if (message.startsWith(QLatin1String("trasa")))
                             reports << message;
                     });
    m.map()->drawTour({{QStringLiteral("Třebíč"), kTrebicGps, 1}, {QStringLiteral("Jihlava"), kJihlavaGps, 2}});
    // The page may finish loading only now, which draws the tour once more.
    QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), 20000);
    QCOMPARE(reports.last(), QStringLiteral("trasa: 3"));
    // Two numbers and the line; the line closes at the store.
    QCOMPARE(m.eval(QStringLiteral("tourLayer.getLayers().length")).toInt(), 3);
    QCOMPARE(m.eval(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('.zastavka'), "
                                   "function (e) { return e.title + ' ' + e.textContent; }).join('|')"))
                 .toString(),
             QStringLiteral("Třebíč 1|Jihlava 2"));
    QCOMPARE(m.eval(QStringLiteral("tourLayer.getLayers().filter(function (l) { return l instanceof L.Polyline; })[0]"
                                   ".getLatLngs().map(function (p) { return p.lat + ',' + p.lng; }).join('|')"))
                 .toString(),
             QStringLiteral("49.563,15.939|49.2149,15.8817|49.3961,15.5912|49.563,15.939"));
    // The places stay clickable under the numbers.
    QCOMPARE(m.eval(QStringLiteral("getComputedStyle(document.querySelector('.zastavka')).pointerEvents")).toString(),
             QStringLiteral("none"));

    // Written anew, the page gets the tour again without being asked.
    reports.clear();
    m.map()->zobraz(true);
    QTRY_COMPARE_WITH_TIMEOUT(reports, QStringList{QStringLiteral("trasa: 3")}, 20000);
    QVERIFY(m.mapShown(kPlacesDrawn));

    reports.clear();
    m.map()->drawTour({});
    QTRY_COMPARE_WITH_TIMEOUT(reports, QStringList{QStringLiteral("trasa: 0")}, 20000);
    QCOMPARE(m.eval(QStringLiteral("document.querySelectorAll('.zastavka').length")).toInt(), 0);
    QVERIFY(m.scriptErrors.isEmpty());
    QVERIFY(prompts.texts().isEmpty());
}

// A template of the customer's own without the tour or the choice functions
// works as before: nothing is called, nothing fails.
void TestTourMap::templateWithoutTourIsLeftAlone()
{
    MapWindow m;
    Prompts &prompts = m.prompts;
    m.addOrders({{"1", "58601", "Jihlava", "A1", "x"}});
    m.addCached("58601", kJihlavaGps);
    QVERIFY(m.show(m_engine->profile(), QStringLiteral("true")));
    QCOMPARE(m.eval(QStringLiteral("typeof drawTour + ' ' + typeof markChosen")).toString(),
             QStringLiteral("undefined undefined"));
    QSignalSpy console(browser(m.w), &ChromiumBrowser::ConsoleMessage);
    m.w->overview().append({QStringLiteral("2"), QStringLiteral("T"), QStringLiteral("1"), QString(), QStringLiteral("A1"),
                            QStringLiteral("1"), QStringLiteral("Jihlava"), kJihlavaGps});
    m.map()->drawTour({{QStringLiteral("Jihlava"), kJihlavaGps, 1}});
    m.map()->zobraz(true);
    QVERIFY(m.mapShown(QStringLiteral("true")));
    QCOMPARE(m.eval(QStringLiteral("document.getElementById('identrad') !== null")).toBool(), true);
    QCOMPARE(console.size(), 0);
    QVERIFY(m.scriptErrors.isEmpty());
    QVERIFY(prompts.texts().isEmpty());
}

// The page written anew (a refresh, the located places coming in) shows the
// places of the overview's documents chosen, and a press releases them.
void TestTourMap::chosenPlacesStayChosenAfterReload()
{
    MapWindow m;
    QVERIFY(m.useShippedTemplate());
    const QList<Order> orders{{"1201", "58601", "Jihlava", "D1", "Oves"},
                              {"1202", "58601", "Jihlava", "D1", "Jecmen"},
                              {"1305", "67401", "Třebíč", "D2", "Pšenice"}};
    m.addOrders(orders);
    m.addCached("58601", kJihlavaGps);
    m.addCached("67401", kTrebicGps);
    QVERIFY(m.show(m_engine->profile(), kPlacesDrawn));
    const QString chosen = QStringLiteral("Array.prototype.map.call(document.querySelectorAll('.misto.vybrano'), "
                                          "function (e) { return e.title.split('\\n')[0]; }).join('|')");
    QCOMPARE(m.eval(chosen).toString(), QString());

    // One of Jihlava's two documents is in the overview.
    m.w->overview().append({QStringLiteral("2"), QStringLiteral("T"), QStringLiteral("1202"), QString(),
                            QStringLiteral("D1"), QStringLiteral("1202"), QStringLiteral("Jihlava"), kJihlavaGps});
    m.map()->zobraz(true);
    QVERIFY(m.mapShown(kPlacesDrawn));
    QTRY_COMPARE_WITH_TIMEOUT(m.eval(chosen).toString(), QStringLiteral("Jihlava"), 20000);
    QCOMPARE(m.eval(QStringLiteral("Array.prototype.filter.call(document.querySelectorAll('.misto'), "
                                   "function (e) { return e.title.indexOf('Jihlava') === 0; })[0]"
                                   ".dispatchEvent(new MouseEvent('click', {bubbles: true})); "
                                   "document.getElementById('identrad').value"))
                 .toString(),
             QStringLiteral("Z1201|1202"));

    QCOMPARE(m.eval(chosen).toString(), QString());

    // Reloaded by the browser itself (F5): the overview still holds the
    // document (its report never reached the program), so the place is chosen.
    QSignalSpy loads(browser(m.w), &ChromiumBrowser::LoadEnd);
    browser(m.w)->Reload();
    QVERIFY(loads.wait(20000));
    QVERIFY(m.mapShown(kPlacesDrawn));
    QTRY_COMPARE_WITH_TIMEOUT(m.eval(chosen).toString(), QStringLiteral("Jihlava"), 20000);
    QVERIFY(m.scriptErrors.isEmpty());
}


// The route sheet's picture: taken only after the page has drawn the tour and
// fitted the map to it (a map zoomed far out first), answered later, never
// during the call; the overview's own tour comes back after.
void TestTourMap::tourPicturedOnceDrawnAndFitted()
{
    MapWindow m;
    Prompts &prompts = m.prompts;
    QVERIFY(m.useShippedTemplate());
    m.addOrders({{"1", "58601", "Jihlava", "A1", "x"}, {"2", "67401", "Třebíč", "B1", "y"}});
    m.addCached("58601", kJihlavaGps);
    m.addCached("67401", kTrebicGps);
    QVERIFY(m.show(m_engine->profile(), kPlacesDrawn));
    m.eval(QStringLiteral("map.setView([49.8, 15.5], 5); true"));

    const TourStops stops{{QStringLiteral("Sklad"), QStringLiteral("49.5630,15.9390"), 0},
                          {QStringLiteral("Třebíč"), kTrebicGps, 1},
                          {QStringLiteral("Jihlava"), kJihlavaGps, 2}};
    QImage picture;
    bool answered = false;
    m.map()->pictureOfTour(stops, [&](const QImage &image) {
        picture = image;
        answered = true;
    });
    QVERIFY(!answered);
    QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
    QVERIFY(!picture.isNull());
    QVERIFY2(tourPixels(picture) > 200, qPrintable(QString::number(tourPixels(picture))));
    // Fitted: the three places span most of the map, not a corner of Europe.
    QVERIFY2(m.eval(QStringLiteral("map.getZoom()")).toInt() >= 8,
             qPrintable(m.eval(QStringLiteral("map.getZoom()")).toString()));
    // The overview has no tour: the pictured one is taken off again.
    QTRY_COMPARE_WITH_TIMEOUT(m.eval(QStringLiteral("document.querySelectorAll('.zastavka').length")).toInt(), 0,
                              10000);
    QVERIFY(m.scriptErrors.isEmpty());
    QVERIFY(prompts.texts().isEmpty());
}

// A page of the customer's own has no drawTour: the map is pictured as it
// stands at once, without waiting out the picture's time limit.
void TestTourMap::pictureOfAPageWithoutTheTour()
{
    MapWindow m;
    Prompts &prompts = m.prompts;
    m.addOrders({{"1", "58601", "Jihlava", "A1", "x"}});
    m.addCached("58601", kJihlavaGps);
    QVERIFY(m.show(m_engine->profile(), QStringLiteral("true")));
    QImage picture;
    bool answered = false;
    QElapsedTimer clock;
    clock.start();
    m.map()->pictureOfTour({{QStringLiteral("Jihlava"), kJihlavaGps, 1}}, [&](const QImage &image) {
        picture = image;
        answered = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
    QVERIFY(!picture.isNull());
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(prompts.texts().isEmpty());
}

QTEST_MAIN(TestTourMap)
#include "tst_tourmap.moc"
