#pragma once
// Where the store is. The page templates without a geocoder of their own
// cannot find the store place by its name, so the program asks the geocoding
// service once and keeps the answer in a table of its own, `mapa_sklad_gps`,
// apart from the enterprise system's postal-code cache.

#include "app/ServiceSettings.h"
#include "web/UncachedFetch.h"

#include <QString>
#include <QStringList>

namespace trasovka {

class DbConnection;

class StoreLocation {
public:
    StoreLocation(DbConnection &connection, const ServiceSettings &settings);

    void setSettings(const ServiceSettings &settings) { m_settings = settings; }
    // Where the service's reply is stored (google.txt in the session folder).
    void setReplyFile(const QString &path) { m_replyFile = path; }
    void setFetchTimeouts(const FetchTimeouts &timeouts) { m_timeouts = timeouts; }

    // "lat,lng" of the place (the folded store text followed by ",Cesko", as
    // the store marker line names it): from the table, or else from the
    // service, and then kept in the table. Empty when the service does not
    // answer, answers with no usable reply or no valid coordinates, or cannot
    // locate the place; the next call asks again.
    // Throws DbError and FileError.
    QString coordinates(const QString &place);

    static QStringList tableLines();

private:
    void ensureTable();

    DbConnection &m_connection;
    ServiceSettings m_settings;
    QString m_replyFile;
    FetchTimeouts m_timeouts;
    bool m_tableReady = false;
};

} // namespace trasovka
