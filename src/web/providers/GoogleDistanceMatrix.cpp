// The Distance Matrix web service (and services that answer as it does):
// JSON with a row per origin and an element per destination, each distance
// with a display text. The requests are the ones the program has always
// sent: units, origins, destinations and key, each end percent-encoded with
// its comma kept, several ends separated by an encoded '|'.

#include "web/DistanceProvider.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace trasovka {

namespace {

QString queryValue(const QStringList &ends)
{
    QStringList encoded;
    for (const QString &end : ends)
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(end, ",")));
    return encoded.join(QStringLiteral("%7C"));
}

// The distance a display text stands for, in km. The service writes numbers
// its own way, never the user's: a decimal point, thousands separated by
// commas, and metres below 100 m.
std::optional<double> displayedKm(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,3}(?:,\\d{3})+|\\d+)(\\.\\d+)?\\s+(km|m)$"));
    const QRegularExpressionMatch m = shape.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QString number = m.captured(1) + m.captured(2);
    number.remove(QLatin1Char(','));
    bool ok = false;
    const double value = number.toDouble(&ok); // QString reads the C locale's point, never the regional one
    if (!ok)
        return std::nullopt;
    return m.captured(3) == QLatin1String("m") ? value / 1000.0 : value;
}

class GoogleDistanceMatrix : public DistanceProvider {
public:
    explicit GoogleDistanceMatrix(const ServiceSettings &settings) : m_settings(settings) {}

    QString name() const override { return QStringLiteral("google"); }

    DistanceLimits limits() const override
    {
        // 25 origins, 25 destinations, 100 elements a request; no pause needed.
        return {25, 25, 100, 50, std::chrono::milliseconds(0)};
    }

    bool takesPlaceNames() const override { return true; }

    QString requestUrl(const DistanceBlock &block) const override
    {
        return m_settings.distanceMatrixUrl + QStringLiteral("?units=metrics&origins=") + queryValue(block.origins)
               + QStringLiteral("&destinations=") + queryValue(block.destinations) + QStringLiteral("&key=")
               + queryValue({m_settings.apiKey});
    }

    std::optional<BlockReply> legs(const QByteArray &reply, const DistanceBlock &block) const override
    {
        MatrixReply shape;
        shape.statusKey = QStringLiteral("status");
        shape.statusAnswered = QStringLiteral("OK");
        shape.rowsKey = QStringLiteral("rows");
        shape.cells = [](const QJsonValue &row) { return row.toObject().value(QLatin1String("elements")).toArray(); };
        shape.read = [](const QJsonValue &value) {
            const QJsonObject element = value.toObject();
            MatrixReply::Cell cell;
            const QString status = element.value(QLatin1String("status")).toString();
            if (status != QLatin1String("OK")) {
                cell.failure = status.isEmpty() ? QStringLiteral("no status") : status;
                return cell;
            }
            const QString text = element.value(QLatin1String("distance")).toObject().value(QLatin1String("text")).toString();
            cell.km = displayedKm(text);
            if (!cell.km)
                cell.failure = QStringLiteral("distance not readable: ") + text.left(40);
            const double seconds =
                element.value(QLatin1String("duration")).toObject().value(QLatin1String("value")).toDouble();
            cell.seconds = seconds > 0 && seconds < 1e9 ? int(std::lround(seconds)) : 0;
            return cell;
        };
        return readMatrixReply(reply, block, shape);
    }

private:
    ServiceSettings m_settings;
};

std::unique_ptr<DistanceProvider> make(const ServiceSettings &settings)
{
    return std::make_unique<GoogleDistanceMatrix>(settings);
}

} // namespace

namespace providers {
extern const DistanceProviderEntry GoogleDistanceMatrix;
const DistanceProviderEntry GoogleDistanceMatrix{"google", "https://maps.googleapis.com/maps/api/distancematrix/json",
                                                &make};
} // namespace providers

} // namespace trasovka
