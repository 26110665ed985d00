// The geocoding service's answer: XML, the place looked up by its postal
// code or its name.

#include "web/stub/StubImpl.h"

#include "app/TextHelpers.h"

namespace trasovka {

using namespace stub;

// A free-form address (the store place) names a place instead of a code.
std::optional<ServiceStub::Impl::Place> ServiceStub::Impl::placeNamed(QString text) const
{
    // '+' stands for a space in a form-encoded query, so it is turned back into one before the
    // comparison.
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    // Names match with diacritics folded, runs of white space collapsed and case ignored; places
    // without a name are skipped, and the first one that matches is returned.
    const QString wanted = FoldDiacritics(text).simplified();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const Place &p : places)
        if (!p.name.isEmpty() && FoldDiacritics(p.name).simplified().compare(wanted, Qt::CaseInsensitive) == 0)
            return p;
    return std::nullopt;
}

namespace {

// The address parameter is read as "code,name": the first part is looked up as a postal code and,
// failing that, as a place name, and the failure set for that code decides the status.
void geocode(ServiceStub::Impl &stub, const httplib::Request &req, httplib::Response &res, bool secure)
{
    const QString address = QString::fromStdString(req.get_param_value("address"));
    const QString psc = normalisedPsc(address.section(QLatin1Char(','), 0, 0));
    // Everything after the first comma; it is used only when the place found has no name of its
    // own.
    QString name = address.section(QLatin1Char(','), 1);
    name.replace(QLatin1Char('+'), QLatin1Char(' '));

    std::optional<ServiceStub::Impl::Place> place;
    ServiceStub::Failure failure = ServiceStub::Failure::None;
    int delay;
    {
        std::lock_guard lock(stub.mutex);
        if (stub.places.contains(psc))
            place = stub.places.value(psc);
        else
            place = stub.placeNamed(address.section(QLatin1Char(','), 0, 0));
        // Failures are looked up by the normalised code, even when the place was found by its
        // name.
        failure = stub.failures.value(psc, ServiceStub::Failure::None);
        delay = stub.replyDelay + (failure == ServiceStub::Failure::Slow ? stub.slowDelay : 0);
    }
    if (!stub.pause(delay))
        return;

    QByteArray body;
    // These three failures replace the answer with their own status and message; any other
    // failure, Slow included, answers as if there were none.
    if (failure == ServiceStub::Failure::ZeroResults || failure == ServiceStub::Failure::OverQueryLimit || failure == ServiceStub::Failure::RequestDenied) {
        body = ServiceStub::geocodeXml(failureStatus(failure), QString(), QString(), QString(), failureMessage(failure));
    } else if (!place) {
        body = ServiceStub::geocodeXml(QStringLiteral("ZERO_RESULTS"), QString(), QString(), QString());
    } else {
        const QString placeName = place->name.isEmpty() ? name.trimmed() : place->name;
        QString formatted = formattedPsc(psc);
        if (!placeName.isEmpty())
            formatted += QLatin1Char(' ') + placeName;
        // The formatted address is the formatted code, then a space and the name when there is
        // one, then ", Czechia".
        body = ServiceStub::geocodeXml(QStringLiteral("OK"), formatted + QStringLiteral(", Czechia"), place->lat, place->lng);
    }
    stub.send(req, res, body, "application/xml; charset=UTF-8", failure, secure);
}

} // namespace

namespace stub {
extern const ReplyEntry GeocodeReply;
const ReplyEntry GeocodeReply{R"(.*/geocode/xml)", &geocode};
} // namespace stub

} // namespace trasovka
