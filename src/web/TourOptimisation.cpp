#include "web/TourOptimisation.h"

#include "app/Error.h"
#include "app/UserFiles.h"
#include "web/DistanceCache.h"

#include <exception>

namespace trasovka {

TourOptimisation::TourOptimisation(const ServiceSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_replyFile(UserFiles::sessionFolder() + QStringLiteral("google.txt"))
{
}

TourOptimisation::~TourOptimisation()
{
    stopWorker();
}

void TourOptimisation::stopWorker()
{
    m_abort = true;
    if (m_worker.joinable())
        m_worker.join();
}

void TourOptimisation::start(const QString &sklad, const QList<RouteStop> &places)
{
    cancel();
    stopWorker();

    for (const RouteStop &place : places) {
        if (place.gps.trimmed().isEmpty()) {
            emit failed(QStringLiteral("Není GPS místa: ( ") + place.place + QStringLiteral(")!"));
            emit ended();
            return;
        }
    }

    QStringList ends{sklad};
    for (const RouteStop &place : places)
        ends.append(place.gps);
    QList<Leg> wanted;
    for (const QString &from : std::as_const(ends)) {
        for (const QString &to : std::as_const(ends)) {
            if (from != to)
                wanted.append({from, to});
        }
    }

    m_running = true;
    const quint64 run = ++m_run;
    Plan plan{m_settings, m_replyFile, m_timeouts, m_budget, sklad, places, {}, {}};
    if (m_cache)
        plan.known = m_cache->find(wanted);
    QList<Leg> missing;
    for (const Leg &leg : std::as_const(wanted)) {
        if (!plan.known.contains(leg))
            missing.append(leg);
    }
    plan.blocks = DistanceMatrix::blocks(ends, missing);

    emit started(int(plan.blocks.size()));
    if (!m_running || run != m_run)
        return; // a receiver cancelled it, or started another

    m_abort = false;
    m_worker = std::thread(&TourOptimisation::run, this, std::move(plan), run);
}

void TourOptimisation::cancel()
{
    if (!m_running)
        return;
    m_running = false;
    ++m_run;
    stopWorker();
    emit cancelled();
    emit ended();
}

void TourOptimisation::run(const Plan &plan, quint64 run)
{
    LegDistances fetched;
    const auto end = [this, run, &fetched](bool ok, const QString &message, const QList<int> &order = {},
                                           const LegDistances &legs = {}) {
        QMetaObject::invokeMethod(
            this, [this, run, ok, message, order, legs, fetched] { onEnd(run, ok, message, order, legs, fetched); },
            Qt::QueuedConnection);
    };

    try {
        for (qsizetype i = 0; i < plan.blocks.size(); ++i) {
            const DistanceMatrix::Block &block = plan.blocks.at(i);
            QByteArray reply;
            const FetchResult result =
                FetchReply(DistanceMatrix::requestUrl(plan.settings, block.origins, block.destinations),
                           plan.replyFile, plan.timeouts, m_abort, reply);
            if (m_abort)
                return;
            const auto legs = result == FetchResult::Whole
                                  ? DistanceMatrix::legs(QString::fromUtf8(reply), block)
                                  : std::nullopt;
            if (!legs) {
                end(false, QStringLiteral("Nelze zjistit vzdálenosti mezi místy (dotaz %1 z %2)!")
                               .arg(i + 1)
                               .arg(plan.blocks.size()));
                return;
            }
            fetched.insert(*legs);
            QMetaObject::invokeMethod(
                this, [this, run, done = int(i) + 1] { onProgress(run, done); }, Qt::QueuedConnection);
        }

        LegDistances all = plan.known;
        all.insert(fetched);

        // The matrix in metres: 0 is the store, 1... the places.
        const qsizetype n = plan.places.size();
        const auto endText = [&](qsizetype i) { return i == 0 ? plan.sklad : plan.places.at(i - 1).gps; };
        const auto endName = [&](qsizetype i) { return i == 0 ? plan.sklad : plan.places.at(i - 1).place; };
        TourMatrix matrix(int(n + 1));
        for (qsizetype from = 0; from <= n; ++from) {
            for (qsizetype to = 0; to <= n; ++to) {
                if (from == to || endText(from) == endText(to))
                    continue;
                const auto it = all.constFind({endText(from), endText(to)});
                if (it == all.cend()) {
                    end(false, QStringLiteral("Nelze zjistit vzdálenost: %1 - %2!").arg(endName(from), endName(to)));
                    return;
                }
                matrix.set(int(from), int(to), it->metres);
            }
        }

        QList<int> given;
        for (int i = 1; i <= n; ++i)
            given.append(i);
        QList<int> order = TourOrder::best(matrix, plan.budget);
        // A tour no shorter than the dispatcher's own leaves the order alone.
        if (order.size() != given.size() || !(TourOrder::length(matrix, order) < TourOrder::length(matrix, given)))
            order = given;
        if (m_abort)
            return;
        for (int &index : order)
            --index;
        end(true, QString(), order, all);
    } catch (const Error &e) {
        end(false, e.message());
    } catch (const std::exception &e) {
        end(false, QString::fromLocal8Bit(e.what()));
    }
}

void TourOptimisation::onProgress(quint64 run, int value)
{
    if (m_running && run == m_run)
        emit progressChanged(value);
}

void TourOptimisation::onEnd(quint64 run, bool ok, const QString &message, const QList<int> &order,
                             const LegDistances &legs, const LegDistances &fetched)
{
    if (!m_running || run != m_run)
        return;
    m_running = false;
    if (m_worker.joinable())
        m_worker.join();
    if (m_cache)
        m_cache->store(fetched);
    if (ok)
        emit finished(order, legs);
    else
        emit failed(message);
    emit ended();
}

} // namespace trasovka
