// Places by hand on the shipped map page, through the main window: a place
// the service could not find put where the dispatcher clicks, a marker moved
// only with Ctrl held, a place taken back, and reports of other pages not
// believed. The enterprise's cache is never written.

#include "app/Clock.h"
#include "app/ui/BrowserEngine.h"
#include "app/ui/ModalDialogs.h"
#include "map/MapWindowFixture.h"
#include "map/ui/MapIndicators.h"
#include "map/ui/UnlocatedPlacesDialog.h"
#include "support/Prompts.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QWebEngineProfile>
#include <QtTest>

#include <memory>

using namespace trasovka;
using namespace trasovka::test;

namespace {

const QString kPraha = QStringLiteral("mapa klik: 50.080000,14.420000");

QStringList rows(TestDatabase &db, const QString &sql)
{
    auto c = db.connect();
    DbQuery q(*c);
    q.setSql(sql);
    q.open();
    QStringList values;
    for (q.first(); !q.eof(); q.next())
        values << q.text(q.fieldNames().value(0));
    return values;
}

} // namespace

class TestManualPlaces : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { ModalDialogs::resetSeam(); Clock::setFixed(QDateTime()); }
    void cleanupTestCase() { m_engine.reset(); }

    void aPlaceNotFoundIsPutWhereClicked();
    void aPlaceWithoutAPostalCodeIsNotOffered();
    void aMarkerMovesOnlyWithCtrlHeld();
    void aPlaceByHandIsTakenBack();
    void otherPagesAreNotBelieved();

private:
    // The main window over orders at Jihlava (located) and Praha 2 (which the
    // service cannot locate), on the shipped page.
    std::unique_ptr<MapWindow> show();
    // Opens the list from the status bar and presses one of its buttons on
    // the given row; returns the rows the list showed ("psc reason").
    QStringList useList(MapWindow &m, const char *button, int row = 0);

    std::unique_ptr<BrowserEngine> m_engine;
    OfflineInterceptor m_interceptor;
};

void TestManualPlaces::initTestCase()
{
    if (!QFileInfo::exists(leafletDir() + QStringLiteral("/leaflet.js")))
        QSKIP("Leaflet is not installed beside the program (scripts/install-deps.sh)");
    m_engine = std::make_unique<BrowserEngine>();
    m_engine->profile()->setUrlRequestInterceptor(&m_interceptor);
}

std::unique_ptr<MapWindow> TestManualPlaces::show()
{
    auto m = std::make_unique<MapWindow>();
    if (!m->useShippedTemplate())
        return nullptr;
    m->addOrders({{"1", "58601", "Jihlava", "A1", "x"}, {"2", "12000", "Praha 2", "B1", "y"}});
    m->addCached("58601", kJihlavaGps);
    m->addCached("12000", QStringLiteral("chyba"));
    if (!m->show(m_engine->profile(), kPlacesDrawn))
        return nullptr;
    return m;
}

QStringList TestManualPlaces::useList(MapWindow &m, const char *button, int row)
{
    QStringList shown;
    ModalDialogs::setNextAnswer(QStringLiteral("UnlocatedPlacesDialog"), [&](QDialog *d) {
        auto *table = d->findChild<QTableWidget *>(QStringLiteral("placesTable"));
        for (int r = 0; r < table->rowCount(); ++r)
            shown << table->item(r, 2)->text() + u' ' + table->item(r, 4)->text();
        table->selectRow(row);
        QPushButton *press = d->findChild<QPushButton *>(QLatin1String(button));
        if (press->isEnabled())
            press->click();
        return d->result();
    });
    auto *indicator = m.w->findChild<QLabel *>(QStringLiteral("unlocatedIndicator"));
    if (indicator->isVisible()) {
        QTest::mouseClick(indicator, Qt::LeftButton);
    } else {
        // Nothing not found: the list is still there for the places by hand.
        emit m.w->findChild<MapIndicators *>()->unlocatedClicked();
    }
    return shown;
}

// "Nenalezená místa: 1" opens the list; the place chosen there goes where the
// map is clicked next, once the dispatcher agrees. It is a marker like any
// other then, its tip says who placed it; psc_gps keeps its "chyba".
void TestManualPlaces::aPlaceNotFoundIsPutWhereClicked()
{
    Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(7, 30)));
    const std::unique_ptr<MapWindow> m = show();
    QVERIFY(m);
    Prompts &prompts = m->prompts;
    auto *indicator = m->w->findChild<QLabel *>(QStringLiteral("unlocatedIndicator"));
    QCOMPARE(indicator->text(), QStringLiteral("Nenalezená místa: 1"));

    const QStringList listed = useList(*m, "placeButton");
    QCOMPARE(listed, QStringList{QStringLiteral("12000 služba pro určení polohy toto PSČ nezná")});
    QVERIFY(m->map()->placing());
    QCOMPARE(m->eval(QStringLiteral("map.getContainer().style.cursor")).toString(), QStringLiteral("crosshair"));

    QSignalSpy written(m->map(), &MapPageController::pageWritten);
    MessageBox::setNextAnswer(MessageBox::Yes);
    m->eval(QStringLiteral("map.fire('click', {latlng: L.latLng(50.08, 14.42)}); true"));
    QTRY_COMPARE_WITH_TIMEOUT(prompts.texts(), QStringList{QStringLiteral("Umístit 12000 Praha 2 sem?")}, 10000);
    QCOMPARE(rows(m->app.db, QStringLiteral("select concat(psc, ' ', gps, ' ', umisteno) from mapa_psc_rucne")),
             QStringList{QStringLiteral("12000 50.080000,14.420000 2026-12-14 07:30:00")});
    QVERIFY(!rows(m->app.db, QStringLiteral("select umistil from mapa_psc_rucne")).value(0).isEmpty());
    QCOMPARE(rows(m->app.db, QStringLiteral("select gps from psc_gps where psc = '12000'")),
             QStringList{QStringLiteral("chyba")});

    // Shown at once: the page written anew has the place, nothing is missing.
    QTRY_VERIFY_WITH_TIMEOUT(!written.isEmpty(), 10000);
    QVERIFY(m->mapShown(kPlacesDrawn));
    // Asked while the page is written anew, the new page may not have run
    // its script yet: the question must not be an error of its own.
    QTRY_COMPARE_WITH_TIMEOUT(m->eval(kPlacesDrawn + QStringLiteral(" ? placeMarkers.length : -1")).toInt(), 2, 10000);
    QVERIFY(!indicator->isVisible());
    const QString tip = m->eval(QStringLiteral("placeMarkers.filter(function (e) { return e.place === 'Praha 2'; })[0]"
                                               ".title"))
                            .toString();
    QVERIFY2(tip.contains(QStringLiteral("umístěno ručně: ")) && tip.contains(QStringLiteral("14.12.2026")), qPrintable(tip));
    // A second click is nobody's: placing ended with the first.
    QVERIFY(!m->map()->placing());
    prompts.clear();
    m->eval(QStringLiteral("map.fire('click', {latlng: L.latLng(49.0, 14.0)}); true"));
    QTest::qWait(300);
    QVERIFY(prompts.texts().isEmpty());
    QCOMPARE(m->scriptErrors, QStringList());
}

// A customer without a postal code cannot be placed by it: the list says
// why, and "Umístit na mapě" is not offered for it.
void TestManualPlaces::aPlaceWithoutAPostalCodeIsNotOffered()
{
    auto m = std::make_unique<MapWindow>();
    Prompts &prompts = m->prompts;
    QVERIFY(m->useShippedTemplate());
    m->addOrders({{"1", "58601", "Jihlava", "A1", "x"}, {"2", "", "Kněžice", "B1", "y"}});
    m->addCached("58601", kJihlavaGps);
    QVERIFY(m->show(m_engine->profile(), kPlacesDrawn));

    const QStringList listed = useList(*m, "placeButton");
    QCOMPARE(listed, QStringList{QStringLiteral(" odběratel nemá PSČ: doplňte ho v podnikovém systému")});
    QVERIFY(!m->map()->placing());
    QVERIFY(prompts.texts().isEmpty());
}

// Markers do not move without Ctrl; with it held, a marker let go elsewhere
// asks first, and "Ne" leaves it where it was and stores nothing.
void TestManualPlaces::aMarkerMovesOnlyWithCtrlHeld()
{
    const std::unique_ptr<MapWindow> m = show();
    QVERIFY(m);
    Prompts &prompts = m->prompts;
    const QString draggable = QStringLiteral("placeMarkers[0].marker.dragging.enabled()");
    QCOMPARE(m->eval(draggable).toBool(), false);
    const QString ctrl = QStringLiteral("document.dispatchEvent(new KeyboardEvent('%1', {key: 'Control'})); true");
    m->eval(ctrl.arg(QStringLiteral("keydown")));
    QCOMPARE(m->eval(draggable).toBool(), true);
    m->eval(ctrl.arg(QStringLiteral("keyup")));
    QCOMPARE(m->eval(draggable).toBool(), false);

    // Let go at Třebíč: "Ne" first.
    const QString drop = QStringLiteral("(function () { var mk = placeMarkers[0].marker; mk.setLatLng([49.2149, 15.8817]);"
                                        " mk.fire('dragend'); return mk.getLatLng().lat; })()");
    MessageBox::setNextAnswer(MessageBox::No);
    QCOMPARE(m->eval(drop).toDouble(), 49.3961); // back at once
    QTRY_COMPARE_WITH_TIMEOUT(prompts.texts(), QStringList{QStringLiteral("Umístit 58601 Jihlava sem?")}, 10000);
    QVERIFY(rows(m->app.db, QStringLiteral("select psc from mapa_psc_rucne")).isEmpty());

    MessageBox::setNextAnswer(MessageBox::Yes);
    m->eval(drop);
    QTRY_COMPARE_WITH_TIMEOUT(rows(m->app.db, QStringLiteral("select concat(psc, ' ', gps) from mapa_psc_rucne")),
                              QStringList{QStringLiteral("58601 49.214900,15.881700")}, 10000);
    QVERIFY(m->mapShown(kPlacesDrawn));
    QTRY_COMPARE_WITH_TIMEOUT(m->eval(QStringLiteral("placeMarkers[0].marker.getLatLng().lat")).toDouble(), 49.2149, 10000);
    QCOMPARE(rows(m->app.db, QStringLiteral("select gps from psc_gps where psc = '58601'")), QStringList{kJihlavaGps});
}

// "vrátit automatické umístění": the place by hand is gone for everyone and
// the place is where the enterprise's cache has it (here: nowhere).
void TestManualPlaces::aPlaceByHandIsTakenBack()
{
    const std::unique_ptr<MapWindow> m = show();
    QVERIFY(m);
    useList(*m, "placeButton");
    MessageBox::setNextAnswer(MessageBox::Yes);
    m->eval(QStringLiteral("map.fire('click', {latlng: L.latLng(50.08, 14.42)}); true"));
    QTRY_COMPARE_WITH_TIMEOUT(rows(m->app.db, QStringLiteral("select psc from mapa_psc_rucne")).size(), 1, 10000);
    QVERIFY(m->mapShown(kPlacesDrawn));

    // The list now has the place by hand; only such a place can be taken back.
    const QStringList listed = useList(*m, "revertButton");
    QCOMPARE(listed.size(), 1);
    QVERIFY2(listed.first().startsWith(QStringLiteral("12000 umístěno ručně: ")), qPrintable(listed.first()));
    QVERIFY(rows(m->app.db, QStringLiteral("select psc from mapa_psc_rucne")).isEmpty());
    QVERIFY(m->mapShown(kPlacesDrawn));
    QTRY_COMPARE_WITH_TIMEOUT(m->w->findChild<QLabel *>(QStringLiteral("unlocatedIndicator"))->text(),
                              QStringLiteral("Nenalezená místa: 1"), 10000);
    QCOMPARE(m->eval(QStringLiteral("placeMarkers.length")).toInt(), 1);
}

// The reports count from our own map page only: another page saying the same
// is not asked about, and nothing is stored.
void TestManualPlaces::otherPagesAreNotBelieved()
{
    const std::unique_ptr<MapWindow> m = show();
    QVERIFY(m);
    Prompts &prompts = m->prompts;
    useList(*m, "placeButton");
    QVERIFY(m->map()->placing());
    const QString foreign = m->app.path(QStringLiteral("cizi.html"));
    QFile file(foreign);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(("<html><head><meta charset=\"utf-8\"></head><body><script>console.log('" + kPraha.toUtf8()
                + "'); console.log('misto presunuto: 1 49.2,15.8');</script></body></html>"));
    file.close();
    QVERIFY(loadPage(*m->w, QUrl::fromLocalFile(foreign)));
    QTest::qWait(500);
    QVERIFY(prompts.texts().isEmpty());
    QVERIFY(rows(m->app.db, QStringLiteral("select psc from mapa_psc_rucne")).isEmpty());
}

QTEST_MAIN(TestManualPlaces)
#include "tst_manualplaces.moc"
