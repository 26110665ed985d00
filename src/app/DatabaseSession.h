#pragma once
// What the program's one connection runs before any window's statement: the
// character set, a session the program's statements can rely on whatever the
// server's own settings are, and the program's own tables.

#include <QString>
#include <QStringList>

namespace trasovka {

class DbConnection;
struct TotalUnit;

namespace DatabaseSession {

// "set names cp1250".
QString namesStatement();

// The sql_mode flags that change what the program's statements mean, and the
// server's grouped modes that would switch such flags on again when the list
// is set back (ANSI brings ANSI_QUOTES, TRADITIONAL and ORACLE their own).
QStringList unsupportedModes();
// The server's mode list without the unsupported ones, in its own order.
QString supportedModes(const QString &serverModes);
// The unsupported modes of a list, as the server wrote them.
QStringList unsupportedIn(const QString &modes);
// Why the program refuses a session whose modes could not be cleared.
QString unsupportedModesText(const QStringList &modes);

// Raises the session's limit on GROUP_CONCAT results, which would otherwise
// cut a place's list of document ids short.
QString groupConcatStatement();
// The table of saved lists, created when missing, as lines of one statement.
QStringList savedListTableLines();
// Its columns in their order, as "select *" gives them: read off the lines above.
QStringList savedListColumns();
// The table of road distances already asked of a distance provider, shared
// by everyone who plans tours from this database: one row per provider, leg
// and direction.
QStringList legCacheTableLines();
// Gives a table of road distances made before providers were told apart its
// provider column, the legs it holds counting as the Distance Matrix's.
void addLegProviders(DbConnection &connection);

// Places the dispatchers put on the map by hand, by postal code: they count
// before the enterprise's psc_gps (which the program leaves as it is), and
// the geocoding run never asks for them. Who placed one and when.
QStringList manualPlaceTableLines();

// The vehicles every dispatcher of the database plans tours for: a name each
// (required, unique without regard to case, as the table's collation
// compares), a registration and a capacity for each unit that has a total
// (NULL: no limit in that unit).
constexpr int kVehicleNameLength = 40;
constexpr int kRegistrationLength = 15;
// Capacities are decimal(12,3): nine digits before the comma, three after.
constexpr int kCapacityDecimals = 3;
QStringList vehicleTableLines();
// The column of a unit's capacity: "kapacita_t" for T.
QString capacityColumn(const TotalUnit &unit);
// Adds the capacity column of each unit the table lacks (a unit with a total
// added since the table was made): its vehicles have no limit there, and
// the rows keep their values.
void addCapacityColumns(DbConnection &connection);

// The widest document label the overview can make of the enterprise system's
// columns: a note or order number, "?" when there is none, "/" and the dealer.
int neededLabelWidth(DbConnection &connection);
// How many characters mapa_vyber.cislodokla takes on this database; 0 when
// the table is not there.
int savedLabelWidth(DbConnection &connection);
// Widens mapa_vyber.cislodokla to neededLabelWidth() when it is narrower.
// Stored rows keep their values. A database that refuses the change is left
// as it is (the printout then refuses the labels that do not fit).
void widenSavedLabels(DbConnection &connection);

// Character set and session settings. Throws DbError when a mode the program
// cannot run under stays set.
void prepare(DbConnection &connection);
// prepare() and the program's tables: what the program's connection runs
// once it is open, the first time it opens.
void start(DbConnection &connection);

} // namespace DatabaseSession
} // namespace trasovka
