// The Distance Matrix service's answer: JSON in the service's layout, a row
// per origin and an element per destination, within the service's limits.

#include "web/stub/StubImpl.h"

namespace trasovka {

using namespace stub;

namespace {

// Each origin-destination pair is asked of the stub under its lock, the delay is waited out
// without the lock, and then an error reply in the service's layout or the full matrix is sent.
void distanceMatrix(ServiceStub::Impl &stub, const httplib::Request &req, httplib::Response &res, bool secure)
{
    // Several ends are separated by '|', as the service takes them.
    const QStringList origins = QString::fromStdString(req.get_param_value("origins")).split(QLatin1Char('|'));
    // An absent or empty parameter still splits into one empty end, so neither list is ever empty.
    const QStringList destinations =
        QString::fromStdString(req.get_param_value("destinations")).split(QLatin1Char('|'));

    // The reply's own failure is the first that is not an stub.element's.
    ServiceStub::Failure failure = ServiceStub::Failure::None;
    bool slow = false;
    // Elements go row by row: origins a|b and destinations c|d give a→c, a→d, b→c, b→d.
    QList<ServiceStub::Element> elements;
    {
        std::lock_guard lock(stub.mutex);
        for (const QString &origin : origins) {
            for (const QString &destination : destinations) {
                ServiceStub::Failure own;
                elements.append(stub.element(origin, destination, &own));
                slow = slow || own == ServiceStub::Failure::Slow;
                // ZeroResults marks only its own element, and None leaves failure at None, so the
                // first other failure becomes the reply's.
                if (failure == ServiceStub::Failure::None && own != ServiceStub::Failure::ZeroResults)
                    failure = own;
            }
        }
    }
    // A Slow element anywhere adds slowDelay once for the whole reply, not once per element.
    const int delay = stub.replyDelay + (slow ? stub.slowDelay : 0);
    // When pause reports false, nothing is written into res.
    if (!stub.pause(delay))
        return;

    QByteArray body;
    QString status;
    QString message;
    // Checked after the pause and in this order: too many ends in either list, then too many
    // pairs, then a refusal; each gives empty lists with that status.
    if (origins.size() > ServiceStub::MaxMatrixEnds || destinations.size() > ServiceStub::MaxMatrixEnds) {
        status = QStringLiteral("MAX_DIMENSIONS_EXCEEDED");
        message = QStringLiteral("The number of origins or destinations exceeds the maximum allowed.");
    } else if (elements.size() > ServiceStub::MaxMatrixElements) {
        status = QStringLiteral("MAX_ELEMENTS_EXCEEDED");
        message = QStringLiteral("The product of origins and destinations exceeds the maximum allowed.");
    } else if (failure == ServiceStub::Failure::OverQueryLimit || failure == ServiceStub::Failure::RequestDenied) {
        status = failureStatus(failure);
        message = failureMessage(failure);
    }
    if (!status.isEmpty()) {
        body = QStringLiteral("{\n"
                              "   \"destination_addresses\" : [],\n"
                              "   \"error_message\" : \"%1\",\n"
                              "   \"origin_addresses\" : [],\n"
                              "   \"rows\" : [],\n"
                              "   \"status\" : \"%2\"\n"
                              "}\n")
                   .arg(message, status)
                   .toUtf8();
    } else {
        body = ServiceStub::distanceMatrixJson(origins, destinations, elements);
    }
    stub.send(req, res, body, "application/json; charset=UTF-8", failure, secure);
}

} // namespace

namespace stub {
// The extern declaration gives the const object external linkage, which a namespace-scope const
// would otherwise lack.
extern const ReplyEntry DistanceMatrixReply;
const ReplyEntry DistanceMatrixReply{R"(.*/distancematrix/json)", &distanceMatrix};
} // namespace stub

} // namespace trasovka
