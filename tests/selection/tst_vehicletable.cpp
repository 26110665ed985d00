// The vehicles' table as the session makes it: a capacity column for each
// unit with a total, also on a table an earlier program made, whose vehicles
// keep their values and have no limit in the new units.

#include "app/Database.h"
#include "app/DatabaseSession.h"
#include "app/Units.h"
#include "selection/VehicleStore.h"
#include "support/TestDatabase.h"

#include <QtTest>

using namespace trasovka;
using trasovka::test::TestDatabase;

namespace {

QString single(DbConnection &c, const QString &sql)
{
    return test::singleValue(c, sql);
}

} // namespace

class TestVehicleTable : public QObject {
    Q_OBJECT

private slots:
    void vehiclesGetAColumnForEachUnit_data();
    void vehiclesGetAColumnForEachUnit();
    void aTableThatCouldNotBeGivenAColumnStillTakesVehicles();
};

void TestVehicleTable::vehiclesGetAColumnForEachUnit_data()
{
    QTest::addColumn<bool>("existed");   // mapa_vozidla was made by an earlier program
    QTest::addColumn<QString>("before"); // its capacity columns then
    QTest::addColumn<QString>("rows");   // its vehicles after the first connection, T|VJ|L|KG
    QTest::newRow("a new database") << false << "" << "";
    QTest::newRow("made before the L and KG units had totals")
        << true << "kapacita_t decimal(12,3) DEFAULT NULL, kapacita_vj decimal(12,3) DEFAULT NULL"
        << "Avia|1AB 2345|24.500|<NULL>|<NULL>|<NULL> Tatra||<NULL>|12.000|<NULL>|<NULL>";
    QTest::newRow("made before any unit had a total") << true << "" << "";
}

void TestVehicleTable::vehiclesGetAColumnForEachUnit()
{
    QFETCH(bool, existed);
    QFETCH(QString, before);
    QFETCH(QString, rows);
    TestDatabase db;
    if (existed) {
        DbConnection admin(db.params());
        admin.execute("CREATE TABLE mapa_vozidla (id int(11) NOT NULL AUTO_INCREMENT, nazev varchar(40) NOT NULL, "
                      "spz varchar(15) NOT NULL DEFAULT '', " + (before.isEmpty() ? QString() : before + ", ")
                      + "PRIMARY KEY (id), UNIQUE KEY nazev (nazev)) ENGINE=InnoDB DEFAULT CHARSET=cp1250");
        if (!before.isEmpty())
            admin.execute("insert into mapa_vozidla (nazev, spz, kapacita_t, kapacita_vj) values "
                          "('Avia', '1AB 2345', 24.5, NULL), ('Tatra', '', NULL, 12)");
    }
    DbConnection c(db.params());
    c.setSessionSetup(DatabaseSession::setup({VehicleStore::table()}));
    const auto columns = [&c] {
        return single(c, "select group_concat(concat(column_name, ' ', column_type, ' ', is_nullable) "
                         "order by ordinal_position separator ', ') from information_schema.columns "
                         "where table_schema = database() and table_name = 'mapa_vozidla'");
    };
    QStringList expected{"id int(11) NO", "nazev varchar(40) NO", "spz varchar(15) NO"};
    for (const TotalUnit &unit : Units::totals())
        expected.append(VehicleStore::capacityColumn(unit) + " decimal(12,3) YES");
    QCOMPARE(columns(), expected.join(", "));
    // The rows keep their values; a unit new to the table has no limit.
    QCOMPARE(single(c, "select ifnull(group_concat(concat_ws('|', nazev, spz, ifnull(kapacita_t, '<NULL>'), "
                       "ifnull(kapacita_vj, '<NULL>'), ifnull(kapacita_l, '<NULL>'), ifnull(kapacita_kg, '<NULL>')) "
                       "order by nazev separator ' '), '') from mapa_vozidla"),
             rows);
    // The next opening leaves the table as it is.
    c.disconnect();
    c.execute("do 1");
    QCOMPARE(columns(), expected.join(", "));

    // A name is the vehicle's own, whatever the case it is written in.
    c.execute("insert into mapa_vozidla set nazev = \"Liaz\", spz = \"\"");
    try {
        c.execute("insert into mapa_vozidla set nazev = \"LIAZ\", spz = \"\"");
        QFAIL("a second LIAZ was taken");
    } catch (const DbError &e) {
        QCOMPARE(e.code(), 1062u);
    }
}

// A dispatcher who may not change tables, on a table made before the L
// unit had a total: vehicles are added and changed with the capacities the
// table has columns for, and the unit it lacks is named.
void TestVehicleTable::aTableThatCouldNotBeGivenAColumnStillTakesVehicles()
{
    TestDatabase db;
    DbParams clerk = db.params();
    clerk.user = QStringLiteral("v_%1").arg(QCoreApplication::applicationPid());
    clerk.password = QStringLiteral("Heslo-1");
    DbConnection admin(db.params());
    admin.execute("CREATE TABLE mapa_vozidla (id int(11) NOT NULL AUTO_INCREMENT, nazev varchar(40) NOT NULL, "
                  "spz varchar(15) NOT NULL DEFAULT '', kapacita_t decimal(12,3) DEFAULT NULL, "
                  "kapacita_vj decimal(12,3) DEFAULT NULL, kapacita_kg decimal(12,3) DEFAULT NULL, "
                  "PRIMARY KEY (id), UNIQUE KEY nazev (nazev)) ENGINE=InnoDB DEFAULT CHARSET=cp1250");
    admin.execute(QStringLiteral("create or replace user '%1'@'127.0.0.1' identified by '%2'").arg(clerk.user, clerk.password));
    admin.execute(QStringLiteral("grant select, insert, update, delete, create on `%1`.* to '%2'@'127.0.0.1'")
                      .arg(db.name(), clerk.user));
    const auto dropUser = qScopeGuard([&] { admin.execute(QStringLiteral("drop user '%1'@'127.0.0.1'").arg(clerk.user)); });

    DbConnection c(clerk);
    c.setSessionSetup(DatabaseSession::setup({VehicleStore::table()}));
    const int litres = Units::totalIndex(QStringLiteral("L"));
    QVERIFY(litres >= 0);
    QList<std::optional<long double>> capacities;
    for (int unit = 0; unit < Units::totals().size(); ++unit)
        capacities.append(100.0L * (unit + 1));

    VehicleStore store(c);
    QCOMPARE(store.unitsWithoutColumn(), QList<int>{litres});
    QCOMPARE(store.unitsWithoutColumnText(),
             QStringLiteral("Kapacitu v jednotce L nelze uložit: tabulka vozidel nemá sloupec kapacita_l."));
    const qint64 id = store.add(Vehicle{0, QStringLiteral("Avia"), QStringLiteral("1AB 2345"), capacities});
    QVERIFY(id > 0);
    QList<std::optional<long double>> kept = capacities;
    kept[litres] = std::nullopt;
    QCOMPARE(store.list(), QList<Vehicle>{(Vehicle{id, QStringLiteral("Avia"), QStringLiteral("1AB 2345"), kept})});

    Vehicle changed = store.list().first();
    changed.registration = QStringLiteral("2BC 3456");
    changed.capacities = capacities;
    changed.capacities[0] = 24.5L;
    VehicleStore(c).update(store.list().first(), changed);
    kept[0] = 24.5L;
    QCOMPARE(VehicleStore(c).list(), QList<Vehicle>{(Vehicle{id, QStringLiteral("Avia"), QStringLiteral("2BC 3456"), kept})});
    QCOMPARE(single(c, "select count(*) from information_schema.columns where table_schema = database() "
                       "and table_name = 'mapa_vozidla' and column_name = 'kapacita_l'"),
             QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestVehicleTable)
#include "tst_vehicletable.moc"
