// An OSRM server's table service, as an office may run one of its own (no
// key, nothing to pay per request): every end given by its coordinates, all
// of them in the path, which of them are origins and destinations in the
// query.
//
//   {base}/table/v1/driving/{lng,lat;lng,lat;...}?annotations=distance&sources=0;1&destinations=2;3
//
// The answer holds a matrix of metres, null where there is no route.

#include "web/DistanceProvider.h"

#include <QRegularExpression>


namespace trasovka {

namespace {

// "lat,lng" as the program keeps coordinates.
std::optional<std::pair<QString, QString>> coordinates(const QString &end)
{
    static const QRegularExpression shape(
        QRegularExpression::anchoredPattern(QStringLiteral("(-?\\d+(?:\\.\\d+)?),(-?\\d+(?:\\.\\d+)?)")));
    const QRegularExpressionMatch m = shape.match(end.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return std::pair{m.captured(1), m.captured(2)};
}

class OsrmTable : public DistanceProvider {
public:
    explicit OsrmTable(const ServiceSettings &settings) : m_base(settings.distanceMatrixUrl)
    {
        while (m_base.endsWith(QLatin1Char('/')))
            m_base.chop(1);
    }

    QString name() const override { return QStringLiteral("osrm"); }

    DistanceLimits limits() const override
    {
        // The server's default table size is 100 coordinates.
        return {100, 100, 10000, 100, std::chrono::milliseconds(0)};
    }

    bool takesPlaceNames() const override { return false; }

    QString requestUrl(const DistanceBlock &block) const override
    {
        const QStringList ends = endsOf(block);
        QStringList path;
        for (const QString &end : ends) {
            // The service takes longitude first. An end that is no pair of
            // numbers cannot be asked about; it is left for the server to refuse.
            const auto c = coordinates(end);
            path.append(c ? c->second + QLatin1Char(',') + c->first : QStringLiteral("x"));
        }
        QStringList sources, destinations;
        for (const QString &origin : block.origins)
            sources.append(QString::number(ends.indexOf(origin)));
        for (const QString &destination : block.destinations)
            destinations.append(QString::number(ends.indexOf(destination)));
        return m_base + QStringLiteral("/table/v1/driving/") + path.join(QLatin1Char(';'))
               + QStringLiteral("?annotations=distance&sources=") + sources.join(QLatin1Char(';'))
               + QStringLiteral("&destinations=") + destinations.join(QLatin1Char(';'));
    }

    std::optional<BlockReply> legs(const QByteArray &reply, const DistanceBlock &block) const override
    {
        MatrixReply shape;
        shape.statusKey = QStringLiteral("code");
        shape.statusAnswered = QStringLiteral("Ok");
        shape.rowsKey = QStringLiteral("distances");
        shape.cells = [](const QJsonValue &row) { return row.toArray(); };
        shape.read = [](const QJsonValue &value) {
            MatrixReply::Cell cell;
            if (value.isDouble())
                cell.km = value.toDouble() / 1000.0; // metres
            else
                cell.failure = QStringLiteral("no route");
            return cell;
        };
        return readMatrixReply(reply, block, shape);
    }

private:
    // The ends of a block, each once: the origins, then the destinations
    // that are not origins too.
    static QStringList endsOf(const DistanceBlock &block)
    {
        QStringList ends = block.origins;
        for (const QString &destination : block.destinations) {
            if (!ends.contains(destination))
                ends.append(destination);
        }
        return ends;
    }

    QString m_base;
};

std::unique_ptr<DistanceProvider> make(const ServiceSettings &settings)
{
    return std::make_unique<OsrmTable>(settings);
}

} // namespace

namespace providers {
extern const DistanceProviderEntry OsrmTable;
// An office's own OSRM server is on its own machine unless said otherwise.
const DistanceProviderEntry OsrmTable{"osrm", "http://127.0.0.1:5000", &make};
} // namespace providers

} // namespace trasovka
