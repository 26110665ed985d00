// What the driver takes along, made by the program from its overview: the
// route sheet with the map pictured by the shipped page and codes a phone
// reads back, the question about an overloaded vehicle, and the GPX file with
// the customers from the document set.

#include "app/ui/BrowserEngine.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/ModalDialogs.h"
#include "output/ReportLayout.h"
#include "output/ui/ReportPreview.h"
#include "selection/Overview.h"
#include "selection/ui/Prehld.h"
#include "map/MapWindowFixture.h"
#include "support/AppFixture.h"
#include "support/Prompts.h"
#include "web/stub/ServiceStub.h"

#include <QAction>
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
    void choose(const QStringList &ids);
    // Picks the vehicle (T 20: the chosen tour of 34 T is over) in the overview's box.
    void chooseVehicle();
    Tprehld *prehld() { return m_windows->prehld(); }
    Overview &overview() { return m_windows->RuzaZeduzovFrm()->overview(); }
    QAction *action(const char *name) { return prehld()->findChild<QAction *>(QLatin1String(name)); }
    int distanceRequests() const;

    std::unique_ptr<BrowserEngine> m_engine;
    std::unique_ptr<ServiceStub> m_stub;
    std::unique_ptr<Prompts> m_prompts;
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<ProgramWindows> m_windows;
};

void TestRouteSheet::initTestCase()
{
    qputenv("no_proxy", "127.0.0.1,localhost");
    qputenv("NO_PROXY", "127.0.0.1,localhost");
    if (!QFileInfo::exists(leafletDir() + QStringLiteral("/leaflet.js")))
        QSKIP("Leaflet is not installed beside the program (scripts/install-deps.sh)");
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        QSKIP("zbarimg (zbar-tools) is not installed");
    m_engine = std::make_unique<BrowserEngine>();
}

void TestRouteSheet::init()
{
    m_stub = std::make_unique<ServiceStub>();
    QVERIFY(m_stub->start() > 0);
    m_stub->setPlace(QStringLiteral("60200"), QStringLiteral("49.1951"), QStringLiteral("16.6068"), QStringLiteral("Brno"));
    m_prompts = std::make_unique<Prompts>();
    m_app = std::make_unique<AppFixture>();
    m_app->db.run(QString::fromUtf8(kDocuments));
    // The page, the sheet's template and Leaflet as the program ships them.
    m_app->writeTemplate(readFile(TestDatabase::sourceDir() + QStringLiteral("/resources/script.txt")));
    QVERIFY(QFile::copy(TestDatabase::sourceDir() + QStringLiteral("/resources/trasa.fr3"), m_app->path(QStringLiteral("trasa.fr3"))));
    QVERIFY(QDir().mkpath(m_app->path(QStringLiteral("leaflet"))));
    for (const QString &name : {QStringLiteral("leaflet.js"), QStringLiteral("leaflet.css")})
        QVERIFY(QFile::copy(leafletDir() + u'/' + name, m_app->path(QStringLiteral("leaflet/") + name)));
}

void TestRouteSheet::cleanup()
{
    if (m_windows)
        QVERIFY(closeFully(*m_windows->RuzaZeduzovFrm()));
    m_windows.reset();
    m_app.reset();
    m_prompts.reset();
    m_stub.reset();
    ModalDialogs::resetSeam();
}

void TestRouteSheet::start()
{
    const ServiceSettings s = m_stub->settings();
    m_app->writeProgramIni("[TRuzaZeduzovFrm]\nsuiEdit1_Text=12\nsuiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\n"
                           "suiCheckBox4_Checked=True\n[Services]\nGeocodingUrl="
                           + s.geocodingUrl.toUtf8() + "\nDistanceMatrixUrl=" + s.distanceMatrixUrl.toUtf8()
                           + "\nApiKey=" + s.apiKey.toUtf8() + "\nBrowserApiKey=" + s.apiKey.toUtf8() + "\n");
    m_windows = m_app->makeWindows(m_engine->profile());
    m_windows->RuzaZeduzovFrm()->show();
    QTRY_VERIFY_WITH_TIMEOUT(m_windows->RuzaZeduzovFrm()->findChild<QWidget *>(QStringLiteral("NavControlPnl"))->isEnabled(),
                             20000);
    // The shipped page has drawn its places: the tour can be drawn on it.
    QWebEnginePage *page = browser(m_windows->RuzaZeduzovFrm())->mainPage();
    QTRY_VERIFY_WITH_TIMEOUT(page && evalJs(page, QStringLiteral("typeof placesDone !== 'undefined' && placesDone === true"))
                                         .toBool(),
                             60000);
}

void TestRouteSheet::choose(const QStringList &ids)
{
    for (const QString &id : ids)
        m_windows->RuzaZeduzovFrm()->ukaz(QStringLiteral("A") + id);
    QCOMPARE(overview().count(), ids.size());
}

void TestRouteSheet::chooseVehicle()
{
    m_app->db.run(QStringLiteral("INSERT INTO mapa_vozidla (nazev, spz, kapacita_t) VALUES ('Avia', '1J2 3456', 20);"));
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
    for (const ServiceStub::Request &r : m_stub->requests())
        count += r.path.contains(QLatin1String("distance")) ? 1 : 0;
    return count;
}

// "trasový list…": measured, pictured once the page has drawn the tour, in
// the preview with the stops in order, each stop's header before its lines,
// and codes a phone's reader gets the navigation links from.
void TestRouteSheet::routeSheetOfTheOverview()
{
    start();
    choose({QStringLiteral("101"), QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("401")});

    RenderedReport rendered;
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [&](QDialog *d) {
        rendered = static_cast<ReportPreview *>(d)->rendered();
        return 0;
    });
    action("routeSheetAction")->trigger();
    QCOMPARE(ModalDialogs::answered(), QStringList{QStringLiteral("ReportPreview")});
    QVERIFY2(m_prompts->texts().isEmpty(), qPrintable(m_prompts->texts().join(u'|')));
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
    choose({QStringLiteral("101"), QStringLiteral("201"), QStringLiteral("401")});
    chooseVehicle();
    const QString question = QStringLiteral("Náklad překračuje kapacitu vozidla Avia: T 34,000 z 20,000. Pokračovat?");

    MessageBox::setNextAnswer(MessageBox::No);
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [](QDialog *) { return 0; });
    action("routeSheetAction")->trigger();
    QCOMPARE(m_prompts->texts(), QStringList{question});
    QVERIFY(ModalDialogs::answered().isEmpty());
    QCOMPARE(distanceRequests(), 0);

    m_prompts->clear();
    MessageBox::setNextAnswer(MessageBox::Yes);
    RenderedReport rendered;
    ModalDialogs::resetSeam();
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [&](QDialog *d) {
        rendered = static_cast<ReportPreview *>(d)->rendered();
        return 0;
    });
    action("routeSheetAction")->trigger();
    QCOMPARE(m_prompts->texts(), QStringList{question});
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
    choose({QStringLiteral("101"), QStringLiteral("201"), QStringLiteral("401")});
    chooseVehicle();
    QStringList asked;
    MessageBox::setHandler([&asked](const MessageBox::Request &box) {
        asked << box.text;
        if (box.text.startsWith(QStringLiteral("Náklad překračuje")) || box.text == QStringLiteral("Vytisknout také trasový list?"))
            return MessageBox::Yes;
        if (box.text.startsWith(QLatin1String("Tisk caroveho kodu")))
            return MessageBox::No;
        return MessageBox::No; // not saved
    });
    QStringList previews;
    const auto preview = [&previews](QDialog *d) {
        previews << QString::number(static_cast<ReportPreview *>(d)->pageCount());
        return 0;
    };
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), preview);
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), preview);
    emit prehld()->printRequested();
    QVERIFY2(ModalDialogs::answered().size() == 2, qPrintable(asked.join(u'|')));
    QCOMPARE(ModalDialogs::answered(), (QStringList{QStringLiteral("ReportPreview"), QStringLiteral("ReportPreview")}));
    QCOMPARE(asked.filter(QStringLiteral("Náklad překračuje")).size(), 1);
    QVERIFY2(asked.contains(QStringLiteral("Vytisknout také trasový list?")), qPrintable(asked.join(u'|')));
    MessageBox::setHandler([](const MessageBox::Request &box) { return box.defaultButton; });
}

// A template gone from beside the program is named, not replaced by the list's.
void TestRouteSheet::aMissingTemplateIsNamed()
{
    start();
    choose({QStringLiteral("101")});
    QVERIFY(QFile::remove(m_app->path(QStringLiteral("trasa.fr3"))));
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [](QDialog *) { return 0; });
    action("routeSheetAction")->trigger();
    QVERIFY(ModalDialogs::answered().isEmpty());
    QCOMPARE(m_prompts->texts().size(), 1);
    QVERIFY2(m_prompts->texts().first().startsWith(QStringLiteral("Šablonu trasového listu nelze použít: soubor "))
                 && m_prompts->texts().first().contains(QStringLiteral("trasa.fr3")),
             qPrintable(m_prompts->texts().first()));
    QCOMPARE(distanceRequests(), 0);
}

// "Uložit trasu jako GPX…": the stops with their customers as the document
// set has them, in the overview's order, as navigation reads the file.
void TestRouteSheet::gpxOfTheOverview()
{
    start();
    choose({QStringLiteral("401"), QStringLiteral("201"), QStringLiteral("202")});
    const QString path = m_app->path(QStringLiteral("trasa.gpx"));
    FileDialog::setNextFileName(path);
    action("gpxAction")->trigger();
    QCOMPARE(m_prompts->texts().size(), 0);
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
