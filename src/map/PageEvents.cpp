/*
 * Parses the console messages the map page writes into typed reports, and builds the fixed texts
 * the window shows while pages load. Each parser gives nothing unless the message starts with its
 * own prefix, so a caller can try them one after another on the same message. The first parser
 * that accepts a message decides what it is.
 */
#include "map/PageEvents.h"

#include "app/TextHelpers.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace trasovka::pageevents {

QString reportScript()
{
    return QStringLiteral("console.log(\"osivo:\" + document.getElementById(\"identrad\").value);");
}

std::optional<QString> acceptConsoleReport(const QString &message)
{
    // The prefix checked here has no colon, so any message starting with these letters gets this
    // far.
    if (!message.startsWith(QLatin1String("osivo")))
        return std::nullopt;
    // Removes every "osivo:" and rejects what is left if it is only blanks. For example, "osivo:"
    // and "osivo:   " both give nothing.
    if (ReplaceAllText(message, QStringLiteral("osivo:"), QString()).trimmed().isEmpty())
        return std::nullopt;
    // The value is token 1 of the message split at colons, as TokenAt picks it.
    return TokenAt(message, QLatin1Char(':'), 1);
}

std::optional<int> acceptTourDrawnReport(const QString &message)
{
    static const QLatin1String prefix("trasa vykreslena: ");
    if (!message.startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    const int report = message.mid(prefix.size()).toInt(&ok);
    // For example, "trasa vykreslena: 3" gives 3. A count of 0, a negative count, or "3x" (where
    // toInt fails) gives nothing.
    return ok && report > 0 ? std::optional<int>(report) : std::nullopt;
}

namespace {

std::optional<MapPoint> pointOf(const QString &text)
{
    // Expects exactly "lat,lng". A decimal comma such as "49,3,15,5" splits into four parts and is
    // rejected.
    const QStringList parts = text.trimmed().split(u',');
    if (parts.size() != 2)
        return std::nullopt;
    bool latOk = false, lngOk = false;
    const double lat = parts.at(0).trimmed().toDouble(&latOk);
    const double lng = parts.at(1).trimmed().toDouble(&lngOk);
    // Besides failed parses, this rejects NaN, infinity and anything off the globe, such as a
    // latitude of 91.
    if (!latOk || !lngOk || !std::isfinite(lat) || !std::isfinite(lng) || std::abs(lat) > 90 || std::abs(lng) > 180)
        return std::nullopt;
    return MapPoint{lat, lng};
}

} // namespace

std::optional<MapPoint> acceptMapClickReport(const QString &message)
{
    static const QLatin1String prefix("mapa klik: ");
    if (!message.startsWith(prefix))
        return std::nullopt;
    return pointOf(message.mid(prefix.size()));
}

std::optional<PlaceMove> acceptPlaceMoveReport(const QString &message)
{
    static const QLatin1String prefix("misto presunuto: ");
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!message.startsWith(prefix))
        return std::nullopt;
    const QString rest = message.mid(prefix.size());
    // There must be a space after at least one character of ids. A missing space (-1) or a leading
    // space (0) voids the report.
    const qsizetype blank = rest.indexOf(u' ');
    if (blank <= 0)
        return std::nullopt;
    PlaceMove move;
    // For example, "101|102 49.39,15.59" gives the ids ["101","102"]. A doubled bar makes an empty
    // id, which fails the digit pattern below.
    move.ids = rest.left(blank).split(u'|');
    for (const QString &id : std::as_const(move.ids)) {
        if (!digits.match(id).hasMatch())
            return std::nullopt;
    }
    // Everything after the first space is the point, and pointOf trims it.
    const std::optional<MapPoint> to = pointOf(rest.mid(blank + 1));
    if (!to)
        return std::nullopt;
    move.to = *to;
    return move;
}

QString captionFor(const QString &title)
{
    return title.isEmpty() ? QStringLiteral("Trasovka") : QStringLiteral("Trasovka - ") + title;
}

QString loadingProgressText(double progress)
{
    // The value runs from 0 to 1 and is rounded to whole percent, so 0.456 gives 45.6, which shows
    // as "46".
    return QStringLiteral("Načítání... ") + QString::number(progress * 100.0, 'f', 0) + QLatin1Char('%');
}

QString loadEndText(const QString &frameName)
{
    QString quoted = frameName;
    // For example, the name O'Brien comes out as 'O''Brien'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("načteno : '") + quoted + QLatin1Char('\'');
}

QString loadErrorPage(const QUrl &failedUrl, const QString &errorText, int errorCode)
{
    return QStringLiteral("<html><body bgcolor=\"white\"><h2>Problém natažení ")
        + failedUrl.toString().toHtmlEscaped() + QStringLiteral(" s chybour ") + errorText.toHtmlEscaped()
        + QStringLiteral(" (") + QString::number(errorCode) + QStringLiteral(").</h2></body></html>");
}

bool isAbortedNavigation(int errorCode)
{
    // Only this one code is passed over; every other code gets the error page.
    return errorCode == -3;
}

} // namespace trasovka::pageevents
