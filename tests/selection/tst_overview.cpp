// The overview's entries and totals, and the number patterns they are written
// with. Run under the machine's locale and under LC_ALL=C and a Czech locale
// (see tests/CMakeLists.txt): the texts never change.

#include "app/NumberFormats.h"
#include "selection/Overview.h"
#include "selection/TourSheet.h"

#include <QSignalSpy>
#include <QtTest>

using namespace trasovka;

namespace {

const QString B = QStringLiteral(" "); // the pattern's blank, for readable rows

// Builds an entry row with defaults for everything but id, quantity and unit; the quantity is
// given as text, with a dot for decimals where it has any.
OverviewRow row(const QString &id, const QString &mnozstvi, const QString &mj, const QString &cislodokla = QStringLiteral("24067"),
                const QString &dealer = QStringLiteral("D01"), const QString &dokladd = QString(),
                const QString &posta = QStringLiteral("Jihlava"), const QString &gps = QStringLiteral("49.39,15.59"))
{
    // OverviewRow is filled in its own member order: quantity and unit first, the id third. That
    // is not the parameter order, and since every field is a QString, two swapped arguments would
    // still compile.
    return OverviewRow{mnozstvi, mj, id, cislodokla, dealer, dokladd, posta, gps};
}

// One change of the overview, written short: "+5:B" appends entry 5 of
// place B, "-2" removes entry 2, "v1" and "^1" move row 1 down and up,
// "lock:B" and "unlock:B", "arrange:B,A" and "optimise:B,A" put the places in
// that order (by hand or as an optimisation), "restore" goes back a step,
// "clear" empties it.
void change(Overview &o, const QString &step)
{
    // Everything after the first colon: "B" for "+5:B", "C,A,B" for "optimise:C,A,B", and empty
    // for steps without a colon such as "-2" or "v1".
    const QString argument = step.section(QLatin1Char(':'), 1);
    // An appended entry takes its id from between the sign and the colon. Every entry added here
    // weighs 1 T, under document 9 of dealer 05, with the place as its name and "<place>,1" as its
    // position, so fillFour's overview totals 4 T.
    if (step.startsWith(u'+'))
        o.append(row(step.mid(1).section(u':', 0, 0), QStringLiteral("1"), QStringLiteral("T"), QStringLiteral("9"),
                     QStringLiteral("05"), QString(), argument, argument + QStringLiteral(",1")));
    else if (step.startsWith(u'-'))
        o.removeFirst(step.mid(1));
    else if (step.startsWith(u'v'))
        o.moveDown(step.mid(1).toInt());
    else if (step.startsWith(u'^'))
        o.moveUp(step.mid(1).toInt());
    else if (step.startsWith(QLatin1String("lock:")))
        o.setLocked(argument, true);
    else if (step.startsWith(QLatin1String("unlock:")))
        o.setLocked(argument, false);
    else if (step.startsWith(QLatin1String("arrange:")))
        o.arrangeByPlace(argument.split(u','));
    else if (step.startsWith(QLatin1String("optimise:")))
        o.arrangeOptimised(argument.split(u','));
    else if (step == QLatin1String("restore"))
        o.restoreOrder();
    else if (step == QLatin1String("clear"))
        o.clear();
    else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
}

// Entries 1:A, 2:B, 3:C, 4:B.
void fillFour(Overview &o)
{
    // Ids 1 to 4 go to places A, B, C, B in that order, so B has two entries that are not next to
    // each other and form two separate stops.
    for (const char *step : {"+1:A", "+2:B", "+3:C", "+4:B"})
        change(o, QString::fromLatin1(step));
}

} // namespace

// QtTest runs each private slot as a test; a slot named X_data supplies the table of rows for X,
// which reads the current row with QFETCH.
class TestOverview : public QObject {
    Q_OBJECT

private slots:
    void quantityPattern_data();
    void quantityPattern();
    void distancePatterns_data();
    void distancePatterns();
    void quantityReadBack_data();
    void quantityReadBack();

    void entryTexts_data();
    void entryTexts();
    void totalsFollowAppendsAndRemovals();
    void otherUnitsAreListedButNotCounted();
    void sameIdTwiceCountsTwiceAndGoesOneAtATime();
    void removingAnUnknownIdChangesNothing();
    void labelsBeforeAndAfterClearing();
    void movesSwapEntriesAndKeepTotals();
    void stopMoves_data();
    void stopMoves();
    void arrangingKeepsEntriesOfOnePlaceTogether_data();
    void arrangingKeepsEntriesOfOnePlaceTogether();
    void listsNeverDriftApart();
    void aLockIsThePlaces_data();
    void aLockIsThePlaces();
    void lockingChangesNoTour();
    void oneStepBackUntilTheNextChange_data();
    void oneStepBackUntilTheNextChange();
    void sheetStopsTakeTheirRunsOfLines();
};

// Quantities come out with three decimals after a comma and a blank between thousands; below 1000
// a blank leads. The number is rounded before grouping, so 999.9996 becomes 1000 and reads "1
// 000,000". Only the last three digits of the whole part are set apart, so 1234567.891 reads "1234
// 567,891".
void TestOverview::quantityPattern_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << " 0,000";
    QTest::newRow("5") << 5.0 << " 5,000";
    QTest::newRow("12.5") << 12.5 << " 12,500";
    QTest::newRow("999.9996") << 999.9996 << "1 000,000";
    QTest::newRow("1500") << 1500.0 << "1 500,000";
    QTest::newRow("1234567.891") << 1234567.891 << "1234 567,891";
    QTest::newRow("2.0005 rounds up") << 2.0005 << " 2,001";
    QTest::newRow("thousand with zeros kept") << 1000.05 << "1 000,050";
}

void TestOverview::quantityPattern()
{
    QFETCH(double, number);
    QFETCH(QString, text);
    QCOMPARE(NumberFormats::quantity(number), text);
}

// Distances keep two decimals and lead with two blanks below 1000 and one above: 12.3 gives "
// 12,30" and 1234.5 gives " 1 234,50". The whole-kilometre form rounds to the nearest kilometre
// with one leading blank below 1000, so 1234.5 gives "1 235" and 0.045 gives " 0".
void TestOverview::distancePatterns_data()
{
    QTest::addColumn<double>("km");
    QTest::addColumn<QString>("distance");
    QTest::addColumn<QString>("whole");
    QTest::newRow("12.3") << 12.3 << "  12,30" << " 12";
    QTest::newRow("0") << 0.0 << "  0,00" << " 0";
    QTest::newRow("1234.5") << 1234.5 << " 1 234,50" << "1 235";
    QTest::newRow("123.4") << 123.4 << "  123,40" << " 123";
    QTest::newRow("1234.56") << 1234.56 << " 1 234,56" << "1 235";
    QTest::newRow("0.045") << 0.045 << "  0,05" << " 0";
}

void TestOverview::distancePatterns()
{
    QFETCH(double, km);
    QFETCH(QString, distance);
    QFETCH(QString, whole);
    QCOMPARE(NumberFormats::distance(km), distance);
    QCOMPARE(NumberFormats::wholeKm(km), whole);
}

// parseQuantity reads the quantity pattern back, including its grouping and leading blanks. Empty
// text, or text with anything after the number such as a unit, gives no value, and then the value
// column is not checked.
void TestOverview::quantityReadBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::addColumn<double>("value");
    QTest::newRow("small") << " 5,000" << true << 5.0;
    QTest::newRow("grouped") << "1 500,000" << true << 1500.0;
    QTest::newRow("large") << "1234 567,891" << true << 1234567.891;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("letters") << " 5,000 T" << false << 0.0;
}

void TestOverview::quantityReadBack()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QFETCH(double, value);
    // read has has_value like std::optional and is only dereferenced when a number is expected.
    const auto read = NumberFormats::parseQuantity(text);
    QCOMPARE(read.has_value(), number);
    if (number)
        QCOMPARE(double(*read), value);
}

// An entry's quantity text is the quantity pattern, a blank and the unit held to two characters:
// "T" is padded to "T ", "bal" is cut to "ba", and lower case stays. Its label is the document
// number and the dealer joined by a slash. With no document number the dokladd field is used
// instead, followed by "?", so "4711" gives "4711?/05".
void TestOverview::entryTexts_data()
{
    QTest::addColumn<QString>("mnozstvi");
    QTest::addColumn<QString>("mj");
    QTest::addColumn<QString>("cislodokla");
    QTest::addColumn<QString>("dokladd");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("label");
    QTest::newRow("tonnes") << "5.000" << "T" << "24067" << "" << " 5,000 T " << "24067/05";
    QTest::newRow("units of two letters") << "12.500" << "VJ" << "24068" << "" << " 12,500 VJ" << "24068/05";
    QTest::newRow("kilograms") << "1500" << "KG" << "24069" << "" << "1 500,000 KG" << "24069/05";
    QTest::newRow("long unit cut") << "2" << "bal" << "24070" << "" << " 2,000 ba" << "24070/05";
    QTest::newRow("unit keeps its case") << "2" << "ks" << "24071" << "" << " 2,000 ks" << "24071/05";
    QTest::newRow("no note number") << "1" << "t" << "" << "4711" << " 1,000 t " << "4711?/05";
}

void TestOverview::entryTexts()
{
    QFETCH(QString, mnozstvi);
    QFETCH(QString, mj);
    QFETCH(QString, cislodokla);
    QFETCH(QString, dokladd);
    QFETCH(QString, quantity);
    QFETCH(QString, label);
    Overview o;
    // Dealer 05 is passed explicitly so the label ends in "/05"; place and position keep the row
    // helper's defaults, which the last two checks expect.
    o.append(row(QStringLiteral("1201"), mnozstvi, mj, cislodokla, QStringLiteral("05"), dokladd));
    QCOMPARE(o.count(), 1);
    QCOMPARE(o.entries().first().quantityText(), quantity);
    QCOMPARE(o.entries().first().label(), label);
    QCOMPARE(o.entries().first().id, QStringLiteral("1201"));
    QCOMPARE(o.entries().first().place, QStringLiteral("Jihlava"));
    QCOMPARE(o.entries().first().gps, QStringLiteral("49.39,15.59"));
}

// Each counted unit has its own sum and label. A quantity adds to the total whose unit matches it
// without regard to case, so an entry in "kg" counts under KG. The KG label is written in
// capitals, while the entry's own text keeps "kg".
void TestOverview::totalsFollowAppendsAndRemovals()
{
    Overview o;
    // The spy is attached before the appends, so three appends must give exactly three changed
    // signals.
    QSignalSpy changed(&o, &Overview::changed);
    // No L entry is ever added, so the L label must stay exactly as it was on the empty overview.
    const QString lStart = o.totalLabel("L");
    o.append(row(QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("T")));
    o.append(row(QStringLiteral("2"), QStringLiteral("12.5"), QStringLiteral("VJ")));
    o.append(row(QStringLiteral("3"), QStringLiteral("1500"), QStringLiteral("kg")));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(o.prehl(), (QStringList{" 5,000 T ", " 12,500 VJ", "1 500,000 kg"}));
    QCOMPARE(o.totalLabel("T"), QStringLiteral(" 5,000 T "));
    QCOMPARE(o.totalLabel("VJ"), QStringLiteral(" 12,500 VJ"));
    QCOMPARE(o.totalLabel("KG"), QStringLiteral("1 500,000 KG"));
    QCOMPARE(o.totalLabel("L"), lStart);
    QCOMPARE(double(o.soucetkg()), 1500.0);

    QVERIFY(o.removeFirst(QStringLiteral("3")));
    // Removing the only KG entry brings the sum back to 0 and the label to " 0,000 KG", with the
    // pattern's leading blank.
    QCOMPARE(double(o.soucetkg()), 0.0);
    QCOMPARE(o.totalLabel("KG"), QStringLiteral(" 0,000 KG"));
    QCOMPARE(o.prehlos(), (QStringList{"1", "2"}));

    // A quantity of more decimals is counted whole and taken off whole:
    // the entry keeps its number, not the text it shows.
    o.append(row(QStringLiteral("4"), QStringLiteral("0.0004"), QStringLiteral("T")));
    // soucet is the T sum: 5 + 0.0004 = 5.0004, while the label still rounds to " 5,000 T ".
    QCOMPARE(double(o.soucet()), 5.0004);
    QCOMPARE(o.totalLabel("T"), QStringLiteral(" 5,000 T "));
    QVERIFY(o.removeFirst(QStringLiteral("4")));
    // Taking the entry off subtracts the same 0.0004, so the sum is exactly 5 again, not 5 minus
    // the rounded 0,000.
    QCOMPARE(double(o.soucet()), 5.0);
    QCOMPARE(o.totalLabel("T"), QStringLiteral(" 5,000 T "));
}

// Units outside Overview::totalUnits(), here "ks", still get a quantity text in prehl. No total
// moves when they are added or removed, and removing the only entry leaves the overview empty.
void TestOverview::otherUnitsAreListedButNotCounted()
{
    Overview o;
    o.append(row(QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("ks")));
    QCOMPARE(o.prehl(), QStringList{" 2,000 ks"});
    for (int u = 0; u < Overview::totalUnits().size(); ++u)
        QCOMPARE(double(o.total(u)), 0.0);
    QVERIFY(o.removeFirst(QStringLiteral("7")));
    for (int u = 0; u < Overview::totalUnits().size(); ++u)
        QCOMPARE(double(o.total(u)), 0.0);
    QVERIFY(o.isEmpty());
}

// Two entries may share an id, and both count: 2 + 1 + 2 = 5 T. removeFirst takes only the
// earliest one (document A1), so A2 stays and the sum drops by 2 to 3.
void TestOverview::sameIdTwiceCountsTwiceAndGoesOneAtATime()
{
    Overview o;
    o.append(row(QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("T"), QStringLiteral("A1")));
    o.append(row(QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("T"), QStringLiteral("B1")));
    o.append(row(QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("T"), QStringLiteral("A2")));
    QCOMPARE(double(o.soucet()), 5.0);
    QVERIFY(o.removeFirst(QStringLiteral("5")));
    QCOMPARE(o.prehldd(), (QStringList{"B1/D01", "A2/D01"}));
    QCOMPARE(double(o.soucet()), 3.0);
}

// removeFirst matches the id exactly, so "5 " with a trailing blank finds nothing. A failed
// removal returns false, emits no changed and leaves count and sum as they were. The spy is
// attached after the append so only the removal attempts are counted.
void TestOverview::removingAnUnknownIdChangesNothing()
{
    Overview o;
    o.append(row(QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("T")));
    QSignalSpy changed(&o, &Overview::changed);
    QVERIFY(!o.removeFirst(QStringLiteral("99")));
    QVERIFY(!o.removeFirst(QStringLiteral("5 ")));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(o.count(), 1);
    QCOMPARE(double(o.soucet()), 2.0);
}

// A fresh overview's labels start directly with the digit, "0,000 T ", while after an entry and
// clear() they carry the pattern's leading blank, " 0,000 T "; both forms are checked. One-letter
// units are padded to two characters either way.
void TestOverview::labelsBeforeAndAfterClearing()
{
    Overview o;
    QCOMPARE(o.totalLabel("T"), QStringLiteral("0,000 T "));
    QCOMPARE(o.totalLabel("VJ"), QStringLiteral("0,000 VJ"));
    QCOMPARE(o.totalLabel("L"), QStringLiteral("0,000 L "));
    QCOMPARE(o.totalLabel("KG"), QStringLiteral("0,000 KG"));
    o.append(row(QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("L")));
    o.clear();
    QVERIFY(o.isEmpty());
    QCOMPARE(o.totalLabel("T"), QStringLiteral(" 0,000 T "));
    QCOMPARE(o.totalLabel("VJ"), QStringLiteral(" 0,000 VJ"));
    QCOMPARE(o.totalLabel("L"), QStringLiteral(" 0,000 L "));
    QCOMPARE(o.totalLabel("KG"), QStringLiteral(" 0,000 KG"));
    // soucetl is the L sum, which clear() brings back to 0 after the 2 L entry.
    QCOMPARE(double(o.soucetl()), 0.0);
}

// moveDown(i) swaps rows i and i+1, and moveUp(i) swaps rows i and i-1. From 1 2 3, moveDown(0)
// gives 2 1 3 and moveUp(2) gives 2 3 1. A row at the edge or outside the list returns false and
// moves nothing, and the sum 1 + 2 + 3 = 6 T stays.
void TestOverview::movesSwapEntriesAndKeepTotals()
{
    Overview o;
    o.append(row(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("T"), QStringLiteral("A")));
    o.append(row(QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("T"), QStringLiteral("B")));
    o.append(row(QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("T"), QStringLiteral("C")));
    QVERIFY(o.moveDown(0));
    QCOMPARE(o.prehlos(), (QStringList{"2", "1", "3"}));
    QVERIFY(o.moveUp(2));
    QCOMPARE(o.prehlos(), (QStringList{"2", "3", "1"}));
    QVERIFY(!o.moveUp(0));
    QVERIFY(!o.moveDown(2));
    QVERIFY(!o.moveDown(-1));
    QVERIFY(!o.moveUp(7));
    QCOMPARE(o.prehlos(), (QStringList{"2", "3", "1"}));
    QCOMPARE(double(o.soucet()), 6.0);
}

// A stop is a run of consecutive entries at one place. moveStopUp and moveStopDown swap the run
// holding the given row with the whole neighbouring run and return the given row's new index, or
// -1 when there is no neighbour or no row. In the first case B's run at rows 1 and 2 changes
// places with C at row 3, giving A1 C4 B2 B3. Stops are numbered from 1 in order, so A, C, B read
// 1 2 3 3.
void TestOverview::stopMoves_data()
{
    QTest::addColumn<QString>("places"); // the place of entries 1, 2, 3 ... in their order
    QTest::addColumn<QString>("move");   // "stop^", "stopv", "line^", "linev" and the row
    QTest::addColumn<QString>("after");  // the entries' places and ids afterwards
    QTest::addColumn<int>("at");         // where the moved entry is then; -1: nothing moved
    QTest::addColumn<QString>("numbers"); // the stops' numbers of the rows afterwards
    // A stop of several lines moves whole, from whichever of its lines.
    QTest::newRow("middle stop down past one line") << "A B B C" << "stopv 1" << "A1 C4 B2 B3" << 2 << "1 2 3 3";
    QTest::newRow("from its last line") << "A B B C" << "stopv 2" << "A1 C4 B2 B3" << 3 << "1 2 3 3";
    QTest::newRow("middle stop up past one line") << "A B B C" << "stop^ 2" << "B2 B3 A1 C4" << 1 << "1 1 2 3";
    // B's one-line run goes before all three A lines, so B4 lands at row 0 and the three A lines
    // share stop number 2.
    QTest::newRow("past a stop of several lines") << "A A A B" << "stop^ 3" << "B4 A1 A2 A3" << 0 << "1 2 2 2";
    QTest::newRow("several past several") << "A A B B B" << "stopv 0" << "B3 B4 B5 A1 A2" << 3 << "1 1 1 2 2";
    QTest::newRow("first stop up: nothing") << "A A B" << "stop^ 1" << "A1 A2 B3" << -1 << "1 1 2";
    QTest::newRow("last stop down: nothing") << "A B B" << "stopv 1" << "A1 B2 B3" << -1 << "1 2 2";
    QTest::newRow("one stop only") << "A A" << "stopv 0" << "A1 A2" << -1 << "1 1";
    QTest::newRow("no row chosen") << "A B" << "stopv -1" << "A1 B2" << -1 << "1 2";
    // A place visited twice is two stops; moving one next to the other
    // makes them one.
    QTest::newRow("a place's two stops join") << "A B A" << "stop^ 2" << "A1 A3 B2" << 1 << "1 1 2";
    // Only A4's run moves, one step past C3, so it stays apart from A1 and four stops remain.
    QTest::newRow("only the run moves, not the place") << "A B C A" << "stop^ 3" << "A1 B2 A4 C3" << 2 << "1 2 3 4";
    // A single line leaves its stop.
    QTest::newRow("a line out of its stop") << "A B B C" << "linev 2" << "A1 B2 C4 B3" << 3 << "1 2 3 4";
    // B3 swaps with B2 inside its own stop, so the stops and their numbers stay as they were.
    QTest::newRow("a line within its stop") << "A B B C" << "line^ 2" << "A1 B3 B2 C4" << 1 << "1 2 2 3";
    QTest::newRow("a line at the edge") << "A B" << "line^ 0" << "A1 B2" << -1 << "1 2";
}

// Entry i+1 weighs i+1 T under document D(i+1) at the listed place, with a position whose first
// number grows by one per row. Ids are therefore the row numbers counted from 1 before the move.
// The first place is locked so the test can check that the lock follows the place.
void TestOverview::stopMoves()
{
    QFETCH(QString, places);
    QFETCH(QString, move);
    QFETCH(QString, after);
    QFETCH(int, at);
    QFETCH(QString, numbers);
    Overview o;
    const QStringList placeList = places.split(u' ');
    for (int i = 0; i < placeList.size(); ++i)
        o.append(row(QString::number(i + 1), QString::number(i + 1), QStringLiteral("T"), QStringLiteral("D%1").arg(i + 1),
                     QStringLiteral("05"), QString(), placeList.at(i), QStringLiteral("%1,15").arg(49 + i)));
    o.setLocked(placeList.first(), true);
    const long double total = o.soucet();
    QSignalSpy changed(&o, &Overview::changed);

    // The row is the second word of the move; "stopv -1" gives -1, a row that does not exist.
    const int from = move.section(u' ', 1).toInt();
    int moved = -1;
    // The character after "stop" or "line" is '^' or 'v'. moveUp and moveDown only report success,
    // so the new row of a line move is worked out as one above or one below.
    if (move.startsWith(QLatin1String("stop")))
        moved = move.at(4) == u'^' ? o.moveStopUp(from) : o.moveStopDown(from);
    else if (move.at(4) == u'^' ? o.moveUp(from) : o.moveDown(from))
        moved = move.at(4) == u'^' ? from - 1 : from + 1;
    QCOMPARE(moved, at);
    // A move that happens emits changed once; one that does not emits nothing.
    QCOMPARE(changed.size(), at < 0 ? 0 : 1);

    QStringList entries;
    for (const OverviewEntry &e : o.entries())
        entries << e.place + e.id;
    QCOMPARE(entries.join(u' '), after);
    if (at >= 0)
        QCOMPARE(o.entries().at(at).id, QString::number(from + 1));
    // stopNumbers holds one number per row: the number of the stop that row belongs to.
    QStringList stopNumbers;
    for (int number : o.stopNumbers())
        stopNumbers << QString::number(number);
    QCOMPARE(stopNumbers.join(u' '), numbers);
    // The numbers are the tour's: each stop's from the row where it begins.
    for (const TourStop &stop : o.tourStops())
        QCOMPARE(o.stopNumbers().at(stop.row - 1), stop.order);
    // The totals stay, and the lock goes with its place.
    QCOMPARE(double(o.soucet()), double(total));
    // lockedPlaces must still name only the first place.
    QCOMPARE(o.lockedPlaces(), QStringList{placeList.first()});
}

// arrangeByPlace puts the places in the given order and keeps each place's entries together in
// their previous order. Places not named follow in the order they first appear, and names with no
// entry are ignored. For A B A C B and order C A B, the ids become 4, then 1 3, then 2 5.
void TestOverview::arrangingKeepsEntriesOfOnePlaceTogether_data()
{
    QTest::addColumn<QStringList>("places"); // the place of entries 1, 2, 3 ...
    QTest::addColumn<QStringList>("order");  // the places as the tour visits them
    QTest::addColumn<QStringList>("ids");    // the entries afterwards
    QTest::newRow("places apart come together")
        << QStringList{"A", "B", "A", "C", "B"} << QStringList{"C", "A", "B"} << QStringList{"4", "1", "3", "2", "5"};
    QTest::newRow("same order, places joined")
        << QStringList{"A", "B", "A"} << QStringList{"A", "B"} << QStringList{"1", "3", "2"};
    QTest::newRow("places not named follow")
        << QStringList{"A", "B", "C", "B"} << QStringList{"C"} << QStringList{"3", "1", "2", "4"};
    QTest::newRow("unknown place ignored")
        << QStringList{"A", "B"} << QStringList{"X", "B", "A"} << QStringList{"2", "1"};
}

void TestOverview::arrangingKeepsEntriesOfOnePlaceTogether()
{
    QFETCH(QStringList, places);
    QFETCH(QStringList, order);
    QFETCH(QStringList, ids);
    Overview o;
    for (int i = 0; i < places.size(); ++i)
        o.append(row(QString::number(i + 1), QString::number(i + 1), QStringLiteral("T"), QStringLiteral("D%1").arg(i + 1),
                     QStringLiteral("05"), QString(), places.at(i), QStringLiteral("%1,15").arg(49 + i)));
    const QList<OverviewEntry> before = o.entries();
    QSignalSpy changed(&o, &Overview::changed);
    // arrangeByPlace must return true, and emit changed, exactly when the ids it starts from
    // differ from the ones expected afterwards.
    const bool moves = o.prehlos() != ids;
    QCOMPARE(o.arrangeByPlace(order), moves);
    QCOMPARE(o.prehlos(), ids);
    QCOMPARE(changed.size(), moves ? 1 : 0);
    // Each entry moved whole, and the totals stay.
    for (const OverviewEntry &e : o.entries())
        QVERIFY(before.contains(e));
    // Entry i+1 weighs i+1 T, so the sum is 1 + 2 + ... + n = n(n+1)/2, e.g. 15 T for five
    // entries.
    QCOMPARE(double(o.soucet()), places.size() * (places.size() + 1) / 2.0);
    // Arranging again in the same order changes nothing.
    QVERIFY(!o.arrangeByPlace(order));
}

// Six entries get ids 100, 101, 102, 100, 101, 102, and their document, place and position all
// carry the row number i. Removing the first 101 (i=1) leaves 0 2 3 4 5. moveUp(3) swaps i=4 with
// i=3, giving 0 2 4 3 5. Removing the first 100 (i=0) leaves 2 4 3 5.
void TestOverview::listsNeverDriftApart()
{
    Overview o;
    for (int i = 0; i < 6; ++i)
        o.append(row(QString::number(100 + i % 3), QString::number(i), QStringLiteral("T"), QStringLiteral("D%1").arg(i),
                     QStringLiteral("05"), QString(), QStringLiteral("P%1").arg(i), QStringLiteral("%1,1").arg(i)));
    o.removeFirst(QStringLiteral("101"));
    o.moveUp(3);
    o.removeFirst(QStringLiteral("100"));
    // prehl, prehlos, prehldd, prehlmisto and prehlgps are per-entry lists of quantity text, id,
    // label, place and position.
    const QStringList q = o.prehl(), ids = o.prehlos(), labels = o.prehldd(), places = o.prehlmisto(), gps = o.prehlgps();
    QCOMPARE(q.size(), o.count());
    for (int i = 0; i < o.count(); ++i) {
        // Every list's item i is entry i's: the number in each of them agrees.
        const QString n = labels.at(i).mid(1, 1);
        QCOMPARE(places.at(i), QStringLiteral("P") + n);
        QCOMPARE(gps.at(i), n + QStringLiteral(",1"));
        QCOMPARE(q.at(i), QStringLiteral(" %1,000 T ").arg(n));
        QCOMPARE(ids.at(i), QString::number(100 + n.toInt() % 3));
    }
}

// A lock belongs to a place name, not to rows. It stays through added, removed and moved entries
// while the place has any entry left, goes with the place's last entry, and does not come back
// when the place is chosen again. Locking a place with no entries locks nothing, and clear() drops
// every lock. In "moved by hand", v1 gives A C B B and v2 then swaps the two B entries.
void TestOverview::aLockIsThePlaces_data()
{
    QTest::addColumn<QStringList>("steps"); // after entries 1:A, 2:B, 3:C, 4:B and B locked
    QTest::addColumn<QStringList>("locked");
    QTest::addColumn<QStringList>("places"); // of the entries afterwards
    QTest::newRow("an entry added elsewhere") << QStringList{"+5:D"} << QStringList{"B"} << QStringList{"A", "B", "C", "B", "D"};
    QTest::newRow("an entry of another place removed") << QStringList{"-1"} << QStringList{"B"} << QStringList{"B", "C", "B"};
    QTest::newRow("one of the place's entries removed") << QStringList{"-2"} << QStringList{"B"} << QStringList{"A", "C", "B"};
    QTest::newRow("moved by hand, the lock with it") << QStringList{"v1", "v2"} << QStringList{"B"} << QStringList{"A", "C", "B", "B"};
    QTest::newRow("another place moved past it") << QStringList{"^2"} << QStringList{"B"} << QStringList{"A", "C", "B", "B"};
    QTest::newRow("the place's last entry removed") << QStringList{"-2", "-4"} << QStringList{} << QStringList{"A", "C"};
    QTest::newRow("gone and chosen again: no lock") << QStringList{"-2", "-4", "+5:B"} << QStringList{} << QStringList{"A", "C", "B"};
    QTest::newRow("a second place locked") << QStringList{"lock:C"} << QStringList{"B", "C"} << QStringList{"A", "B", "C", "B"};
    QTest::newRow("unlocked") << QStringList{"unlock:B"} << QStringList{} << QStringList{"A", "B", "C", "B"};
    QTest::newRow("a place not in the overview") << QStringList{"lock:X"} << QStringList{"B"} << QStringList{"A", "B", "C", "B"};
    QTest::newRow("cleared") << QStringList{"clear"} << QStringList{} << QStringList{};
}

void TestOverview::aLockIsThePlaces()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, locked);
    QFETCH(QStringList, places);
    Overview o;
    fillFour(o);
    // setLocked returns true here because B has entries and was not locked before.
    QVERIFY(o.setLocked(QStringLiteral("B"), true));
    for (const QString &step : steps)
        change(o, step);
    QCOMPARE(o.prehlmisto(), places);
    QCOMPARE(o.lockedPlaces(), locked);
    // isLocked must agree with lockedPlaces for every place still in the overview.
    for (const QString &place : places)
        QCOMPARE(o.isLocked(place), locked.contains(place));
}

// After an optimisation there is an order to step back to. setLocked returns true only when a lock
// really changes: locking A again, locking X with no entries, and unlocking C that was never
// locked all return false. locksChanged fires once per real change and changed never fires. The
// step back stays available, so locking does not count as a change of the tour.
void TestOverview::lockingChangesNoTour()
{
    Overview o;
    fillFour(o);
    change(o, QStringLiteral("optimise:C,A,B"));
    QSignalSpy changed(&o, &Overview::changed);
    QSignalSpy locks(&o, &Overview::locksChanged);
    QVERIFY(o.setLocked(QStringLiteral("A"), true));
    QVERIFY(!o.setLocked(QStringLiteral("A"), true));
    QVERIFY(!o.setLocked(QStringLiteral("X"), true));
    QVERIFY(!o.setLocked(QStringLiteral("C"), false));
    QCOMPARE(locks.size(), 1);
    QVERIFY(o.setLocked(QStringLiteral("A"), false));
    QCOMPARE(locks.size(), 2);
    QCOMPARE(changed.size(), 0);
    QVERIFY(o.canRestoreOrder());
    // The last entry of a locked place gone: the lock goes, and says so.
    QVERIFY(o.setLocked(QStringLiteral("C"), true));
    locks.clear();
    // Entry 3 is C's only entry; removing it ends C's lock, and locksChanged is emitted once for
    // that.
    QVERIFY(o.removeFirst(QStringLiteral("3")));
    QCOMPARE(locks.size(), 1);
    QVERIFY(o.lockedPlaces().isEmpty());
}

// arrangeOptimised keeps the order it replaced for one restoreOrder. Any change to the entries or
// their order drops it, even a move and its reverse, and so do arranging by hand and clear().
// Locking keeps it, and repeating the same optimisation keeps the earlier order. An optimisation
// to another order keeps 3 1 2 4, the order it replaced. A restore uses it up.
void TestOverview::oneStepBackUntilTheNextChange_data()
{
    QTest::addColumn<QStringList>("steps"); // after entries 1:A, 2:B, 3:C, 4:B optimised to C, A, B
    QTest::addColumn<QStringList>("back");  // the entries after a step back; empty: none to take
    QTest::newRow("nothing else") << QStringList{} << QStringList{"1", "2", "4", "3"};
    QTest::newRow("a place locked") << QStringList{"lock:A"} << QStringList{"1", "2", "4", "3"};
    QTest::newRow("optimised again, nothing shorter") << QStringList{"optimise:C,A,B"} << QStringList{"1", "2", "4", "3"};
    QTest::newRow("optimised again, another order") << QStringList{"optimise:B,C,A"} << QStringList{"3", "1", "2", "4"};
    QTest::newRow("an entry added") << QStringList{"+5:D"} << QStringList{};
    QTest::newRow("an entry removed") << QStringList{"-1"} << QStringList{};
    QTest::newRow("moved by hand") << QStringList{"v0"} << QStringList{};
    QTest::newRow("moved there and back") << QStringList{"v0", "^1"} << QStringList{};
    QTest::newRow("arranged otherwise") << QStringList{"arrange:A,B,C"} << QStringList{};
    QTest::newRow("one step only") << QStringList{"restore"} << QStringList{};
    QTest::newRow("cleared") << QStringList{"clear"} << QStringList{};
}

void TestOverview::oneStepBackUntilTheNextChange()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, back);
    Overview o;
    fillFour(o);
    QVERIFY(!o.canRestoreOrder());
    // The entries of B come together behind A, as an optimisation would.
    change(o, QStringLiteral("arrange:A,B,C"));
    // An arrangement by hand leaves nothing to step back to.
    QVERIFY(!o.canRestoreOrder());
    // The optimisation to C, A, B gives 3 1 2 4 and keeps 1 2 4 3 as the order to go back to.
    QVERIFY(o.arrangeOptimised({QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(o.prehlos(), (QStringList{"3", "1", "2", "4"}));
    for (const QString &step : steps)
        change(o, step);
    const QStringList now = o.prehlos();
    const double total = double(o.soucet());
    // canRestoreOrder and restoreOrder both follow whether a step back is expected. A restore
    // emits changed once, leaves the sums alone and leaves no second step back.
    QCOMPARE(o.canRestoreOrder(), !back.isEmpty());
    QSignalSpy changed(&o, &Overview::changed);
    QCOMPARE(o.restoreOrder(), !back.isEmpty());
    QCOMPARE(o.prehlos(), back.isEmpty() ? now : back);
    QCOMPARE(changed.size(), back.isEmpty() ? 0 : 1);
    QCOMPARE(double(o.soucet()), total);
    QVERIFY(!o.canRestoreOrder());
}

// TourSheet::make turns each run of same-place entries in the overview into a stop. It takes each
// line's customer and goods from a table keyed by entry id, and carries the store stop through
// unchanged.
void TestOverview::sheetStopsTakeTheirRunsOfLines()
{
    // Jihlava twice in a row, Brno, Jihlava again: three stops, the second
    // visit of Jihlava a stop of its own with only its own line.
    Overview o;
    // Entries 1 and 2 share the default place and document 100, entry 3 is at another place, and
    // entry 4 returns to the default place under document 300, so the runs give three stops.
    o.append(row(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("T"), QStringLiteral("100")));
    o.append(row(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("VJ"), QStringLiteral("100")));
    o.append(row(QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("T"), QStringLiteral("200"), QStringLiteral("D01"),
                 QString(), QStringLiteral("Brno"), QStringLiteral("49.19,16.60")));
    o.append(row(QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("T"), QStringLiteral("300")));
    // Entry 4 has no row in this table.
    const QHash<QString, LineDetails> details{
        {QStringLiteral("1"), {QStringLiteral("Agro Jihlava"), QStringLiteral("Pšenice ozimá")}},
        {QStringLiteral("2"), {QStringLiteral("Agro Jihlava"), QStringLiteral("Ječmen jarní")}},
        {QStringLiteral("3"), {QStringLiteral("ZD Brno"), QStringLiteral("Kukuřice")}},
    };
    const TourStop store{QStringLiteral("Sklad"), QStringLiteral("49.5,15.5"), 0, 0};
    const TourSheet sheet = TourSheet::make(o, store, details);
    QCOMPARE(sheet.store, store);
    QCOMPARE(sheet.stops.size(), 3);
    // The sheet's stops must match the overview's own tour stops.
    QCOMPARE(sheet.tourStops(), o.tourStops());
    QCOMPARE(sheet.stops.at(0).lines.size(), 2);
    // Both lines of the first stop share one customer and one document, and customers() and
    // documents() each list that value once.
    QCOMPARE(sheet.stops.at(0).customers(), QStringList{QStringLiteral("Agro Jihlava")});
    QCOMPARE(sheet.stops.at(0).documents(), QStringList{QStringLiteral("100/D01")});
    QCOMPARE(sheet.stops.at(0).lines.at(1).details.goods, QStringLiteral("Ječmen jarní"));
    QCOMPARE(sheet.stops.at(1).lines.size(), 1);
    QCOMPARE(sheet.stops.at(1).lines.at(0).entry.id, QStringLiteral("3"));
    QCOMPARE(sheet.stops.at(2).lines.size(), 1);
    QCOMPARE(sheet.stops.at(2).lines.at(0).entry.id, QStringLiteral("4"));
    // A line the document set no longer knows keeps its place, without details.
    QCOMPARE(sheet.stops.at(2).customers(), QStringList());
    QCOMPARE(sheet.stops.at(2).documents(), QStringList{QStringLiteral("300/D01")});
}

// QTEST_GUILESS_MAIN makes a main that runs every test slot under a QCoreApplication; the moc
// include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestOverview)
#include "tst_overview.moc"
