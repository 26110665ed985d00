#include "app/DatabaseSession.h"

#include "app/Database.h"

namespace trasovka::DatabaseSession {

QString namesStatement()
{
    return QStringLiteral("set names cp1250");
}

QString sqlModeStatement()
{
    // Each mode is cut out with its commas around it, so neighbours stay intact.
    return QStringLiteral("set session sql_mode = trim(both ',' from "
                          "replace(replace(replace(concat(',', @@session.sql_mode, ','), "
                          "',ONLY_FULL_GROUP_BY,', ','), ',NO_BACKSLASH_ESCAPES,', ','), ',ANSI_QUOTES,', ','))");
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
        QStringLiteral("  `cislodokla` char(10) DEFAULT NULL,"),
        // Saving a list writes the entry stamp and the barcode too; a table made
        // here must take them.
        QStringLiteral("  `vlozil` char(19) DEFAULT NULL,"),
        QStringLiteral("  `carkod` varchar(20) DEFAULT NULL,"),
        QStringLiteral("  PRIMARY KEY (`id`),"),
        QStringLiteral("  KEY `identrad` (`identrad`)"),
        QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=cp1250;"),
    };
}

QStringList legCacheTableLines()
{
    // The ends are the texts the service was asked with: "lat,lng" of a place
    // or the store's place text. Metres are the distance as the service's
    // display text gives it, the figure the tour's total is made of.
    return {
        QStringLiteral("CREATE TABLE if not exists `mapa_km` ("),
        QStringLiteral("  `odkud` varchar(100) NOT NULL,"),
        QStringLiteral("  `kam` varchar(100) NOT NULL,"),
        QStringLiteral("  `metry` int(11) NOT NULL,"),
        QStringLiteral("  `sekundy` int(11) NOT NULL,"),
        QStringLiteral("  `zjisteno` datetime NOT NULL,"),
        QStringLiteral("  PRIMARY KEY (`odkud`,`kam`)"),
        QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=cp1250;"),
    };
}

void prepare(DbConnection &connection)
{
    DbQuery query(connection);
    for (const QString &statement : {namesStatement(), sqlModeStatement(), groupConcatStatement()}) {
        query.clear();
        query.add(statement);
        query.execSql();
    }
}

void start(DbConnection &connection)
{
    prepare(connection);
    DbQuery query(connection);
    for (const QStringList &table : {savedListTableLines(), legCacheTableLines()}) {
        query.clear();
        for (const QString &line : table)
            query.add(line);
        query.execSql();
    }
}

} // namespace trasovka::DatabaseSession
