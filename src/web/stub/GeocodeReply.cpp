// The geocoding service's answer: XML, the place looked up by its postal
// code or its name.

#include "web/stub/StubImpl.h"

#include "app/TextHelpers.h"

namespace trasovka {

using namespace stub;

// A free-form address (the store place) names a place instead of a code.
std::optional<ServiceStub::Impl::Place> ServiceStub::Impl::placeNamed(QString text) const
{
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QString wanted = FoldDiacritics(text).simplified();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const Place &p : places)
        if (!p.name.isEmpty() && FoldDiacritics(p.name).simplified().compare(wanted, Qt::CaseInsensitive) == 0)
            return p;
    return std::nullopt;
}

void ServiceStub::Impl::geocode(const httplib::Request &req, httplib::Response &res, bool secure)
{
    const QString address = QString::fromStdString(req.get_param_value("address"));
    const QString psc = normalisedPsc(address.section(QLatin1Char(','), 0, 0));
    QString name = address.section(QLatin1Char(','), 1);
    name.replace(QLatin1Char('+'), QLatin1Char(' '));

    std::optional<Place> place;
    Failure failure = Failure::None;
    int delay;
    {
        std::lock_guard lock(mutex);
        if (places.contains(psc))
            place = places.value(psc);
        else
            place = placeNamed(address.section(QLatin1Char(','), 0, 0));
        failure = failures.value(psc, Failure::None);
        delay = replyDelay + (failure == Failure::Slow ? slowDelay : 0);
    }
    if (!pause(delay))
        return;

    QByteArray body;
    if (failure == Failure::ZeroResults || failure == Failure::OverQueryLimit || failure == Failure::RequestDenied) {
        body = geocodeXml(failureStatus(failure), QString(), QString(), QString(), failureMessage(failure));
    } else if (!place) {
        body = geocodeXml(QStringLiteral("ZERO_RESULTS"), QString(), QString(), QString());
    } else {
        const QString placeName = place->name.isEmpty() ? name.trimmed() : place->name;
        QString formatted = formattedPsc(psc);
        if (!placeName.isEmpty())
            formatted += QLatin1Char(' ') + placeName;
        body = geocodeXml(QStringLiteral("OK"), formatted + QStringLiteral(", Czechia"), place->lat, place->lng);
    }
    send(req, res, body, "application/xml; charset=UTF-8", failure, secure);
}

} // namespace trasovka
