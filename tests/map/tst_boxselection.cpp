// Shift + drag on the shipped map page: the places inside the box are chosen
// in one report, through the program's windows (the choice dialog answered
// through its seam), and the places already chosen stay out of it.

#include "app/ui/BrowserEngine.h"
#include "app/ui/ModalDialogs.h"
#include "map/MapWindowFixture.h"
#include "selection/Overview.h"
#include "selection/ui/Form2.h"
#include "support/WindowDesk.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <QWebEngineProfile>
#include <QtTest>

#include <memory>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// Jihlava: one order line; Pardubice: three; Brno far south-east of both.
const char kDocuments[] = R"SQL(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dealer, nazevosiva, mnozstvi, mj, stavskladu, odb_podnik, odb_psc, odb_posta) VALUES
(101, '12', 5, 1001, 'D05', 'Pšenice Bohemia', 25, 'T', 12, 'Agro Jihlava', '58601', 'Jihlava'),
(201, '12', 5, 2001, 'D07', 'Ječmen Bojos', 8, 'T', 1, 'ZD Pardubice', '53002', 'Pardubice'),
(202, '12', 5, 2002, 'D07', 'Oves Zorro', 12.5, 'VJ', 2, 'ZD Pardubice', '53002', 'Pardubice'),
(203, '12', 5, 2003, 'D08', 'Hrách Eso', 2, 'T', 3, 'ZD Pardubice', '53002', 'Pardubice'),
(301, '12', 5, 3001, 'D09', 'Kukuřice', 4, 'T', 3, 'Osiva Brno', '60200', 'Brno');
INSERT INTO psc_gps (psc, gps) VALUES ('58601', '49.3961,15.5912'), ('53002', '50.0343,15.7812'),
  ('60200', '49.1951,16.6068');
)SQL";

} // namespace

class TestBoxSelection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { m_engine.reset(); }

    void aBoxAroundOnePlaceOfOneDocument();
    void aBoxAroundSeveralPlacesListsAllTheirLines();
    void placesAlreadyChosenStayOut();
    void cancelledBoxAddsNothingAndRedrawsItsPlaces();
    void aDragWithoutShiftChoosesNothing();

private:
    // Drags a box around two places (or one) with or without Shift, as the
    // mouse does on the map.
    void drag(const QString &from, const QString &to, bool shift = true);
    int chosenMarkers();
    Overview &overview() { return m_desk->overview(); }
    QWebEnginePage *page() { return m_desk->page(); }

    std::unique_ptr<BrowserEngine> m_engine;
    OfflineInterceptor m_interceptor;
    std::unique_ptr<WindowDesk> m_desk;
};

void TestBoxSelection::initTestCase()
{
    if (!QFileInfo::exists(leafletDir() + QStringLiteral("/leaflet.js")))
        QSKIP("Leaflet is not installed beside the program (scripts/install-deps.sh)");
    m_engine = std::make_unique<BrowserEngine>();
    m_engine->profile()->setUrlRequestInterceptor(&m_interceptor);
}

void TestBoxSelection::init()
{
    m_desk = std::make_unique<WindowDesk>(m_engine->profile());
    m_desk->app.db.run(QString::fromUtf8(kDocuments));
    m_desk->useShippedPage();
    m_desk->open();
    QVERIFY(m_desk->placesDrawn());
    QCOMPARE(evalJs(page(), QStringLiteral("placeMarkers.length")).toInt(), 3);
}

void TestBoxSelection::cleanup()
{
    if (m_desk)
        QVERIFY(m_desk->close());
    m_desk.reset();
}

void TestBoxSelection::drag(const QString &from, const QString &to, bool shift)
{
    // From the north-west to the south-east corner, 0.05° beyond the places.
    const QString script = QStringLiteral(R"JS(
(function () {
  function at(place) {
    return placeMarkers.filter(function (e) { return e.place === place; })[0].marker.getLatLng();
  }
  var p = at("%1"), q = at("%2");
  var box = map.getContainer().getBoundingClientRect();
  var a = map.latLngToContainerPoint([Math.max(p.lat, q.lat) + 0.05, Math.min(p.lng, q.lng) - 0.05]);
  var b = map.latLngToContainerPoint([Math.min(p.lat, q.lat) - 0.05, Math.max(p.lng, q.lng) + 0.05]);
  function send(type, p) {
    map.getContainer().dispatchEvent(new MouseEvent(type, {
      bubbles: true, cancelable: true, view: window, button: 0, buttons: type === "mouseup" ? 0 : 1,
      shiftKey: %3, clientX: box.left + p.x, clientY: box.top + p.y }));
  }
  send("mousedown", a);
  send("mousemove", L.point((a.x + b.x) / 2, (a.y + b.y) / 2));
  send("mousemove", b);
  send("mouseup", b);
  return true;
})())JS")
                               .arg(from, to, shift ? QStringLiteral("true") : QStringLiteral("false"));
    QVERIFY(evalJs(page(), script).toBool());
}

int TestBoxSelection::chosenMarkers()
{
    return evalJs(page(), QStringLiteral("placeMarkers.filter(function (e) { return e.chosen; }).length")).toInt();
}

// One place with one document: it comes in at once, as its marker would.
void TestBoxSelection::aBoxAroundOnePlaceOfOneDocument()
{
    drag(QStringLiteral("Jihlava"), QStringLiteral("Jihlava"));
    QTRY_COMPARE_WITH_TIMEOUT(overview().prehlos(), QStringList{QStringLiteral("101")}, 10000);
    QVERIFY(ModalDialogs::answered().isEmpty());
    QCOMPARE(chosenMarkers(), 1);
    // No box is left on the map, and the map can be dragged again.
    QCOMPARE(evalJs(page(), QStringLiteral("map.dragging.enabled()")).toBool(), true);
    QVERIFY(m_desk->prompts.texts().isEmpty());
}

// Two places: the choice dialog lists all four lines, ticked; "potvrdit" takes
// those still ticked. Brno, outside the box, stays as it was.
void TestBoxSelection::aBoxAroundSeveralPlacesListsAllTheirLines()
{
    int rows = -1;
    QStringList ticks;
    ModalDialogs::setNextAnswer(QStringLiteral("Form2"), [&](QDialog *d) {
        const QAbstractItemModel *model = d->findChild<QTableView *>(QStringLiteral("suiDBGrid1"))->model();
        rows = model->rowCount();
        // The tick is the grid's last column, "A" when set.
        for (int row = 0; row < rows; ++row)
            ticks << model->index(row, model->columnCount() - 1).data().toString();
        return 1;
    });
    drag(QStringLiteral("Pardubice"), QStringLiteral("Jihlava"));
    QTRY_COMPARE_WITH_TIMEOUT(overview().count(), 4, 10000);
    QCOMPARE(ModalDialogs::answered(), QStringList{QStringLiteral("Form2")});
    QCOMPARE(rows, 4);
    QCOMPARE(ticks, QStringList(4, QStringLiteral("A")));
    QStringList ids = overview().prehlos();
    ids.sort();
    QCOMPARE(ids, (QStringList{"101", "201", "202", "203"}));
    QCOMPARE(chosenMarkers(), 2);
}

// A place already in the overview is not reported again: Jihlava, chosen by
// its marker, stays out of the box over both places.
void TestBoxSelection::placesAlreadyChosenStayOut()
{
    drag(QStringLiteral("Jihlava"), QStringLiteral("Jihlava"));
    QTRY_COMPARE_WITH_TIMEOUT(overview().count(), 1, 10000);
    int rows = -1;
    ModalDialogs::setNextAnswer(QStringLiteral("Form2"), [&](QDialog *d) {
        rows = d->findChild<QTableView *>(QStringLiteral("suiDBGrid1"))->model()->rowCount();
        return 1;
    });
    drag(QStringLiteral("Pardubice"), QStringLiteral("Jihlava"));
    QTRY_COMPARE_WITH_TIMEOUT(overview().count(), 4, 10000);
    QCOMPARE(rows, 3);
    QCOMPARE(overview().prehlos().count(QStringLiteral("101")), 1);
}

// "storno": nothing comes in, and both places get their unchosen markers
// again, in place of the chosen ones, so that they can be chosen later.
void TestBoxSelection::cancelledBoxAddsNothingAndRedrawsItsPlaces()
{
    ModalDialogs::setNextAnswer(QStringLiteral("Form2"), [](QDialog *) { return 2; });
    drag(QStringLiteral("Pardubice"), QStringLiteral("Jihlava"));
    QTRY_COMPARE_WITH_TIMEOUT(ModalDialogs::answered(), QStringList{QStringLiteral("Form2")}, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(chosenMarkers(), 0, 10000);
    QVERIFY(overview().isEmpty());
    QCOMPARE(evalJs(page(), QStringLiteral("placeMarkers.map(function (e) { return e.place + ' ' + e.ids "
                                           "+ ' ' + e.chosen; }).sort().join('|')"))
                 .toString(),
             QStringLiteral("Brno 301 false|Jihlava 101 false|Pardubice 201|202|203 false"));
    QCOMPARE(evalJs(page(), QStringLiteral("document.querySelectorAll('.leaflet-marker-icon.misto').length")).toInt(), 3);
    QCOMPARE(evalJs(page(), QStringLiteral("document.querySelectorAll('.leaflet-marker-icon.vybrano').length")).toInt(), 0);
    // The redrawn places can be boxed again.
    drag(QStringLiteral("Jihlava"), QStringLiteral("Jihlava"));
    QTRY_COMPARE_WITH_TIMEOUT(overview().prehlos(), QStringList{QStringLiteral("101")}, 10000);
}

// Without Shift a drag moves the map: nothing is chosen or reported.
void TestBoxSelection::aDragWithoutShiftChoosesNothing()
{
    drag(QStringLiteral("Pardubice"), QStringLiteral("Jihlava"), false);
    QTest::qWait(1500);
    QVERIFY(overview().isEmpty());
    QCOMPARE(chosenMarkers(), 0);
    QVERIFY(ModalDialogs::answered().isEmpty());
}

QTEST_MAIN(TestBoxSelection)
#include "tst_boxselection.moc"
