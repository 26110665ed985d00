// A geocoding run as the main window drives it after a refresh: the progress bar
// while the run goes on, the map page only after the last row, the reply and log
// files in the program's folder, a run that loses the service, and a refresh in
// the middle of a run.

#include "app/ui/BrowserEngine.h"
#include "data/ui/FilterHeader.h"
#include "support/AppFixture.h"
#include "support/MessageBoxCatcher.h"
#include "web/Geocoding.h"
#include "web/stub/ServiceStub.h"

#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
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

QByteArray readAll(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The main window with both map services sent to the loopback stand-in, shown
// with its first (empty) map page loaded.
struct Window {
    explicit Window(QWebEngineProfile *profile)
    {
        stub.start();
        stub.setPlace(QStringLiteral("50002"), QStringLiteral("50.2092113"), QStringLiteral("15.8327512"));
        stub.setPlace(QStringLiteral("53002"), QStringLiteral("50.0343092"), QStringLiteral("15.7811994"));
        stub.setPlace(QStringLiteral("60200"), QStringLiteral("49.1950602"), QStringLiteral("16.6068371"));
        const ServiceSettings s = stub.settings();
        app.writeProgramIni(QStringLiteral("[Services]\nGeocodingUrl=%1\nDistanceMatrixUrl=%2\nApiKey=%3\n")
                                .arg(s.geocodingUrl, s.distanceMatrixUrl, s.apiKey)
                                .toUtf8());
        app.db.run(kDocuments);
        w = app.makeWindow(profile);
    }
    bool shown()
    {
        w->show();
        return QTest::qWaitFor([this] { return w->windowTitle() == QLatin1String("Trasovka - Mapa"); }, 20000);
    }
    void refresh(const QString &centres = QStringLiteral("12"))
    {
        w->header->suiEdit1->setText(centres);
        w->header->suiButton1->click();
    }
    QProgressBar *bar() const { return w->header->suiProgressBar1; }
    Geocoding *geo() const { return w->geocoding(); }

    ServiceStub stub;
    AppFixture app;
    std::unique_ptr<TRuzaZeduzovFrm> w;
};

} // namespace

class TestGeocodingWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("no_proxy", "127.0.0.1,localhost");
        qputenv("NO_PROXY", "127.0.0.1,localhost");
        m_engine = std::make_unique<BrowserEngine>();
    }
    void cleanupTestCase() { m_engine.reset(); }

    void runShowsProgressThenMapPage()
    {
        Window m(m_engine->profile());
        QVERIFY(m.shown());
        m.stub.setFailure(QStringLiteral("53002"), ServiceStub::Failure::ZeroResults);
        m.stub.clearRequests();
        MessageBoxCatcher boxes;
        QSignalSpy written(m.w.get(), &TRuzaZeduzovFrm::mapPageWritten);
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
        QCOMPARE(positions, (QList<int>{2, 3}));
        QCOMPARE(pagesAtFinish, 0); // the page waits for the run
        QVERIFY(!m.bar()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 5000);

        const QString folder = m.app.paths.programFolder;
        const QByteArray page = readAll(folder + QStringLiteral("map.html"));
        QVERIFY(page.contains("50.2092113"));
        QVERIFY(page.contains("49.1950602"));
        QVERIFY(!page.contains("50.0343092"));
        QCOMPARE(readAll(folder + QStringLiteral("protokol_psc.txt")),
                 QStringLiteral("Doklad 1005, chyba PSČ: 53002\n").toUtf8());
        QVERIFY(readAll(folder + QStringLiteral("google.txt")).contains("<GeocodeResponse>"));
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(closeFully(*m.w));
    }

    void lostServiceEndsRunSilently()
    {
        Window m(m_engine->profile());
        QVERIFY(m.shown());
        MessageBoxCatcher boxes;
        QSignalSpy written(m.w.get(), &TRuzaZeduzovFrm::mapPageWritten);
        QSignalSpy stopped(m.geo(), &Geocoding::stopped);
        QSignalSpy finished(m.geo(), &Geocoding::finished);
        // The service goes away during the first pause.
        connect(m.geo(), &Geocoding::progressChanged, this, [&] { m.stub.stop(); });

        m.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 10000);
        // Longer than the map page timer: no page comes after a run that stopped.
        QTest::qWait(1000);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(written.size(), 0);
        QVERIFY(m.bar()->isVisible());
        QCOMPARE(m.bar()->value(), 2);
        QVERIFY(!QFile::exists(m.app.paths.programFolder + QStringLiteral("protokol_psc.txt")));
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(closeFully(*m.w));
    }

    void refreshDuringPauseStartsOver()
    {
        Window m(m_engine->profile());
        QVERIFY(m.shown());
        m.stub.clearRequests();
        QSignalSpy written(m.w.get(), &TRuzaZeduzovFrm::mapPageWritten);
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

private:
    std::unique_ptr<BrowserEngine> m_engine;
};

QTEST_MAIN(TestGeocodingWindow)
#include "tst_geocodingwindow.moc"
