#pragma once
// The units whose quantities are summed up: on the overview, on the printed
// list and in a vehicle's capacity. One table for all of them; a unit more is
// a row more here.

#include <QList>
#include <QString>

namespace trasovka {

// A unit with a total: its name (compared without regard to case) and the
// three characters its total's label ends with on the overview.
struct TotalUnit {
    QString unit;
    QString suffix;
};

namespace Units {

// The units that have totals, in the order their totals are shown.
const QList<TotalUnit> &totals();
// The row of a unit in that table; -1 for a unit without a total.
int totalIndex(const QString &unit);
// Totals in that table's order as printed: those that are not zero in the
// quantity pattern, each with its unit, three blanks apart
// ("25,000 T   3,000 VJ").
QString totalsText(const QList<long double> &totals);

} // namespace Units
} // namespace trasovka
