/*
 * Reads and checks coordinate texts for stops, and builds the text that map services are asked
 * about the store with.
 */
#include "app/TourStop.h"

#include "app/TextHelpers.h"

#include <QRegularExpression>

namespace trasovka {

std::optional<std::pair<QString, QString>> coordinatesOf(const QString &gps)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(-?\\d{1,3}(?:\\.\\d+)?)\\s*,\\s*(-?\\d{1,3}(?:\\.\\d+)?)\\s*$"));
    const QRegularExpressionMatch m = pattern.match(gps);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern allows up to three digits before the point, so the range is checked here: "95,
    // 16" or "50, 200" gives nothing.
    if (qAbs(m.captured(1).toDouble()) > 90 || qAbs(m.captured(2).toDouble()) > 180)
        return std::nullopt;
    return std::pair{m.captured(1), m.captured(2)};
}

QString storePlace(const QString &storeBoxText)
{
    if (storeBoxText.trimmed().isEmpty())
        return QString();
    return FoldDiacritics(storeBoxText) + QStringLiteral(",Cesko");
}

} // namespace trasovka
