#include "app/DatabaseSession.h"

#include "app/Database.h"
#include "app/Units.h"

#include <QRegularExpression>

#include <algorithm>

namespace trasovka::DatabaseSession {

namespace {

// The widths the enterprise system's obj gives the parts of a label, for a
// database whose obj cannot be looked at.
constexpr int kNumberWidth = 10; // _map_obj.cislodokla, and an order's dispozice
constexpr int kDokladdWidth = 10;
constexpr int kDealerWidth = 5;
// mapa_vyber.cislodokla as the program creates it; widened beyond when the
// enterprise system's columns ask for more.
constexpr int kCreatedLabelWidth = 20;
constexpr int kMaxCharWidth = 255;

QString single(DbConnection &connection, const QString &sql)
{
    DbQuery query(connection);
    query.add(sql);
    query.open();
    return query.isEmpty() ? QString() : query.cellText(0, 0);
}

void run(DbConnection &connection, const QStringList &lines)
{
    DbQuery query(connection);
    for (const QString &line : lines)
        query.add(line);
    query.execSql();
}

QStringList modeList(const QString &modes)
{
    return modes.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

QString namesStatement()
{
    return QStringLiteral("set names cp1250");
}

QStringList unsupportedModes()
{
    return {
        // Values stand between double quotes and are escaped with backslashes.
        QStringLiteral("ANSI_QUOTES"),
        QStringLiteral("NO_BACKSLASH_ESCAPES"),
        // The grouped place and postal-code selects name columns they do not group by.
        QStringLiteral("ONLY_FULL_GROUP_BY"),
        // Saving a list numbers its rows anew by giving them the id 0.
        QStringLiteral("NO_AUTO_VALUE_ON_ZERO"),
        // Fixed-width ids and labels would come back with trailing blanks.
        QStringLiteral("PAD_CHAR_TO_FULL_LENGTH"),
        // '' in a statement would be NULL, and every CONCAT with it too.
        QStringLiteral("EMPTY_STRING_IS_NULL"),
        // Function names such as USER would become reserved words.
        QStringLiteral("IGNORE_SPACE"),
        // Grouped modes: set again by name, they switch the above on again.
        QStringLiteral("ANSI"),
        QStringLiteral("ORACLE"),
        QStringLiteral("MSSQL"),
        QStringLiteral("DB2"),
        QStringLiteral("POSTGRESQL"),
        QStringLiteral("MAXDB"),
        QStringLiteral("TRADITIONAL"),
        QStringLiteral("MYSQL323"),
        QStringLiteral("MYSQL40"),
    };
}

QStringList unsupportedIn(const QString &modes)
{
    const QStringList unsupported = unsupportedModes();
    QStringList found;
    for (const QString &mode : modeList(modes)) {
        if (unsupported.contains(mode.trimmed(), Qt::CaseInsensitive))
            found.append(mode.trimmed());
    }
    return found;
}

QString supportedModes(const QString &serverModes)
{
    const QStringList unsupported = unsupportedModes();
    QStringList kept;
    for (const QString &mode : modeList(serverModes)) {
        if (!unsupported.contains(mode.trimmed(), Qt::CaseInsensitive))
            kept.append(mode.trimmed());
    }
    return kept.join(QLatin1Char(','));
}

QString unsupportedModesText(const QStringList &modes)
{
    return QStringLiteral("Databázový server pracuje v režimu, ve kterém Trasovka nemůže správně číst ani ukládat "
                          "data (sql_mode: %1), a spojení jej nedovolí vypnout. Požádejte správce databáze "
                          "o úpravu nastavení serveru.")
        .arg(modes.join(QStringLiteral(", ")));
}

QString groupConcatStatement()
{
    return QStringLiteral("set session group_concat_max_len = 4194304");
}

QStringList savedListTableLines()
{
    return {
        QStringLiteral("CREATE TABLE if not exists `mapa_vyber` ("),
        QStringLiteral("  `id` int(6) NOT NULL AUTO_INCREMENT,"),
        QStringLiteral("  `identrad` char(10) DEFAULT NULL,"),
        QStringLiteral("  `typ` varchar(3) DEFAULT NULL,"),
        // A label is a note or order number of up to ten characters, "?"
        // when there is none, "/" and the dealer.
        QStringLiteral("  `cislodokla` char(%1) DEFAULT NULL,").arg(kCreatedLabelWidth),
        // Saving a list writes the entry stamp and the barcode too; a table made
        // here must take them.
        QStringLiteral("  `vlozil` char(19) DEFAULT NULL,"),
        QStringLiteral("  `carkod` varchar(20) DEFAULT NULL,"),
        QStringLiteral("  PRIMARY KEY (`id`),"),
        QStringLiteral("  KEY `identrad` (`identrad`)"),
        QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=cp1250;"),
    };
}

QStringList savedListColumns()
{
    static const QRegularExpression column(QStringLiteral("^  `([a-z_]+)` "));
    QStringList names;
    for (const QString &line : savedListTableLines()) {
        if (const QRegularExpressionMatch m = column.match(line); m.hasMatch())
            names.append(m.captured(1));
    }
    return names;
}

QStringList legCacheTableLines()
{
    // The provider that measured the leg ("google", "osrm"): legs of two
    // providers never mix. The ends are the texts the provider was asked
    // with: "lat,lng" of a place or the store's place text. Metres are the
    // distance as the provider gives it, the figure the tour's total is made of.
    return {
        QStringLiteral("CREATE TABLE if not exists `mapa_km` ("),
        QStringLiteral("  `poskytovatel` varchar(20) NOT NULL DEFAULT 'google',"),
        QStringLiteral("  `odkud` varchar(100) NOT NULL,"),
        QStringLiteral("  `kam` varchar(100) NOT NULL,"),
        QStringLiteral("  `metry` int(11) NOT NULL,"),
        QStringLiteral("  `sekundy` int(11) NOT NULL,"),
        QStringLiteral("  `zjisteno` datetime NOT NULL,"),
        QStringLiteral("  PRIMARY KEY (`poskytovatel`,`odkud`,`kam`)"),
        QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=cp1250;"),
    };
}

void addLegProviders(DbConnection &connection)
{
    try {
        const QString found = single(connection, QStringLiteral(
            "select count(*) from information_schema.columns where table_schema = database() "
            "and table_name = 'mapa_km' and column_name = 'poskytovatel'"));
        if (found != QLatin1String("0"))
            return;
        // Once per database: the legs kept so far are the Distance Matrix's.
        run(connection, {QStringLiteral("ALTER TABLE `mapa_km` ADD COLUMN `poskytovatel` varchar(20) NOT NULL "
                                        "DEFAULT 'google' FIRST, DROP PRIMARY KEY, "
                                        "ADD PRIMARY KEY (`poskytovatel`,`odkud`,`kam`)")});
        qInfo("Trasovka: mapa_km keeps the provider of each leg from now on");
    } catch (const DbError &e) {
        if (!connection.isConnected())
            throw;
        qWarning("Trasovka: mapa_km stays without providers (road distances are then asked every time): %s",
                 qPrintable(e.message()));
    }
}

QStringList manualPlaceTableLines()
{
    return {
        QStringLiteral("CREATE TABLE if not exists `mapa_psc_rucne` ("),
        // As the document set carries it (delivery notes keep their blanks).
        QStringLiteral("  `psc` varchar(10) NOT NULL,"),
        QStringLiteral("  `gps` varchar(40) NOT NULL,"),
        QStringLiteral("  `umistil` varchar(100) NOT NULL DEFAULT '',"),
        QStringLiteral("  `umisteno` datetime NOT NULL,"),
        QStringLiteral("  PRIMARY KEY (`psc`)"),
        QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=cp1250;"),
    };
}

QString capacityColumn(const TotalUnit &unit)
{
    // The name stands in statements as it is: only what an identifier may hold.
    QString column = QStringLiteral("kapacita_");
    for (const QChar c : unit.unit.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')
            column += c;
    }
    return column;
}

QStringList vehicleTableLines()
{
    QStringList lines{
        QStringLiteral("CREATE TABLE if not exists `mapa_vozidla` ("),
        QStringLiteral("  `id` int(11) NOT NULL AUTO_INCREMENT,"),
        QStringLiteral("  `nazev` varchar(%1) NOT NULL,").arg(kVehicleNameLength),
        QStringLiteral("  `spz` varchar(%1) NOT NULL DEFAULT '',").arg(kRegistrationLength),
    };
    for (const TotalUnit &unit : Units::totals())
        lines.append(QStringLiteral("  `%1` decimal(12,%2) DEFAULT NULL,").arg(capacityColumn(unit)).arg(kCapacityDecimals));
    lines.append({
        QStringLiteral("  PRIMARY KEY (`id`),"),
        // Two dispatchers adding the same name at once: the server refuses the second.
        QStringLiteral("  UNIQUE KEY `nazev` (`nazev`)"),
        QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=cp1250;"),
    });
    return lines;
}

void addCapacityColumns(DbConnection &connection)
{
    try {
        DbQuery query(connection);
        query.add(QStringLiteral("select column_name as n from information_schema.columns "
                                 "where table_schema = database() and table_name = 'mapa_vozidla'"));
        query.open();
        QStringList present;
        for (query.first(); !query.eof(); query.next())
            present.append(query.text(QStringLiteral("n")).toLower());
        QStringList added;
        for (const TotalUnit &unit : Units::totals()) {
            if (!present.contains(capacityColumn(unit)))
                added.append(QStringLiteral("ADD COLUMN `%1` decimal(12,%2) DEFAULT NULL").arg(capacityColumn(unit)).arg(kCapacityDecimals));
        }
        if (added.isEmpty())
            return;
        run(connection, {QStringLiteral("ALTER TABLE `mapa_vozidla` ") + added.join(QStringLiteral(", "))});
        qInfo("Trasovka: mapa_vozidla got capacity columns: %s", qPrintable(added.join(QStringLiteral(", "))));
    } catch (const DbError &e) {
        if (!connection.isConnected())
            throw;
        // The vehicles are then read without the new unit: no limit there.
        qWarning("Trasovka: mapa_vozidla stays without its new capacity columns: %s", qPrintable(e.message()));
    }
}

int neededLabelWidth(DbConnection &connection)
{
    int dokladd = kDokladdWidth;
    int dealer = kDealerWidth;
    DbQuery query(connection);
    query.add(QStringLiteral("select column_name as n, character_maximum_length as l from information_schema.columns "
                             "where table_schema = database() and table_name = 'obj' "
                             "and column_name in ('dokladd', 'dealer')"));
    query.open();
    for (query.first(); !query.eof(); query.next()) {
        const int length = query.text(QStringLiteral("l")).toInt();
        if (length <= 0)
            continue;
        if (query.text(QStringLiteral("n")).compare(QLatin1String("dokladd"), Qt::CaseInsensitive) == 0)
            dokladd = length;
        else
            dealer = length;
    }
    const int needed = std::max(kNumberWidth, dokladd + 1) + 1 + dealer;
    return std::min(kMaxCharWidth, std::max(kCreatedLabelWidth, needed));
}

int savedLabelWidth(DbConnection &connection)
{
    return single(connection, QStringLiteral("select character_maximum_length from information_schema.columns "
                                             "where table_schema = database() and table_name = 'mapa_vyber' "
                                             "and column_name = 'cislodokla'"))
        .toInt();
}

void widenSavedLabels(DbConnection &connection)
{
    try {
        const int needed = neededLabelWidth(connection);
        const int width = savedLabelWidth(connection);
        if (width <= 0 || width >= needed)
            return;
        // Once per database: a char column keeps its values, trailing blanks
        // aside, as every reader of it already reads them.
        run(connection, {QStringLiteral("ALTER TABLE `mapa_vyber` MODIFY `cislodokla` char(%1) DEFAULT NULL").arg(needed)});
        qInfo("Trasovka: mapa_vyber.cislodokla widened from %d to %d characters", width, needed);
    } catch (const DbError &e) {
        if (!connection.isConnected())
            throw; // the connection went: that is for the caller to report
        qWarning("Trasovka: mapa_vyber.cislodokla stays as it is: %s", qPrintable(e.message()));
    }
}

void prepare(DbConnection &connection)
{
    DbQuery query(connection);
    query.add(namesStatement());
    query.execSql();

    // The server's own list less what the program cannot run under, read
    // back to be sure: a session that keeps such a mode would misread values
    // or refuse every statement with a quoted value.
    const QString serverModes = single(connection, QStringLiteral("select @@session.sql_mode"));
    static const QRegularExpression modeNames(QStringLiteral("^[A-Za-z0-9_,]*$"));
    const QString wanted = supportedModes(serverModes);
    if (modeNames.match(wanted).hasMatch()) {
        query.clear();
        query.add(QStringLiteral("set session sql_mode = '%1'").arg(wanted));
        query.execSql();
    }
    const QStringList left = unsupportedIn(single(connection, QStringLiteral("select @@session.sql_mode")));
    if (!left.isEmpty())
        throw DbError(unsupportedModesText(left), 0);

    query.clear();
    query.add(groupConcatStatement());
    query.execSql();
}

void start(DbConnection &connection)
{
    prepare(connection);
    run(connection, savedListTableLines());
    widenSavedLabels(connection);
    run(connection, legCacheTableLines());
    addLegProviders(connection);
    run(connection, vehicleTableLines());
    addCapacityColumns(connection);
    run(connection, manualPlaceTableLines());
}

} // namespace trasovka::DatabaseSession
