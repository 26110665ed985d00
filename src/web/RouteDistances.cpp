#include "web/RouteDistances.h"

#include "app/UserFiles.h"
#include "app/Error.h"
#include "app/NumberFormats.h"
#include "app/TextHelpers.h"
#include "web/DistanceCache.h"
#include "web/UncachedFetch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <cmath>
#include <exception>

namespace trasovka {

namespace RouteDistances {

namespace {

QString queryValue(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, ","));
}

} // namespace

QString requestUrl(const ServiceSettings &settings, const QString &origin, const QString &destination)
{
    return settings.distanceMatrixUrl + QStringLiteral("?units=metrics&origins=") + queryValue(origin)
           + QStringLiteral("&destinations=") + queryValue(destination) + QStringLiteral("&key=")
           + queryValue(settings.apiKey);
}

std::optional<double> displayedKm(const QString &text)
{
    // The service writes numbers its own way, never the user's: a decimal
    // point, thousands separated by commas, and metres below 100 m.
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{1,3}(?:,\\d{3})+|\\d+)(\\.\\d+)?\\s+(km|m)$"));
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

namespace {

std::optional<double> roadKm(const QJsonObject &element)
{
    if (element.value(QLatin1String("status")).toString() != QLatin1String("OK"))
        return std::nullopt;
    const auto km = displayedKm(element.value(QLatin1String("distance")).toObject().value(QLatin1String("text")).toString());
    if (!km || !(*km >= 0) || *km > MaxLegKm)
        return std::nullopt;
    return km;
}

} // namespace

std::optional<LegDistance> legDistance(const QJsonObject &element)
{
    const auto km = roadKm(element);
    if (!km)
        return std::nullopt;
    const double seconds = element.value(QLatin1String("duration")).toObject().value(QLatin1String("value")).toDouble();
    return LegDistance{int(std::lround(*km * 1000.0)), seconds > 0 && seconds < 1e9 ? int(std::lround(seconds)) : 0};
}

std::optional<double> zpracuj(const QString &replyText)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(replyText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject reply = doc.object();
    if (reply.value(QLatin1String("status")).toString() != QLatin1String("OK"))
        return std::nullopt;
    // One origin and one destination: the first element of the first row.
    const QJsonObject element = reply.value(QLatin1String("rows"))
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value(QLatin1String("elements"))
                                    .toArray()
                                    .at(0)
                                    .toObject();
    return roadKm(element);
}

QList<Leg> legs(const QString &sklad, const QList<RouteStop> &stops)
{
    QList<Leg> result;
    if (stops.isEmpty())
        return result;
    result.append({sklad, stops.first().gps});
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (stops.at(i).place != stops.at(i - 1).place)
            result.append({stops.at(i - 1).gps, stops.at(i).gps});
    }
    result.append({stops.last().gps, sklad});
    return result;
}

Summary summarise(const QString &sklad, const QList<RouteStop> &stops,
                  const std::function<double(const QString &, const QString &)> &km,
                  const std::function<void(int)> &stepDone)
{
    const auto line = [](const QString &from, const QString &to) { return from + QStringLiteral(" - ") + to; };
    const auto legText = [](double distance) { return NumberFormats::distance(distance) + QStringLiteral(" km"); };
    const auto done = [&](int step) {
        if (stepDone)
            stepDone(step);
    };

    Summary summary;
    if (stops.isEmpty())
        return summary;
    QStringList legList;
    double total = 0;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        double distance;
        QString leg;
        if (i == 0) {
            distance = km(sklad, stops.at(0).gps);
            leg = line(sklad, stops.at(0).place);
        } else if (stops.at(i).place == stops.at(i - 1).place) {
            distance = 0; // the same place: no request
            leg = line(stops.at(i - 1).place, stops.at(i).place);
        } else {
            distance = km(stops.at(i - 1).gps, stops.at(i).gps);
            leg = line(stops.at(i - 1).place, stops.at(i).place);
        }
        if (distance < 0) {
            const int row = stops.at(i).row > 0 ? stops.at(i).row : int(i) + 1;
            summary.message = QStringLiteral("Nelze zjistit vzdálenost (řádek %1)!").arg(row);
            return summary;
        }
        total += distance;
        legList.append(leg + legText(distance));
        done(int(i));
    }

    const double back = km(stops.last().gps, sklad);
    // Unlike a leg between two stops, a way back of nothing is taken as
    // a distance that was not obtained.
    if (!(back > 0)) {
        summary.message = QStringLiteral("Nelzet zjisti vzdálenost (cesta zpět)!");
        return summary;
    }
    total += back;
    legList.append(line(stops.last().place, sklad) + legText(back));
    done(int(stops.size()));

    for (const QString &leg : std::as_const(legList)) {
        if (!leg.contains(QLatin1String(" 0,00 km"))) // legs within one place
            summary.hint += leg + QStringLiteral(" * ");
    }
    summary.total = QStringLiteral("cca: ") + NumberFormats::wholeKm(total) + QStringLiteral(" km");
    summary.ok = true;
    return summary;
}

} // namespace RouteDistances

RouteMeasurement::RouteMeasurement(const ServiceSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_replyFile(UserFiles::sessionFolder() + QStringLiteral("google.txt"))
{
}

RouteMeasurement::~RouteMeasurement()
{
    stopWorker();
}

void RouteMeasurement::stopWorker()
{
    m_abort = true;
    if (m_worker.joinable())
        m_worker.join();
}

void RouteMeasurement::start(const QString &sklad, const QList<Stop> &stops)
{
    cancel();
    stopWorker();

    if (stops.isEmpty()) {
        emit failed(QStringLiteral("Přehled je prázdný."));
        emit ended();
        return;
    }
    for (const Stop &stop : stops) {
        if (stop.gps.trimmed().isEmpty()) {
            emit failed(QStringLiteral("Není GPS místa: ( ") + stop.place + QStringLiteral(")!"));
            emit ended();
            return;
        }
    }

    m_running = true;
    const quint64 run = ++m_run;
    emit started(int(stops.size()) + 1);
    if (!m_running || run != m_run)
        return; // a receiver cancelled it, or started another

    LegDistances known;
    if (m_cache)
        known = m_cache->find(RouteDistances::legs(sklad, stops));
    if (!m_running || run != m_run)
        return;

    m_abort = false;
    m_worker = std::thread(&RouteMeasurement::measure, this,
                           Plan{m_settings, m_replyFile, m_timeouts, sklad, stops, std::move(known)}, run);
}

void RouteMeasurement::cancel()
{
    if (!m_running)
        return;
    m_running = false;
    ++m_run;
    stopWorker();
    emit cancelled();
    emit ended();
}

void RouteMeasurement::measure(const Plan &plan, quint64 run)
{
    LegDistances fetched;
    const auto progress = [this, run](int value) {
        QMetaObject::invokeMethod(this, [this, run, value] { onProgress(run, value); }, Qt::QueuedConnection);
    };
    const auto end = [this, run, &fetched](bool ok, const QString &first, const QString &second = QString()) {
        QMetaObject::invokeMethod(
            this, [this, run, ok, first, second, fetched] { onEnd(run, ok, first, second, fetched); },
            Qt::QueuedConnection);
    };

    // -1 when the distance was not obtained, also from a reply that is not
    // whole; the reply is parsed from what was received, not read back from
    // the file, which geocoding shares. A leg measured before is not asked
    // again.
    const auto km = [&](const QString &from, const QString &to) {
        const Leg leg{from, to};
        if (const auto it = plan.known.constFind(leg); it != plan.known.cend())
            return it->km();
        if (m_abort)
            return -1.0;
        QByteArray reply;
        if (FetchReply(RouteDistances::requestUrl(plan.settings, from, to), plan.replyFile, plan.timeouts, m_abort,
                       reply)
            != FetchResult::Whole)
            return -1.0;
        const auto distance = RouteDistances::zpracuj(QString::fromUtf8(reply));
        if (!distance)
            return -1.0;
        QJsonParseError error;
        const QJsonObject element = QJsonDocument::fromJson(reply, &error)
                                        .object()
                                        .value(QLatin1String("rows"))
                                        .toArray()
                                        .at(0)
                                        .toObject()
                                        .value(QLatin1String("elements"))
                                        .toArray()
                                        .at(0)
                                        .toObject();
        if (const auto measured = RouteDistances::legDistance(element))
            fetched.insert(leg, *measured);
        return *distance;
    };

    try {
        const RouteDistances::Summary summary =
            RouteDistances::summarise(plan.sklad, plan.stops, km, [&](int step) { progress(step + 1); });
        if (m_abort)
            return;
        if (summary.ok)
            end(true, summary.total, summary.hint);
        else
            end(false, summary.message);
    } catch (const Error &e) {
        end(false, e.message());
    } catch (const std::exception &e) {
        end(false, QString::fromLocal8Bit(e.what()));
    }
}

void RouteMeasurement::onProgress(quint64 run, int value)
{
    if (m_running && run == m_run)
        emit progressChanged(value);
}

void RouteMeasurement::onEnd(quint64 run, bool ok, const QString &first, const QString &second,
                             const LegDistances &fetched)
{
    if (!m_running || run != m_run)
        return;
    m_running = false;
    // The report was the thread's last act.
    if (m_worker.joinable())
        m_worker.join();
    // Legs measured before a later leg failed are as good as any.
    if (m_cache)
        m_cache->store(fetched);
    if (ok)
        emit finished(first, second);
    else
        emit failed(first);
    emit ended();
}

} // namespace trasovka
