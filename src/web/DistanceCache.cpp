#include "web/DistanceCache.h"

#include "app/Clock.h"
#include "app/Database.h"
#include "app/Error.h"

#include <QSet>

namespace trasovka {

namespace {

// The texts of the ends as the table's columns take them (varchar(100)).
constexpr qsizetype EndLength = 100;
// Legs per statement: a tour of thirty places has some nine hundred.
constexpr qsizetype LegsPerStatement = 200;
constexpr auto TimeFormat = "yyyy-MM-dd HH:mm:ss";

} // namespace

DistanceCache::DistanceCache(DbConnection &connection) : m_connection(connection)
{
}

SessionTable DistanceCache::table()
{
    // The provider that measured the leg ("google", "osrm"): legs of two
    // providers never mix. The ends are the texts the provider was asked
    // with: "lat,lng" of a place or the store's place text. Metres are the
    // distance as the provider gives it, the figure the tour's total is made of.
    return {
        QStringLiteral("mapa_km"),
        {
            QStringLiteral("CREATE TABLE if not exists `mapa_km` ("),
            QStringLiteral("  `poskytovatel` varchar(20) NOT NULL DEFAULT 'google',"),
            QStringLiteral("  `odkud` varchar(100) NOT NULL,"),
            QStringLiteral("  `kam` varchar(100) NOT NULL,"),
            QStringLiteral("  `metry` int(11) NOT NULL,"),
            QStringLiteral("  `sekundy` int(11) NOT NULL,"),
            QStringLiteral("  `zjisteno` datetime NOT NULL,"),
            QStringLiteral("  PRIMARY KEY (`poskytovatel`,`odkud`,`kam`)"),
            QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=cp1250;"),
        },
        // Once per database: the legs kept so far are the Distance Matrix's.
        {TableChange::addColumn(QStringLiteral("poskytovatel"),
                                QStringLiteral("ADD COLUMN `poskytovatel` varchar(20) NOT NULL DEFAULT 'google' FIRST, "
                                               "DROP PRIMARY KEY, ADD PRIMARY KEY (`poskytovatel`,`odkud`,`kam`)"))},
        QStringLiteral("road distances are then asked every time"),
    };
}

bool DistanceCache::fits(const Leg &leg)
{
    return !leg.origin.isEmpty() && !leg.destination.isEmpty() && leg.origin.size() <= EndLength
           && leg.destination.size() <= EndLength;
}

LegDistances DistanceCache::find(const QString &provider, const QList<Leg> &legs)
{
    LegDistances found;
    if (!isEnabled())
        return found;
    QList<Leg> wanted;
    QSet<Leg> seen;
    for (const Leg &leg : legs) {
        if (fits(leg) && !seen.contains(leg)) {
            seen.insert(leg);
            wanted.append(leg);
        }
    }
    const QString since = Clock::now().addDays(-m_days).toString(QLatin1String(TimeFormat));
    try {
        DbQuery query(m_connection);
        for (qsizetype at = 0; at < wanted.size(); at += LegsPerStatement) {
            QStringList pairs;
            for (const Leg &leg : wanted.mid(at, LegsPerStatement))
                pairs.append(QStringLiteral("(\"%1\",\"%2\")")
                                 .arg(m_connection.escape(leg.origin), m_connection.escape(leg.destination)));
            query.close();
            query.clear();
            query.add(QStringLiteral("select odkud, kam, metry, sekundy from mapa_km where poskytovatel = \"%1\" "
                                     "and zjisteno >= \"%2\" and (odkud, kam) in (%3)")
                          .arg(m_connection.escape(provider), since, pairs.join(QLatin1Char(','))));
            query.open();
            for (int row = 0; row < query.recordCount(); ++row) {
                const Leg leg{query.textAt(row, QStringLiteral("odkud")), query.textAt(row, QStringLiteral("kam"))};
                // The server compares without regard to case or trailing
                // blanks; only the exact ends asked for count.
                // A leg kept before such replies were refused is asked again.
                const LegDistance distance{query.textAt(row, QStringLiteral("metry")).toInt(),
                                           query.textAt(row, QStringLiteral("sekundy")).toInt()};
                if (seen.contains(leg) && isRoad(distance))
                    found.insert(leg, distance);
            }
            query.close();
        }
    } catch (const Error &e) {
        qWarning("Trasovka: road distances not read from mapa_km: %s", qPrintable(e.message()));
        return {};
    }
    return found;
}

void DistanceCache::store(const QString &provider, const LegDistances &legs)
{
    if (!isEnabled() || legs.isEmpty())
        return;
    const QString now = Clock::now().toString(QLatin1String(TimeFormat));
    // Escaping asks the connection, which a lost one opens anew and may fail
    // doing so: that too only leaves the legs unkept.
    try {
        QStringList rows;
        for (auto it = legs.cbegin(); it != legs.cend(); ++it) {
            if (fits(it.key()) && isRoad(it.value()))
                rows.append(QStringLiteral("(\"%1\",\"%2\",\"%3\",%4,%5,\"%6\")")
                                .arg(m_connection.escape(provider), m_connection.escape(it.key().origin),
                                     m_connection.escape(it.key().destination))
                                .arg(it.value().metres)
                                .arg(it.value().seconds)
                                .arg(now));
        }
        DbQuery query(m_connection);
        for (qsizetype at = 0; at < rows.size(); at += LegsPerStatement) {
            query.clear();
            query.add(QStringLiteral("replace into mapa_km (poskytovatel, odkud, kam, metry, sekundy, zjisteno) values ")
                      + rows.mid(at, LegsPerStatement).join(QLatin1Char(',')));
            query.execSql();
        }
    } catch (const Error &e) {
        qWarning("Trasovka: road distances not kept in mapa_km: %s", qPrintable(e.message()));
    }
}

} // namespace trasovka
