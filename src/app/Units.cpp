/*
 * Keeps the table of units that have totals, finds a unit's row by its name, and prints a list of
 * totals in the table's order.
 */
#include "app/Units.h"

#include "app/NumberFormats.h"

#include <QStringList>

#include <cmath>

namespace trasovka::Units {

const QList<TotalUnit> &totals()
{
    // The suffixes are three characters each, one-letter units padded.
    static const QList<TotalUnit> units{
        {QStringLiteral("T"), QStringLiteral(" T ")},
        {QStringLiteral("VJ"), QStringLiteral(" VJ")},
        {QStringLiteral("L"), QStringLiteral(" L ")},
        {QStringLiteral("KG"), QStringLiteral(" KG")},
    };
    return units;
}

int totalIndex(const QString &unit)
{
    const QList<TotalUnit> &units = totals();
    for (qsizetype i = 0; i < units.size(); ++i) {
        // Matching ignores case, so "kg" and "Kg" both find row 3; an unknown unit gives -1.
        if (unit.compare(units.at(i).unit, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString totalsText(const QList<long double> &totals)
{
    const QList<TotalUnit> &units = Units::totals();
    QStringList parts;
    // Stops at the shorter of the two lists, so totals beyond the table are not printed. Example:
    // {25, 0.0004} prints only the T part, since 0.4 rounds to 0.
    for (qsizetype i = 0; i < units.size() && i < totals.size(); ++i) {
        // Zero as printed: what rounds to 0,000 is left out too.
        if (std::llround(totals.at(i) * 1000) == 0)
            continue;
        parts.append(NumberFormats::quantity(totals.at(i)).trimmed() + QLatin1Char(' ') + units.at(i).unit);
    }
    return parts.join(QStringLiteral("   "));
}

} // namespace trasovka::Units
