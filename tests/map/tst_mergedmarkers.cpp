// Places at one point share one marker on the shipped page: a delivery
// note's postal code written "779 00" in one note and "77900" in another, or
// two postal codes the service puts on one point. The marker's tip lists the
// documents of all of them and its report carries all their ids; "storno"
// draws it anew in place, and the overview's choice and a box still find it.

#include "app/ui/BrowserEngine.h"
#include "app/ui/ModalDialogs.h"
#include "map/MapWindowFixture.h"
#include "selection/Overview.h"
#include "support/WindowDesk.h"

#include <QWebEngineProfile>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// Orders: Pardubice under two postal codes that the cache puts on one point,
// Jihlava apart.
const char kOrders[] = R"SQL(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dealer, nazevosiva, mnozstvi, mj, stavskladu, odb_psc, odb_posta) VALUES
(201, '12', 5, 2001, 'D07', 'Ječmen Bojos', 8, 'T', 1, '53002', 'Pardubice'),
(202, '12', 5, 2002, 'D07', 'Oves Zorro', 2, 'T', 2, '53002', 'Pardubice'),
(203, '12', 5, 2003, 'D08', 'Hrách Eso', 3, 'T', 3, '530 09', 'Pardubice'),
(101, '12', 5, 1001, 'D05', 'Pšenice Bohemia', 25, 'T', 12, '58601', 'Jihlava');
INSERT INTO psc_gps (psc, gps) VALUES ('53002', '50.0343,15.7812'), ('53009', '50.0343,15.7812'),
  ('58601', '49.3961,15.5912');
)SQL";

// Delivery notes keep their postal codes as written: Olomouc's come as
// "779 00" and "77900", both cached on one point; Jihlava apart.
const char kDeliveryNotes[] = R"SQL(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dealer, nazevosiva, mnozstvi, mj, stavskladu, odb_psc, odb_posta) VALUES
(301, '12', 6, 3001, 'D10', 'Žito Dukato', 0, 'T', 1, '779 00', 'Olomouc'),
(302, '12', 6, 3002, 'D10', 'Oves Atego', 0, 'T', 1, '77900', 'Olomouc'),
(303, '12', 6, 3003, 'D11', 'Hrách Eso', 0, 'T', 1, '77900', 'Olomouc'),
(101, '12', 6, 1001, 'D05', 'Pšenice Bohemia', 0, 'T', 1, '58601', 'Jihlava');
INSERT INTO dl (cislodokla, dispozice, stav) VALUES ('DL301', 3001, 1), ('DL302', 3002, 2), ('DL303', 3003, 1),
  ('DL101', 1001, 1);
INSERT INTO dlrad (cislodokla, ident, hmotnostvn) VALUES ('DL301', 301, 2), ('DL302', 302, 3), ('DL303', 303, 4),
  ('DL101', 101, 5);
INSERT INTO psc_gps (psc, gps) VALUES ('779 00', '49.5938,17.2509'), ('77900', '49.5938,17.2509'),
  ('58601', '49.3961,15.5912');
)SQL";

QStringList sorted(QStringList ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

class TestMergedMarkers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase() { m_engine.reset(); }

    void placesAtOnePointShareOneMarker_data();
    void placesAtOnePointShareOneMarker();

private:
    void show(const char *documents, bool deliveryNotes);
    // The page's value of an expression over the marker of the post office.
    QVariant atMarker(const QString &postOffice, const QString &expression);
    Overview &overview() { return m_desk->overview(); }
    QWebEnginePage *page() { return m_desk->page(); }

    std::unique_ptr<BrowserEngine> m_engine;
    OfflineInterceptor m_interceptor;
    std::unique_ptr<WindowDesk> m_desk;
};

void TestMergedMarkers::initTestCase()
{
    if (!QFileInfo::exists(leafletDir() + QStringLiteral("/leaflet.js")))
        QSKIP("Leaflet is not installed beside the program (scripts/install-deps.sh)");
    m_engine = std::make_unique<BrowserEngine>();
    m_engine->profile()->setUrlRequestInterceptor(&m_interceptor);
}

void TestMergedMarkers::cleanup()
{
    if (m_desk)
        QVERIFY(m_desk->close());
    m_desk.reset();
}

void TestMergedMarkers::show(const char *documents, bool deliveryNotes)
{
    m_desk = std::make_unique<WindowDesk>(m_engine->profile());
    m_desk->app.db.run(QString::fromUtf8(documents));
    m_desk->useShippedPage();
    m_desk->open(deliveryNotes ? "suiEdit1_Text=12\nsuiRadioButton1_Checked=False\nsuiRadioButton2_Checked=True"
                               : "suiEdit1_Text=12\nsuiRadioButton1_Checked=True\nsuiRadioButton2_Checked=False");
    QVERIFY(m_desk->placesDrawn());
}

QVariant TestMergedMarkers::atMarker(const QString &postOffice, const QString &expression)
{
    return evalJs(page(), QStringLiteral("(function () { var e = placeMarkers.filter(function (p) { "
                                         "return p.place === \"%1\"; })[0]; return %2; })()")
                              .arg(postOffice, expression));
}

void TestMergedMarkers::placesAtOnePointShareOneMarker_data()
{
    QTest::addColumn<bool>("deliveryNotes");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QStringList>("ids");   // the documents at the shared point
    QTest::addColumn<QStringList>("lines"); // the starts of the tip's lines after the post office

    QTest::newRow("orders: two postal codes, one point")
        << false << "Pardubice" << QStringList{"201", "202", "203"}
        << QStringList{"2001/D07 Ječmen Bojos", "2002/D07 Oves Zorro", "2003/D08 Hrách Eso"};
    QTest::newRow("delivery notes: a postal code with and without its blank")
        << true << "Olomouc" << QStringList{"301", "302", "303"}
        << QStringList{"DL301/D10 Žito Dukato", "DL302/D10 Oves Atego", "DL303/D11 Hrách Eso"};
}

void TestMergedMarkers::placesAtOnePointShareOneMarker()
{
    QFETCH(bool, deliveryNotes);
    QFETCH(QString, place);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, lines);
    show(deliveryNotes ? kDeliveryNotes : kOrders, deliveryNotes);
    if (QTest::currentTestFailed())
        return;

    // Two markers, the shared one drawn once.
    QCOMPARE(evalJs(page(), QStringLiteral("placeMarkers.length")).toInt(), 2);
    QCOMPARE(evalJs(page(), QStringLiteral("document.querySelectorAll('.leaflet-marker-icon.misto').length")).toInt(), 2);
    const auto shownTip = [&] {
        return atMarker(place, QStringLiteral("e.marker.getElement().title")).toString().split(u'\n');
    };
    const auto checkTip = [&] {
        const QStringList tip = shownTip();
        QCOMPARE(tip.size(), 1 + lines.size());
        QCOMPARE(tip.first(), place);
        QStringList rest = tip.mid(1);
        rest.sort();
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(rest.at(i).startsWith(lines.at(i)), qPrintable(rest.at(i)));
    };
    checkTip();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(sorted(atMarker(place, QStringLiteral("e.ids")).toString().split(u'|')), ids);

    // A click reports every document at the point.
    const QString click = QStringLiteral("e.marker.getElement().dispatchEvent(new MouseEvent('click', {bubbles: true, "
                                         "cancelable: true, view: window})), document.getElementById('identrad').value");
    const QString report = atMarker(place, click).toString();
    QVERIFY2(report.startsWith(u'A'), qPrintable(report));
    QCOMPARE(sorted(report.mid(1).split(u'|')), ids);
    QVERIFY(atMarker(place, QStringLiteral("e.chosen")).toBool());

    // "storno": the marker there is drawn anew, unchosen, with every document
    // still on it; nothing lies on top of it.
    ModalDialogs::setNextAnswer(QStringLiteral("Form2"), [](QDialog *) { return 2; });
    m_desk->main()->ukaz(report);
    QCOMPARE(ModalDialogs::answered(), QStringList{QStringLiteral("Form2")});
    QTRY_VERIFY_WITH_TIMEOUT(!atMarker(place, QStringLiteral("e.chosen")).toBool(), 10000);
    QTest::qWait(300); // every script of the redraw has run
    QVERIFY(overview().isEmpty());
    QCOMPARE(evalJs(page(), QStringLiteral("placeMarkers.length")).toInt(), 2);
    QCOMPARE(evalJs(page(), QStringLiteral("document.querySelectorAll('.leaflet-marker-icon.misto').length")).toInt(), 2);
    QCOMPARE(atMarker(place, QStringLiteral("e.marker.getElement().textContent")).toString(), QStringLiteral("0"));
    checkTip();
    QCOMPARE(sorted(atMarker(place, QStringLiteral("e.ids")).toString().split(u'|')), ids);

    // A box around it chooses all of them in one report, through the program.
    ModalDialogs::setNextAnswer(QStringLiteral("Form2"), [](QDialog *) { return 1; });
    QVERIFY(atMarker(place, QStringLiteral("(chooseInside(L.latLngBounds([e.marker.getLatLng().lat - 0.01, "
                                           "e.marker.getLatLng().lng - 0.01], [e.marker.getLatLng().lat + 0.01, "
                                           "e.marker.getLatLng().lng + 0.01])), true)"))
                .toBool());
    QTRY_COMPARE_WITH_TIMEOUT(sorted(overview().prehlos()), ids, 10000);
    QCOMPARE(atMarker(place, QStringLiteral("e.marker.getElement().textContent")).toString(), QStringLiteral("1"));

    // The overview's choice brought to a page drawn anew finds the marker by
    // any of its documents; the place elsewhere stays unchosen.
    QCOMPARE(evalJs(page(), QStringLiteral("placeMarkers.forEach(function (p) { p.chosen = false; }), "
                                           "markChosen([\"%1\"])")
                                .arg(ids.last()))
                 .toInt(),
             1);
    QVERIFY(atMarker(place, QStringLiteral("e.chosen")).toBool());
    QVERIFY(!atMarker(QStringLiteral("Jihlava"), QStringLiteral("e.chosen")).toBool());
    QCOMPARE(m_desk->prompts.texts(), QStringList());
}

QTEST_MAIN(TestMergedMarkers)
#include "tst_mergedmarkers.moc"
