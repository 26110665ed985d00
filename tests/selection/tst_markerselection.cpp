// What a marker report does to the overview: the real program windows on a
// small document set, with the choice dialog answered through its seam.

#include "app/ui/BrowserEngine.h"
#include "app/ui/ModalDialogs.h"
#include "selection/Overview.h"
#include "selection/ui/Form2.h"
#include "selection/ui/MarkerSelection.h"
#include "selection/ui/Prehld.h"
#include "support/WindowDesk.h"

#include <QAbstractItemModel>
#include <QGroupBox>
#include <QListWidget>
#include <QScreen>
#include <QTableView>
#include <QWebEnginePage>
#include <QtTest>

#include <memory>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// Place Jihlava: one order line; place Pardubice: three; Brno: one without a
// note number of its own... orders always have one, so Brno's line has the
// dealer only.
const char kDocuments[] = R"SQL(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dealer, nazevosiva, mnozstvi, mj, stavskladu, odb_podnik, odb_psc, odb_posta) VALUES
(101, '12', 5, 1001, 'D05', 'Pšenice Bohemia', 25, 'T', 12, 'Agro Jihlava', '58601', 'Jihlava'),
(201, '12', 5, 2001, 'D07', 'Ječmen Bojos', 8, 'T', 1, 'ZD Pardubice', '53002', 'Pardubice'),
(202, '12', 5, 2002, 'D07', 'Oves Zorro', 12.5, 'VJ', 2, 'ZD Pardubice', '53002', 'Pardubice'),
(203, '12', 5, 2003, 'D08', 'Hrách Eso', 2, 'ks', 3, 'ZD Pardubice', '53002', 'Pardubice');
INSERT INTO psc_gps (psc, gps) VALUES ('58601', '49.3961,15.5912'), ('53002', '50.0343,15.7812');
)SQL";

// Lists the tables in the current schema whose names begin with "_map_vyb". In LIKE an unescaped
// underscore matches any single character, so the backslashes make each underscore literal. The
// tests use this list to see the choice table while the dialog is open and to check that it is
// gone afterwards.
QStringList choiceTables(TestDatabase &db)
{
    auto c = db.connect();
    DbQuery q(*c);
    q.setSql(QStringLiteral("select table_name from information_schema.tables where table_schema = database() "
                            "and table_name like '\\_map\\_vyb%'"));
    q.open();
    QStringList names;
    // Walks the result from the first row until eof and collects table_name from each row.
    for (q.first(); !q.eof(); q.next())
        names.append(q.text(QStringLiteral("table_name")));
    return names;
}

// Counts the elements with class "marker" on the map page. It returns -1 when the script gives
// back no valid value, so a failed evaluation can never match a real count such as 2 or 3.
int markerCount(QWebEnginePage *page)
{
    const QVariant count = evalJs(page, QStringLiteral("document.querySelectorAll('.marker').length"));
    return count.isValid() ? count.toInt() : -1;
}

// Clicks the tick cell of a row as the user does.
void clickTick(TForm2 *dialog, int row)
{
    // The tick column is found by its header text: the loop keeps the last column whose header is
    // a single space.
    auto *grid = dialog->findChild<QTableView *>(QStringLiteral("suiDBGrid1"));
    QVERIFY(grid);
    QAbstractItemModel *model = grid->model();
    int tick = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == QLatin1String(" "))
            tick = c;
    QVERIFY(tick >= 0);
    // Clicks the centre of the cell on the viewport, so the grid's own mouse handling toggles the
    // tick, as a user's click would.
    const QRect cell = grid->visualRect(model->index(row, tick));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

// Each test gets a fresh WindowDesk over the seeded documents. One BrowserEngine lives for the
// whole run, and its profile is handed to every desk.
class TestMarkerSelection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_engine = std::make_unique<BrowserEngine>(); }
    void init();
    void cleanup();
    void cleanupTestCase() { m_engine.reset(); }

    void singleIdNeedsNoChoice();
    void threeIdsConfirmedAsTheyStand();
    void uncheckedRowsStayOut();
    void cancelledChoiceRedrawsThePlace();
    void removalTakesFirstEntriesOnly();
    void lettersAndCase_data();
    void lettersAndCase();
    void idsThatAreNoNumbersAreLeftOut();
    void databaseErrorDropsTheChoiceTable();
    void overviewWindowComesBackToItsPlace();

private:
    bool ready();
    Overview &overview() { return m_desk->overview(); }
    TRuzaZeduzovFrm *window() { return m_desk->main(); }
    Tprehld *prehld() { return m_desk->overviewWindow(); }
    Prompts &prompts() { return m_desk->prompts; }
    TestDatabase &db() { return m_desk->app.db; }
    // The tests expect the header group to be disabled once entries are in the overview and
    // enabled again once the overview is empty.
    bool headerLocked() { return !window()->findChild<QGroupBox *>(QStringLiteral("suiPanel1"))->isEnabled(); }

    std::unique_ptr<BrowserEngine> m_engine;
    std::unique_ptr<WindowDesk> m_desk;
};

// The documents are seeded before the desk opens. The first map therefore already carries one
// marker for each of the two postcodes with coordinates, and ready() waits for those two markers.
void TestMarkerSelection::init()
{
    m_desk = std::make_unique<WindowDesk>(m_engine->profile());
    db().run(QString::fromUtf8(kDocuments));
    m_desk->open();
}

// Closing must succeed. After that, no choice table may be left over; any leftover names go into
// the failure message. The desk is reset only after that check, because db() reaches the database
// through it.
void TestMarkerSelection::cleanup()
{
    if (m_desk)
        QVERIFY(m_desk->close());
    QVERIFY2(choiceTables(db()).isEmpty(), qPrintable(choiceTables(db()).join(QLatin1Char(','))));
    m_desk.reset();
}

// Waits up to 30 s for three things: map.html loaded in the main page, "Hotovo" in status panel 0,
// and the two seeded place markers.
bool TestMarkerSelection::ready()
{
    ChromiumBrowser *b = browser(window());
    return QTest::qWaitFor(
        [&] {
            return b->mainPage() && b->currentUrl().fileName() == QLatin1String("map.html")
                   && panel(window(), 0) == QLatin1String("Hotovo") && markerCount(b->mainPage()) == 2;
        },
        30000);
}

// A single id adds directly, without the dialog. The entry for 101 is traced from the seed row:
// dispozice/dealer gives "1001/D05", mnozstvi 25 with unit T gives " 25,000 T ", and postcode
// 58601 gives the place and its coordinates.
void TestMarkerSelection::singleIdNeedsNoChoice()
{
    QVERIFY(ready());
    window()->ukaz(QStringLiteral("A101"));
    QVERIFY(ModalDialogs::answered().isEmpty());
    QCOMPARE(overview().prehldd(), QStringList{QStringLiteral("1001/D05")});
    QCOMPARE(overview().prehl(), QStringList{QStringLiteral(" 25,000 T ")});
    QCOMPARE(overview().prehlmisto(), QStringList{QStringLiteral("Jihlava")});
    QCOMPARE(overview().prehlgps(), QStringList{QStringLiteral("49.3961,15.5912")});
    QVERIFY(prehld()->isVisible());
    auto *documents = prehld()->findChild<QListWidget *>(QStringLiteral("suiListBox2"));
    QCOMPARE(documents->count(), 1);
    QVERIFY(headerLocked());
    QVERIFY(prompts().texts().isEmpty());
}

void TestMarkerSelection::threeIdsConfirmedAsTheyStand()
{
    QVERIFY(ready());
    int rows = -1;
    QStringList tables;
    // The answer runs while the dialog is still open. That is why it can see three grid rows and
    // the live choice table. Returning 1 confirms the choice.
    ModalDialogs::setNextAnswer(QStringLiteral("Form2"), [&](QDialog *d) {
        rows = d->findChild<QTableView *>(QStringLiteral("suiDBGrid1"))->model()->rowCount();
        tables = choiceTables(db());
        return 1;
    });
    window()->ukaz(QStringLiteral("A201|202|203"));
    QCOMPARE(ModalDialogs::answered(), QStringList{QStringLiteral("Form2")});
    QCOMPARE(rows, 3);
    QCOMPARE(tables.size(), 1);
    // The choice table name is "_map_vyb" followed by five letters or digits.
    QVERIFY(QRegularExpression(QStringLiteral("^_map_vyb[A-Za-z0-9]{5}$")).match(tables.first()).hasMatch());
    QCOMPARE(overview().prehlos(), (QStringList{"201", "202", "203"}));
    QCOMPARE(overview().prehl(), (QStringList{" 8,000 T ", " 12,500 VJ", " 2,000 ks"}));
    QCOMPARE(overview().totalLabel("T"), QStringLiteral(" 8,000 T "));
    QCOMPARE(overview().totalLabel("VJ"), QStringLiteral(" 12,500 VJ"));
    // No seeded line uses unit L, so its total label shows zero.
    QCOMPARE(overview().totalLabel("L"), QStringLiteral("0,000 L "));
    QVERIFY(choiceTables(db()).isEmpty());
}

void TestMarkerSelection::uncheckedRowsStayOut()
{
    QVERIFY(ready());
    window()->ukaz(QStringLiteral("A101"));
    ModalDialogs::setNextAnswer(QStringLiteral("Form2"), [&](QDialog *d) {
        // Unticks row 1 (id 202). Only 201 and 203 are added, after the 101 that is already in the
        // overview.
        clickTick(static_cast<TForm2 *>(d), 1);
        return 1;
    });
    window()->ukaz(QStringLiteral("A201|202|203"));
    QCOMPARE(overview().prehlos(), (QStringList{"101", "201", "203"}));

    // Everything unticked: nothing comes in, the lists are shown again.
    auto *places = prehld()->findChild<QListWidget *>(QStringLiteral("suiListBox3"));
    // The place list is emptied here so the test can see that the unticked-everything path fills
    // it again from the three entries.
    places->clear();
    ModalDialogs::setNextAnswer(QStringLiteral("Form2"), [&](QDialog *d) {
        for (int row = 0; row < 3; ++row)
            clickTick(static_cast<TForm2 *>(d), row);
        return 1;
    });
    const int scriptsBefore = markerCount(browser(window())->mainPage());
    window()->ukaz(QStringLiteral("A201|202|203"));
    QCOMPARE(overview().count(), 3);
    QCOMPARE(places->count(), 3);
    QVERIFY(headerLocked());
    // No marker is added when nothing is chosen.
    QCOMPARE(markerCount(browser(window())->mainPage()), scriptsBefore);
}

void TestMarkerSelection::cancelledChoiceRedrawsThePlace()
{
    QVERIFY(ready());
    QWebEnginePage *page = browser(window())->mainPage();
    QCOMPARE(markerCount(page), 2);
    // Returning 2 cancels. The overview stays empty, the header stays unlocked, and the Pardubice
    // place gets a new marker.
    ModalDialogs::setNextAnswer(QStringLiteral("Form2"), [](QDialog *) { return 2; });
    window()->ukaz(QStringLiteral("A201|202|203"));
    QVERIFY(overview().isEmpty());
    QVERIFY(!headerLocked());
    // One fresh marker for the place, with the place's ids and lines.
    QTRY_COMPARE_WITH_TIMEOUT(markerCount(page), 3, 10000);
    bool done = false;
    QVariantList marker;
    // Reads the newest element of the page's markers array. The callback is asynchronous, so
    // QTRY_VERIFY spins the event loop until it has run.
    page->runJavaScript(QStringLiteral("var m = markers[markers.length - 1]; [m.dataset.ids, m.title, m.textContent]"),
                        [&](const QVariant &v) {
                            marker = v.toList();
                            done = true;
                        });
    QTRY_VERIFY(done);
    QCOMPARE(marker.value(0).toString(), QStringLiteral("201|202|203"));
    QCOMPARE(marker.value(2).toString(), QStringLiteral("Pardubice"));
    // The title starts with the place, then the first line as dispozice/dealer and the name
    // (2001/D07 Ječmen Bojos).
    QVERIFY2(marker.value(1).toString().startsWith(QStringLiteral("Pardubice\n2001/D07 Ječmen Bojos")),
             qPrintable(marker.value(1).toString()));
}

void TestMarkerSelection::removalTakesFirstEntriesOnly()
{
    QVERIFY(ready());
    window()->ukaz(QStringLiteral("A101"));
    // Adding 101 twice gives two entries of 25 each, so the sum is 50.
    window()->ukaz(QStringLiteral("A101"));
    QCOMPARE(overview().count(), 2);
    QCOMPARE(double(overview().soucet()), 50.0);
    // Only one entry for 101 goes. The id 999 matches nothing and "abc" is not a number, so the
    // count drops to 1 and the sum to 25.
    window()->ukaz(QStringLiteral("Z101|999|abc"));
    QCOMPARE(overview().count(), 1);
    QCOMPARE(double(overview().soucet()), 25.0);
    window()->ukaz(QStringLiteral("Z101"));
    QVERIFY(overview().isEmpty());
    QVERIFY(!headerLocked());
    // With the last entry removed, the T label shows zero with the same spacing as a filled label.
    QCOMPARE(overview().totalLabel("T"), QStringLiteral(" 0,000 T "));
}

// Each row gives one or two reports and the number of entries expected after both.
void TestMarkerSelection::lettersAndCase_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("count");
    QTest::newRow("add with a small a inside") << "A1a01" << "" << 1;
    // "a101" removes the id "a101", which no entry has.
    QTest::newRow("small a first is a removal") << "A101" << "a101" << 1;
    QTest::newRow("small z removes too") << "A101" << "z101" << 0;
    QTest::newRow("any other letter removes") << "A101" << "X101" << 1; // "X" is no "Z": the id is "X101"
    QTest::newRow("text without ids") << "A" << "Z" << 0;
}

void TestMarkerSelection::lettersAndCase()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, count);
    QVERIFY(ready());
    window()->ukaz(first);
    // An empty second report is skipped. The overview window must be visible in every row, even
    // when the count ends at 0.
    if (!second.isEmpty())
        window()->ukaz(second);
    QCOMPARE(overview().count(), count);
    QVERIFY(prehld()->isVisible());
}

void TestMarkerSelection::idsThatAreNoNumbersAreLeftOut()
{
    QVERIFY(ready());
    int rows = -1;
    ModalDialogs::setNextAnswer(QStringLiteral("Form2"), [&](QDialog *d) {
        rows = d->findChild<QTableView *>(QStringLiteral("suiDBGrid1"))->model()->rowCount();
        return 1;
    });
    // Only the numeric ids 201 and 203 reach the dialog. The quoted, semicolon and markup parts
    // are left out.
    window()->ukaz(QStringLiteral("A201|202\" or \"1\"=\"1|203|203;drop table obj|<script>x"));
    QCOMPARE(rows, 2);
    QCOMPARE(overview().prehlos(), (QStringList{QStringLiteral("201"), QStringLiteral("203")}));
    // With one good id left no choice is needed.
    window()->ukaz(QStringLiteral("A202|'; drop table obj; --"));
    QCOMPARE(ModalDialogs::answered().size(), 1);
    QCOMPARE(overview().prehlos(), (QStringList{QStringLiteral("201"), QStringLiteral("203"), QStringLiteral("202")}));
    // The discarded ids raise no message.
    QVERIFY(prompts().texts().isEmpty());
}

void TestMarkerSelection::databaseErrorDropsTheChoiceTable()
{
    QVERIFY(ready());
    ModalDialogs::setNextAnswer(QStringLiteral("Form2"), [&](QDialog *) {
        // The table loses a column under the dialog: reading the choice fails.
        const QString table = choiceTables(db()).value(0);
        db().run(QStringLiteral("alter table `%1` drop column identrad;").arg(table));
        return 1;
    });
    window()->ukaz(QStringLiteral("A201|202"));
    // The failure shows one message and adds nothing. The choice table is still dropped.
    QCOMPARE(prompts().count(), 1);
    QVERIFY(overview().isEmpty());
    QVERIFY(choiceTables(db()).isEmpty());
    // The next choice works again.
    ModalDialogs::setNextAnswer(QStringLiteral("Form2"), [](QDialog *) { return 1; });
    // A fresh choice after the error adds both ids, so no state is left over from the failed one.
    window()->ukaz(QStringLiteral("A201|202"));
    QCOMPARE(overview().count(), 2);
}

void TestMarkerSelection::overviewWindowComesBackToItsPlace()
{
    QVERIFY(ready());
    window()->ukaz(QStringLiteral("A101"));
    Tprehld *overviewWindow = prehld();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The offscreen platform guesses the window frame; a few pixels are its.
    const auto atItsPlace = [&] {
        // right() + 1 is the first x past the frame. The frame's right side must sit 50 px from
        // the screen's right edge and its top 50 px from the screen's top, each within 5 px. For
        // example, on a 1920 px wide screen, right() + 1 must be between 1865 and 1875.
        return qAbs(overviewWindow->frameGeometry().right() + 1 - (screen.width() - 50)) <= 5
               && qAbs(overviewWindow->frameGeometry().top() - 50) <= 5;
    };
    QTRY_VERIFY(atItsPlace());
    // Moving the window away must leave that place before the removal is reported.
    overviewWindow->move(10, 300);
    QTRY_VERIFY(!atItsPlace());
    window()->ukaz(QStringLiteral("Z101"));
    // After the last entry is removed, the window is back at its place.
    QTRY_VERIFY(atItsPlace());
}

// Creates the application and runs each private slot as a test. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestMarkerSelection)
#include "tst_markerselection.moc"
