/*
 * Turns the typed centres box into a CentreList by splitting on commas, trimming each place and
 * skipping empty ones. It keeps the first occurrence of each number and refuses the whole box at
 * the first place that is not made only of ASCII digits.
 */
#include "data/CentreList.h"

namespace trasovka {

namespace {

bool isCentreNumber(const QString &text)
{
    // Only the digits a dispatcher types; other scripts' digits are no centre.
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

CentreList CentreList::parse(const QString &typed)
{
    CentreList list;
    for (const QString &place : typed.split(QLatin1Char(','))) {
        const QString centre = place.trimmed();
        if (centre.isEmpty())
            continue;
        // The list is emptied so a refused box never yields centres: "12, x1" gives no centres and
        // a problem naming "x1".
        if (!isCentreNumber(centre)) {
            list.centres.clear();
            list.problem = QStringLiteral("Středisko „%1“ není číslo.").arg(centre);
            return list;
        }
        // Duplicates are dropped after trimming, so "12, 12,13" gives 12 and 13.
        if (!list.centres.contains(centre))
            list.centres.append(centre);
    }
    if (list.centres.isEmpty())
        list.problem = QStringLiteral("Zadejte alespoň jedno středisko.");
    return list;
}

} // namespace trasovka
