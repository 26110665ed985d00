/*
 * Reads and writes postal codes placed by hand in mapa_psc_rucne and copies each change into the
 * document set's gps column. list() runs two grouped queries, first the places still without
 * coordinates and then those placed by hand, and turns each row into a Place with a reason text.
 * store() and revert() send their statements one after another through run(): first to the hand
 * table, then to the set. byHandText() turns the stored user and time into the text that list()
 * and placedBy() hand out.
 */
#include "map/ManualPlaces.h"

#include "app/Database.h"
#include "app/DocumentSet.h"

#include <QSysInfo>

namespace trasovka::ManualPlaces {

namespace {

// Each call builds a fresh query for one statement that returns no rows: replace, delete or
// update.
void run(DbConnection &connection, const QString &sql)
{
    DbQuery query(connection);
    query.add(sql);
    query.execSql();
}

// Between double quotes, as every value of the program: escape() keeps a
// value one literal there whatever the session's modes.
QString quoted(DbConnection &connection, const QString &value)
{
    return QLatin1Char('"') + connection.escape(value) + QLatin1Char('"');
}

// Only the first 19 characters are parsed, so a trailing fraction of seconds does not matter. The
// result is "name, d.M.yyyy" with no leading zeros; an unparsable time leaves just the name, with
// no comma.
QString byHandText(const QString &who, const QString &when)
{
    const QDateTime at = QDateTime::fromString(when.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return who + (at.isValid() ? QStringLiteral(", ") + at.toString(QStringLiteral("d.M.yyyy")) : QString());
}

} // namespace

// psc is the primary key, which is what lets store()'s replace keep a single row for each postal
// code.
SessionTable table()
{
    return {
        QStringLiteral("mapa_psc_rucne"),
        {
            QStringLiteral("CREATE TABLE if not exists `mapa_psc_rucne` ("),
            // As the document set carries it (delivery notes keep their blanks).
            QStringLiteral("  `psc` varchar(10) NOT NULL,"),
            QStringLiteral("  `gps` varchar(40) NOT NULL,"),
            QStringLiteral("  `umistil` varchar(100) NOT NULL DEFAULT '',"),
            QStringLiteral("  `umisteno` datetime NOT NULL,"),
            QStringLiteral("  PRIMARY KEY (`psc`)"),
            QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=cp1250;"),
        },
        {},
        {},
    };
}

QList<Place> list(DbConnection &connection)
{
    QList<Place> places;
    // The where clause passes only null or 'chyba' rows, and max() skips nulls. A code with one
    // null row and one 'chyba' row therefore gets gps 'chyba', and only a code whose rows are all
    // null gets null.
    DbQuery query(connection);
    // Grouped by postal code alone, every other column summed up: the
    // statement runs under ONLY_FULL_GROUP_BY too.
    query.add(MapObj::sql(u"select {odb_psc} as psc, min({odb_posta}) as posta, "
                          u"group_concat(distinct substring_index({ozn}, '|', 1) separator ', ') as doklady, "
                          u"group_concat(distinct {odb_podnik} separator ', ') as odberatele, "
                          u"max({gps}) as gps from {table} where {gps} is null or {gps} = 'chyba' "
                          u"group by {odb_psc} order by {odb_psc}"));
    query.open();
    // Both lists read the place the same way; the reason is each list's own.
    const auto row = [&query] {
        Place place;
        place.psc = query.text(QStringLiteral("psc")).trimmed();
        place.postOffice = query.text(QStringLiteral("posta")).trimmed();
        place.documents = query.text(QStringLiteral("doklady"));
        place.customers = query.text(QStringLiteral("odberatele"));
        return place;
    };
    for (query.first(); !query.eof(); query.next()) {
        // psc was trimmed in row(), so a code made only of blanks counts here as having no postal
        // code.
        Place place = row();
        // A place is put on the map by its postal code: one without it must
        // get it in the enterprise system first.
        if (place.psc.isEmpty())
            place.reason = QStringLiteral("odběratel nemá PSČ: doplňte ho v podnikovém systému");
        else if (query.text(QStringLiteral("gps")) == QLatin1String("chyba"))
            place.reason = QStringLiteral("služba pro určení polohy toto PSČ nezná");
        else
            place.reason = QStringLiteral("služba místo nenašla nebo neodpověděla");
        places.append(place);
    }
    query.close();

    query.clear();
    // The join lists a hand-placed code only while some document of the set still has it. Because
    // psc is the key, min() over umistil and umisteno picks the single stored value.
    query.add(MapObj::sql(u"select r.psc as psc, min({odb_posta}) as posta, "
                          u"group_concat(distinct substring_index({ozn}, '|', 1) separator ', ') as doklady, "
                          u"group_concat(distinct {odb_podnik} separator ', ') as odberatele, "
                          u"min(r.umistil) as umistil, min(r.umisteno) as umisteno "
                          u"from mapa_psc_rucne r, {table} where {table}.{odb_psc} = r.psc "
                          u"group by r.psc order by r.psc"));
    query.open();
    for (query.first(); !query.eof(); query.next()) {
        Place place = row();
        place.reason = QStringLiteral("umístěno ručně: ")
                       + byHandText(query.text(QStringLiteral("umistil")), query.text(QStringLiteral("umisteno")));
        place.byHand = true;
        places.append(place);
    }
    query.close();
    return places;
}

// USER is set on Unix-like systems and USERNAME on Windows. User abc on host PC1 gives "abc
// (PC1)"; with no host name, just "abc".
QString who()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    const QString computer = QSysInfo::machineHostName();
    return computer.isEmpty() ? user : user + QStringLiteral(" (") + computer + QLatin1Char(')');
}

QString coordinatesText(double lat, double lng)
{
    // Fixed notation with six decimals and '.' whatever the locale, so 49.3961 and 15.5912 give
    // "49.396100,15.591200".
    return QString::number(lat, 'f', 6) + QLatin1Char(',') + QString::number(lng, 'f', 6);
}

void store(DbConnection &connection, const QString &psc, double lat, double lng, const QString &who,
           const QDateTime &when)
{
    // The text is built once, so the hand table and the set hold the same string. who is cut to
    // fit umistil's varchar(100), and the time is written in the format that byHandText() parses.
    const QString gps = coordinatesText(lat, lng);
    // One row a postal code: the last dispatcher to place it is right.
    run(connection, QStringLiteral("replace into mapa_psc_rucne (psc, gps, umistil, umisteno) values (")
                        + quoted(connection, psc) + QLatin1Char(',') + quoted(connection, gps) + QLatin1Char(',')
                        + quoted(connection, who.left(100)) + QLatin1Char(',')
                        + quoted(connection, when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) + QLatin1Char(')'));
    // Every document of the set with this postal code gets the coordinates. After that, list()
    // shows the code among the hand-placed ones instead of the not-found ones.
    run(connection, MapObj::sql(u"update {table} set {gps} = ") + quoted(connection, gps)
                        + MapObj::sql(u" where {odb_psc} = ") + quoted(connection, psc));
}

// The order matters. Setting gps to null before copying from psc_gps means that a code with no
// psc_gps row ends up without coordinates, instead of keeping the ones placed by hand.
void revert(DbConnection &connection, const QString &psc)
{
    run(connection, QStringLiteral("delete from mapa_psc_rucne where psc = ") + quoted(connection, psc));
    run(connection, MapObj::sql(u"update {table} set {gps} = null where {odb_psc} = ") + quoted(connection, psc));
    run(connection, MapObj::sql(u"update {table}, psc_gps set {table}.{gps} = psc_gps.gps "
                                u"where {table}.{odb_psc} = psc_gps.psc and psc_gps.psc = ")
                        + quoted(connection, psc));
}

std::optional<PlaceOf> placeOf(DbConnection &connection, const QString &id)
{
    DbQuery query(connection);
    query.add(MapObj::sql(u"select {odb_psc}, {odb_posta} from {table} where {identrad} = ") + quoted(connection, id));
    query.open();
    if (query.isEmpty())
        return std::nullopt;
    // The select has no aliases, so the columns are read under the set's own names as
    // MapObj::column gives them. Only the first matching row is used.
    PlaceOf place{query.text(MapObj::column(u"odb_psc")).trimmed(), query.text(MapObj::column(u"odb_posta")).trimmed()};
    query.close();
    return place;
}

QHash<QString, QString> placedBy(DbConnection &connection)
{
    // Keys are trimmed postal codes; MapPage::generate looks them up by the trimmed place.psc.
    // Every row of the table is read, including codes no longer in the set.
    QHash<QString, QString> who;
    DbQuery query(connection);
    query.add(QStringLiteral("select psc, umistil, umisteno from mapa_psc_rucne"));
    query.open();
    for (query.first(); !query.eof(); query.next()) {
        who.insert(query.text(QStringLiteral("psc")).trimmed(),
                   byHandText(query.text(QStringLiteral("umistil")), query.text(QStringLiteral("umisteno"))));
    }
    query.close();
    return who;
}

} // namespace trasovka::ManualPlaces
