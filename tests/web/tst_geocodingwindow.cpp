// A geocoding run as the main window drives it after a refresh: the progress bar
// while the run goes on, the map page only after the last row, the reply and log
// files in the program's folder, a run that loses the service, a service that
// does not answer at all, and a refresh in the middle of a run.

#include "app/ui/BrowserEngine.h"
#include "data/ui/FilterHeader.h"
#include "support/WindowDesk.h"
#include "web/Geocoding.h"
#include "web/stub/LoopbackPort.h"
#include "web/stub/ServiceStub.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>
#include <QWebEnginePage>
#include <QtTest>

#include <memory>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// Open orders of centre 12 at three postal codes, none of them in the cache.
const char *kDocuments = R"(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dealer, nazevosiva, mnozstvi, mj, stavskladu, odb_psc, odb_posta) VALUES
(101, '12', 5, 1001, 'D05', 'Pšenice Bohemia', 25, 'T', 12, '50002', 'Hradec Králové'),
(103, '12', 5, 1003, 'D05', 'Pšenice Bohemia', 5, 'T', 3, '50002', 'Hradec Králové'),
(105, '12', 5, 1005, 'D07', 'Ječmen Bojos', 8, 'T', 1, '53002', 'Pardubice'),
(107, '12', 5, 1007, 'D07', 'Ječmen Bojos', 2, 'T', 1, '60200', 'Brno 2');
)";

// The cache rows the stand-in service would give, for postal codes not cached yet.
const char *kCacheTheRest = R"(
INSERT INTO psc_gps (psc, gps)
SELECT c.psc, c.gps FROM (SELECT '50002' AS psc, '50.2092113,15.8327512' AS gps
  UNION ALL SELECT '53002', '50.0343092,15.7811994' UNION ALL SELECT '60200', '49.1950602,16.6068371') c
WHERE NOT EXISTS (SELECT 1 FROM psc_gps g WHERE g.psc = c.psc);
)";

const QString kNoService = QStringLiteral("Služba pro určení polohy neodpovídá");

QByteArray readAll(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The ids of the markers the page in the browser has made, in page order.
QStringList markerIds(QWebEnginePage *page)
{
    return evalJs(page, QStringLiteral("Array.prototype.map.call(document.querySelectorAll('button.marker'), "
                                       "function (b) { return b.dataset.ids; }).join(' ')"))
        .toString()
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The program's windows with both map services sent to the loopback stand-in
// (or the geocoding service to a loopback port where nobody listens), shown
// with the first (empty) map page loaded.
struct Window {
    enum class Service { Answering, Unreachable };

    explicit Window(QWebEngineProfile *profile, Service service = Service::Answering)
        : desk(profile), stub(desk.standIn()), app(desk.app)
    {
        stub.setPlace(QStringLiteral("50002"), QStringLiteral("50.2092113"), QStringLiteral("15.8327512"));
        stub.setPlace(QStringLiteral("53002"), QStringLiteral("50.0343092"), QStringLiteral("15.7811994"));
        stub.setPlace(QStringLiteral("60200"), QStringLiteral("49.1950602"), QStringLiteral("16.6068371"));
        if (service == Service::Unreachable) {
            ServiceSettings s = stub.settings();
            deadPort = unusedLoopbackPort();
            QUrl url(s.geocodingUrl);
            url.setPort(deadPort);
            s.geocodingUrl = url.toString();
            desk.useServices(s);
        }
        app.db.run(kDocuments);
        // The header as a first start finds it: nothing stored.
        desk.make(QByteArray());
        w = desk.main();
    }
    bool shown()
    {
        w->show();
        return QTest::qWaitFor([this] { return w->windowTitle() == QLatin1String("Trasovka - Mapa"); }, 20000);
    }
    void refresh(const QString &centres = QStringLiteral("12"))
    {
        part<QLineEdit>(header(w), "suiEdit1")->setText(centres);
        desk.refresh();
    }
    // The boxes from here on.
    Prompts &prompts()
    {
        desk.prompts.clear();
        return desk.prompts;
    }
    QProgressBar *bar() const { return w->findChild<QProgressBar *>(QStringLiteral("suiProgressBar1")); }
    Geocoding *geo() const { return w->findChild<Geocoding *>(QStringLiteral("geocoding")); }
    QLabel *serviceIndicator() const { return w->findChild<QLabel *>(QStringLiteral("serviceIndicator")); }
    QByteArray page() const { return readAll(app.path(QStringLiteral("map.html"))); }

    WindowDesk desk;
    ServiceStub &stub;
    AppFixture &app;
    TRuzaZeduzovFrm *w = nullptr;
    int deadPort = 0;
};

} // namespace

class TestGeocodingWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_engine = std::make_unique<BrowserEngine>();
    }
    void cleanupTestCase() { m_engine.reset(); }

    void runShowsProgressThenMapPage()
    {
        Window m(m_engine->profile());
        QVERIFY(m.shown());
        m.stub.setFailure(QStringLiteral("53002"), ServiceStub::Failure::ZeroResults);
        m.stub.clearRequests();
        Prompts &prompts = m.prompts();
        QSignalSpy written(m.w, &TRuzaZeduzovFrm::mapPageWritten);
        QSignalSpy finished(m.geo(), &Geocoding::finished);
        QList<int> positions;
        connect(m.geo(), &Geocoding::progressChanged, this, [&] {
            QVERIFY(m.bar()->isVisible());
            positions.append(m.bar()->value());
        });
        int pagesAtFinish = -1;
        connect(m.geo(), &Geocoding::finished, this, [&] { pagesAtFinish = int(written.size()); });

        m.refresh();
        // The first row is asked at once; the bar counts the rows of the run.
        QCOMPARE(m.stub.requests().size(), 1);
        QVERIFY(m.bar()->isVisible());
        QCOMPARE(m.bar()->maximum(), 3);

        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(positions, (QList<int>{1, 2, 3}));
        QCOMPARE(pagesAtFinish, 0); // the page waits for the run
        QVERIFY(!m.bar()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 5000);

        const QString folder = m.app.paths.programFolder;
        const QByteArray page = m.page();
        QVERIFY(page.contains("50.2092113"));
        QVERIFY(page.contains("49.1950602"));
        QVERIFY(!page.contains("50.0343092"));
        QCOMPARE(readAll(folder + QStringLiteral("protokol_psc.txt")),
                 QStringLiteral("Doklad 1005, chyba PSČ: 53002\n").toUtf8());
        QVERIFY(readAll(folder + QStringLiteral("google.txt")).contains("<GeocodeResponse>"));
        QCOMPARE(prompts.texts(), QStringList());
        QVERIFY(!m.serviceIndicator()->isVisible());
        QVERIFY(closeFully(*m.w));
    }

    // The service goes away in the middle of a run: no box, no log, and the map
    // shows the places located before the loss.
    void lostServiceEndsRunSilently()
    {
        Window m(m_engine->profile());
        QVERIFY(m.shown());
        Prompts &prompts = m.prompts();
        QSignalSpy written(m.w, &TRuzaZeduzovFrm::mapPageWritten);
        QSignalSpy stopped(m.geo(), &Geocoding::stopped);
        QSignalSpy finished(m.geo(), &Geocoding::finished);
        // The service goes away during the first pause.
        connect(m.geo(), &Geocoding::progressChanged, this, [&](int place) {
            if (place == 2)
                m.stub.stop();
        });
        int positionAtStop = -1;
        connect(m.geo(), &Geocoding::stopped, this, [&] { positionAtStop = m.bar()->value(); });

        m.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 10000);
        QCOMPARE(positionAtStop, 2); // the run ended at the second place
        QVERIFY(!m.geo()->isRunning());
        QVERIFY(m.serviceIndicator()->isVisible());
        QCOMPARE(m.serviceIndicator()->text(), kNoService);
        QVERIFY(!m.bar()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 5000);
        // Longer than the pause: the run asks nothing more and ends only once.
        QTest::qWait(Geocoding::PauseMs + 300);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(written.size(), 1);
        const QByteArray page = m.page();
        QVERIFY(page.contains("50.2092113"));
        QVERIFY(!page.contains("50.0343092"));
        QVERIFY(!page.contains("49.1950602"));
        QVERIFY(!QFile::exists(m.app.paths.programFolder + QStringLiteral("protokol_psc.txt")));
        QCOMPARE(prompts.texts(), QStringList());
        QVERIFY(closeFully(*m.w));
    }

    // Nothing listens where the service should be, from the first request on:
    // the status bar says so, and the map shows the places known from the cache.
    void unreachableServiceStillShowsLocatedPlaces()
    {
        Window m(m_engine->profile(), Window::Service::Unreachable);
        QVERIFY(m.deadPort > 0);
        m.app.db.run("INSERT INTO psc_gps (psc, gps) VALUES ('50002', '50.2092113,15.8327512')");
        QVERIFY(m.shown());
        QVERIFY(!m.serviceIndicator()->isVisible());
        QWebEnginePage *page = browser(m.w)->mainPage();
        QVERIFY(page);
        Prompts &prompts = m.prompts();
        QSignalSpy written(m.w, &TRuzaZeduzovFrm::mapPageWritten);
        QSignalSpy stopped(m.geo(), &Geocoding::stopped);
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);

        m.refresh();
        QVERIFY(stopped.size() == 1 || stopped.wait(15000));
        QVERIFY(m.serviceIndicator()->isVisible());
        QCOMPARE(m.serviceIndicator()->text(), kNoService);
        QVERIFY(!m.bar()->isVisible());

        QVERIFY(written.size() == 1 || written.wait(5000));
        const QByteArray file = m.page();
        QVERIFY(file.contains("50.2092113"));
        QVERIFY(!file.contains("50.0343092"));
        QVERIFY(!file.contains("49.1950602"));
        // The page is shown with the located place's marker.
        QVERIFY(loaded.size() > 0 || loaded.wait(20000));
        QCOMPARE(browser(m.w)->currentUrl(), QUrl::fromLocalFile(m.app.path(QStringLiteral("map.html"))));
        QStringList ids;
        QVERIFY(QTest::qWaitFor([&] { return !(ids = markerIds(page)).isEmpty(); }, 10000));
        QCOMPARE(ids, QStringList{QStringLiteral("101|103")});
        QCOMPARE(m.w->findChild<QLabel *>(QStringLiteral("unlocatedIndicator"))->text(),
                 QStringLiteral("Nenalezená místa: 2"));
        QVERIFY(m.stub.requests().isEmpty()); // nothing reached a service that answers
        QCOMPARE(prompts.texts(), QStringList());

        // A refresh that needs no service tells nothing about it: the notice goes.
        m.app.db.run(kCacheTheRest);
        written.clear();
        m.refresh();
        QVERIFY(!m.serviceIndicator()->isVisible());
        QVERIFY(written.wait(5000));
        QVERIFY(m.page().contains("49.1950602"));
        QVERIFY(closeFully(*m.w));
    }

    void refreshDuringPauseStartsOver()
    {
        Window m(m_engine->profile());
        QVERIFY(m.shown());
        m.stub.clearRequests();
        QSignalSpy written(m.w, &TRuzaZeduzovFrm::mapPageWritten);
        QSignalSpy finished(m.geo(), &Geocoding::finished);

        m.refresh();
        QCOMPARE(m.stub.requests().size(), 1);
        QVERIFY(m.geo()->isRunning()); // pausing before the second row
        // The located postal code is in the cache now, so the new run has two rows.
        m.refresh();
        QCOMPARE(m.bar()->maximum(), 2);

        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 5000);
        // Past the pause the first run would have ended in: it asks nothing more.
        QTest::qWait(Geocoding::PauseMs + 300);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(written.size(), 1);
        QStringList addresses;
        for (const auto &r : m.stub.requests())
            addresses.append(r.query.value(QStringLiteral("address")));
        QCOMPARE(addresses.size(), 3);
        QCOMPARE(QSet<QString>(addresses.begin(), addresses.end()).size(), 3);
        QVERIFY(closeFully(*m.w));
    }

    void refreshWithNothingToLocateHidesProgress_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("centres");
        QTest::addColumn<int>("markers");
        QTest::newRow("every postal code cached meanwhile") << QString::fromUtf8(kCacheTheRest) << "12" << 3;
        QTest::newRow("centres without documents") << QString() << "99" << 0;
    }

    // A refresh during a run whose new set needs no run: the old run's bar goes.
    void refreshWithNothingToLocateHidesProgress()
    {
        QFETCH(QString, change);
        QFETCH(QString, centres);
        QFETCH(int, markers);

        Window m(m_engine->profile());
        QVERIFY(m.shown());
        m.stub.clearRequests();
        // Replies take a while, as the real service's do.
        m.stub.setReplyDelay(100);
        Prompts &prompts = m.prompts();
        QSignalSpy written(m.w, &TRuzaZeduzovFrm::mapPageWritten);
        QSignalSpy finished(m.geo(), &Geocoding::finished);
        QSignalSpy cancelled(m.geo(), &Geocoding::cancelled);

        m.refresh();
        QCOMPARE(m.stub.requests().size(), 1);
        QVERIFY(m.geo()->isRunning());
        QVERIFY(m.bar()->isVisible());

        if (!change.isEmpty())
            m.app.db.run(change);
        m.refresh(centres);
        QCOMPARE(cancelled.size(), 1);
        QVERIFY(!m.geo()->isRunning());
        QVERIFY(!m.bar()->isVisible());

        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 5000);
        QCOMPARE(m.page().count("codeAddress2(\""), markers);
        // Past the pause the old run would have gone on in: nothing brings the bar back.
        QTest::qWait(Geocoding::PauseMs + 300);
        QVERIFY(!m.bar()->isVisible());
        QCOMPARE(m.stub.requests().size(), 1);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(written.size(), 1);
        QCOMPARE(prompts.texts(), QStringList());
        QVERIFY(closeFully(*m.w));
    }

private:
    std::unique_ptr<BrowserEngine> m_engine;
};

QTEST_MAIN(TestGeocodingWindow)
#include "tst_geocodingwindow.moc"
