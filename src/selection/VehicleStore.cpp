/*
 * Keeps the vehicle list in the mapa_vozidla table, with one decimal capacity column for each unit
 * of Units::totals, and guards writes shared by several dispatchers. table describes the schema
 * and the columns an older table gets added; read turns rows back into Vehicle values; assignments
 * builds the column list for insert, for update and for the update's condition. Writes go through
 * write, which turns the server's duplicate-key refusal into VehicleRefused; update then asks
 * row_count and rereads the row to tell a vehicle gone, changed by someone else, or already as
 * asked. unitsWithoutColumn caches the table's columns in m_columns on first use.
 */
#include "selection/VehicleStore.h"

#include "app/DatabaseSession.h"
#include "app/Units.h"

#include <cmath>

namespace trasovka {

namespace {

// The server's "Duplicate entry" for a unique key.
constexpr unsigned kDuplicateKey = 1062;

QString quoted(const QString &name)
{
    // Czech quotation marks around a vehicle's name in the messages.
    return QStringLiteral("„") + name + QStringLiteral("“");
}

QString capacityDefinition(const TotalUnit &unit)
{
    // Example: for unit T this gives "`kapacita_t` decimal(12,3) DEFAULT NULL", the same text in
    // CREATE TABLE and in ADD COLUMN, so new and altered tables get alike columns.
    return QStringLiteral("`%1` decimal(12,%2) DEFAULT NULL").arg(VehicleStore::capacityColumn(unit)).arg(VehicleStore::kCapacityDecimals);
}

} // namespace

QString VehicleStore::capacityColumn(const TotalUnit &unit)
{
    // The name stands in statements as it is: only what an identifier may hold.
    QString column = QStringLiteral("kapacita_");
    // Lowercased first, then every character other than an ASCII letter, digit or underscore is
    // dropped: "T" gives "kapacita_t", "m³" gives "kapacita_m".
    for (const QChar c : unit.unit.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')
            column += c;
    }
    return column;
}

SessionTable VehicleStore::table()
{
    // Only the opening lines here; capacity columns, keys and engine are appended below, so
    // capacity columns come in the order of Units::totals.
    SessionTable table{QStringLiteral("mapa_vozidla"),
                       {
                           QStringLiteral("CREATE TABLE if not exists `mapa_vozidla` ("),
                           QStringLiteral("  `id` int(11) NOT NULL AUTO_INCREMENT,"),
                           QStringLiteral("  `nazev` varchar(%1) NOT NULL,").arg(kNameLength),
                           QStringLiteral("  `spz` varchar(%1) NOT NULL DEFAULT '',").arg(kRegistrationLength),
                       },
                       {},
                       // Read without the new unit: no limit there.
                       QStringLiteral("vehicles have no capacity in the units it lacks")};
    for (const TotalUnit &unit : Units::totals()) {
        // Every capacity line ends with a comma, since the PRIMARY KEY line always follows.
        table.createLines.append(QStringLiteral("  ") + capacityDefinition(unit) + QLatin1Char(','));
        // Each unit also gets an ADD COLUMN change under its column's name, for a table made
        // before that unit had a total.
        table.changes.append(TableChange::addColumn(capacityColumn(unit), QStringLiteral("ADD COLUMN ") + capacityDefinition(unit)));
    }
    table.createLines.append({
        QStringLiteral("  PRIMARY KEY (`id`),"),
        // Two dispatchers adding the same name at once: the server refuses the second.
        QStringLiteral("  UNIQUE KEY `nazev` (`nazev`)"),
        QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=cp1250;"),
    });
    return table;
}

QList<Vehicle> VehicleStore::read(const QString &condition)
{
    // condition is pasted between the table and the order as it stands, so it must begin with a
    // blank, as find's " where ..." does.
    DbQuery query(m_connection);
    // Every column: a capacity column the table could not be given yet is
    // read as no limit.
    query.add(QStringLiteral("select * from `mapa_vozidla`") + condition + QStringLiteral(" order by `nazev`, `id`"));
    query.open();
    QList<Vehicle> vehicles;
    for (query.first(); !query.eof(); query.next()) {
        Vehicle v;
        v.id = query.text(QStringLiteral("id")).toLongLong();
        v.name = query.text(QStringLiteral("nazev"));
        v.registration = query.text(QStringLiteral("spz"));
        for (const TotalUnit &unit : Units::totals()) {
            const QString column = capacityColumn(unit);
            // A column missing from the result and a NULL both give no limit; an entry is appended
            // for every unit either way, so capacities always has one per row of Units::totals.
            if (!query.hasField(column) || query.isNull(column)) {
                v.capacities.append(std::nullopt);
                continue;
            }
            // The server writes decimals with a point whatever the locale;
            // thousandths are what the column holds, and what the dialog reads.
            bool ok = false;
            const double value = query.text(column).toDouble(&ok);
            // Rounded to thousandths through llround: "24.500" gives exactly 24500/1000. Text that
            // does not read as a number also gives no limit.
            v.capacities.append(ok ? std::optional<long double>(std::llround(value * 1000) / 1000.0L) : std::nullopt);
        }
        vehicles.append(v);
    }
    return vehicles;
}

QList<Vehicle> VehicleStore::list()
{
    return read(QString());
}

std::optional<Vehicle> VehicleStore::find(qint64 id)
{
    const QList<Vehicle> found = read(QStringLiteral(" where `id` = ") + QString::number(id));
    // The id is the primary key, so at most one row comes back.
    return found.isEmpty() ? std::nullopt : std::optional<Vehicle>(found.first());
}

qint64 VehicleStore::single(const QString &sql)
{
    DbQuery query(m_connection);
    query.add(sql);
    query.open();
    // An empty result gives 0, else the first cell of the first row as a number.
    return query.isEmpty() ? 0 : query.cellText(0, 0).toLongLong();
}

QString VehicleStore::assignments(const Vehicle &vehicle, const QString &equals, const QString &separator)
{
    // Name and registration are escaped by the connection and put between double quotes.
    QStringList parts{
        QStringLiteral("`nazev`") + equals + QLatin1Char('"') + m_connection.escape(vehicle.name) + QLatin1Char('"'),
        QStringLiteral("`spz`") + equals + QLatin1Char('"') + m_connection.escape(vehicle.registration) + QLatin1Char('"'),
    };
    const QList<TotalUnit> &units = Units::totals();
    const QList<int> without = unitsWithoutColumn();
    for (int unit = 0; unit < units.size(); ++unit) {
        // A column the table lacks is left out of the statement, since naming an unknown column
        // would make the server refuse the whole statement.
        if (without.contains(unit))
            continue;
        // Written in fixed notation with kCapacityDecimals places: 24.5 becomes "24.500". No limit
        // becomes NULL, which "<=>" matches against NULL where "=" would not.
        const std::optional<long double> capacity = vehicle.capacity(unit);
        // A number the program wrote itself, with a point whatever the locale.
        parts.append(QLatin1Char('`') + capacityColumn(units.at(unit)) + QLatin1Char('`') + equals
                     + (capacity ? QString::number(double(*capacity), 'f', kCapacityDecimals)
                                 : QStringLiteral("NULL")));
    }
    return parts.join(separator);
}

void VehicleStore::write(const QString &sql, const Vehicle &vehicle)
{
    try {
        DbQuery query(m_connection);
        query.add(sql);
        query.execSql();
    } catch (const DbError &e) {
        // Any other database error passes on unchanged.
        if (e.code() != kDuplicateKey)
            throw;
        // The clash is found by the unique key on nazev, so the message names the vehicle being
        // written, not the row that holds the name.
        throw VehicleRefused(VehicleRefused::Reason::NameTaken,
                             QStringLiteral("Vozidlo s názvem %1 už v seznamu je (velká a malá písmena se neliší; "
                                            "mohl ho právě zadat jiný dispečer). Zvolte jiný název.")
                                 .arg(quoted(vehicle.name)));
    }
}

QList<int> VehicleStore::unitsWithoutColumn()
{
    // Read once: a column added to the table later is not seen by this store.
    if (!m_columns)
        m_columns = DatabaseSession::tableColumns(m_connection, QStringLiteral("mapa_vozidla"));
    QList<int> without;
    const QList<TotalUnit> &units = Units::totals();
    for (int unit = 0; unit < units.size(); ++unit) {
        // Compared by the derived column name, so this follows whatever capacityColumn makes of
        // the unit.
        if (!m_columns->contains(capacityColumn(units.at(unit))))
            without.append(unit);
    }
    return without;
}

QString VehicleStore::unitsWithoutColumnText()
{
    QStringList sentences;
    for (const int unit : unitsWithoutColumn()) {
        const TotalUnit &total = Units::totals().at(unit);
        sentences.append(QStringLiteral("Kapacitu v jednotce %1 nelze uložit: tabulka vozidel nemá sloupec %2.")
                             .arg(total.unit, capacityColumn(total)));
    }
    // Joined with single blanks; with no unit missing the text is empty.
    return sentences.join(u' ');
}

Vehicle VehicleStore::storable(Vehicle vehicle)
{
    for (const int unit : unitsWithoutColumn()) {
        // Skips units beyond the vehicle's own capacities instead of growing the list.
        if (unit < vehicle.capacities.size())
            vehicle.capacities[unit] = std::nullopt;
    }
    return vehicle;
}

qint64 VehicleStore::add(const Vehicle &vehicle)
{
    write(QStringLiteral("insert into `mapa_vozidla` set ") + assignments(vehicle), vehicle);
    // last_insert_id is kept per connection, so it is this insert's id as long as nothing else ran
    // on m_connection in between.
    return single(QStringLiteral("select last_insert_id()"));
}

// The condition repeats every value of before with "<=>", so the row changes only while it still
// holds what was read, NULL capacities included.
void VehicleStore::update(const Vehicle &before, const Vehicle &after)
{
    // Only the row as it was read is changed: what another dispatcher did
    // meanwhile is not undone without a word.
    write(QStringLiteral("update `mapa_vozidla` set ") + assignments(after) + QStringLiteral(" where `id` = ")
              + QString::number(before.id) + QStringLiteral(" and ")
              + assignments(before, QStringLiteral(" <=> "), QStringLiteral(" and ")),
          after);
    // row_count of the update just run on this connection: above zero, the row matched and now
    // holds after.
    if (single(QStringLiteral("select row_count()")) > 0)
        return;
    const std::optional<Vehicle> now = find(before.id);
    // No row by that id any more: removed since it was read.
    if (!now) {
        throw VehicleRefused(VehicleRefused::Reason::Gone,
                             QStringLiteral("Vozidlo %1 už v seznamu není: mezitím ho odebral jiný dispečer. Změny "
                                            "nebyly uloženy; chcete-li vozidlo přidat znovu, uložte ho jako nové.")
                                 .arg(quoted(before.name)));
    }
    // Rows changed: none also when they were as asked already.
    Vehicle asked = storable(after);
    // Id copied so only the values are compared; asked drops the capacities the table cannot keep,
    // as the reread row lacks them too.
    asked.id = now->id;
    if (*now == asked)
        return;
    // The row exists and differs from what was asked: someone else changed it; the message shows
    // the row as it is now.
    throw VehicleRefused(VehicleRefused::Reason::Changed,
                         QStringLiteral("Vozidlo %1 mezitím změnil jiný dispečer (teď je to %2). Změny nebyly "
                                        "uloženy. Seznam ukazuje vozidlo, jak je teď; uložíte-li formulář znovu, "
                                        "jeho změny přepíšete.")
                             .arg(quoted(before.name), quoted(now->caption())));
}

bool VehicleStore::remove(qint64 id)
{
    DbQuery query(m_connection);
    query.add(QStringLiteral("delete from `mapa_vozidla` where `id` = ") + QString::number(id));
    query.execSql();
    // The delete's own row count: false when no row had that id.
    return single(QStringLiteral("select row_count()")) > 0;
}

} // namespace trasovka
