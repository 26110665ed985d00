// An OSRM server's table service's answer: every end by its coordinates in
// the path (longitude first), the origins and destinations by their places
// among them, the metres of each pair in a matrix, null where there is no
// route; refused beyond the server's 100 coordinates.

#include "web/stub/StubImpl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace trasovka {

using namespace stub;

namespace {

// The limit counts every end in the path, origins and destinations together, not the pairs.
constexpr int MaxTableCoordinates = 100;

QByteArray osrmError(const QString &code, const QString &message)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}})
        .toJson(QJsonDocument::Compact);
}

// The ends as the program keeps them, "lat,lng", from the path's "lng,lat".
QStringList endsOfPath(const QString &path)
{
    // Each "lng,lat" pair is turned back into "lat,lng", so "14.42,50.08" becomes "50.08,14.42"; a
    // piece that is not two comma-separated parts, such as "x", is kept as it stands.
    QStringList ends;
    for (const QString &pair : path.split(QLatin1Char(';'))) {
        const QStringList parts = pair.split(QLatin1Char(','));
        ends.append(parts.size() == 2 ? parts.at(1) + QLatin1Char(',') + parts.at(0) : pair);
    }
    return ends;
}

// An empty list or "all" means every end in order; otherwise each ';'-separated item must be a
// whole number in [0, count). A bad item clears *ok but is still appended, so "0;5" with count 3
// gives [0, 5] and ok false. *ok is never set back to true, so one flag covers both lists.
QList<int> indexes(const QString &list, qsizetype count, bool *ok)
{
    QList<int> result;
    if (list.isEmpty() || list == QLatin1String("all")) {
        for (int i = 0; i < count; ++i)
            result.append(i);
        return result;
    }
    for (const QString &item : list.split(QLatin1Char(';'))) {
        bool number = false;
        const int i = item.toInt(&number);
        if (!number || i < 0 || i >= count)
            *ok = false;
        result.append(i);
    }
    return result;
}

} // namespace

namespace {

void osrmTable(ServiceStub::Impl &stub, const httplib::Request &req, httplib::Response &res, bool secure)
{
    // Everything after the first "/table/v1/driving/" in the path is the list of ends.
    const QString path = QString::fromStdString(req.path).section(QStringLiteral("/table/v1/driving/"), 1);
    const QStringList ends = endsOfPath(path);
    bool ok = true;
    const QList<int> sources = indexes(QString::fromStdString(req.get_param_value("sources")), ends.size(), &ok);
    const QList<int> destinations = indexes(QString::fromStdString(req.get_param_value("destinations")), ends.size(), &ok);

    ServiceStub::Failure failure = ServiceStub::Failure::None;
    bool slow = false;
    QJsonArray rows;
    if (ok) {
        std::lock_guard lock(stub.mutex);
        for (int s : sources) {
            QJsonArray row;
            for (int d : destinations) {
                ServiceStub::Failure own;
                // A source that is also the destination gets 0 metres without asking the stub, and
                // the next line sets its failure to None because element was not called.
                const ServiceStub::Element e = s == d ? ServiceStub::Element{QStringLiteral("OK"), 0, {}} : stub.element(ends.at(s), ends.at(d), &own);
                if (s == d)
                    own = ServiceStub::Failure::None;
                slow = slow || own == ServiceStub::Failure::Slow;
                // ZeroResults stays with its element; the first other failure becomes the reply's.
                if (failure == ServiceStub::Failure::None && own != ServiceStub::Failure::ZeroResults)
                    failure = own;
                // A pair that is not OK is written as null, the server's mark for no route.
                row.append(e.status == QLatin1String("OK") ? QJsonValue(double(e.metres)) : QJsonValue());
            }
            rows.append(row);
        }
    }
    // The delay is waited out even for a malformed query, and only after the lock is released.
    if (!stub.pause(stub.replyDelay + (slow ? stub.slowDelay : 0)))
        return;

    QByteArray body;
    // Checked in this order: a malformed index list, then more than 100 ends, then a refusal; each
    // is answered with a code and message instead of a matrix.
    if (!ok) {
        body = osrmError(QStringLiteral("InvalidQuery"), QStringLiteral("Query string malformed close to position 0"));
    } else if (ends.size() > MaxTableCoordinates) {
        body = osrmError(QStringLiteral("TooBig"), QStringLiteral("Too many table coordinates"));
    } else if (failure == ServiceStub::Failure::OverQueryLimit || failure == ServiceStub::Failure::RequestDenied) {
        body = osrmError(QStringLiteral("InvalidOptions"), failureMessage(failure));
    } else {
        const auto waypoints = [&ends](const QList<int> &chosen) {
            QJsonArray list;
            for (int i : chosen) {
                // Locations are written longitude first; an end without a comma, such as "x",
                // gives [0, 0] because both missing or unreadable parts read as 0.
                const QStringList latLng = ends.at(i).split(QLatin1Char(','));
                list.append(QJsonObject{{QStringLiteral("hint"), QStringLiteral("stub")},
                                        {QStringLiteral("distance"), 0.0},
                                        {QStringLiteral("name"), QString()},
                                        {QStringLiteral("location"),
                                         QJsonArray{latLng.value(1).toDouble(), latLng.value(0).toDouble()}}});
            }
            return list;
        };
        body = QJsonDocument(QJsonObject{{QStringLiteral("code"), QStringLiteral("Ok")},
                                         {QStringLiteral("distances"), rows},
                                         {QStringLiteral("sources"), waypoints(sources)},
                                         {QStringLiteral("destinations"), waypoints(destinations)}})
                   .toJson(QJsonDocument::Compact);
    }
    stub.send(req, res, body, "application/json; charset=UTF-8", failure, secure);
}

} // namespace

namespace stub {
extern const ReplyEntry OsrmTableReply;
// The pattern matches the table path under any base, whatever ends follow it.
const ReplyEntry OsrmTableReply{R"(.*/table/v1/driving/.*)", &osrmTable};
} // namespace stub

} // namespace trasovka
