// The Distance Matrix service's answer: JSON in the service's layout, a row
// per origin and an element per destination, within the service's limits.

#include "web/stub/StubImpl.h"

namespace trasovka {

using namespace stub;

void ServiceStub::Impl::distance(const httplib::Request &req, httplib::Response &res, bool secure)
{
    // Several ends are separated by '|', as the service takes them.
    const QStringList origins = QString::fromStdString(req.get_param_value("origins")).split(QLatin1Char('|'));
    const QStringList destinations =
        QString::fromStdString(req.get_param_value("destinations")).split(QLatin1Char('|'));

    // The reply's own failure is the first that is not an element's.
    Failure failure = Failure::None;
    bool slow = false;
    QList<Element> elements;
    {
        std::lock_guard lock(mutex);
        for (const QString &origin : origins) {
            for (const QString &destination : destinations) {
                Failure own;
                elements.append(element(origin, destination, &own));
                slow = slow || own == Failure::Slow;
                if (failure == Failure::None && own != Failure::ZeroResults)
                    failure = own;
            }
        }
    }
    const int delay = replyDelay + (slow ? slowDelay : 0);
    if (!pause(delay))
        return;

    QByteArray body;
    QString status;
    QString message;
    if (origins.size() > MaxMatrixEnds || destinations.size() > MaxMatrixEnds) {
        status = QStringLiteral("MAX_DIMENSIONS_EXCEEDED");
        message = QStringLiteral("The number of origins or destinations exceeds the maximum allowed.");
    } else if (elements.size() > MaxMatrixElements) {
        status = QStringLiteral("MAX_ELEMENTS_EXCEEDED");
        message = QStringLiteral("The product of origins and destinations exceeds the maximum allowed.");
    } else if (failure == Failure::OverQueryLimit || failure == Failure::RequestDenied) {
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
        body = distanceMatrixJson(origins, destinations, elements);
    }
    send(req, res, body, "application/json; charset=UTF-8", failure, secure);
}

} // namespace trasovka
