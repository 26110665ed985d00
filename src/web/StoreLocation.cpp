/*
 * Gives a store place's coordinates from its own table and, on a miss, from the geocoding service,
 * then stores them. coordinates() creates the table once per object through ensureTable() and
 * looks the place up by a key cut to the column's length. On a miss it waits its turn in the
 * service's shared pacing before fetching, and it writes back only a reply that yields a latitude.
 */
#include "web/StoreLocation.h"

#include "app/UserFiles.h"
#include "app/Database.h"
#include "app/Error.h"
#include "app/TextHelpers.h"
#include "web/Geocoding.h"
#include "web/ServicePacing.h"
#include "web/UncachedFetch.h"

#include <QDir>
#include <QFile>

namespace trasovka {

namespace {
// The length of the misto column in tableLines(); lookups and stores both cut the key to it, so
// they match.
constexpr int kPlaceLength = 255;
}

StoreLocation::StoreLocation(DbConnection &connection, const ServiceSettings &settings)
    : m_connection(connection), m_settings(settings), m_replyFile(UserFiles::sessionFolder() + QStringLiteral("google.txt"))
{
}

QStringList StoreLocation::tableLines()
{
    return {
        QStringLiteral("CREATE TABLE if not exists `mapa_sklad_gps` ("),
        QStringLiteral("  `misto` varchar(255) NOT NULL,"),
        QStringLiteral("  `gps` varchar(40) NOT NULL,"),
        QStringLiteral("  PRIMARY KEY (`misto`)"),
        QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=cp1250;"),
    };
}

void StoreLocation::ensureTable()
{
    // m_tableReady is set only after the statement ran; if execSql throws, the next call tries
    // again.
    if (m_tableReady)
        return;
    DbQuery query(m_connection);
    for (const QString &line : tableLines())
        query.add(line);
    query.execSql();
    m_tableReady = true;
}

QString StoreLocation::coordinates(const QString &place)
{
    if (place.trimmed().isEmpty())
        return QString();
    ensureTable();
    const QString key = place.left(kPlaceLength);
    const QString quotedKey = QLatin1Char('"') + m_connection.escape(key) + QLatin1Char('"');

    DbQuery query(m_connection);
    query.add(QStringLiteral("select gps from mapa_sklad_gps where misto = ") + quotedKey);
    query.open();
    if (!query.isEmpty())
        return query.text(QStringLiteral("gps"));

    // The reply is read from memory: a route being measured at the same time
    // writes the shared reply file too.
    static const std::atomic<bool> never{false};
    QByteArray reply;
    // The geocoding run may have asked the service a moment ago.
    ServicePacing::of(m_settings.geocodingUrl).waitForTurn(std::chrono::milliseconds(Geocoding::PauseMs));
    // Anything but a whole reply gives an empty result and stores nothing, so the next call asks
    // again.
    if (FetchReply(Geocoding::placeRequestUrl(m_settings, place), m_replyFile, m_timeouts, never, reply)
        != FetchResult::Whole)
        return QString();
    const Geocoding::Coordinates c = Geocoding::foundCoordinates(QString::fromUtf8(reply));
    if (c.lat.isEmpty())
        return QString();

    // Stored as "lat,lng", the same text a later hit returns.
    const QString gps = c.lat + QLatin1Char(',') + c.lng;
    query.clear();
    // replace into overwrites any row with the same misto.
    query.add(QStringLiteral("replace into mapa_sklad_gps set misto = ") + quotedKey + QStringLiteral(", gps = \"")
              + m_connection.escape(gps) + QLatin1Char('"'));
    query.execSql();
    return gps;
}

} // namespace trasovka
