#pragma once
// A vehicle a tour is planned for, as mapa_vozidla keeps it: its name, its
// registration and what it takes of each unit that has a total.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace trasovka {

struct Vehicle {
    qint64 id = 0;        // 0: not stored yet
    QString name;         // nazev
    QString registration; // spz; may be empty
    // One for each row of Units::totals(), in its order; none: no limit in
    // that unit. Shorter lists mean no limit in the units left out.
    QList<std::optional<long double>> capacities;

    std::optional<long double> capacity(int unit) const
    {
        return unit >= 0 && unit < capacities.size() ? capacities.at(unit) : std::nullopt;
    }
    // "Avia (1AB 2345)", or the name alone without a registration.
    QString caption() const
    {
        return registration.isEmpty() ? name : name + QStringLiteral(" (") + registration + QLatin1Char(')');
    }
    friend bool operator==(const Vehicle &, const Vehicle &) = default;
};

} // namespace trasovka
