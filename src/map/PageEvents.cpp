#include "map/PageEvents.h"

#include "app/TextHelpers.h"

#include <QLocale>

namespace trasovka::pageevents {

QString reportScript()
{
    return QStringLiteral("console.log(\"osivo:\" + document.getElementById(\"identrad\").value);");
}

std::optional<QString> acceptConsoleReport(const QString &message)
{
    if (!message.startsWith(QLatin1String("osivo")))
        return std::nullopt;
    if (ReplaceAllText(message, QStringLiteral("osivo:"), QString()).trimmed().isEmpty())
        return std::nullopt;
    return TokenAt(message, QLatin1Char(':'), 1);
}

std::optional<int> acceptTourDrawnReport(const QString &message)
{
    static const QLatin1String prefix("trasa vykreslena: ");
    if (!message.startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    const int report = message.mid(prefix.size()).toInt(&ok);
    return ok && report > 0 ? std::optional<int>(report) : std::nullopt;
}

QString captionFor(const QString &title)
{
    return title.isEmpty() ? QStringLiteral("Trasovka") : QStringLiteral("Trasovka - ") + title;
}

QString loadingProgressText(double progress)
{
    return QStringLiteral("Načítání... ") + QString::number(progress * 100.0, 'f', 0) + QLatin1Char('%');
}

QString loadEndText(const QString &frameName)
{
    QString quoted = frameName;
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
    return errorCode == -3;
}

} // namespace trasovka::pageevents
