// A vehicle as the dispatcher types it, checked before it is stored, and the
// load of a tour against the vehicle's capacities: the totals' captions and
// the question asked before printing. Run under C and a Czech locale too.

#include "selection/Overview.h"
#include "selection/VehicleInput.h"
#include "selection/VehicleLoad.h"

#include <QSignalSpy>
#include <QtTest>

#include <optional>

using namespace trasovka;

namespace {

using Capacities = QList<std::optional<long double>>;

// Builds a Vehicle with an empty registration. The id defaults to 1, the same id that
// vehicleAsTyped gives Avia, so a vehicle made here without an id is Avia when it is compared with
// the stored list.
Vehicle vehicle(const QString &name, const Capacities &capacities, qint64 id = 1)
{
    return Vehicle{id, name, QString(), capacities};
}

// Only the id, mnozstvi and mj differ between rows. The other fields are fixed, so the totals
// depend on the quantity and unit alone.
OverviewRow row(const QString &id, const QString &mnozstvi, const QString &mj)
{
    return OverviewRow{mnozstvi, mj, id, QStringLiteral("24067"), QStringLiteral("D01"), QString(),
                       QStringLiteral("Jihlava"), QStringLiteral("49.39,15.59")};
}

} // namespace

// Registers these types with Qt's metatype system so that QTest::addColumn and QFETCH can carry
// them through the data rows.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(Capacities)
Q_DECLARE_METATYPE(QList<long double>)

class TestVehicles : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs each slot once for every row that its *_data slot of the same name adds.
    void capacityAsTyped_data();
    void capacityAsTyped();
    void capacityShownReadsBackTheSame();
    void vehicleAsTyped_data();
    void vehicleAsTyped();

    void unitsOverCapacity_data();
    void unitsOverCapacity();
    void captionsShowTheCapacityOnlyWhereThereIsOne();
    void choosingAVehicleIsNotAChangeOfTheTour();
};

// Accepted forms are a decimal comma, blanks or non-breaking blanks between groups of three
// digits, and blanks around the number. Empty or blank text means no limit. Each refused form
// comes with the words that must follow the quoted input in the refusal.
void TestVehicles::capacityAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<std::optional<double>>("value"); // none: no limit
    QTest::addColumn<QString>("why");                 // the start of the refusal after "Kapacita v jednotce T „…“"

    const std::optional<double> none;
    QTest::newRow("whole") << "24" << true << std::optional<double>(24) << "";
    QTest::newRow("decimal comma") << "24,5" << true << std::optional<double>(24.5) << "";
    QTest::newRow("thousands") << "1 000,250" << true << std::optional<double>(1000.25) << "";
    QTest::newRow("non-breaking blank") << "1\u00a0000" << true << std::optional<double>(1000) << "";
    QTest::newRow("the program's own pattern") << "1234 567,891" << true << std::optional<double>(1234567.891) << "";
    QTest::newRow("blanks around") << "  7,25 " << true << std::optional<double>(7.25) << "";
    QTest::newRow("zero") << "0" << true << std::optional<double>(0) << "";
    QTest::newRow("empty is no limit") << "" << true << none << "";
    QTest::newRow("blanks are no limit") << "   " << true << none << "";
    // The table's decimal(12,3) columns keep 12 − 3 = 9 digits before the comma, so 999 999
    // 999,999 is the largest value taken and 1 000 000 000 is refused.
    QTest::newRow("the largest") << "999 999 999,999" << true << std::optional<double>(999999999.999) << "";

    QTest::newRow("decimal point") << "24.5" << false << none << " má desetinnou tečku";
    QTest::newRow("negative") << "-1" << false << none << " je záporná";
    QTest::newRow("negative with a comma") << "-0,5" << false << none << " je záporná";
    QTest::newRow("letters") << "abc" << false << none << " není číslo";
    QTest::newRow("unit typed along") << "24 t" << false << none << " není číslo";
    // A blank between digits is only taken as a separator of three-digit groups, so "10 00" is not
    // a number.
    QTest::newRow("blank in the middle of a group") << "10 00" << false << none << " není číslo";
    QTest::newRow("comma without decimals") << "24," << false << none << " není číslo";
    QTest::newRow("two commas") << "1,2,3" << false << none << " není číslo";
    // Only three decimals are kept, so a fourth is refused rather than rounded away.
    QTest::newRow("four decimals") << "24,5678" << false << none << " má víc než tři desetinná místa";
    QTest::newRow("too large for the table") << "1 000 000 000" << false << none << " je větší, než databáze pojme";
}

// readCapacity returns an optional inside an optional. The outer one is empty when the text is
// refused, and the reason is filled in. The inner one is empty when the text sets no limit.
void TestVehicles::capacityAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    QFETCH(std::optional<double>, value);
    QFETCH(QString, why);
    QString reason;
    // The unit passed here, "T", is the unit named in the lead of the refusal.
    const auto read = VehicleInputs::readCapacity(typed, QStringLiteral("T"), &reason);
    QCOMPARE(read.has_value(), taken);
    if (taken) {
        QVERIFY(reason.isEmpty());
        QCOMPARE(read->has_value(), value.has_value());
        if (value)
            QCOMPARE(double(**read), *value);
        return;
    }
    // The refusal quotes what was typed, says what is wrong and, except for
    // the limits of the table, what is expected.
    const QString lead = QStringLiteral("Kapacita v jednotce T „%1“").arg(typed.trimmed());
    QVERIFY2(reason.startsWith(lead + why), qPrintable(reason));
    // Refusals for too many decimals or a value too large for the table carry no hint about the
    // expected format, so this check skips them.
    if (why == QLatin1String(" má desetinnou tečku") || why == QLatin1String(" je záporná")
        || why == QLatin1String(" není číslo"))
        QVERIFY2(reason.contains(QStringLiteral("Zadejte nezáporné číslo s desetinnou čárkou")), qPrintable(reason));
}

// Each capacity must survive a round trip. The text capacityText makes has to be accepted by
// readCapacity and give the same text again.
void TestVehicles::capacityShownReadsBackTheSame()
{
    for (const long double capacity : {0.0L, 5.0L, 24.5L, 1000.25L, 1234567.891L, 999999999.999L}) {
        const QString shown = VehicleInputs::capacityText(capacity);
        QString why;
        const auto read = VehicleInputs::readCapacity(shown, QStringLiteral("KG"), &why);
        // Checking both layers proves the text was accepted and read as a limit, not as "no
        // limit".
        QVERIFY2(read && *read, qPrintable(shown + u' ' + why));
        QCOMPARE(VehicleInputs::capacityText(**read), shown);
    }
    // Three decimals are always shown, so 24.5 becomes "24,500".
    QCOMPARE(VehicleInputs::capacityText(24.5L), QStringLiteral("24,500"));
    // No limit shows as empty text, which readCapacity in turn reads back as no limit.
    QCOMPARE(VehicleInputs::capacityText(std::nullopt), QString());
}

// field names the input the refusal points at: kName, kRegistration, or the index of a capacity
// among T, VJ, L and KG.
void TestVehicles::vehicleAsTyped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("registration");
    QTest::addColumn<QStringList>("capacities");
    QTest::addColumn<qint64>("id"); // 0: a new vehicle
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message"); // its start; empty when taken

    // Avia (id 1) and Tatra (id 2) are there already.
    const QStringList none{"", "", "", ""};
    const int name = VehicleCheck::kName;
    QTest::newRow("new") << "  Liaz " << "1AB 2345" << QStringList{"24", "", "", "1 000"} << qint64(0) << name << "";
    QTest::newRow("empty name") << "" << "" << none << qint64(0) << name << "Zadejte název vozidla";
    QTest::newRow("blank name") << "   " << "" << none << qint64(0) << name << "Zadejte název vozidla";
    QTest::newRow("another's name") << "Avia" << "" << none << qint64(0) << name << "Vozidlo s názvem „Avia“ už v seznamu je";
    // Tatra (id 2) may not take Avia's name. The clash ignores case and the trailing blank, and
    // the message quotes the stored spelling.
    QTest::newRow("another's name in capitals") << "AVIA " << "" << none << qint64(2) << name
                                                << "Vozidlo s názvem „Avia“ už v seznamu je";
    // The id being edited is left out of the clash, so Avia may write its own name in capitals.
    QTest::newRow("its own name in capitals") << "AVIA" << "" << none << qint64(1) << name << "";
    // 41 characters is one more than the 40 that the name's varchar(40) column holds.
    QTest::newRow("name too long") << QString(41, u'x') << "" << none << qint64(0) << name
                                   << "Název vozidla může mít nejvýše 40 znaků, zadaný má 41.";
    QTest::newRow("name the database cannot keep") << "Avia \u2708" << "" << none << qint64(0) << name
                                                   << "Název vozidla obsahuje znak „\u2708“, který databáze neuloží.";
    // This registration is 17 characters long, against a limit of 15.
    QTest::newRow("registration too long") << "Liaz" << "1AB 2345 678 9012" << none << qint64(0)
                                           << int(VehicleCheck::kRegistration) << "SPZ může mít nejvýše 15 znaků";
    // Field 2 is the third capacity, in unit L. The fourth capacity, "abc", is also refused, but
    // the message is about L, so the check reports the first capacity it refuses.
    QTest::newRow("third capacity refused") << "Liaz" << "" << QStringList{"24", "5", "24.5", "abc"} << qint64(0) << 2
                                            << "Kapacita v jednotce L „24.5“ má desetinnou tečku";
}

void TestVehicles::vehicleAsTyped()
{
    QFETCH(QString, name);
    QFETCH(QString, registration);
    QFETCH(QStringList, capacities);
    QFETCH(qint64, id);
    QFETCH(int, field);
    QFETCH(QString, message);
    const QList<Vehicle> there{vehicle(QStringLiteral("Avia"), {24.0L}, 1), vehicle(QStringLiteral("Tatra"), {}, 2)};
    // The id is 0 for a new vehicle, or the id of the vehicle being edited, whose own name does
    // not count as a clash.
    const VehicleCheck checked = VehicleInputs::check({name, registration, capacities}, there, id);
    QCOMPARE(checked.ok(), message.isEmpty());
    QVERIFY2(checked.ok() || checked.message.startsWith(message), qPrintable(checked.message));
    if (!checked.ok()) {
        QCOMPARE(checked.field, field);
        return;
    }
    QCOMPARE(checked.vehicle.id, id);
    QCOMPARE(checked.vehicle.name, name.trimmed());
    QCOMPARE(checked.vehicle.registration, registration.trimmed());
    // The checked vehicle holds one capacity for each unit with a total.
    QCOMPARE(checked.vehicle.capacities.size(), Units::totals().size());
    // The texts are compared rather than the values, so "no limit" and a number compare the same
    // way.
    for (int unit = 0; unit < capacities.size(); ++unit)
        QCOMPARE(VehicleInputs::capacityText(checked.vehicle.capacity(unit)),
                 VehicleInputs::capacityText(*VehicleInputs::readCapacity(capacities.at(unit), {}, nullptr)));
}

// The same load of 25 T, 3 VJ, 0 L and 1500 KG is checked against each row's capacities. Units
// past the end of a shorter capacity list have no limit.
void TestVehicles::unitsOverCapacity_data()
{
    QTest::addColumn<Capacities>("capacities");
    QTest::addColumn<QList<long double>>("totals"); // T, VJ, L, KG
    QTest::addColumn<QString>("question");          // empty: the load fits

    const QList<long double> load{25.0L, 3.0L, 0.0L, 1500.0L};
    QTest::newRow("T over") << Capacities{24.0L} << load
                            << "Náklad překračuje kapacitu vozidla Avia: T 25,000 z 24,000. Pokračovat?";
    QTest::newRow("T and KG over, VJ within")
        << Capacities{24.0L, 5.0L, std::nullopt, 1000.0L} << load
        << "Náklad překračuje kapacitu vozidla Avia: T 25,000 z 24,000, KG 1 500,000 z 1 000,000. Pokračovat?";
    // A load equal to the capacity fits, including 0 L against a limit of 0.
    QTest::newRow("exactly full") << Capacities{25.0L, 3.0L, 0.0L, 1500.0L} << load << "";
    QTest::newRow("no limits") << Capacities{} << load << "";
    QTest::newRow("a limit of nothing, nothing loaded") << Capacities{std::nullopt, std::nullopt, 0.0L} << load << "";
    QTest::newRow("a limit of nothing, something loaded")
        << Capacities{std::nullopt, 0.0L} << load << "Náklad překračuje kapacitu vozidla Avia: VJ 3,000 z 0,000. Pokračovat?";
    // Sums of decimal quantities are not exact in binary; what shows as the
    // capacity is not over it.
    QTest::newRow("sum just above in binary") << Capacities{0.3L} << QList<long double>{0.1L + 0.2L, 0, 0, 0} << "";
    // The comparison keeps thousandths, so one thousandth over 24 is reported.
    QTest::newRow("a thousandth over") << Capacities{24.0L} << QList<long double>{24.001L, 0, 0, 0}
                                       << "Náklad překračuje kapacitu vozidla Avia: T 24,001 z 24,000. Pokračovat?";
}

void TestVehicles::unitsOverCapacity()
{
    QFETCH(Capacities, capacities);
    QFETCH(QList<long double>, totals);
    QFETCH(QString, question);
    const Vehicle avia = vehicle(QStringLiteral("Avia"), capacities);
    // overCapacity returns one Excess for each unit over its limit. An empty list means the load
    // fits and no question is asked.
    const QList<VehicleLoad::Excess> excess = VehicleLoad::overCapacity(avia, totals);
    QCOMPARE(excess.isEmpty(), question.isEmpty());
    if (!question.isEmpty())
        QCOMPARE(VehicleLoad::question(avia, excess), question);
}

void TestVehicles::captionsShowTheCapacityOnlyWhereThereIsOne()
{
    // Two rows give totals of 25 in T and 1500 in KG. VJ and L stay at zero.
    Overview overview;
    overview.append(row(QStringLiteral("1"), QStringLiteral("25"), QStringLiteral("T")));
    overview.append(row(QStringLiteral("2"), QStringLiteral("1500"), QStringLiteral("KG")));
    QStringList before;
    for (int unit = 0; unit < Units::totals().size(); ++unit)
        before.append(VehicleLoad::totalCaption(overview, unit));
    // The expected captions include their leading and trailing blanks exactly.
    QCOMPARE(before, (QStringList{" 25,000 T ", "0,000 VJ", "0,000 L ", "1 500,000 KG"}));

    // Units with a limit show the total over the capacity. VJ and L have no limit, so they keep
    // the caption they had without a vehicle.
    overview.setVehicle(vehicle(QStringLiteral("Avia"), {24.0L, std::nullopt, std::nullopt, 2000.0L}));
    QCOMPARE(VehicleLoad::totalCaption(overview, 0), QStringLiteral("25,000 / 24,000 T "));
    QCOMPARE(VehicleLoad::totalCaption(overview, 1), before.at(1));
    QCOMPARE(VehicleLoad::totalCaption(overview, 2), before.at(2));
    QCOMPARE(VehicleLoad::totalCaption(overview, 3), QStringLiteral("1 500,000 / 2 000,000 KG"));
    // This overload takes the vehicle and the totals from the overview itself.
    QCOMPARE(VehicleLoad::question(overview), QStringLiteral("Náklad překračuje kapacitu vozidla Avia: T 25,000 z 24,000. Pokračovat?"));
    // The same fill without the window, for whatever prints the tour.
    QStringList fills;
    // There is one Fill for each unit with a limit. share is total over capacity but goes no
    // higher than 1: 1500/2000 gives 0.75, while 25/24 shows as 1.00, and over marks the excess.
    for (const VehicleLoad::Fill &f : VehicleLoad::fills(overview))
        fills.append(QStringLiteral("%1 %2/%3 %4 %5")
                         .arg(Units::totals().at(f.unit).unit, VehicleLoad::quantityText(f.total),
                              VehicleLoad::quantityText(f.capacity), QString::number(double(f.share), 'f', 2),
                              f.over ? QStringLiteral("over") : QStringLiteral("within")));
    QCOMPARE(fills, (QStringList{"T 25,000/24,000 1.00 over", "KG 1 500,000/2 000,000 0.75 within"}));
    // VJ has no limit, so it has no fill.
    QVERIFY(!VehicleLoad::fill(overview, 1));

    // Removing the vehicle brings back the plain captions, leaves no fills and asks no question.
    overview.setVehicle(std::nullopt);
    QVERIFY(VehicleLoad::fills(overview).isEmpty());
    for (int unit = 0; unit < Units::totals().size(); ++unit)
        QCOMPARE(VehicleLoad::totalCaption(overview, unit), before.at(unit));
    QCOMPARE(VehicleLoad::question(overview), QString());
}

// Setting a vehicle emits vehicleChanged only when the vehicle's values differ from the current
// one. It never emits changed, the signal for a change of the tour.
void TestVehicles::choosingAVehicleIsNotAChangeOfTheTour()
{
    Overview overview;
    overview.append(row(QStringLiteral("1"), QStringLiteral("25"), QStringLiteral("T")));
    QSignalSpy changed(&overview, &Overview::changed);
    QSignalSpy vehicleChanged(&overview, &Overview::vehicleChanged);
    const Vehicle avia = vehicle(QStringLiteral("Avia"), {24.0L});
    overview.setVehicle(avia);
    overview.setVehicle(avia); // the same values: nothing to show anew
    QCOMPARE(vehicleChanged.count(), 1);
    Vehicle larger = avia;
    // Different capacities alone are enough to make the vehicle count as changed.
    larger.capacities = {30.0L};
    overview.setVehicle(larger);
    QCOMPARE(vehicleChanged.count(), 2);
    QCOMPARE(changed.count(), 0);
    // The vehicle stays for the next tour.
    overview.clear();
    // clear empties the tour but keeps the last vehicle set, with its new capacities.
    QCOMPARE(overview.vehicle(), std::optional<Vehicle>(larger));
}

// Runs the tests with a QCoreApplication, so no windowing system is needed.
QTEST_GUILESS_MAIN(TestVehicles)
#include "tst_vehicles.moc"
