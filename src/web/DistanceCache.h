#pragma once
// Road distances already asked of the distance service, kept in the table
// mapa_km so that a tour measured again, by anyone, asks only for legs it has
// not had within the last few days. The cache only saves requests: a table
// that cannot be read or written leaves the measurement asking the service,
// with a line in the log, and never fails it.
//
// It runs on the thread of the connection it is given (the window's); the
// measurements look legs up before their requests start and store what they
// fetched after they end.

#include "web/DistanceMatrix.h"

#include <QList>

namespace trasovka {

class DbConnection;

class DistanceCache {
public:
    explicit DistanceCache(DbConnection &connection);

    // Days a leg stays good for; 0 turns the cache off (nothing read or written).
    void setDays(int days) { m_days = days; }
    int days() const { return m_days; }
    bool isEnabled() const { return m_days > 0; }

    // The legs among these that were fetched within the days.
    LegDistances find(const QList<Leg> &legs);
    // Keeps the legs with the time of now (Clock::now()), replacing older ones.
    void store(const LegDistances &legs);

private:
    // Ends longer than the table's columns are not kept.
    static bool fits(const Leg &leg);
    // A distance a road can have.
    static bool isRoad(const LegDistance &distance);

    DbConnection &m_connection;
    int m_days = 30;
};

} // namespace trasovka
