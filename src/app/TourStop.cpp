#include "app/TourStop.h"

#include "app/TextHelpers.h"

namespace trasovka {

QString storePlace(const QString &storeBoxText)
{
    if (storeBoxText.trimmed().isEmpty())
        return QString();
    return FoldDiacritics(storeBoxText) + QStringLiteral(",Cesko");
}

} // namespace trasovka
