#pragma once
// Road distances already asked of a distance provider, kept in the table
// mapa_km so that a tour measured again, by anyone, asks only for legs it has
// not had within the last few days. Each leg is kept under the provider that
// measured it, and legs of two providers never mix. The cache only saves
// requests: a table that cannot be read or written leaves the measurement
// asking the provider, with a line in the log, and never fails it.
//
// It runs on the thread of the connection it is given (the window's); the
// runs look legs up before their requests start and store what they fetched
// after they end.

#include "app/SessionTable.h"
#include "web/DistanceProvider.h"

#include <QList>

namespace trasovka {

class DbConnection;

class DistanceCache {
public:
    explicit DistanceCache(DbConnection &connection);

    // mapa_km, shared by everyone who plans tours from this database: one
    // row per provider, leg and direction. A table made before providers
    // were told apart gets its provider column, the legs it holds counting
    // as the Distance Matrix's.
    static SessionTable table();

    // Days a leg stays good for; 0 turns the cache off (nothing read or written).
    void setDays(int days) { m_days = days; }
    int days() const { return m_days; }
    bool isEnabled() const { return m_days > 0; }

    // The legs among these that the provider measured within the days.
    LegDistances find(const QString &provider, const QList<Leg> &legs);
    // Keeps the provider's legs with the time of now (Clock::now()),
    // replacing older ones of the same provider.
    void store(const QString &provider, const LegDistances &legs);

private:
    // Ends longer than the table's columns are not kept.
    static bool fits(const Leg &leg);

    DbConnection &m_connection;
    int m_days = 30;
};

} // namespace trasovka
