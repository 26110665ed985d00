// The overview window with the real program windows: clearing, moving, a
// document's stored PDF and the measured tour against the loopback stand-in.

#include "app/TextHelpers.h"
#include "app/TourStop.h"
#include "app/ui/BrowserEngine.h"
#include "app/DesktopDocument.h"
#include "selection/Overview.h"
#include "selection/ui/PdfViewer.h"
#include "selection/ui/Prehld.h"
#include "selection/ui/StopColumn.h"
#include "selection/ui/StoredPdf.h"
#include "support/WindowDesk.h"

#include <QFile>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QtTest>

#include <clocale>
#include <memory>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// Qt Test suite that drives the overview window Tprehld through a WindowDesk, which holds the main
// window, the overview, recorded prompts and a ServiceStub that answers distance and geocoding
// requests. Each test gets a fresh desk seeded with six documents and their postcode coordinates,
// opens the main window with header fields through start, fills the overview with choosePlaces,
// then acts: clearing, moving, locking, measuring, optimising or undoing. Results are read back
// from the three lists, the total labels, the tourChanged and headerLockChanged signals, the
// stub's request log, the prompts and the mapa_km table. Per-test distances are set on the stub
// before measuring; legs already in mapa_km are not requested again.
const char kDocuments[] = R"SQL(
INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dokladd, dealer, nazevosiva, mnozstvi, mj, stavskladu, odb_psc, odb_posta) VALUES
(101, '12', 5, 1001, '', 'D05', 'Pšenice Bohemia', 25, 'T', 12, '58601', 'Jihlava'),
(201, '12', 5, 2001, '', 'D07', 'Ječmen Bojos', 8, 'T', 1, '53002', 'Pardubice'),
(202, '12', 5, 2002, '', 'D07', 'Oves Zorro', 1500, 'KG', 2, '53002', 'Pardubice'),
(301, '12', 5, 0, '4711', '05', 'Hrách Eso', 2, 'L', 3, '67401', 'Třebíč'),
(401, '12', 5, 4001, '', 'D09', 'Kukuřice', 1, 'T', 3, '50002', 'Hradec Králové'),
(203, '12', 5, 2003, '', 'D07', 'Oves Zorro', 3, 'T', 2, '53003', 'Pardubice');
INSERT INTO psc_gps (psc, gps) VALUES ('58601', '49.3961,15.5912'), ('53002', '50.0343,15.7812'),
  ('67401', '49.2149,15.8817'), ('50002', '50.2092,15.8328'), ('53003', '50.0431,15.7566');
)SQL";

// Looks a list up by its object name; a null return means the window has no such list, so callers
// assume the name exists.
QListWidget *list(Tprehld *w, const char *name)
{
    return w->findChild<QListWidget *>(QLatin1String(name));
}

// The blanks that keep a saving on one line read as blanks.
QString labelText(Tprehld *w, const char *name)
{
    // Precondition: the label exists, since the result of findChild is dereferenced directly.
    return w->findChild<QLabel *>(QLatin1String(name))->text().replace(QChar(0x00a0), QLatin1Char(' '));
}

// Store and place keys in the form the stub's distances are keyed by: the store as typed place
// plus ",Cesko", each place as the "lat,lon" stored in psc_gps for its postcode.
const QString kStore = QStringLiteral("Brno,Cesko");
const QString kPardubice = QStringLiteral("50.0343,15.7812");
const QString kJihlava = QStringLiteral("49.3961,15.5912");
const QString kHradec = QStringLiteral("50.2092,15.8328");

// Three places (entries 201, 101, 401 in this order) whose tours differ
// clearly: as chosen 531 km, at best 375 km. The way from the store to
// Hradec Králové is a km shorter than back, so no tour ties with itself run
// backwards.
void setThreePlaces(ServiceStub &stub)
{
    // Sets a symmetric distance, so a leg and its reverse cost the same unless set apart
    // afterwards.
    const auto both = [&](const QString &a, const QString &b, double km) {
        stub.setDistance(a, b, km);
        stub.setDistance(b, a, km);
    };
    both(kStore, kPardubice, 150);
    both(kStore, kJihlava, 90);
    // Only this pair is asymmetric (160 there, 161 back), which breaks the tie between 375 km
    // (Hradec, Pardubice, Jihlava: 160+25+100+90) and its reverse (90+100+25+161 = 376).
    stub.setDistance(kStore, kHradec, 160);
    stub.setDistance(kHradec, kStore, 161);
    both(kPardubice, kJihlava, 100);
    both(kPardubice, kHradec, 25);
    both(kJihlava, kHradec, 120);
}

// Places of the last tourChanged emission in order; the spy must have at least one emission, as
// last() on an empty spy is not allowed.
QStringList drawnPlaces(const QSignalSpy &tours)
{
    QStringList places;
    for (const TourStop &stop : tours.last().first().value<TourStops>())
        places.append(stop.place);
    return places;
}

// The commands of the menu the window opens for a right click at a point of
// widget, read while it is open, then closed.
QStringList contextMenuAt(QWidget *widget, const QPoint &at)
{
    // The zero timer is queued before the event is sent, so it runs from the event loop while the
    // popup is open; with no active popup it reads nothing and the list comes back empty.
    QStringList commands;
    QTimer::singleShot(0, widget, [&commands] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (const QAction *action : menu->actions()) {
            if (!action->isSeparator())
                commands.append(action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (ne)")));
        }
        menu->close();
    });
    // The event carries both the widget-local point and its global position, as a real right click
    // would, so the menu opens where the row is.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    return commands;
}

// A real PDF of one page, as the enterprise system stores a document.
QByteArray onePagePdf()
{
    // The PDF goes to an in-memory buffer; the result is never written to disk here.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("Dodací list 1001/D05"));
    }
    return buffer.data();
}

// A single click first selects the row, then the double click on the same point reaches the
// window's double-click handler with that row current. The row must exist in suiListBox2.
void doubleClickEntry(Tprehld *w, int row)
{
    QListWidget *documents = list(w, "suiListBox2");
    const QRect r = documents->visualItemRect(documents->item(row));
    QTest::mouseClick(documents->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(documents->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

// One test object; each slot runs on a fresh WindowDesk, and the browser engine is shared across
// all of them.
class TestPrehld : public QObject {
    Q_OBJECT

private slots:
    // Builds the single BrowserEngine whose profile every desk uses.
    void initTestCase();
    void init();
    void cleanup();
    // The engine is dropped only after the last desk, which was built on its profile, is gone.
    void cleanupTestCase() { m_engine.reset(); }

    void windowAsTheDispatcherSeesIt();
    void clearingEmptiesEverythingAndRefreshes();
    void movingAnEntryKeepsTotalsAndClearsTheRoute();
    void movingStopsFromTheKeyboardAndTheArrows_data();
    void movingStopsFromTheKeyboardAndTheArrows();
    void storedPdf_data();
    void storedPdf();
    void pdfTheDesktopDoesNotShow_data();
    void pdfTheDesktopDoesNotShow();
    void noEntryChosenFetchesNothing();

    void tourOfTwoPlacesMakesThreeRequests_data();
    void tourOfTwoPlacesMakesThreeRequests();
    void failedLegStopsTheTour();
    void wayBackOfNothingIsMeasured();
    void longTourIsRoundedToKilometres();
    void tourNeedsTheStoreAndEntries();
    void clearingCancelsAMeasurement();

    void optimisingOrdersPlacesAndSumsUpWithoutRequests();
    void optimisingOnePlaceDoesNothing();
    void optimisationCanBeStopped();
    void aPlaceIsWhereItsFirstEntryIs();
    void aChangeOfTheOverviewStopsTheRunAndSaysSo();
    void aDistanceNoRoadHasIsNotBelievedOrKept();
    void theStoreIsTheHeadersAsItIsNow();
    void osrmMeasuresFromTheLocatedStore();

    void lockedPlacesKeepTheirPositions_data();
    void lockedPlacesKeepTheirPositions();
    void theLockIsOfferedOverThePlaceList();
    void undoGoesBackOneStep();
    void undoLastsUntilTheNextChange_data();
    void undoLastsUntilTheNextChange();

private:
    // Opens the main window with header settings as newline-separated "name=value" pairs; osrm
    // switches the desk to OSRM before opening.
    void start(const QByteArray &header, bool osrm = false);
    Tprehld *prehld() { return m_desk->overviewWindow(); }
    Overview &overview() { return m_desk->overview(); }
    TRuzaZeduzovFrm *window() { return m_desk->main(); }
    ServiceStub &stub() { return m_desk->standIn(); }
    Prompts &prompts() { return m_desk->prompts; }
    QString distanceKey(const QString &gps) { return gps; }
    // "zamknout pořadí" on the place list's row of the place.
    void lock(const QString &place);
    // "optimalizovat pořadí", until its total shows.
    void optimise();

    // Outlives every m_desk; init passes its profile to each new desk.
    std::unique_ptr<BrowserEngine> m_engine;
    std::unique_ptr<WindowDesk> m_desk;
};

void TestPrehld::initTestCase()
{
    m_engine = std::make_unique<BrowserEngine>();
}

// A new desk for each test, so overview, prompts, stub requests and database rows never carry over
// between tests.
void TestPrehld::init()
{
    m_desk = std::make_unique<WindowDesk>(m_engine->profile());
    // Locates postcode 60200 at 49.1951,16.6068 as Brno; the OSRM test relies on this for the
    // store's coordinates.
    stub().setPlace(QStringLiteral("60200"), QStringLiteral("49.1951"), QStringLiteral("16.6068"), QStringLiteral("Brno"));
    // Seeds obj and psc_gps; every row has ode_ico '12', the value start puts into suiEdit1.
    m_desk->app.db.run(QString::fromUtf8(kDocuments));
}

// The desk must close cleanly; a failed close fails the test that just ran.
void TestPrehld::cleanup()
{
    if (m_desk)
        QVERIFY(m_desk->close());
    m_desk.reset();
}

void TestPrehld::start(const QByteArray &header, bool osrm)
{
    if (osrm)
        m_desk->useOsrm();
    // suiEdit1 is always set to 12, matching the seeded rows' ode_ico, before the test's own
    // header lines.
    m_desk->open("suiEdit1_Text=12\n" + header);
}

// Checks the fixed layout, the list texts and totals after choosing 101, 202 and 301, the list
// font, and that closing only hides the window.
void TestPrehld::windowAsTheDispatcherSeesIt()
{
    start("suiRadioButton1_Checked=True");
    Tprehld *w = prehld();
    QCOMPARE(w->windowTitle(), QStringLiteral("Trasovka - vybráno"));
    // The window is hidden until something is chosen, but its size and the empty totals are
    // already set.
    QCOMPARE(w->size(), QSize(456, 572));
    QCOMPARE(labelText(w, "Label1"), QStringLiteral("0,000 T "));
    QCOMPARE(labelText(w, "Label4"), QStringLiteral("0,000 KG"));
    QVERIFY(!w->isVisible());
    m_desk->choosePlaces({QStringLiteral("101"), QStringLiteral("202"), QStringLiteral("301")});
    QVERIFY(w->isVisible());
    QCOMPARE(list(w, "suiListBox2")->count(), 3);
    // Entry 301 has dispozice 0, so its label is built from dokladd '4711' and dealer '05' as
    // "4711?/05"; the others read like "1001/D05".
    QCOMPARE(list(w, "suiListBox2")->item(2)->text(), QStringLiteral("4711?/05"));
    QCOMPARE(list(w, "suiListBox3")->item(0)->text(), QStringLiteral("Jihlava"));
    // Amounts show three decimals with a comma and a space between thousands: 1500 KG reads "1
    // 500,000 KG".
    QCOMPARE(list(w, "suiListBox1")->item(1)->text(), QStringLiteral("1 500,000 KG"));
    // Each unit has its own total: 25 T from 101, 2 L from 301 and 1500 KG from 202; the labels
    // carry the unit suffixes checked below.
    QCOMPARE(labelText(w, "Label1"), QStringLiteral(" 25,000 T "));
    QCOMPARE(labelText(w, "Label3"), QStringLiteral(" 2,000 L "));
    QCOMPARE(labelText(w, "Label4"), QStringLiteral("1 500,000 KG"));
    // The totals show their whole texts, right-aligned under the lists, a
    // row for each unit that has a total.
    QCOMPARE(Overview::totalUnits().size(), 4);
    // Expected top y of Label1 to Label4; each label's right edge must sit at x 421, and each must
    // be wide enough for its whole text.
    const int tops[] = {4, 22, 40, 59};
    for (int row = 0; row < 4; ++row) {
        const QString name = QStringLiteral("Label%1").arg(row + 1);
        auto *label = w->findChild<QLabel *>(name);
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()), qPrintable(name));
        QCOMPARE(label->geometry().right(), 421);
        QCOMPARE(label->y(), tops[row]);
        QVERIFY(label->text().endsWith(Overview::totalUnits().at(row).suffix));
    }
    // The lists are in a face with Courier New's metrics.
    const QFontInfo font(list(w, "suiListBox2")->font());
    // Either family passes, since a machine may substitute a metric-compatible face; the pixel
    // size is checked either way.
    QVERIFY2(font.family() == QLatin1String("Courier New") || font.family() == QLatin1String("Liberation Mono"),
             qPrintable(font.family()));
    QCOMPARE(font.pixelSize(), 16);

    // The close box only hides it; the overview stays.
    w->close();
    QVERIFY(!w->isVisible());
    QCOMPARE(overview().count(), 3);
}

// Clearing with suiButton1 must emit an empty tour, empty the overview and lists, reset the totals
// and Label5, re-enable the header panel and write the map page again.
void TestPrehld::clearingEmptiesEverythingAndRefreshes()
{
    start("suiRadioButton1_Checked=True");
    m_desk->choosePlaces({QStringLiteral("101"), QStringLiteral("201")});
    auto *panel1 = window()->findChild<QGroupBox *>(QStringLiteral("suiPanel1"));
    // While anything is chosen the header panel is locked; it must come back once the overview is
    // empty.
    QVERIFY(!panel1->isEnabled());
    QSignalSpy written(window(), &TRuzaZeduzovFrm::mapPageWritten);
    QSignalSpy tours(prehld(), &Tprehld::tourChanged);
    prehld()->findChild<QPushButton *>(QStringLiteral("suiButton1"))->click();
    QCOMPARE(tours.size(), 1);
    // The map is told about the clearing by an empty TourStops, not by the absence of a signal.
    QVERIFY(tours.first().first().value<TourStops>().isEmpty());
    QVERIFY(overview().isEmpty());
    for (const char *name : {"suiListBox1", "suiListBox2", "suiListBox3"})
        QCOMPARE(list(prehld(), name)->count(), 0);
    QCOMPARE(labelText(prehld(), "Label1"), QStringLiteral(" 0,000 T "));
    QCOMPARE(labelText(prehld(), "Label2"), QStringLiteral(" 0,000 VJ"));
    QCOMPARE(labelText(prehld(), "Label5"), QString());
    QVERIFY(panel1->isEnabled());
    // Writing the map page is asynchronous, so it is awaited with a long timeout.
    QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 20000);
}

// Measures 101, 201 and 401, then moves entries by keyboard and arrow button; each move must drop
// the measured total and tell the map the tour is gone.
void TestPrehld::movingAnEntryKeepsTotalsAndClearsTheRoute()
{
    // suiEdit2 holds the store, Brno; suiCheckBox4 turns the store on, which measuring requires.
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    m_desk->choosePlaces({QStringLiteral("101"), QStringLiteral("201"), QStringLiteral("401")});
    QSignalSpy tours(prehld(), &Tprehld::tourChanged);
    m_desk->measure();
    // Measuring is finished when Label5 gets a text; until then it is empty.
    QTRY_VERIFY_WITH_TIMEOUT(!labelText(prehld(), "Label5").isEmpty(), 20000);
    // The measured tour goes to the map, and leaves it with the order it was measured in.
    QCOMPARE(tours.size(), 1);
    // Each stop carries place, coordinates and two numbers; here both are 1, 2, 3, the order the
    // entries were chosen in.
    QCOMPARE(tours.last().first().value<TourStops>(),
             (TourStops{{QStringLiteral("Jihlava"), QStringLiteral("49.3961,15.5912"), 1, 1},
                        {QStringLiteral("Pardubice"), QStringLiteral("50.0343,15.7812"), 2, 2},
                        {QStringLiteral("Hradec Králové"), QStringLiteral("50.2092,15.8328"), 3, 3}}));

    QListWidget *places = list(prehld(), "suiListBox3");
    // A right click makes the row current, so the Alt+Down that follows moves Jihlava.
    QTest::mouseClick(places->viewport(), Qt::RightButton, {}, places->visualItemRect(places->item(0)).center());
    QCOMPARE(places->currentRow(), 0);
    // Alt+Down swaps the whole stop with the next one: 101, 201, 401 becomes 201, 101, 401.
    QTest::keyClick(places, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(overview().prehlos(), (QStringList{"201", "101", "401"}));
    QCOMPARE(places->item(1)->text(), QStringLiteral("Jihlava"));
    QCOMPARE(labelText(prehld(), "Label5"), QStringLiteral("přehled změněn"));
    QCOMPARE(tours.size(), 2);
    QVERIFY(tours.last().first().value<TourStops>().isEmpty());
    // The T total stays 25+8+1 = 34 whatever the order.
    QCOMPARE(labelText(prehld(), "Label1"), QStringLiteral(" 34,000 T "));

    // Row 2 is now entry 401; the up arrow moves it above 101.
    places->setCurrentRow(2);
    prehld()->findChild<QToolButton *>(QStringLiteral("moveUpButton"))->click();
    QCOMPARE(overview().prehlos(), (QStringList{"201", "401", "101"}));
    QCOMPARE(list(prehld(), "suiListBox2")->item(1)->text(), QStringLiteral("4001/D09"));
    // At the edge nothing moves.
    places->setCurrentRow(0);
    QTest::keyClick(places, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(overview().prehlos(), (QStringList{"201", "401", "101"}));
}

// Pardubice's two lines (201, 202) are one stop, then Jihlava (101) and
// Hradec Králové (401). The arrows and Alt move a stop whole, Shift+Alt a
// line; the chosen row stays on its entry, the lock on its place, and the
// column beside the places numbers the stops.
void TestPrehld::movingStopsFromTheKeyboardAndTheArrows_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("row");        // chosen before
    QTest::addColumn<QStringList>("ids"); // afterwards
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("numbers"); // the column beside the places, row by row

    // Rows are 201 and 202 (Pardubice), 101 (Jihlava), 401 (Hradec Králové); only the first line
    // of a stop shows its number, so the second Pardubice line is blank.
    const QStringList asChosen{"201", "202", "101", "401"};
    // Row 0 is Pardubice's first line; the whole two-line stop passes Jihlava, and the current row
    // follows entry 201 to row 1.
    QTest::newRow("Alt+Down: the stop past the next") << "Alt+Down" << 0 << QStringList{"101", "201", "202", "401"} << 1
                                                      << QStringList{"1", "2", "", "3"};
    QTest::newRow("Alt+Down from the stop's last line") << "Alt+Down" << 1 << QStringList{"101", "201", "202", "401"} << 2
                                                        << QStringList{"1", "2", "", "3"};
    QTest::newRow("Alt+Up past a stop of two lines") << "Alt+Up" << 2 << QStringList{"101", "201", "202", "401"} << 0
                                                     << QStringList{"1", "2", "", "3"};
    // On the first stop Alt+Up changes nothing, even from its second line.
    QTest::newRow("Alt+Up at the first stop") << "Alt+Up" << 1 << asChosen << 1 << QStringList{"1", "", "2", "3"};
    QTest::newRow("Alt+Down at the last stop") << "Alt+Down" << 3 << asChosen << 3 << QStringList{"1", "", "2", "3"};
    // Shift+Alt moves only entry 202 past Jihlava; Pardubice is then two stops, so every row gets
    // its own number, 1 to 4.
    QTest::newRow("Shift+Alt+Down: one line leaves its stop")
        << "Shift+Alt+Down" << 1 << QStringList{"201", "101", "202", "401"} << 2 << QStringList{"1", "2", "3", "4"};
    // Moving a line within its own stop changes only the order inside the stop; the numbers stay
    // as before.
    QTest::newRow("Shift+Alt+Up: one line within its stop")
        << "Shift+Alt+Up" << 1 << QStringList{"202", "201", "101", "401"} << 0 << QStringList{"1", "", "2", "3"};
    QTest::newRow("down arrow") << "moveDownButton" << 1 << QStringList{"101", "201", "202", "401"} << 2
                                << QStringList{"1", "2", "", "3"};
    QTest::newRow("up arrow") << "moveUpButton" << 3 << QStringList{"201", "202", "401", "101"} << 2
                              << QStringList{"1", "", "2", "3"};
}

// Runs one row of the table: picks a row, applies the command, then checks order, current row,
// lock icons, the lock list and the stop numbers.
void TestPrehld::movingStopsFromTheKeyboardAndTheArrows()
{
    QFETCH(QString, command);
    QFETCH(int, row);
    QFETCH(QStringList, ids);
    QFETCH(int, current);
    QFETCH(QStringList, numbers);
    start("suiRadioButton1_Checked=True");
    m_desk->choosePlaces({QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("101"), QStringLiteral("401")});
    // Pardubice is locked first so the test can see that a lock follows its place, not its row.
    lock(QStringLiteral("Pardubice"));
    // The entry on the chosen row, which must still be current after the move.
    const QString moved = overview().prehlos().at(row);
    QListWidget *places = list(prehld(), "suiListBox3");
    places->setCurrentRow(row);

    // Command names ending in "Button" are tool button object names; the rest are key chords.
    if (command.endsWith(QLatin1String("Button"))) {
        prehld()->findChild<QToolButton *>(command)->click();
    } else {
        // "Shift+Alt+..." means Shift and Alt; any other chord means Alt alone.
        const Qt::KeyboardModifiers modifiers =
            command.startsWith(QLatin1String("Shift")) ? Qt::AltModifier | Qt::ShiftModifier : Qt::AltModifier;
        QTest::keyClick(places, command.endsWith(QLatin1String("Up")) ? Qt::Key_Up : Qt::Key_Down, modifiers);
    }

    QCOMPARE(overview().prehlos(), ids);
    QCOMPARE(places->currentRow(), current);
    // The current row must follow the moved entry, not stay at its old index.
    QCOMPARE(overview().prehlos().at(current), moved);
    // The three lists show the new order, and the padlock is Pardubice's.
    QCOMPARE(list(prehld(), "suiListBox2")->count(), ids.size());
    for (int i = 0; i < ids.size(); ++i) {
        const QString place = overview().entries().at(i).place;
        QCOMPARE(places->item(i)->text(), place);
        QCOMPARE(!places->item(i)->icon().isNull(), place == QStringLiteral("Pardubice"));
    }
    QCOMPARE(overview().lockedPlaces(), QStringList{QStringLiteral("Pardubice")});
    auto *column = prehld()->findChild<StopColumn *>(QStringLiteral("stopColumn"));
    QVERIFY(column);
    QStringList shown;
    for (int i = 0; i < ids.size(); ++i)
        shown << column->textAt(i);
    QCOMPARE(shown, numbers);
    // The numbers stand beside the place list's rows, clear of the document labels.
    QCOMPARE(column->geometry().right() + 1, places->x());
    QListWidget *documents = list(prehld(), "suiListBox2");
    for (int i = 0; i < documents->count(); ++i)
        QVERIFY(documents->x() + documents->visualItemRect(documents->item(i)).left()
                    + documents->fontMetrics().horizontalAdvance(documents->item(i)->text())
                < column->x());
}

void TestPrehld::storedPdf_data()
{
    // orders picks the order radio button (suiRadioButton1) when true and the other one when
    // false; entry is the chosen id.
    QTest::addColumn<bool>("orders");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("rows"); // doklady rows for the test
    QTest::addColumn<QByteArray>("opened"); // the content opened; empty: not found
    // Type 2 with number 1001/D05 is found for an order, whatever its description.
    QTest::newRow("order found") << true << "101" << "('1001/D05', 2, 'objednávka', 'PDF-objednavka')" << QByteArray("PDF-objednavka");
    // With orders chosen, a type 4 row is not looked at, so nothing is found.
    QTest::newRow("order label with only a note") << true << "101" << "('1001/D05', 4, 'dodací list stav 3', 'PDF-dl')" << QByteArray();
    // Without orders, a type 4 row is found when its description is the one shown here.
    QTest::newRow("note found") << false << "101" << "('1001/D05', 4, 'dodací list stav 3', 'PDF-dl')" << QByteArray("PDF-dl");
    QTest::newRow("note of another description") << false << "101" << "('1001/D05', 4, 'dodací list stav 1', 'PDF-dl')" << QByteArray();
    // A label with '?' is looked up as it stands, so entry 301 finds "4711?/05".
    QTest::newRow("label without a number") << true << "301" << "('4711?/05', 2, '', 'PDF-bez-cisla')" << QByteArray("PDF-bez-cisla");
    // With two matching rows the first inserted is opened.
    QTest::newRow("first of several") << true << "101" << "('1001/D05', 2, '', 'PDF-prvni'), ('1001/D05', 2, '', 'PDF-druhy')" << QByteArray("PDF-prvni");
    // An empty stored content is still a find: QByteArray("") is not null, unlike QByteArray(),
    // which means "not found".
    QTest::newRow("empty content is opened too") << true << "101" << "('1001/D05', 2, '', '')" << QByteArray("");
}

void TestPrehld::storedPdf()
{
    QFETCH(bool, orders);
    QFETCH(QString, entry);
    QFETCH(QString, rows);
    QFETCH(QByteArray, opened);
    // Rows go in before start so they are there when the window opens.
    m_desk->app.db.run(QStringLiteral("INSERT INTO doklady (cislodokladu, typ, popis, obsah) VALUES %1;").arg(rows));
    start("suiRadioButton1_Checked=True");
    m_desk->choosePlaces({entry});
    // The kind is read at the double-click.
    window()->findChild<QRadioButton *>(orders ? QStringLiteral("suiRadioButton1")
                                                                 : QStringLiteral("suiRadioButton2"))->setChecked(true);
    // The stored document is always written to dokl.pdf in the application's folder.
    const QString pdf = m_desk->app.path(QStringLiteral("dokl.pdf"));
    {
        // A stale dokl.pdf is left beforehand, so the test can tell it is overwritten when found
        // and removed when not.
        QFile stale(pdf);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("an older document");
    }
    prompts().clear();
    doubleClickEntry(prehld(), 0);
    // Null means not found; an empty but non-null value is a document with no content.
    const bool found = !opened.isNull();
    if (found) {
        QCOMPARE(prompts().opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), opened);
        QVERIFY(prompts().texts().isEmpty());
    } else {
        QVERIFY(prompts().opened.isEmpty());
        // On a miss, the stale file from before must be gone, so no older document can be opened.
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(prompts().texts(), QStringList{QStringLiteral("Doklad PDF nebyl nalezen!")});
        QCOMPARE(prompts().captions(), QStringList{QStringLiteral("Trasovka")});
    }
}

void TestPrehld::pdfTheDesktopDoesNotShow_data()
{
    QTest::addColumn<QStringList>("opener"); // run with the file's path; empty: the desktop refuses at once
    QTest::addColumn<bool>("pdf");            // the stored document is a real PDF
    QTest::addColumn<QString>("outcome");     // "desktop", "viewer", or the start of the message

    const QString notShown = QStringLiteral("Doklad „1001/D05“ nelze zobrazit: ");
    // xdg-open on a desktop without a program for PDF.
    const QStringList noProgram{"sh", "-c", "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3",
                                "xdg-open"};
    // An empty opener installs a desktop opener that refuses every URL, so the built-in viewer
    // must step in.
    QTest::newRow("desktop refuses") << QStringList{} << true << "viewer";
    QTest::newRow("opener ends with an error") << noProgram << true << "viewer";
    QTest::newRow("opener cannot start") << QStringList{"/nonexistent/xdg-open"} << true << "viewer";
    // With sh -c the word after the script becomes $0 and the file's path $1; this script kills
    // its own shell.
    QTest::newRow("opener crashes") << QStringList{"sh", "-c", "kill -SEGV $$", "xdg-open"} << true << "viewer";
    // test -s succeeds only for a non-empty file, so this opener shows it and the desktop path
    // wins.
    QTest::newRow("opener shows it") << QStringList{"sh", "-c", "test -s \"$1\"", "xdg-open"} << true << "desktop";
    // Content "PDF" is no real PDF: the opener fails, the viewer cannot read it, and a message is
    // shown.
    QTest::newRow("no PDF in the store") << noProgram << false
                                         << notShown + "soubor není dokument PDF nebo je poškozený.";
    // The opener deletes the file and fails, so the viewer finds nothing to read.
    QTest::newRow("file gone before the viewer reads it")
        << QStringList{"sh", "-c", "rm -f \"$1\"; exit 4", "xdg-open"} << true << notShown + "soubor nelze přečíst";
}

// The stored document is tried with the desktop opener first; the outcome is one of three
// StoredPdf signals.
void TestPrehld::pdfTheDesktopDoesNotShow()
{
    QFETCH(QStringList, opener);
    QFETCH(bool, pdf);
    QFETCH(QString, outcome);

    // A real one-page PDF from onePagePdf, or three bytes that are not a PDF.
    const QByteArray content = pdf ? onePagePdf() : QByteArray("PDF");
    // The content goes in as a hex blob literal, X'..', so binary PDF bytes reach obsah unchanged.
    m_desk->app.db.run(QStringLiteral("INSERT INTO doklady (cislodokladu, typ, obsah) VALUES ('1001/D05', 2, X'%1');")
                      .arg(QString::fromLatin1(content.toHex())));
    start("suiRadioButton1_Checked=True");
    m_desk->choosePlaces({QStringLiteral("101")});
    // Empty opener: a refusing desktop opener; otherwise the desktop opener is reset and the given
    // command set as the launcher.
    if (opener.isEmpty()) {
        setDesktopOpener([](const QUrl &) { return false; });
    } else {
        setDesktopOpener({});
        DesktopDocument::setLauncher(opener);
    }
    auto *stored = prehld()->findChild<StoredPdf *>(QStringLiteral("storedPdf"));
    QVERIFY(stored);
    QSignalSpy byDesktop(stored, &StoredPdf::shownByDesktop);
    QSignalSpy byViewer(stored, &StoredPdf::shownByViewer);
    QSignalSpy notShown(stored, &StoredPdf::notShown);
    prompts().clear();
    doubleClickEntry(prehld(), 0);
    // Exactly one of the three signals must fire; the opener runs as a process, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(byDesktop.size() + byViewer.size() + notShown.size(), 1, 10000);

    // The viewer may not exist when the desktop showed the file, so it is checked for null before
    // isVisible.
    PdfViewer *viewer = stored->viewer();
    if (outcome == QLatin1String("desktop")) {
        QCOMPARE(byDesktop.first().first().toString(), QStringLiteral("1001/D05"));
        QVERIFY(!viewer || !viewer->isVisible());
        QVERIFY(prompts().texts().isEmpty());
    } else if (outcome == QLatin1String("viewer")) {
        QCOMPARE(byViewer.first().first().toString(), QStringLiteral("1001/D05"));
        QVERIFY(viewer && viewer->isVisible());
        QCOMPARE(viewer->document(), QStringLiteral("1001/D05"));
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Trasovka - doklad 1001/D05"));
        QCOMPARE(viewer->pageCount(), 1);
        QVERIFY(prompts().texts().isEmpty());
    } else {
        QCOMPARE(notShown.first().first().toString(), QStringLiteral("1001/D05"));
        QVERIFY(!viewer || !viewer->isVisible());
        QCOMPARE(prompts().count(), 1);
        QVERIFY2(prompts().texts().first().startsWith(outcome), qPrintable(prompts().texts().first()));
        QCOMPARE(prompts().captions(), QStringList{QStringLiteral("Trasovka")});
    }
}

// With no current row, a direct double-click call must neither open nor write anything, nor
// prompt.
void TestPrehld::noEntryChosenFetchesNothing()
{
    m_desk->app.db.run(QStringLiteral("INSERT INTO doklady (cislodokladu, typ, obsah) VALUES ('1001/D05', 2, 'PDF');"));
    start("suiRadioButton1_Checked=True");
    m_desk->choosePlaces({QStringLiteral("101")});
    // Both the selection and the current row are cleared, so neither can name an entry.
    list(prehld(), "suiListBox2")->clearSelection();
    list(prehld(), "suiListBox2")->setCurrentRow(-1);
    prehld()->suiListBox2DblClick();
    QVERIFY(prompts().opened.isEmpty());
    QVERIFY(prompts().texts().isEmpty());
    QVERIFY(!QFile::exists(m_desk->app.path(QStringLiteral("dokl.pdf"))));
}

// Runs the tour under the C locale and under Czech, whose C library writes a decimal comma.
void TestPrehld::tourOfTwoPlacesMakesThreeRequests_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::newRow("C locale") << QByteArray("C");
    QTest::newRow("Czech locale") << QByteArray("cs_CZ.UTF-8");
}

void TestPrehld::tourOfTwoPlacesMakesThreeRequests()
{
    QFETCH(QByteArray, locale);
    // The replies write a decimal point, whatever the machine's numbers are.
    const QByteArray before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, locale.constData());
    auto restore = qScopeGuard([&] { std::setlocale(LC_ALL, before.constData()); });

    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    // 201 and 202 are both Pardubice, one stop; with Jihlava the tour has three legs: store to
    // Pardubice, Pardubice to Jihlava, Jihlava back.
    m_desk->choosePlaces({QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("101")});
    stub().setDistance(QStringLiteral("Brno,Cesko"), QStringLiteral("50.0343,15.7812"), 150.0);
    stub().setDistance(QStringLiteral("50.0343,15.7812"), QStringLiteral("49.3961,15.5912"), 92.4);
    stub().setDistance(QStringLiteral("49.3961,15.5912"), QStringLiteral("Brno,Cesko"), 0.9);
    // Requests made while choosing are dropped, so only the measurement's are counted.
    stub().clearRequests();
    m_desk->measure();
    QTRY_VERIFY_WITH_TIMEOUT(!labelText(prehld(), "Label5").isEmpty(), 20000);
    QCOMPARE(stub().requests().size(), 3);
    // 150 + 92.4 + 0.9 = 243.3 km, shown rounded as 243.
    QCOMPARE(labelText(prehld(), "Label5"), QStringLiteral("cca:  243 km"));
    // The hint lists each leg as "from - to" with two decimals and a decimal comma, each followed
    // by " * ".
    QCOMPARE(shownToolTip(prehld()->findChild<QLabel *>(QStringLiteral("Label5"))),
             QStringLiteral("Brno,Cesko - Pardubice  150,00 km * Pardubice - Jihlava  92,40 km * "
                            "Jihlava - Brno,Cesko  0,90 km * "));
    QVERIFY(!prehld()->findChild<QProgressBar *>(QStringLiteral("suiProgressBar1"))->isVisible());
    QVERIFY(prompts().texts().isEmpty());
}

// Entries 101, 201, 301: the third leg, Pardubice to Třebíč, gets ZERO_RESULTS, so measuring stops
// with a message naming that row.
void TestPrehld::failedLegStopsTheTour()
{
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    m_desk->choosePlaces({QStringLiteral("101"), QStringLiteral("201"), QStringLiteral("301")});
    stub().setDistanceFailure(QStringLiteral("50.0343,15.7812"), QStringLiteral("49.2149,15.8817"),
                               ServiceStub::Failure::ZeroResults);
    m_desk->measure();
    // Legs are counted from 1 starting at the store: store to Jihlava is 1, Jihlava to Pardubice
    // 2, Pardubice to Třebíč 3.
    QTRY_COMPARE_WITH_TIMEOUT(prompts().texts(), QStringList{QStringLiteral("Nelze zjistit vzdálenost (řádek 3)!")}, 20000);
    // A stopped tour leaves no partial total, and the progress bar and the measure button come
    // back.
    QCOMPARE(labelText(prehld(), "Label5"), QString());
    QTRY_VERIFY(!prehld()->findChild<QProgressBar *>(QStringLiteral("suiProgressBar1"))->isVisible());
    QVERIFY(prehld()->findChild<QPushButton *>(QStringLiteral("suiButton3"))->isEnabled());
}

void TestPrehld::wayBackOfNothingIsMeasured()
{
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    m_desk->choosePlaces({QStringLiteral("101")});
    // Both ends on one point of the road: the tour is the way there.
    stub().setDistance(QStringLiteral("Brno,Cesko"), QStringLiteral("49.3961,15.5912"), 86.4);
    // A reply of "0 km" for the way back is taken as a valid zero, not a failure.
    stub().setDistanceText(QStringLiteral("49.3961,15.5912"), QStringLiteral("Brno,Cesko"), QStringLiteral("0 km"));
    m_desk->measure();
    // 86.4 + 0 = 86.4 km, rounded to 86, with no prompt.
    QTRY_COMPARE_WITH_TIMEOUT(labelText(prehld(), "Label5"), QStringLiteral("cca:  86 km"), 20000);
    QCOMPARE(prompts().texts(), QStringList());
}

void TestPrehld::longTourIsRoundedToKilometres()
{
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    m_desk->choosePlaces({QStringLiteral("101"), QStringLiteral("201")});
    stub().setDistance(QStringLiteral("Brno,Cesko"), QStringLiteral("49.3961,15.5912"), 1000.0);
    stub().setDistance(QStringLiteral("49.3961,15.5912"), QStringLiteral("50.0343,15.7812"), 200.0);
    stub().setDistance(QStringLiteral("50.0343,15.7812"), QStringLiteral("Brno,Cesko"), 34.6);
    m_desk->measure();
    // 1000 + 200 + 34.6 = 1234.6 km rounds to 1235 and shows as "1 235".
    QTRY_COMPARE_WITH_TIMEOUT(labelText(prehld(), "Label5"), QStringLiteral("cca: 1 235 km"), 20000);
    const QString hint = shownToolTip(prehld()->findChild<QLabel *>(QStringLiteral("Label5")));
    // In the hint a leg of 1000 km reads "1 000,00 km" with one space after the place; shorter
    // numbers are padded, as in "Pardubice  150,00 km".
    QVERIFY2(hint.startsWith(QStringLiteral("Brno,Cesko - Jihlava 1 000,00 km * ")), qPrintable(hint));
}

// Measuring checks the store first, then the overview; neither check may send a request.
void TestPrehld::tourNeedsTheStoreAndEntries()
{
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=False");
    auto *km = prehld()->findChild<QPushButton *>(QStringLiteral("suiButton3"));
    km->click();
    // With suiCheckBox4 off, the store counts as undefined even though suiEdit2 holds Brno.
    QCOMPARE(prompts().texts(), QStringList{QStringLiteral("Není definice místa skladu!")});
    window()->findChild<QCheckBox *>(QStringLiteral("suiCheckBox4"))->setChecked(true);
    prompts().clear();
    stub().clearRequests();
    km->click();
    QCOMPARE(prompts().texts(), QStringList{QStringLiteral("Přehled je prázdný.")});
    QVERIFY(stub().requests().isEmpty());
}

// With replies delayed 2 s, clearing during the measurement must return at once, re-enable the
// buttons, and ignore the late answers.
void TestPrehld::clearingCancelsAMeasurement()
{
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    m_desk->choosePlaces({QStringLiteral("101"), QStringLiteral("201")});
    stub().setReplyDelay(2000);
    auto *km = prehld()->findChild<QPushButton *>(QStringLiteral("suiButton3"));
    km->click();
    // isMeasuring goes true only once the run starts, so it is polled.
    QTRY_VERIFY(prehld()->isMeasuring());
    // The window answers while it measures, and its commands wait.
    QVERIFY(!km->isEnabled());
    QVERIFY(!prehld()->findChild<QPushButton *>(QStringLiteral("suiButton2"))->isEnabled());
    QElapsedTimer clock;
    clock.start();
    prehld()->findChild<QPushButton *>(QStringLiteral("suiButton1"))->click();
    QVERIFY(!prehld()->isMeasuring());
    // Clearing must not wait for the 2000 ms reply, so 1500 ms bounds it.
    QVERIFY(clock.elapsed() < 1500);
    QVERIFY(km->isEnabled());
    // Longer than the reply delay, so the dropped answers arrive before the checks below.
    QTest::qWait(2500);
    QCOMPARE(labelText(prehld(), "Label5"), QString());
    QVERIFY(prompts().texts().isEmpty());
}

// The places in a zigzag: the shortest tour from Brno runs Třebíč, Jihlava,
// Pardubice, Hradec Králové or the other way round. Entries of Pardubice end
// up together, the summary is that of the new order, and measuring it again
// asks nothing.
void TestPrehld::optimisingOrdersPlacesAndSumsUpWithoutRequests()
{
    // Chosen as 201, 101, 401, 202, 301: Pardubice's two entries are apart and the places zigzag.
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    m_desk->choosePlaces({QStringLiteral("201"), QStringLiteral("101"), QStringLiteral("401"), QStringLiteral("202"),
            QStringLiteral("301")});
    // Totals before optimising; reordering must not change them.
    const QString totals = labelText(prehld(), "Label1") + labelText(prehld(), "Label4");
    QSignalSpy tours(prehld(), &Tprehld::tourChanged);
    // Every headerLockChanged emitted during the run must be true: the header stays locked while
    // entries exist.
    QSignalSpy locks(prehld(), &Tprehld::headerLockChanged);
    stub().clearRequests();

    // From the context menu, as from the button.
    prehld()->findChild<QAction *>(QStringLiteral("optimizeAction"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!labelText(prehld(), "Label5").isEmpty(), 20000);
    QVERIFY(prompts().texts().isEmpty());
    // The stub must get a single request for all the distances between the ends.
    const int requests = int(stub().requests().size());
    // Store plus four places makes five ends; 5 × 4 = 20 ordered legs, all in one block.
    QCOMPARE(requests, 1); // five ends, 20 legs: one block

    // Both directions are accepted; forth puts Třebíč first, back Hradec Králové first.
    const QStringList forth{"301", "101", "201", "202", "401"};
    const QStringList back{"401", "201", "202", "101", "301"};
    const QStringList ids = overview().prehlos();
    QVERIFY2(ids == forth || ids == back, qPrintable(ids.join(u',')));
    QCOMPARE(list(prehld(), "suiListBox3")->count(), 5);
    QCOMPARE(list(prehld(), "suiListBox3")->item(0)->text(), ids == forth ? QStringLiteral("Třebíč") : QStringLiteral("Hradec Králové"));
    // The T and KG totals read exactly as before.
    QCOMPARE(labelText(prehld(), "Label1") + labelText(prehld(), "Label4"), totals);
    for (const QList<QVariant> &lock : std::as_const(locks))
        QCOMPARE(lock.first().toBool(), true);

    // The tour for the map: the four places in visiting order.
    QVERIFY(!tours.isEmpty());
    const TourStops stops = tours.last().first().value<TourStops>();
    QStringList drawn;
    for (const TourStop &stop : stops)
        drawn.append(QString::number(stop.order) + u' ' + stop.place);
    // Stops come one per place, numbered from 1 in visiting order; Pardubice's two entries make
    // one stop.
    QCOMPARE(drawn, ids == forth ? (QStringList{"1 Třebíč", "2 Jihlava", "3 Pardubice", "4 Hradec Králové"})
                                 : (QStringList{"1 Hradec Králové", "2 Pardubice", "3 Jihlava", "4 Třebíč"}));

    // The total says what the new order saved against the zigzag.
    const QString shown = labelText(prehld(), "Label5");
    // The summary reads like "cca: N km, o M km (P %) kratší", comparing the new order with the
    // zigzag.
    QVERIFY2(QRegularExpression(QStringLiteral("^cca: +[0-9 ]+ km, o [0-9 ]+ km \\([0-9]+ %\\) kratší$")).match(shown).hasMatch(),
             qPrintable(shown));

    // Measured again: every leg comes from mapa_km, and the total is the same.
    const QString total = shown.section(QStringLiteral(", "), 0, 0);
    const QString hint = shownToolTip(prehld()->findChild<QLabel *>(QStringLiteral("Label5")));
    QVERIFY2(hint.startsWith(QStringLiteral("Brno,Cesko - ") + (ids == forth ? QStringLiteral("Třebíč") : QStringLiteral("Hradec Králové"))), qPrintable(hint));
    stub().clearRequests();
    // Label5 is emptied so the wait below sees the new measurement's text, not the old one.
    prehld()->findChild<QLabel *>(QStringLiteral("Label5"))->clear();
    m_desk->measure();
    QTRY_VERIFY_WITH_TIMEOUT(!labelText(prehld(), "Label5").isEmpty(), 20000);
    // Every leg of the optimised order was kept in mapa_km, so no request goes out.
    QCOMPARE(stub().requests().size(), 0);
    QCOMPARE(labelText(prehld(), "Label5"), total);
    QCOMPARE(shownToolTip(prehld()->findChild<QLabel *>(QStringLiteral("Label5"))), hint);

    // Optimising an optimal tour keeps it as it is, and says so.
    tours.clear();
    // A second run on an already optimal order keeps it, reports it, and sends nothing.
    prehld()->findChild<QToolButton *>(QStringLiteral("optimizeButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!tours.isEmpty(), 20000);
    QCOMPARE(overview().prehlos(), ids);
    // With no saving the summary ends with ", pořadí už bylo nejkratší" instead.
    QCOMPARE(labelText(prehld(), "Label5"), total + QStringLiteral(", pořadí už bylo nejkratší"));
    QCOMPARE(stub().requests().size(), 0);
    QVERIFY(prompts().texts().isEmpty());
}

// With no entry, or one place of two entries, optimising returns at once: no request, no prompt,
// even though the store is off.
void TestPrehld::optimisingOnePlaceDoesNothing()
{
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=False");
    auto *optimize = prehld()->findChild<QToolButton *>(QStringLiteral("optimizeButton"));
    QCOMPARE(optimize->text(), QStringLiteral("optimalizovat pořadí"));
    stub().clearRequests();
    // The first click is on an empty overview.
    optimize->click(); // no entry
    m_desk->choosePlaces({QStringLiteral("201"), QStringLiteral("202")});
    optimize->click(); // one place; not even the missing store is worth a word
    QVERIFY(!prehld()->isMeasuring());
    // Gives any late request a chance to show up before the request log is checked.
    QTest::qWait(200);
    QVERIFY(stub().requests().isEmpty());
    QVERIFY(prompts().texts().isEmpty());
    QCOMPARE(overview().prehlos(), (QStringList{"201", "202"}));
}

// With replies delayed 2 s, stopAction must end the optimisation at once, leave the order as
// chosen and leave Label5 empty.
void TestPrehld::optimisationCanBeStopped()
{
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    m_desk->choosePlaces({QStringLiteral("201"), QStringLiteral("101"), QStringLiteral("301")});
    stub().setReplyDelay(2000);
    prehld()->findChild<QToolButton *>(QStringLiteral("optimizeButton"))->click();
    QTRY_VERIFY(prehld()->isMeasuring());
    // Measuring and reordering wait; Escape stops the run and keeps the overview.
    QVERIFY(!prehld()->findChild<QPushButton *>(QStringLiteral("suiButton3"))->isEnabled());
    QVERIFY(!prehld()->findChild<QToolButton *>(QStringLiteral("optimizeButton"))->isEnabled());
    // measureAction is disabled like the buttons, so the context menu cannot start a second run.
    QVERIFY(!prehld()->findChild<QAction *>(QStringLiteral("measureAction"))->isEnabled());
    QElapsedTimer clock;
    clock.start();
    // Stop is a QAction, reached by Escape as well as the menu.
    prehld()->findChild<QAction *>(QStringLiteral("stopAction"))->trigger();
    QVERIFY(!prehld()->isMeasuring());
    QVERIFY(clock.elapsed() < 1500);
    QVERIFY(prehld()->findChild<QToolButton *>(QStringLiteral("optimizeButton"))->isEnabled());
    // Longer than the reply delay, so the dropped answer arrives before the checks.
    QTest::qWait(2500);
    QCOMPARE(overview().prehlos(), (QStringList{"201", "101", "301"}));
    QCOMPARE(labelText(prehld(), "Label5"), QString());
    QVERIFY(prompts().texts().isEmpty());
}

// Two entries of one post office with other coordinates (two postal codes):
// ordering and measuring take the place from its first entry alike, so the
// summary of the new order has every leg it needs.
void TestPrehld::aPlaceIsWhereItsFirstEntryIs()
{
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    // 201 (postcode 53002) and 203 (53003) are both Pardubice with different coordinates; 101 is
    // Jihlava.
    m_desk->choosePlaces({QStringLiteral("201"), QStringLiteral("101"), QStringLiteral("203")});
    QSignalSpy tours(prehld(), &Tprehld::tourChanged);
    stub().clearRequests();
    prehld()->findChild<QToolButton *>(QStringLiteral("optimizeButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!tours.isEmpty() && !tours.last().first().value<TourStops>().isEmpty(), 20000);
    QVERIFY2(prompts().texts().isEmpty(), qPrintable(prompts().texts().join(u'|')));
    const QStringList ids = overview().prehlos();
    // Pardubice's two entries stay together, and the tour goes either way round.
    QVERIFY2(ids == (QStringList{"201", "203", "101"}) || ids == (QStringList{"101", "201", "203"}), qPrintable(ids.join(u',')));
    // A place's stop uses the first entry's coordinates, 201's, not 203's.
    for (const TourStop &stop : tours.last().first().value<TourStops>()) {
        if (stop.place == QLatin1String("Pardubice"))
            QCOMPARE(stop.gps, QStringLiteral("50.0343,15.7812"));
    }
    // Measured, the tour is the one just summed up: nothing is asked again.
    const QString total = labelText(prehld(), "Label5").section(QStringLiteral(", "), 0, 0);
    QVERIFY(total.startsWith(QStringLiteral("cca: ")));
    stub().clearRequests();
    m_desk->measure();
    QTRY_VERIFY_WITH_TIMEOUT(!prehld()->isMeasuring(), 20000);
    QCOMPARE(labelText(prehld(), "Label5"), total);
    QCOMPARE(stub().requests().size(), 0);
    QVERIFY(prompts().texts().isEmpty());
}

// A click on the map while the tour is measured (or after): the total, the
// hint and the drawn tour would belong to another list.
void TestPrehld::aChangeOfTheOverviewStopsTheRunAndSaysSo()
{
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    m_desk->choosePlaces({QStringLiteral("101"), QStringLiteral("201")});
    QSignalSpy tours(prehld(), &Tprehld::tourChanged);
    auto *label = prehld()->findChild<QLabel *>(QStringLiteral("Label5"));

    stub().setReplyDelay(2000);
    m_desk->measure();
    QTRY_VERIFY(prehld()->isMeasuring());
    // ukaz with "A" adds an entry, here 401, which changes the overview mid-run and must cancel
    // it.
    window()->ukaz(QStringLiteral("A401"));
    QVERIFY(!prehld()->isMeasuring());
    QCOMPARE(label->text(), QStringLiteral("výpočet zrušen"));
    QVERIFY(shownToolTip(label).contains(QStringLiteral("změnil")));
    QVERIFY(prehld()->findChild<QPushButton *>(QStringLiteral("suiButton3"))->isEnabled());
    // The dropped reply arrives during the wait and must not replace the cancel text.
    QTest::qWait(2500); // the dropped request's answer changes nothing
    QCOMPARE(label->text(), QStringLiteral("výpočet zrušen"));
    QVERIFY(tours.isEmpty() || tours.last().first().value<TourStops>().isEmpty());

    // Measured again, then an entry taken off: the total goes, and says why.
    stub().setReplyDelay(0);
    m_desk->measure();
    QTRY_VERIFY_WITH_TIMEOUT(label->text().startsWith(QStringLiteral("cca: ")), 20000);
    QVERIFY(!tours.last().first().value<TourStops>().isEmpty());
    // "Z" takes an entry off; a finished total must then go, and the map get an empty tour.
    window()->ukaz(QStringLiteral("Z201"));
    QCOMPARE(label->text(), QStringLiteral("přehled změněn"));
    QVERIFY(tours.last().first().value<TourStops>().isEmpty());
    QVERIFY(prompts().texts().isEmpty());
}

// "2,147,484 km" would be a negative number of metres: no road is longer
// than 5,000 km, so the leg is not obtained, and never kept for later.
void TestPrehld::aDistanceNoRoadHasIsNotBelievedOrKept()
{
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    m_desk->choosePlaces({QStringLiteral("101"), QStringLiteral("201")});
    // 2,147,484 km is 2,147,484,000 m, beyond the largest 32-bit signed integer 2,147,483,647; the
    // leg is Jihlava to Pardubice, row 2.
    stub().setDistanceText(QStringLiteral("49.3961,15.5912"), QStringLiteral("50.0343,15.7812"),
                            QStringLiteral("2,147,484 km"));
    m_desk->measure();
    QTRY_COMPARE_WITH_TIMEOUT(prompts().texts(), QStringList{QStringLiteral("Nelze zjistit vzdálenost (řádek 2)!")},
                              20000);
    // mapa_km is read directly to see what was stored: at least one row, and no metry below 0 or
    // above 5,000,000 (5,000 km).
    auto c = m_desk->app.db.connect();
    DbQuery legs(*c);
    legs.setSql(QStringLiteral("select count(*) as n, sum(metry < 0 or metry > 5000000) as bad from mapa_km"));
    legs.open();
    // The first leg, store to Jihlava, was answered normally before the failure and stays.
    QVERIFY(legs.text(QStringLiteral("n")).toInt() >= 1); // the good leg before it is kept
    QCOMPARE(legs.text(QStringLiteral("bad")), QStringLiteral("0"));
}

// The store is read from suiEdit2 at measuring time: a text changed after start must be used, and
// a blank one must stop the run.
void TestPrehld::theStoreIsTheHeadersAsItIsNow()
{
    // Postcode 67401 is given a place for Třebíč so the store typed below can be located.
    stub().setPlace(QStringLiteral("67401"), QStringLiteral("49.2149"), QStringLiteral("15.8817"), QStringLiteral("Třebíč"));
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    auto *store = window()->findChild<QLineEdit *>(QStringLiteral("suiEdit2"));
    // Changed after the start, before anything is chosen (then it is locked).
    store->setText(QStringLiteral("Třebíč"));
    m_desk->choosePlaces({QStringLiteral("101")});
    QSignalSpy tours(prehld(), &Tprehld::tourChanged);
    stub().clearRequests();
    m_desk->measure();
    QTRY_VERIFY_WITH_TIMEOUT(!tours.isEmpty(), 20000);
    QVERIFY2(prompts().texts().isEmpty(), qPrintable(prompts().texts().join(u'|')));
    QVERIFY(!stub().requests().isEmpty());
    // The typed "Třebíč" is sent as "Trebic,Cesko": diacritics dropped and ",Cesko" appended.
    QCOMPARE(stub().requests().first().query.value(QStringLiteral("origins")), QStringLiteral("Trebic,Cesko"));
    QCOMPARE(window()->sklad(), QStringLiteral("Trebic,Cesko"));

    // No store place at all, "ukázat" on: said so, nothing asked.
    prehld()->findChild<QPushButton *>(QStringLiteral("suiButton1"))->click();
    // Only blanks count as no store place; the overview was cleared first so the header is
    // unlocked.
    store->setText(QStringLiteral("  "));
    m_desk->choosePlaces({QStringLiteral("101")});
    stub().clearRequests();
    prompts().clear();
    m_desk->measure();
    // One prompt, no run and no request.
    QCOMPARE(prompts().texts().size(), 1);
    QVERIFY2(prompts().texts().first().startsWith(QStringLiteral("Není zadáno místo skladu")),
             qPrintable(prompts().texts().first()));
    QVERIFY(!prehld()->isMeasuring());
    QTest::qWait(100);
    QVERIFY(stub().requests().isEmpty());
}

// An OSRM server takes coordinates only: the store is asked about by where
// the geocoding service located it; a store it cannot locate is said so.
void TestPrehld::osrmMeasuresFromTheLocatedStore()
{
    // OSRM takes coordinates only, so the store must be located first; Brno's comes from the place
    // set in init.
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True", true);
    m_desk->choosePlaces({QStringLiteral("101"), QStringLiteral("201")});
    stub().clearRequests();
    m_desk->measure();
    QTRY_VERIFY_WITH_TIMEOUT(labelText(prehld(), "Label5").startsWith(QStringLiteral("cca: ")), 20000);
    QVERIFY2(prompts().texts().isEmpty(), qPrintable(prompts().texts().join(u'|')));
    QVERIFY2(shownToolTip(prehld()->findChild<QLabel *>(QStringLiteral("Label5"))).startsWith(QStringLiteral("Brno,Cesko - Jihlava")),
             qPrintable(shownToolTip(prehld()->findChild<QLabel *>(QStringLiteral("Label5")))));
    QStringList paths;
    // Only /table/ requests are distance requests; others are ignored here.
    for (const ServiceStub::Request &r : stub().requests())
        if (r.path.contains(QLatin1String("/table/")))
            paths << r.path;
    QCOMPARE(paths.size(), 3);
    // Coordinates go longitude first: the store 49.1951,16.6068 becomes 16.6068,49.1951, then
    // Jihlava 15.5912,49.3961.
    QCOMPARE(paths.first(), QStringLiteral("/table/v1/driving/16.6068,49.1951;15.5912,49.3961"));

    // A store nobody can find on the map.
    prehld()->findChild<QPushButton *>(QStringLiteral("suiButton1"))->click();
    // A store name the stub cannot locate must give one message and no run.
    window()->findChild<QLineEdit *>(QStringLiteral("suiEdit2"))->setText(QStringLiteral("Atlantida"));
    m_desk->choosePlaces({QStringLiteral("101")});
    prompts().clear();
    m_desk->measure();
    QCOMPARE(prompts().texts(),
             QStringList{QStringLiteral("Místo skladu „Atlantida,Cesko“ se nepodařilo najít na mapě, vzdálenosti proto nelze zjistit.")});
    QVERIFY(!prehld()->isMeasuring());
}

// Makes the first row showing the place current and triggers lockAction; the place must be in the
// list.
void TestPrehld::lock(const QString &place)
{
    QListWidget *places = list(prehld(), "suiListBox3");
    // Exact match, so only the place's whole name counts.
    const QList<QListWidgetItem *> rows = places->findItems(place, Qt::MatchExactly);
    QVERIFY2(!rows.isEmpty(), qPrintable(place));
    places->setCurrentItem(rows.first());
    prehld()->findChild<QAction *>(QStringLiteral("lockAction"))->trigger();
}

// Label5 is cleared first, so the wait sees the new summary, which starts "cca: ".
void TestPrehld::optimise()
{
    prehld()->findChild<QLabel *>(QStringLiteral("Label5"))->clear();
    prehld()->findChild<QToolButton *>(QStringLiteral("optimizeButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(labelText(prehld(), "Label5").startsWith(QStringLiteral("cca: ")), 20000);
    QVERIFY2(prompts().texts().isEmpty(), qPrintable(prompts().texts().join(u'|')));
}

void TestPrehld::lockedPlacesKeepTheirPositions_data()
{
    QTest::addColumn<QStringList>("locked");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("total");
    // With setThreePlaces, 201, 101, 401 costs 531 km; the best, 401, 201, 101, costs 375 km, 156
    // km shorter, 29 %.
    QTest::newRow("nothing locked") << QStringList{} << QStringList{"401", "201", "101"}
                                    << "cca:  375 km, o 156 km (29 %) kratší";
    // Pardubice stays first: 201, 401, 101 costs 150+25+120+90 = 385 km, 146 km less.
    QTest::newRow("the first place locked") << QStringList{"Pardubice"} << QStringList{"201", "401", "101"}
                                            << "cca:  385 km, o 146 km (27 %) kratší";
    // Jihlava stays second: 401, 101, 201 costs 160+120+100+150 = 530 km, 1 km less, shown as "< 1
    // %".
    QTest::newRow("the middle place locked") << QStringList{"Jihlava"} << QStringList{"401", "101", "201"}
                                             << "cca:  530 km, o 1 km (< 1 %) kratší";
    // Hradec stays last: 101, 201, 401 costs 90+100+25+161 = 376 km, 155 km less.
    QTest::newRow("the last place locked") << QStringList{"Hradec Králové"} << QStringList{"101", "201", "401"}
                                           << "cca:  376 km, o 155 km (29 %) kratší";
    // With the first and third places fixed, Jihlava can only be second, so the order stays at 531
    // km.
    QTest::newRow("two locked, nothing left to choose") << QStringList{"Pardubice", "Hradec Králové"}
                                                        << QStringList{"201", "101", "401"}
                                                        << "cca:  531 km, pořadí už bylo nejkratší";
}

// Locks the given places, optimises, then checks the order, the summary, the drawn tour, the
// padlocks and that the summary fits.
void TestPrehld::lockedPlacesKeepTheirPositions()
{
    QFETCH(QStringList, locked);
    QFETCH(QStringList, ids);
    QFETCH(QString, total);
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    // Distances are set after start and before choosing, so the optimisation reads them.
    setThreePlaces(stub());
    m_desk->choosePlaces({QStringLiteral("201"), QStringLiteral("101"), QStringLiteral("401")});
    for (const QString &place : locked)
        lock(place);
    QSignalSpy tours(prehld(), &Tprehld::tourChanged);
    optimise();
    QCOMPARE(overview().prehlos(), ids);
    QCOMPARE(labelText(prehld(), "Label5"), total);
    // The map gets the places in the new order, the same as the overview's places.
    QCOMPARE(drawnPlaces(tours), overview().places());

    // The padlocks stay with their places, wherever they are now.
    QListWidget *places = list(prehld(), "suiListBox3");
    for (int row = 0; row < places->count(); ++row)
        QCOMPARE(!places->item(row)->icon().isNull(), locked.contains(places->item(row)->text()));
    QCOMPARE(overview().lockedPlaces(), locked);

    // The whole text shows in the room under the progress bar.
    auto *label = prehld()->findChild<QLabel *>(QStringLiteral("Label5"));
    // The wrapped text's bounding box must fit inside the label's rectangle.
    const QRect needed = QFontMetrics(label->font()).boundingRect(label->rect(), Qt::TextWordWrap, label->text());
    QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
             qPrintable(QStringLiteral("%1x%2").arg(needed.width()).arg(needed.height())));
    // The summary sits wholly below the progress bar.
    QVERIFY(label->geometry().top() > prehld()->findChild<QProgressBar *>(QStringLiteral("suiProgressBar1"))->geometry().bottom());
}

// The place list's menu offers lock or unlock for the row under the click; the document list's
// menu offers neither.
void TestPrehld::theLockIsOfferedOverThePlaceList()
{
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    m_desk->choosePlaces({QStringLiteral("201"), QStringLiteral("101"), QStringLiteral("202")});
    QListWidget *places = list(prehld(), "suiListBox3");
    const QPoint onJihlava = places->visualItemRect(places->item(1)).center();
    // The right button chooses the row, and the menu is about its place.
    QTest::mouseClick(places->viewport(), Qt::RightButton, {}, onJihlava);
    // The menu must have more than three commands, lock first, and undo listed but disabled as
    // nothing was optimised.
    QStringList menu = contextMenuAt(places->viewport(), onJihlava);
    QVERIFY2(menu.size() > 3, qPrintable(menu.join(u'|')));
    QCOMPARE(menu.first(), QStringLiteral("zamknout pořadí"));
    QVERIFY2(menu.contains(QStringLiteral("vrátit pořadí (ne)")), qPrintable(menu.join(u'|')));
    prehld()->findChild<QAction *>(QStringLiteral("lockAction"))->trigger();
    QCOMPARE(overview().lockedPlaces(), QStringList{QStringLiteral("Jihlava")});
    QVERIFY(!places->item(1)->icon().isNull());
    QVERIFY(places->item(0)->icon().isNull());
    // A locked place offers unlocking in the same first slot.
    QCOMPARE(contextMenuAt(places->viewport(), onJihlava).first(), QStringLiteral("odemknout pořadí"));

    // Both entries of Pardubice are one place: one lock marks both.
    places->setCurrentRow(2);
    // Row 2 is 202, Pardubice; locking it marks Pardubice's first row too.
    prehld()->findChild<QAction *>(QStringLiteral("lockAction"))->trigger();
    QVERIFY(!places->item(0)->icon().isNull());
    places->setCurrentRow(0);
    prehld()->findChild<QAction *>(QStringLiteral("unlockAction"))->trigger();
    QCOMPARE(overview().lockedPlaces(), QStringList{QStringLiteral("Jihlava")});
    QVERIFY(places->item(2)->icon().isNull());

    // Over the documents there is no place to lock.
    QListWidget *documents = list(prehld(), "suiListBox2");
    // x 20 is on a document label, at the height of row 1.
    const QPoint onDocument(20, documents->visualItemRect(documents->item(1)).center().y());
    menu = contextMenuAt(documents->viewport(), onDocument);
    QVERIFY2(!menu.isEmpty(), "no menu");
    QVERIFY(!menu.contains(QStringLiteral("zamknout pořadí")) && !menu.contains(QStringLiteral("odemknout pořadí")));
}

// After optimising, undo puts the previous order back, recomputes total and tour from distances
// already known, and is then disabled.
void TestPrehld::undoGoesBackOneStep()
{
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    setThreePlaces(stub());
    m_desk->choosePlaces({QStringLiteral("201"), QStringLiteral("101"), QStringLiteral("401")});
    // undoOrderAction is disabled until an optimisation has changed the order.
    auto *undo = prehld()->findChild<QAction *>(QStringLiteral("undoOrderAction"));
    QCOMPARE(undo->text(), QStringLiteral("vrátit pořadí"));
    QVERIFY(!undo->isEnabled());
    optimise();
    QCOMPARE(overview().prehlos(), (QStringList{"401", "201", "101"}));
    QVERIFY(undo->isEnabled());

    QSignalSpy tours(prehld(), &Tprehld::tourChanged);
    stub().clearRequests();
    // Undo takes 401, 201, 101 back to 201, 101, 401.
    undo->trigger();
    QCOMPARE(overview().prehlos(), (QStringList{"201", "101", "401"}));
    QCOMPARE(list(prehld(), "suiListBox3")->item(0)->text(), QStringLiteral("Pardubice"));
    // The total and the tour drawn are the order's now, summed from the
    // distances the optimisation had: nothing is asked.
    QCOMPARE(labelText(prehld(), "Label5"), QStringLiteral("cca:  531 km"));
    // Total 531 km is summed from legs the optimisation fetched: store to Pardubice 150 starts the
    // hint, and no request is sent.
    QVERIFY(shownToolTip(prehld()->findChild<QLabel *>(QStringLiteral("Label5")))
                .startsWith(QStringLiteral("Brno,Cesko - Pardubice  150,00 km * ")));
    QCOMPARE(drawnPlaces(tours), (QStringList{"Pardubice", "Jihlava", "Hradec Králové"}));
    QVERIFY(stub().requests().isEmpty());
    // One step only.
    QVERIFY(!undo->isEnabled());
    // Calling undoOrder while disabled leaves the order as it is.
    prehld()->undoOrder();
    QCOMPARE(overview().prehlos(), (QStringList{"201", "101", "401"}));
    QVERIFY(prompts().texts().isEmpty());
}

// Whether undo survives a change: changes to the entries or their order drop it; a lock or a fresh
// measurement keeps it.
void TestPrehld::undoLastsUntilTheNextChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("lasts");
    QTest::newRow("moved by hand") << "move" << false;
    QTest::newRow("an entry taken off on the map") << "remove" << false;
    QTest::newRow("an entry added on the map") << "add" << false;
    QTest::newRow("cleared") << "clear" << false;
    // A lock changes no order, so the optimised tour and its undo stay.
    QTest::newRow("a place locked: the tour is the same") << "lock" << true;
    QTest::newRow("measured again: the tour is the same") << "measure" << true;
}

// Optimises the three places, applies one change, then checks undo's state and that triggering it
// restores 201, 101, 401 only when it lasts.
void TestPrehld::undoLastsUntilTheNextChange()
{
    QFETCH(QString, change);
    QFETCH(bool, lasts);
    start("suiRadioButton1_Checked=True\nsuiEdit2_Text=Brno\nsuiCheckBox4_Checked=True");
    setThreePlaces(stub());
    m_desk->choosePlaces({QStringLiteral("201"), QStringLiteral("101"), QStringLiteral("401")});
    optimise();
    auto *undo = prehld()->findChild<QAction *>(QStringLiteral("undoOrderAction"));
    QVERIFY(undo->isEnabled());
    if (change == QLatin1String("move")) {
        // Row 0 is Hradec Králové after optimising; moving it down changes the order by hand.
        list(prehld(), "suiListBox3")->setCurrentRow(0);
        prehld()->findChild<QToolButton *>(QStringLiteral("moveDownButton"))->click();
    } else if (change == QLatin1String("remove")) {
        // Takes 101 off through the map's "Z" command.
        window()->ukaz(QStringLiteral("Z101"));
    } else if (change == QLatin1String("add")) {
        window()->ukaz(QStringLiteral("A301"));
    } else if (change == QLatin1String("clear")) {
        prehld()->findChild<QPushButton *>(QStringLiteral("suiButton1"))->click();
    } else if (change == QLatin1String("lock")) {
        lock(QStringLiteral("Jihlava"));
    } else if (change == QLatin1String("measure")) {
        m_desk->measure();
        QTRY_VERIFY_WITH_TIMEOUT(!prehld()->isMeasuring(), 20000);
        // Measuring the optimised order again gives its 375 km.
        QCOMPARE(labelText(prehld(), "Label5"), QStringLiteral("cca:  375 km"));
    }
    // The order after the change, which a dropped undo must leave as it is.
    const QStringList now = overview().prehlos();
    QCOMPARE(undo->isEnabled(), lasts);
    undo->trigger();
    QCOMPARE(overview().prehlos(), lasts ? (QStringList{"201", "101", "401"}) : now);
    QVERIFY(prompts().texts().isEmpty());
}

QTEST_MAIN(TestPrehld)
#include "tst_prehld.moc"
