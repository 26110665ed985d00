#include "app/Units.h"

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
        if (unit.compare(units.at(i).unit, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

} // namespace trasovka::Units
