// The refresh command and the variety filter as the dispatcher uses them in the
// main window: the patience text while the document set is rebuilt, the
// filter's dialog ending in a pick, a cancel or an empty list, and the pick
// taking effect at the next refresh.

#include "app/ui/BrowserEngine.h"
#include "app/ui/StatusPanels.h"
#include "data/VarietyList.h"
#include "data/ui/DocumentCommands.h"
#include "data/ui/Fhledat.h"
#include "data/ui/FilterHeader.h"
#include "data/ui/RadioGroup.h"
#include "map/MapWindowFixture.h"
#include "selection/Overview.h"
#include "support/WindowDesk.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QWebEngineProfile>
#include <QTableView>
#include <QtTest>

#include <algorithm>

using namespace trasovka;
using namespace trasovka::test;

class TestRefresh : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void patienceTextCoversTheRebuild_data();
    void patienceTextCoversTheRebuild();

    void centresAreReadBeforeTheRefresh();

    void varietyFilter_data();
    void varietyFilter();

    void pickTakesEffectAtTheNextRefreshOnly();
    void chosenPlacesStayOnTheMapWhateverTheFilter();

    void storedFilterAsksBeforeTheFirstSet_data();
    void storedFilterAsksBeforeTheFirstSet();

    void mapTypeWaitsForTheNextPage();

private:
    std::unique_ptr<BrowserEngine> m_engine;
};

namespace {

// Centre 12: wheat Bohemia (101, 103), wheat Genius (107), barley Bojos (105);
// centre 15: barley Bojos (102). All in the cache, so no geocoding runs.
const char *kDocuments = R"(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dealer, druh, naz_dru, odruda, naz_odru, gener, nazevosiva, mnozstvi, mj, stavskladu, odb_psc, odb_posta) VALUES
(101, '12', 5, 1001, 'D05', 5, 'Pšenice', 120, 'Bohemia', 'E', 'Pšenice Bohemia', 25, 'T', 12, '530 02', 'Pardubice'),
(103, '12', 5, 1003, 'D05', 5, 'Pšenice', 120, 'Bohemia', 'E', 'Pšenice Bohemia', 5, 'T', 2, '530 02', 'Pardubice'),
(105, '12', 5, 1005, 'D05', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 2, 'T', 3, '50002', 'Hradec Králové'),
(107, '12', 5, 1007, 'D06', 5, 'Pšenice', 121, 'Genius', 'E', 'Pšenice Genius', 4, 'VJ', 4, '53002', 'Pardubice'),
(102, '15', 5, 1002, 'D07', 7, 'Ječmen', 300, 'Bojos', 'C1', 'Ječmen Bojos', 10, 'T', 0, '50002', 'Hradec Králové');
INSERT INTO psc_gps (psc, gps) VALUES ('53002', '50.0343,15.7812'), ('50002', '50.2092,15.8328');
)";

// The document set as the map page written from it shows it: the row ids of
// its markers, in order. Every postal code above is in the cache, so every row
// of the set has a marker.
QStringList documentSet(const QString &pageFile)
{
    QFile file(pageFile);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no page>")};
    const QString page = QString::fromUtf8(file.readAll());
    // codeAddress2("lat", "lng", "title", "place", "ids");
    static const QRegularExpression marker(
        QStringLiteral(R"re(codeAddress2\((?:"(?:[^"\\]|\\.)*", ){4}"([^"]*)"\);)re"));
    QStringList ids;
    for (auto it = marker.globalMatch(page); it.hasNext();)
        ids += it.next().captured(1).split(QLatin1Char('|'));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// What to do once the variety dialog is up.
enum class DialogAction { TypeAndTake, Cancel, TakeFromEmpty };

// What the dialog showed while the test acted on it.
struct DialogSeen {
    bool shown = false;
    int rowsWhenTaken = -1; // rows left after the typing pause
};

// Acts on the modal dialog from inside its own event loop, once it is shown.
class DialogDriver : public QObject {
public:
    DialogDriver(TFhledat *dialog, DialogAction action, const QString &phrase, DialogSeen *seen)
        : QObject(dialog), m_dialog(dialog), m_action(action), m_phrase(phrase), m_seen(seen)
    {
        dialog->installEventFilter(this);
        // Connected after the dialog's own handler: the list has narrowed by now.
        connect(part<QTimer>(dialog, "Timer1"), &QTimer::timeout, this, &DialogDriver::typingPauseOver);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show && !m_seen->shown) {
            m_seen->shown = true;
            // Acts once the dialog's own show handling is done and exec runs.
            QTimer::singleShot(0, this, &DialogDriver::act);
        }
        return false;
    }

private:
    void act()
    {
        switch (m_action) {
        case DialogAction::Cancel:
            part<QPushButton>(m_dialog, "Button2")->click();
            break;
        case DialogAction::TakeFromEmpty:
            QTest::keyClick(part<QLineEdit>(m_dialog, "Edit1"), Qt::Key_Return);
            break;
        case DialogAction::TypeAndTake:
            // Typed key by key; Czech letters have no key code of their own.
            for (const QChar ch : std::as_const(m_phrase))
                QTest::sendKeyEvent(QTest::Click, part<QLineEdit>(m_dialog, "Edit1"), Qt::Key_unknown, QString(ch), Qt::NoModifier);
            break;
        }
    }

    void typingPauseOver()
    {
        if (m_action != DialogAction::TypeAndTake || !m_dialog->isVisible())
            return;
        m_seen->rowsWhenTaken = part<QTableView>(m_dialog, "DBGrid1")->model() ? part<QTableView>(m_dialog, "DBGrid1")->model()->rowCount() : -1;
        // Enter takes the one row left; with any other count the test fails on
        // what was taken.
        QTest::keyClick(part<QLineEdit>(m_dialog, "Edit1"), Qt::Key_Return);
    }

    TFhledat *m_dialog;
    DialogAction m_action;
    QString m_phrase;
    DialogSeen *m_seen;
};

void whenDialogShows(TFhledat *dialog, DialogAction action, const QString &phrase, DialogSeen *seen)
{
    new DialogDriver(dialog, action, phrase, seen);
}

// The program's windows on the documents above, the main window with its
// variety dialog, shown and ready for input (the browser exists).
struct MainWindowWithDialog {
    // shippedMap: the page of the template the program ships, with Leaflet
    // beside it, instead of the small one that knows no chosen look.
    explicit MainWindowWithDialog(QWebEngineProfile *profile, bool shippedMap = false) : desk(profile), app(desk.app)
    {
        app.db.run(kDocuments);
        if (shippedMap)
            desk.useShippedPage();
        // The header as a first start finds it: nothing stored.
        desk.make(QByteArray());
        w = desk.main();
        dialog = desk.windows().Fhledat();
        written = std::make_unique<QSignalSpy>(w, &TRuzaZeduzovFrm::mapPageWritten);
    }
    bool shown() { return desk.show(); }
    // The boxes from here on.
    Prompts &prompts()
    {
        desk.prompts.clear();
        return desk.prompts;
    }
    FilterHeader *header() const { return test::header(w); }
    QString varietyCondition() const
    {
        return w->findChild<DocumentCommands *>(QStringLiteral("documentCommands"))->varietyCondition();
    }
    QString pageFile() const { return app.path(QStringLiteral("map.html")); }
    // The set as the page written after the last action shows it.
    QStringList setOnNextPage()
    {
        if (written->isEmpty() && !written->wait(5000))
            return {QStringLiteral("<no page written>")};
        written->clear();
        return documentSet(pageFile());
    }
    // "aktualizovat", and the set it built.
    QStringList refresh()
    {
        written->clear();
        part<QPushButton>(header(), "suiButton1")->click();
        return setOnNextPage();
    }
    WindowDesk desk;
    AppFixture &app;
    TRuzaZeduzovFrm *w = nullptr;
    TFhledat *dialog = nullptr;
    std::unique_ptr<QSignalSpy> written;
};

QString memoText(const FilterHeader &header)
{
    return part<QPlainTextEdit>(&header, "suiMemo1")->toPlainText();
}

} // namespace

void TestRefresh::initTestCase()
{
    m_engine = std::make_unique<BrowserEngine>();
}

void TestRefresh::cleanupTestCase()
{
    m_engine.reset();
}

void TestRefresh::patienceTextCoversTheRebuild_data()
{
    QTest::addColumn<bool>("failing");
    QTest::newRow("rebuild succeeds") << false;
    QTest::newRow("rebuild fails in the database") << true;
}

void TestRefresh::patienceTextCoversTheRebuild()
{
    QFETCH(bool, failing);
    MainWindowWithDialog m(m_engine->profile());
    QVERIFY(m.shown());
    auto &w = m.w;
    QTRY_COMPARE_WITH_TIMEOUT(w->windowTitle(), QStringLiteral("Trasovka - Mapa"), 20000);

    part<QLineEdit>(m.header(), "suiEdit1")->setText(QStringLiteral("12"));
    if (failing)
        m.app.db.run("DROP TABLE obj");

    Prompts &prompts = m.prompts();
    // A zero timer runs in the first pass of the event loop, which the command
    // makes before it starts the rebuild, so it sees what is drawn meanwhile.
    QString duringRebuild;
    QTimer::singleShot(0, w, [&] { duringRebuild = panel(w, 3); });
    m.written->clear();
    part<QPushButton>(m.header(), "suiButton1")->click();

    QCOMPARE(duringRebuild, QStringLiteral("STRPENÍ - GENERACE"));
    QCOMPARE(panel(w, 3), QString());
    if (failing) {
        QCOMPARE(prompts.count(), 1);
        QVERIFY2(prompts.texts().first().contains(QStringLiteral("obj")), qPrintable(prompts.texts().first()));
        QCOMPARE(prompts.captions().first(), QStringLiteral("Trasovka"));
        // A set that could not be built draws no page.
        QTest::qWait(500);
        QCOMPARE(m.written->count(), 0);
    } else {
        QCOMPARE(m.setOnNextPage(), (QStringList{"101", "103", "105", "107"}));
        QCOMPARE(prompts.texts(), QStringList());
    }
    QVERIFY(closeFully(*w));
}

void TestRefresh::centresAreReadBeforeTheRefresh()
{
    MainWindowWithDialog m(m_engine->profile());
    QVERIFY(m.shown());
    auto &w = m.w;
    QSignalSpy rebuilds(w->findChild<DocumentCommands *>(QStringLiteral("documentCommands")),
                        &DocumentCommands::rebuildStarting);

    struct Case {
        QString typed;
        QString message;  // empty: the set below is built
        QStringList set;
    };
    const QString none = QStringLiteral("Zadejte alespoň jedno středisko.");
    const QList<Case> cases = {
        {QStringLiteral("12"), {}, {"101", "103", "105", "107"}},
        {QStringLiteral("abc"), QStringLiteral("Středisko „abc“ není číslo."), {}},
        {QStringLiteral("12,abc"), QStringLiteral("Středisko „abc“ není číslo."), {}},
        {QStringLiteral("12 15"), QStringLiteral("Středisko „12 15“ není číslo."), {}},
        {QString(), none, {}},
        {QStringLiteral(" , "), none, {}},
        {QStringLiteral(" 12 , 15 "), {}, {"101", "102", "103", "105", "107"}},
        {QStringLiteral("15,,"), {}, {"102"}},
    };
    for (const Case &c : cases) {
        const QByteArray what = "centres \"" + c.typed.toUtf8() + '"';
        part<QLineEdit>(m.header(), "suiEdit1")->setText(c.typed);
        Prompts &prompts = m.prompts();
        rebuilds.clear();
        if (c.message.isEmpty()) {
            QVERIFY2(m.refresh() == c.set, what.constData());
            QVERIFY2(prompts.texts().isEmpty(), what.constData());
            QCOMPARE(rebuilds.count(), 1);
        } else {
            part<QPushButton>(m.header(), "suiButton1")->click();
            QVERIFY2(prompts.texts() == QStringList{c.message}, qPrintable(prompts.texts().join(u'|')));
            QCOMPARE(prompts.captions(), QStringList{QStringLiteral("Trasovka")});
            // Nothing was started: the map keeps the set it has, the box its text.
            QVERIFY2(rebuilds.isEmpty(), what.constData());
            QCOMPARE(panel(w, 3), QString());
            QCOMPARE(part<QLineEdit>(m.header(), "suiEdit1")->text(), c.typed);
        }
    }
    QVERIFY(closeFully(*w));
}

void TestRefresh::varietyFilter_data()
{
    QTest::addColumn<QString>("centres");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("condition");

    QTest::newRow("pick a variety") << "12" << int(DialogAction::TypeAndTake) << "geni" << QStringList{} << true
                                    << "Genius, Pšenice, E" << " druh = 5 and odruda = 121 and gener = \"E\" ";
    QTest::newRow("Czech letters fold in the phrase")
        << "12" << int(DialogAction::TypeAndTake) << "JEČM" << QStringList{} << true << "Bojos, Ječmen, C1"
        << " druh = 7 and odruda = 300 and gener = \"C1\" ";
    QTest::newRow("cancel") << "12" << int(DialogAction::Cancel) << "" << QStringList{} << false << "" << "";
    QTest::newRow("no centres: error, then an empty list")
        << "" << int(DialogAction::TakeFromEmpty) << "" << QStringList{"Nejsou vyplněná střediska!"} << false << ""
        << "";
    QTest::newRow("centres without documents") << "99" << int(DialogAction::TakeFromEmpty) << "" << QStringList{}
                                               << false << "" << "";
}

void TestRefresh::varietyFilter()
{
    QFETCH(QString, centres);
    QFETCH(int, action);
    QFETCH(QString, phrase);
    QFETCH(QStringList, errors);
    QFETCH(bool, ticked);
    QFETCH(QString, memo);
    QFETCH(QString, condition);

    MainWindowWithDialog m(m_engine->profile());
    QVERIFY(m.shown());
    auto &w = m.w;
    auto &dialog = *m.dialog;

    part<QLineEdit>(m.header(), "suiEdit1")->setText(centres);
    Prompts &prompts = m.prompts();
    DialogSeen seen;
    whenDialogShows(&dialog, DialogAction(action), phrase, &seen);
    part<QCheckBox>(m.header(), "suiCheckBox1")->click();

    QVERIFY(seen.shown); // the dialog opens even after the error box
    if (DialogAction(action) == DialogAction::TypeAndTake)
        QCOMPARE(seen.rowsWhenTaken, 1);
    QCOMPARE(prompts.texts(), errors);
    for (const QString &caption : prompts.captions())
        QCOMPARE(caption, QStringLiteral("Trasovka"));
    QCOMPARE(part<QCheckBox>(m.header(), "suiCheckBox1")->isChecked(), ticked);
    QCOMPARE(memoText(*m.header()), memo);
    QCOMPARE(m.varietyCondition(), condition);
    QVERIFY(!w->varietyList().isOpen());

    // Whatever the dialog ended with, the next refresh works.
    part<QLineEdit>(m.header(), "suiEdit1")->setText(QStringLiteral("12"));
    const QStringList set = m.refresh();
    QCOMPARE(prompts.texts(), errors);
    QVERIFY(!set.isEmpty());
    QVERIFY(!set.first().startsWith(QLatin1Char('<')));
    QVERIFY(closeFully(*w));
}

void TestRefresh::pickTakesEffectAtTheNextRefreshOnly()
{
    MainWindowWithDialog m(m_engine->profile());
    QVERIFY(m.shown());
    auto &w = m.w;
    auto &dialog = *m.dialog;
    part<QLineEdit>(m.header(), "suiEdit1")->setText(QStringLiteral("12"));
    QCOMPARE(m.refresh(), (QStringList{"101", "103", "105", "107"}));

    DialogSeen seen;
    whenDialogShows(&dialog, DialogAction::TypeAndTake, QStringLiteral("bohem"), &seen);
    part<QCheckBox>(m.header(), "suiCheckBox1")->click();
    QVERIFY(seen.shown);
    QCOMPARE(seen.rowsWhenTaken, 1);
    QVERIFY(part<QCheckBox>(m.header(), "suiCheckBox1")->isChecked());
    // Choosing does not refresh by itself: no page is due, none comes.
    QVERIFY(!timer(w, "Timer2")->isActive());
    QTest::qWait(500); // longer than the map page timer
    QCOMPARE(m.written->count(), 0);
    QCOMPARE(documentSet(m.pageFile()), (QStringList{"101", "103", "105", "107"}));

    QCOMPARE(m.refresh(), (QStringList{"101", "103"}));

    // The condition outlives a change of centres: centre 15 has no Bohemia.
    part<QLineEdit>(m.header(), "suiEdit1")->setText(QStringLiteral("15"));
    QCOMPARE(m.refresh(), QStringList{});

    // Unticking drops it; the next refresh shows everything again.
    part<QCheckBox>(m.header(), "suiCheckBox1")->click();
    QVERIFY(m.varietyCondition().isEmpty());
    QCOMPARE(memoText(*m.header()), QString());
    QCOMPARE(m.refresh(), QStringList{"102"});
    QVERIFY(closeFully(*w));
}

// A place in the overview stays on the map, chosen, when the filter leaves
// its variety out: it can be unticked there. Pardubice's Bohemia (101, 103)
// passes the filter; Hradec Králové (105, Bojos) and Pardubice's Genius (107),
// both chosen, stay with it; nothing else comes in.
void TestRefresh::chosenPlacesStayOnTheMapWhateverTheFilter()
{
    if (!QFileInfo::exists(leafletDir() + QStringLiteral("/leaflet.js")))
        QSKIP("Leaflet is not installed beside the program (scripts/install-deps.sh)");
    OfflineInterceptor offline;
    m_engine->profile()->setUrlRequestInterceptor(&offline);
    const auto restore = qScopeGuard([this] { m_engine->profile()->setUrlRequestInterceptor(nullptr); });
    MainWindowWithDialog m(m_engine->profile(), true);
    QVERIFY(m.shown());
    auto &w = m.w;
    part<QLineEdit>(m.header(), "suiEdit1")->setText(QStringLiteral("12"));
    QCOMPARE(m.refresh(), (QStringList{"101", "103", "105", "107"}));
    QWebEnginePage *page = browser(w)->mainPage();
    QTRY_VERIFY_WITH_TIMEOUT(evalJs(page, kPlacesDrawn).toBool(), 30000);
    w->ukaz(QStringLiteral("A105"));
    w->ukaz(QStringLiteral("A107"));
    QCOMPARE(w->overview().prehlos(), (QStringList{"105", "107"}));

    DialogSeen seen;
    whenDialogShows(m.dialog, DialogAction::TypeAndTake, QStringLiteral("bohem"), &seen);
    part<QCheckBox>(m.header(), "suiCheckBox1")->click();
    QCOMPARE(seen.rowsWhenTaken, 1);
    QCOMPARE(m.refresh(), (QStringList{"101", "103", "105", "107"}));

    // The page drawn anew shows both places, chosen once its load has ended.
    const QString markers = QStringLiteral("placeMarkers.map(function (e) { return e.place + ' ' + e.ids + ' ' + "
                                           "e.chosen; }).sort().join(', ')");
    QTRY_COMPARE_WITH_TIMEOUT(evalJs(page, markers).toString(),
                              QStringLiteral("Hradec Králové 105 true, Pardubice 101|103|107 true"), 30000);
    QCOMPARE(evalJs(page, QStringLiteral("document.querySelectorAll('.leaflet-marker-icon.vybrano').length")).toInt(), 2);

    // Unticked there, Hradec Králové leaves the overview; the next refresh
    // leaves it out as the filter says.
    const QString click = QStringLiteral(
        "placeMarkers.filter(function (e) { return e.place === 'Hradec Králové'; })[0].marker.getElement()"
        ".dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, view: window})), "
        "document.getElementById('identrad').value");
    const QString report = evalJs(page, click).toString();
    QCOMPARE(report, QStringLiteral("Z105"));
    w->ukaz(report);
    QCOMPARE(w->overview().prehlos(), QStringList{"107"});
    QCOMPARE(m.refresh(), (QStringList{"101", "103", "107"}));
    QVERIFY(closeFully(*w));
}

void TestRefresh::storedFilterAsksBeforeTheFirstSet_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("firstSet");

    QTest::newRow("variety taken") << int(DialogAction::TypeAndTake) << "geni" << true << "Genius, Pšenice, E"
                                   << QStringList{"107"};
    QTest::newRow("dialog cancelled") << int(DialogAction::Cancel) << "" << false << ""
                                      << QStringList{"101", "103", "105", "107"};
}

void TestRefresh::storedFilterAsksBeforeTheFirstSet()
{
    QFETCH(int, action);
    QFETCH(QString, phrase);
    QFETCH(bool, ticked);
    QFETCH(QString, memo);
    QFETCH(QStringList, firstSet);

    MainWindowWithDialog m(m_engine->profile());
    // The condition itself is not stored, only the tick: the start asks again.
    m.app.writeProgramIni("[TRuzaZeduzovFrm]\nsuiEdit1_Text=12\nsuiCheckBox1_Checked=True\n");
    Prompts &prompts = m.prompts();
    DialogSeen seen;
    whenDialogShows(m.dialog, DialogAction(action), phrase, &seen);
    QVERIFY(m.shown());
    auto &w = m.w;

    QVERIFY(seen.shown);
    QCOMPARE(prompts.texts(), QStringList());
    QCOMPARE(part<QCheckBox>(m.header(), "suiCheckBox1")->isChecked(), ticked);
    QCOMPARE(memoText(*m.header()), memo);
    // No refresh ran since the start: this is the set the first show built.
    QCOMPARE(m.setOnNextPage(), firstSet);
    QVERIFY(closeFully(*w));
}

void TestRefresh::mapTypeWaitsForTheNextPage()
{
    MainWindowWithDialog m(m_engine->profile());
    QSignalSpy &written = *m.written;
    QVERIFY(m.shown());
    auto &w = m.w;
    QTRY_VERIFY_WITH_TIMEOUT(written.count() > 0, 20000);
    const auto page = [&m] {
        QFile file(m.pageFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QVERIFY(page().contains(QStringLiteral("\"roadmap\"")));
    written.clear();

    // "terénní" alone neither writes the page nor queues it.
    RadioGroup *mapType = part<RadioGroup>(m.header(), "RadioGroup1");
    QTest::mouseClick(mapType->button(1), Qt::LeftButton, {}, QPoint(8, mapType->button(1)->height() / 2));
    QCOMPARE(mapType->itemIndex(), 1);
    QCoreApplication::processEvents();
    QVERIFY(!timer(w, "Timer2")->isActive());
    QCOMPARE(written.count(), 0);
    QVERIFY(page().contains(QStringLiteral("\"roadmap\"")));

    // The next refresh draws the terrain map.
    part<QLineEdit>(m.header(), "suiEdit1")->setText(QStringLiteral("12"));
    part<QPushButton>(m.header(), "suiButton1")->click();
    QVERIFY(written.count() > 0 || written.wait(5000));
    QVERIFY(page().contains(QStringLiteral("\"terrain\"")));
    QVERIFY(closeFully(*w));
}

QTEST_MAIN(TestRefresh)
#include "tst_refresh.moc"
