#pragma once
// The vehicles in mapa_vozidla, shared by every dispatcher of the database.
// Two dispatchers may change them at once: a name taken meanwhile is refused
// by the table itself, a vehicle removed meanwhile is neither changed nor
// made again, and one changed meanwhile is not changed back unseen; each is
// said in words the dispatcher can act on.

#include "app/Database.h"
#include "app/Error.h"
#include "app/SessionTable.h"
#include "selection/Vehicle.h"

#include <QList>

#include <optional>

namespace trasovka {

// A change the database did not take, said in the dialog's words.
class VehicleRefused : public Error {
public:
    enum class Reason { NameTaken, Gone, Changed };
    VehicleRefused(Reason reason, const QString &message) : Error(message), m_reason(reason) {}
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

struct TotalUnit;

class VehicleStore {
public:
    explicit VehicleStore(DbConnection &connection) : m_connection(connection) {}

    // A name each (required, unique without regard to case, as the table's
    // collation compares), a registration and a capacity for each unit that
    // has a total (NULL: no limit in that unit).
    static constexpr int kNameLength = 40;
    static constexpr int kRegistrationLength = 15;
    // Capacities are decimal(12,3): nine digits before the comma, three after.
    static constexpr int kCapacityDecimals = 3;
    // The column of a unit's capacity: "kapacita_t" for T.
    static QString capacityColumn(const TotalUnit &unit);
    // mapa_vozidla. A table made before a unit had a total gets its
    // capacity column: its vehicles have no limit there, and the rows keep
    // their values.
    static SessionTable table();

    // Every vehicle, by name. Throws DbError.
    QList<Vehicle> list();
    std::optional<Vehicle> find(qint64 id);
    // Stores a new vehicle and returns its id. A name another vehicle has
    // raises VehicleRefused (NameTaken).
    qint64 add(const Vehicle &vehicle);
    // Stores the vehicle as changed from what was read (before, the same
    // id): VehicleRefused (Gone) when nobody has it any more, (Changed) when
    // someone else changed it since it was read, (NameTaken) for another
    // vehicle's name.
    void update(const Vehicle &before, const Vehicle &after);
    // False when it was gone already.
    bool remove(qint64 id);

    // The rows of Units::totals() whose capacity column the table lacks: a
    // table from before the unit had a total, on a server that refused to
    // add the column (no right to alter tables). Their capacities are
    // neither written nor read: no limit there.
    QList<int> unitsWithoutColumn();
    // What the dialog says of them, a sentence each ("Kapacitu v jednotce L
    // nelze uložit: tabulka vozidel nemá sloupec kapacita_l."); empty when
    // the table has every column.
    QString unitsWithoutColumnText();

private:
    // "`nazev` = "...", `spz` = "...", `kapacita_t` = 24.000, ...", joined
    // by the separator; with "<=>" and " and " the vehicle's values are a
    // condition that NULLs meet too.
    QString assignments(const Vehicle &vehicle, const QString &equals = QStringLiteral(" = "),
                        const QString &separator = QStringLiteral(", "));
    // Runs a statement that writes the vehicle; a name taken becomes VehicleRefused.
    void write(const QString &sql, const Vehicle &vehicle);
    QList<Vehicle> read(const QString &condition);
    qint64 single(const QString &sql);
    // The vehicle as the table can keep it: no limit in the units it has no column for.
    Vehicle storable(Vehicle vehicle);

    DbConnection &m_connection;
    // The table's columns, read once by the first statement that names them.
    std::optional<TableColumns> m_columns;
};

} // namespace trasovka
