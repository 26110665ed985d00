// What the driver takes along, made by the program from its overview: the
// route sheet with the map pictured by the shipped page and codes a phone
// reads back, the question about an overloaded vehicle, and the GPX file with
// the customers from the document set.

#include "app/ui/BrowserEngine.h"
#include "app/ui/ModalDialogs.h"
#include "output/ReportLayout.h"
#include "output/ui/ReportPreview.h"
#include "selection/Overview.h"
#include "selection/ui/Prehld.h"
#include "map/MapWindowFixture.h"
#include "support/WindowDesk.h"

#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QtTest>

#include <memory>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// Three places; Pardubice with two documents of two customers.
const char kDocuments[] = R"SQL(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dokladd, dealer, nazevosiva, mnozstvi, mj, stavskladu, odb_psc, odb_posta, odb_podnik) VALUES
(101, '12', 5, 1001, '', 'D05', 'Pšenice Bohemia', 25, 'T', 12, '58601', 'Jihlava', 'ZD Jihlava'),
(201, '12', 5, 2001, '', 'D07', 'Ječmen Bojos', 8, 'T', 1, '53002', 'Pardubice', 'Agro <Pardubice> & syn'),
(202, '12', 5, 2002, '', 'D07', 'Oves Zorro', 1500, 'KG', 2, '53002', 'Pardubice', 'Osiva "Východ"'),
(401, '12', 5, 4001, '', 'D09', 'Kukuřice', 1, 'T', 3, '50002', 'Hradec Králové', 'ZD Hradec');
INSERT INTO psc_gps (psc, gps) VALUES ('58601', '49.3961,15.5912'), ('53002', '50.0343,15.7812'),
  ('50002', '50.2092,15.8328');
)SQL";

QStringList pageTexts(const RenderedPage &page)
{
    QStringList texts;
    for (const Primitive &p : page.primitives) {
        if (p.kind == Primitive::Text)
            texts << p.text;
    }
    return texts;
}

// What a phone's reader gets from the codes on the page, one symbol a line.
QStringList decodedCodes(const RenderedReport &report, int page, const QString &folder)
{
    const QString png = QDir(folder).filePath(QStringLiteral("strana%1.png").arg(page + 1));
    if (!ReportLayout::pageImage(report, page, 300).save(png))
        return {QStringLiteral("(the page could not be saved)")};
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    if (!zbar.waitForFinished(60000))
        return {QStringLiteral("(zbarimg did not finish)")};
    QStringList codes = QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    codes.sort();
    return codes;
}

} // namespace

class TestRouteSheet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { m_engine.reset(); }

    void routeSheetOfTheOverview();
    void anOverloadedVehicleIsAskedAbout();
    void afterTheListTheLoadIsNotAskedAgain();
    void aMissingTemplateIsNamed();
    void gpxOfTheOverview();

private:
    void start();
    // Picks the vehicle (T 20: the chosen tour of 34 T is over) in the overview's box.
    void chooseVehicle();
    Tprehld *prehld() { return m_desk->overviewWindow(); }
    Overview &overview() { return m_desk->overview(); }
    Prompts &prompts() { return m_desk->prompts; }
    int distanceRequests() const;

    std::unique_ptr<BrowserEngine> m_engine;
    std::unique_ptr<WindowDesk> m_desk;
};

void TestRouteSheet::initTestCase()
{
    if (!QFileInfo::exists(leafletDir() + QStringLiteral("/leaflet.js")))
        QSKIP("Leaflet is not installed beside the program (scripts/install-deps.sh)");
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        QSKIP("zbarimg (zbar-tools) is not installed");
    m_engine = std::make_unique<BrowserEngine>();
}

void TestRouteSheet::init()
{
    m_desk = std::make_unique<WindowDesk>(m_engine->profile());
    m_desk->standIn().setPlace(QStringLiteral("60200"), QStringLiteral("49.1951"), QStringLiteral("16.6068"),
                               QStringLiteral("Brno"));
    m_desk->app.db.run(QString::fromUtf8(kDocuments));
    // The page, the sheet's template and Leaflet as the program ships them.
    m_desk->useShippedPage();
    QVERIFY(QFile::copy(TestDatabase::sourceDir() + QStringLiteral("/resources/trasa.fr3"),
                        m_desk->app.path(QStringLiteral("trasa.fr3"))));
}

void TestRouteSheet::cleanup()
{
    if (m_desk)
        QVERIFY(m_desk->close());
    m_desk.reset();
}

void TestRouteSheet::start()
{
    m_desk->open("suiEdit1_Text=12\nsuiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    // The shipped page has drawn its places: the tour can be drawn on it.
    QVERIFY(m_desk->placesDrawn());
}

void TestRouteSheet::chooseVehicle()
{
    m_desk->app.db.run(QStringLiteral("INSERT INTO mapa_vozidla (nazev, spz, kapacita_t) VALUES ('Avia', '1J2 3456', 20);"));
    // The box reads the vehicles when the overview's window is shown.
    prehld()->hide();
    prehld()->show();
    auto *box = prehld()->findChild<QComboBox *>(QStringLiteral("vehicleBox"));
    QTRY_COMPARE_WITH_TIMEOUT(box->count(), 2, 10000);
    // As the dispatcher picks it: the box's own choice, not a set index.
    box->setCurrentIndex(1);
    emit box->activated(1);
    QVERIFY(overview().vehicle());
    QCOMPARE(overview().vehicle()->name, QStringLiteral("Avia"));
}

int TestRouteSheet::distanceRequests() const
{
    int count = 0;
    for (const ServiceStub::Request &r : m_desk->standIn().requests())
        count += r.path.contains(QLatin1String("distance")) ? 1 : 0;
    return count;
}

// "trasový list…": measured, pictured once the page has drawn the tour, in
// the preview with the stops in order, each stop's header before its lines,
// and codes a phone's reader gets the navigation links from.
void TestRouteSheet::routeSheetOfTheOverview()
{
    start();
    m_desk->choosePlaces({QStringLiteral("101"), QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("401")});

    RenderedReport rendered;
    m_desk->printRouteSheet([&](ReportPreview &preview) { rendered = preview.rendered(); });
    QCOMPARE(ModalDialogs::answered(), QStringList{QStringLiteral("ReportPreview")});
    QVERIFY2(prompts().texts().isEmpty(), qPrintable(prompts().texts().join(u'|')));
    // Measured on the way: the overview shows the tour's length too.
    QVERIFY(distanceRequests() > 0);
    QVERIFY(!rendered.pages.isEmpty());

    // The first page: the title, the map with the tour drawn on it, the stops in order.
    const RenderedPage &first = rendered.pages.first();
    const QStringList texts = pageTexts(first);
    QVERIFY2(texts.contains(QStringLiteral("Trasový list")), qPrintable(texts.join(u'|')));
    QVERIFY(texts.contains(QStringLiteral("Sklad: Brno")));
    QVERIFY(texts.contains(QStringLiteral("Vozidlo: bez vozidla")));
    QVERIFY(texts.contains(QStringLiteral("Náklad: 34,000 T   1 500,000 KG")));
    const QString stops = texts.filter(QStringLiteral("Zastávek")).value(0);
    QVERIFY2(QRegularExpression(QStringLiteral("^Zastávek: 3, trasa celkem [1-9][0-9 ]* km$")).match(stops).hasMatch(),
             qPrintable(stops));
    const auto image = std::find_if(first.primitives.begin(), first.primitives.end(),
                                    [](const Primitive &p) { return p.kind == Primitive::Image; });
    QVERIFY(image != first.primitives.end());
    QVERIFY2(tourPixels(image->image) > 100, qPrintable(QString::number(tourPixels(image->image))));

    // Stop by stop, the header (number, place, customers) before its lines.
    QStringList all;
    for (const RenderedPage &page : rendered.pages)
        all << pageTexts(page);
    const QStringList order{QStringLiteral("1."),         QStringLiteral("Jihlava"), QStringLiteral("1001/D05"),
                            QStringLiteral("2."),         QStringLiteral("Pardubice"),
                            QStringLiteral("Agro <Pardubice> & syn, Osiva \"Východ\""),
                            QStringLiteral("2001/D07"),   QStringLiteral("2002/D07"), QStringLiteral("3."),
                            QStringLiteral("Hradec Králové"), QStringLiteral("4001/D09")};
    qsizetype at = 0;
    for (const QString &text : order) {
        const qsizetype found = all.indexOf(text, at);
        QVERIFY2(found >= 0, qPrintable(text + QStringLiteral(" not after ") + all.mid(0, at).join(u'|')));
        at = found + 1;
    }
    QVERIFY(all.contains(QStringLiteral("1 500,000")));
    QVERIFY(all.contains(QStringLiteral("Pšenice Bohemia")));
    QVERIFY(all.contains(QStringLiteral("strana 1 / %1").arg(rendered.pages.size())));

    // The codes: the whole tour's directions, and where each stop is.
    QTemporaryDir pictures;
    QStringList codes;
    for (int page = 0; page < rendered.pages.size(); ++page)
        codes << decodedCodes(rendered, page, pictures.path());
    const QStringList geo = codes.filter(QStringLiteral("geo:"));
    QCOMPARE(geo, (QStringList{QStringLiteral("geo:49.3961,15.5912"), QStringLiteral("geo:50.0343,15.7812"),
                               QStringLiteral("geo:50.2092,15.8328")}));
    const QStringList tours = codes.filter(QStringLiteral("https://www.google.com/maps/dir/"));
    QCOMPARE(tours.size(), 1);
    const QUrlQuery tour{QUrl(tours.first())};
    QCOMPARE(tour.queryItemValue(QStringLiteral("origin"), QUrl::FullyDecoded), QStringLiteral("49.1951,16.6068"));
    QCOMPARE(tour.queryItemValue(QStringLiteral("destination"), QUrl::FullyDecoded), QStringLiteral("49.1951,16.6068"));
    QCOMPARE(tour.queryItemValue(QStringLiteral("waypoints"), QUrl::FullyDecoded),
             QStringLiteral("49.3961,15.5912|50.0343,15.7812|50.2092,15.8328"));
}

// An overloaded vehicle: the sheet shows the fill; "Ne" ends the command
// before anything is measured or shown.
void TestRouteSheet::anOverloadedVehicleIsAskedAbout()
{
    start();
    m_desk->choosePlaces({QStringLiteral("101"), QStringLiteral("201"), QStringLiteral("401")});
    chooseVehicle();
    const QString question = QStringLiteral("Náklad překračuje kapacitu vozidla Avia: T 34,000 z 20,000. Pokračovat?");

    m_desk->answer(question, MessageBox::No);
    m_desk->printRouteSheet();
    QCOMPARE(prompts().texts(), QStringList{question});
    QVERIFY(ModalDialogs::answered().isEmpty());
    QCOMPARE(distanceRequests(), 0);

    prompts().clear();
    m_desk->answer(question, MessageBox::Yes);
    RenderedReport rendered;
    m_desk->printRouteSheet([&](ReportPreview &preview) { rendered = preview.rendered(); });
    QCOMPARE(prompts().texts(), QStringList{question});
    QCOMPARE(ModalDialogs::answered(), QStringList{QStringLiteral("ReportPreview")});
    const QStringList texts = pageTexts(rendered.pages.value(0));
    QVERIFY2(texts.contains(QStringLiteral("Vozidlo: Avia (1J2 3456)")), qPrintable(texts.join(u'|')));
    QVERIFY(texts.contains(QStringLiteral("Naplnění: 34,000 / 20,000 T (nad kapacitu)")));
}

// The list asks about the load before its preview; the route sheet it then
// offers does not ask again.
void TestRouteSheet::afterTheListTheLoadIsNotAskedAgain()
{
    start();
    m_desk->choosePlaces({QStringLiteral("101"), QStringLiteral("201"), QStringLiteral("401")});
    chooseVehicle();
    m_desk->answer(QStringLiteral("Náklad překračuje"), MessageBox::Yes);
    m_desk->answer(QStringLiteral("Vytisknout také trasový list?"), MessageBox::Yes);
    QStringList previews;
    m_desk->printList([&previews](ReportPreview &preview) { previews << QString::number(preview.pageCount()); });
    const QStringList asked = prompts().texts();
    QVERIFY2(ModalDialogs::answered().size() == 2, qPrintable(asked.join(u'|')));
    QCOMPARE(ModalDialogs::answered(), (QStringList{QStringLiteral("ReportPreview"), QStringLiteral("ReportPreview")}));
    QCOMPARE(asked.filter(QStringLiteral("Náklad překračuje")).size(), 1);
    QVERIFY2(asked.contains(QStringLiteral("Vytisknout také trasový list?")), qPrintable(asked.join(u'|')));
}

// A template gone from beside the program is named, not replaced by the list's.
void TestRouteSheet::aMissingTemplateIsNamed()
{
    start();
    m_desk->choosePlaces({QStringLiteral("101")});
    QVERIFY(QFile::remove(m_desk->app.path(QStringLiteral("trasa.fr3"))));
    m_desk->printRouteSheet();
    QVERIFY(ModalDialogs::answered().isEmpty());
    QCOMPARE(prompts().texts().size(), 1);
    QVERIFY2(prompts().texts().first().startsWith(QStringLiteral("Šablonu trasového listu nelze použít: soubor "))
                 && prompts().texts().first().contains(QStringLiteral("trasa.fr3")),
             qPrintable(prompts().texts().first()));
    QCOMPARE(distanceRequests(), 0);
}

// "Uložit trasu jako GPX…": the stops with their customers as the document
// set has them, in the overview's order, as navigation reads the file.
void TestRouteSheet::gpxOfTheOverview()
{
    start();
    m_desk->choosePlaces({QStringLiteral("401"), QStringLiteral("201"), QStringLiteral("202")});
    const QString path = m_desk->app.path(QStringLiteral("trasa.gpx"));
    m_desk->saveGpx(path);
    QCOMPARE(prompts().texts().size(), 0);
    QVERIFY(QFileInfo::exists(path));

    QProcess gpsbabel;
    gpsbabel.start(QStringLiteral("gpsbabel"), {QStringLiteral("-i"), QStringLiteral("gpx"), QStringLiteral("-f"), path,
                                               QStringLiteral("-o"), QStringLiteral("unicsv"), QStringLiteral("-F"),
                                               QStringLiteral("-")});
    QVERIFY(gpsbabel.waitForFinished(60000));
    QCOMPARE(gpsbabel.exitCode(), 0);
    const QString waypoints = QString::fromUtf8(gpsbabel.readAllStandardOutput());
    const qsizetype store = waypoints.indexOf(QStringLiteral("Sklad Brno"));
    const qsizetype hradec = waypoints.indexOf(QStringLiteral("ZD Hradec"));
    const qsizetype pardubice = waypoints.indexOf(QStringLiteral("Agro <Pardubice> & syn"));
    QVERIFY2(store >= 0 && hradec > store && pardubice > hradec, qPrintable(waypoints));
    QVERIFY2(waypoints.contains(QStringLiteral("Osiva \"\"Východ\"\"")) || waypoints.contains(QStringLiteral("Osiva \"Východ\"")),
             qPrintable(waypoints));
}

QTEST_MAIN(TestRouteSheet)
#include "tst_routesheet.moc"
