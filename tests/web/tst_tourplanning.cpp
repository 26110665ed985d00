// Planning a tour against the stand-in for the distance service and the test
// database: the distance matrix in blocks within the service's limits, the
// optimised order, and the cache of legs in mapa_km.

#include "app/Clock.h"
#include "app/Database.h"
#include "app/DatabaseSession.h"
#include "support/TestDatabase.h"
#include "web/DistanceCache.h"
#include "web/DistanceProvider.h"
#include "web/DistanceService.h"
#include "web/RouteDistances.h"
#include "web/TourOptimisation.h"
#include "web/stub/ServiceStub.h"

#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace trasovka;
using Failure = ServiceStub::Failure;

Q_DECLARE_METATYPE(trasovka::ServiceStub::Failure)

namespace {

const QString kStore = QStringLiteral("Trebic,Cesko");
const RouteStop kOkrisky{QStringLiteral("Okrisky"), QStringLiteral("49.2455,15.7696")};
const RouteStop kBrno{QStringLiteral("Brno 2"), QStringLiteral("49.1951,16.6068")};
const RouteStop kZnojmo{QStringLiteral("Znojmo"), QStringLiteral("48.8555,16.0488")};

// Places on a grid east of the store, numbered in an order that zigzags
// across it, so that the dispatcher's order is far from the shortest.
QList<RouteStop> gridPlaces(int count)
{
    QList<RouteStop> places;
    for (int i = 0; i < count; ++i) {
        const int row = (i * 7) % count / 6;
        const int column = (i * 7) % count % 6;
        places.append({QStringLiteral("Misto %1").arg(i + 1),
                       QStringLiteral("%1,%2").arg(49.0 + row * 0.11, 0, 'f', 4).arg(15.9 + column * 0.13, 0, 'f', 4)});
    }
    return places;
}

QStringList split(const QString &ends)
{
    return ends.split(QLatin1Char('|'));
}

struct Outcome {
    QString event;
    QList<int> order;
    LegDistances legs;
    QString total;
    QString hint;
};

Outcome optimise(TourOptimisation &tour, const QList<RouteStop> &places, const TourStop &store = {kStore, kStore})
{
    Outcome outcome;
    QSignalSpy ended(&tour, &TourOptimisation::ended);
    QObject context;
    QObject::connect(&tour, &TourOptimisation::finished, &context, [&](const QList<int> &order, const LegDistances &legs) {
        outcome.event = QStringLiteral("finished");
        outcome.order = order;
        outcome.legs = legs;
    });
    QObject::connect(&tour, &TourOptimisation::failed, &context,
                     [&](const QString &message) { outcome.event = QStringLiteral("failed: ") + message; });
    tour.start(store, places);
    if (ended.isEmpty() && !ended.wait(20000))
        outcome.event = QStringLiteral("no end");
    return outcome;
}

// The store asked about by its place text, unless given otherwise.
Outcome measure(RouteMeasurement &route, const QList<RouteStop> &stops, const TourStop &store = {kStore, kStore})
{
    Outcome outcome;
    QSignalSpy ended(&route, &RouteMeasurement::ended);
    QObject context;
    QObject::connect(&route, &RouteMeasurement::finished, &context, [&](const QString &total, const QString &hint) {
        outcome.event = QStringLiteral("finished");
        outcome.total = total;
        outcome.hint = hint;
    });
    QObject::connect(&route, &RouteMeasurement::failed, &context,
                     [&](const QString &message) { outcome.event = QStringLiteral("failed: ") + message; });
    route.start(store, stops);
    if (ended.isEmpty() && !ended.wait(20000))
        outcome.event = QStringLiteral("no end");
    return outcome;
}

} // namespace

class TestTourPlanning : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        m_stub = std::make_unique<ServiceStub>();
        QVERIFY(m_stub->start() > 0);
        m_stub->setPlace(QStringLiteral("67401"), QStringLiteral("49.2149"), QStringLiteral("15.8817"), QStringLiteral("Třebíč"));
        m_db = std::make_unique<test::TestDatabase>();
        m_connection = m_db->connect();
        DatabaseSession::start(*m_connection, {DistanceCache::table()});
        m_cache = std::make_unique<DistanceCache>(*m_connection);
        Clock::setFixed(QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
    }

    void cleanup()
    {
        Clock::setFixed(QDateTime());
        m_cache.reset();
        m_connection.reset();
        m_db.reset();
        m_stub.reset();
        m_tmp.reset();
    }

    // Thirty places and the store are 961 elements, far beyond one request:
    // every request keeps within the service's limits, and together they
    // ask every leg of the matrix.
    void matrixOfThirtyPlacesKeepsWithinTheServiceLimits()
    {
        const QList<RouteStop> places = gridPlaces(30);
        DistanceService tourDistances(m_stub->settings());
        TourOptimisation tour(tourDistances);
        tourDistances.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        QSignalSpy started(&tour, &TourOptimisation::started);
        const Outcome outcome = optimise(tour, places);
        QCOMPARE(outcome.event, QStringLiteral("finished"));

        QSet<Leg> asked;
        const QList<ServiceStub::Request> requests = m_stub->requests();
        for (const ServiceStub::Request &r : requests) {
            const QStringList origins = split(r.query.value(QStringLiteral("origins")));
            const QStringList destinations = split(r.query.value(QStringLiteral("destinations")));
            QVERIFY2(origins.size() <= 25 && destinations.size() <= 25, qPrintable(r.target));
            QVERIFY2(origins.size() * destinations.size() <= 100, qPrintable(r.target));
            for (const QString &o : origins)
                for (const QString &d : destinations)
                    asked.insert({o, d});
        }
        // 31 ends in slices of ten: four by four blocks, but the last end
        // with itself asks nothing.
        QCOMPARE(requests.size(), 15);
        QCOMPARE(started.first().first().toInt(), 15);
        QStringList ends{kStore};
        for (const RouteStop &p : places)
            ends.append(p.gps);
        for (const QString &o : ends)
            for (const QString &d : ends)
                QVERIFY2(o == d || asked.contains({o, d}), qPrintable(o + QStringLiteral(" -> ") + d));

        // Every place once, and a tour much shorter than the zigzag given.
        QList<int> sorted = outcome.order;
        std::sort(sorted.begin(), sorted.end());
        QList<int> all;
        for (int i = 0; i < places.size(); ++i)
            all.append(i);
        QCOMPARE(sorted, all);
        const auto length = [&](const QList<int> &order) {
            double metres = outcome.legs.value({kStore, places.at(order.first()).gps}).metres;
            for (qsizetype i = 1; i < order.size(); ++i)
                metres += outcome.legs.value({places.at(order.at(i - 1)).gps, places.at(order.at(i)).gps}).metres;
            return metres + outcome.legs.value({places.at(order.last()).gps, kStore}).metres;
        };
        QVERIFY2(length(outcome.order) < 0.7 * length(all),
                 qPrintable(QStringLiteral("%1 vs %2").arg(length(outcome.order)).arg(length(all))));
    }

    // Beyond the limits the service refuses the request as a whole, and such
    // a reply gives no legs at all.
    void requestsBeyondTheLimitsAreRefused_data()
    {
        QTest::addColumn<int>("origins");
        QTest::addColumn<int>("destinations");
        QTest::addColumn<QString>("status");
        QTest::newRow("10 x 10") << 10 << 10 << QStringLiteral("OK");
        QTest::newRow("1 x 25") << 1 << 25 << QStringLiteral("OK");
        QTest::newRow("26 origins") << 26 << 1 << QStringLiteral("MAX_DIMENSIONS_EXCEEDED");
        QTest::newRow("11 x 10") << 11 << 10 << QStringLiteral("MAX_ELEMENTS_EXCEEDED");
    }

    void requestsBeyondTheLimitsAreRefused()
    {
        QFETCH(int, origins);
        QFETCH(int, destinations);
        QFETCH(QString, status);
        const QList<RouteStop> places = gridPlaces(26);
        DistanceBlock block;
        for (int i = 0; i < origins; ++i)
            block.origins.append(places.at(i).gps);
        for (int i = 0; i < destinations; ++i)
            block.destinations.append(places.at(places.size() - 1 - i).gps);
        QByteArray reply;
        std::atomic<bool> abort{false};
        const auto provider = makeDistanceProvider(m_stub->settings());
        QCOMPARE(FetchReply(provider->requestUrl(block), m_tmp->filePath(QStringLiteral("google.txt")), {}, abort, reply),
                 FetchResult::Whole);
        QVERIFY2(reply.contains("\"status\" : \"" + status.toUtf8() + '"'), reply.left(300).constData());
        const auto legs = provider->legs(reply, block);
        QCOMPARE(legs.has_value(), status == QLatin1String("OK"));
        if (legs)
            QCOMPARE(legs->legs.size(), origins * destinations);
    }

    // A leg measured once is taken from mapa_km the next time, by a
    // measurement as by the optimisation, with the same results.
    void secondMeasurementMakesNoRequest()
    {
        DistanceService routeDistances(m_stub->settings());
        RouteMeasurement route(routeDistances);
        routeDistances.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        routeDistances.setCache(m_cache.get());
        const QList<RouteStop> stops{kOkrisky, kBrno, kZnojmo};

        const Outcome first = measure(route, stops);
        QCOMPARE(first.event, QStringLiteral("finished"));
        QCOMPARE(m_stub->requests().size(), 4);
        QCOMPARE(rowCount(), 4);

        m_stub->clearRequests();
        const Outcome second = measure(route, stops);
        QCOMPARE(second.event, QStringLiteral("finished"));
        QCOMPARE(m_stub->requests().size(), 0);
        QCOMPARE(second.total, first.total);
        QCOMPARE(second.hint, first.hint);

        // The optimisation needs all 4 x 3 legs: one request for the eight
        // it has not had; the legs from an end to itself are never kept.
        DistanceService tourDistances(m_stub->settings());
        TourOptimisation tour(tourDistances);
        tourDistances.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        tourDistances.setCache(m_cache.get());
        QCOMPARE(optimise(tour, stops).event, QStringLiteral("finished"));
        QCOMPARE(m_stub->requests().size(), 1);
        QCOMPARE(rowCount(), 12);

        m_stub->clearRequests();
        QCOMPARE(optimise(tour, stops).event, QStringLiteral("finished"));
        QCOMPARE(m_stub->requests().size(), 0);
    }

    // An OSRM server answers 0 m where two ends snap to one point of its
    // road: the tour is measured, the leg kept is believed the next time
    // (nothing asked), and the optimisation takes it as well.
    void aWayBackOfNothingIsMeasuredAndBelieved()
    {
        const TourStop store{kStore, QStringLiteral("49.2149,15.8817")};
        const QList<RouteStop> stops{kOkrisky, kBrno};
        m_stub->setDistance(kBrno.gps, store.gps, 0);
        DistanceService distances(m_stub->osrmSettings());
        RouteMeasurement route(distances);
        distances.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        distances.setCache(m_cache.get());
        const Outcome first = measure(route, stops, store);
        QCOMPARE(first.event, QStringLiteral("finished"));
        QCOMPARE(route.summary().legKm.last(), 0.0);
        QCOMPARE(m_stub->requests().size(), 3);
        QCOMPARE(scalar(QStringLiteral("select metry from mapa_km where odkud = '%1' and kam = '%2'").arg(kBrno.gps, store.gps)),
                 QStringLiteral("0"));

        m_stub->clearRequests();
        const Outcome second = measure(route, stops, store);
        QCOMPARE(second.event, QStringLiteral("finished"));
        QCOMPARE(second.total, first.total);
        QCOMPARE(m_stub->requests().size(), 0);

        DistanceService tourDistances(m_stub->osrmSettings());
        TourOptimisation tour(tourDistances);
        tourDistances.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        tourDistances.setCache(m_cache.get());
        QCOMPARE(optimise(tour, stops, store).event, QStringLiteral("finished"));
    }

    // Every provider the build knows measures and orders a tour through the
    // stand-in's answer for it, asked at the stand-in in place of its own
    // address: a new provider (its file and its answer in the stand-in) is
    // a row here by itself.
    void everyProviderMeasuresAndOrders_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("path");
        for (const DistanceProviderEntry *entry : distanceProviderEntries())
            QTest::newRow(entry->name) << QString::fromLatin1(entry->name)
                                       << QUrl(QString::fromLatin1(entry->defaultUrl)).path();
    }
    void everyProviderMeasuresAndOrders()
    {
        QFETCH(QString, provider);
        QFETCH(QString, path);
        ServiceSettings settings = m_stub->settings();
        settings.distanceProvider = provider;
        settings.distanceMatrixUrl = m_stub->baseUrl() + path;
        DistanceService distances(settings);
        distances.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        QCOMPARE(distances.provider()->name(), provider);
        // Coordinates for the store: every provider takes them.
        const TourStop store{kStore, QStringLiteral("49.2149,15.8817")};
        const QList<RouteStop> places{kZnojmo, kOkrisky, kBrno};

        RouteMeasurement route(distances);
        const Outcome measured = measure(route, places, store);
        QCOMPARE(measured.event, QStringLiteral("finished"));
        QVERIFY(measured.total.startsWith(QStringLiteral("cca: ")));
        QVERIFY(!m_stub->requests().isEmpty());

        TourOptimisation tour(distances);
        const Outcome optimised = optimise(tour, places, store);
        QCOMPARE(optimised.event, QStringLiteral("finished"));
        // Třebíč -> Znojmo -> Okříšky -> Brno zigzags; the shortest tour does not.
        QCOMPARE(optimised.order.size(), 3);
        QVERIFY(optimised.order != (QList<int>{0, 1, 2}));
    }

    // A leg older than the days set is asked again (and kept anew); with 0
    // days nothing is read or kept.
    void expiredLegsAreFetchedAgain_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("daysLater");
        QTest::addColumn<int>("secondRequests");
        QTest::addColumn<int>("rows");
        QTest::newRow("within 30 days") << 30 << 29 << 0 << 4;
        QTest::newRow("after 30 days") << 30 << 31 << 4 << 4;
        QTest::newRow("after 3 of 2 days") << 2 << 3 << 4 << 4;
        QTest::newRow("cache off") << 0 << 0 << 4 << 0;
    }

    void expiredLegsAreFetchedAgain()
    {
        QFETCH(int, days);
        QFETCH(int, daysLater);
        QFETCH(int, secondRequests);
        QFETCH(int, rows);
        m_cache->setDays(days);
        DistanceService routeDistances(m_stub->settings());
        RouteMeasurement route(routeDistances);
        routeDistances.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        routeDistances.setCache(m_cache.get());
        const QList<RouteStop> stops{kOkrisky, kBrno, kZnojmo};
        const QDateTime start = Clock::now();
        QCOMPARE(measure(route, stops).event, QStringLiteral("finished"));
        QCOMPARE(m_stub->requests().size(), 4);

        m_stub->clearRequests();
        Clock::setFixed(start.addDays(daysLater));
        QCOMPARE(measure(route, stops).event, QStringLiteral("finished"));
        QCOMPARE(m_stub->requests().size(), secondRequests);
        QCOMPARE(rowCount(), rows);
        if (secondRequests > 0 && rows > 0)
            QCOMPARE(scalar(QStringLiteral("select min(zjisteno) from mapa_km")),
                     Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }

    // A reply that gives no distance is never kept; the legs measured
    // before it are.
    void failedRepliesAreNotStored_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("said"); // what the service's HTTP status adds to the message
        QTest::newRow("no route") << Failure::ZeroResults << "";
        QTest::newRow("quota") << Failure::OverQueryLimit << "";
        QTest::newRow("error page") << Failure::HtmlErrorPage << " Služba odpověděla chybou HTTP 500.";
        QTest::newRow("broken JSON") << Failure::Malformed << "";
        QTest::newRow("cut off") << Failure::Broken << "";
    }

    void failedRepliesAreNotStored()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, said);
        m_stub->setDistanceFailure(kOkrisky.gps, kBrno.gps, failure);
        DistanceService routeDistances(m_stub->settings());
        RouteMeasurement route(routeDistances);
        routeDistances.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        routeDistances.setFetchTimeouts({2000, 2000});
        routeDistances.setCache(m_cache.get());
        const Outcome outcome = measure(route, {kOkrisky, kBrno, kZnojmo});
        QCOMPARE(outcome.event, QStringLiteral("failed: Nelze zjistit vzdálenost (řádek 2)!") + said);
        QCOMPARE(storedLegs(), QStringList{kStore + QStringLiteral(" > ") + kOkrisky.gps});

        // The optimisation's block with the failed leg is refused as a whole
        // or gives no such element; nothing of it is kept.
        DistanceService tourDistances(m_stub->settings());
        TourOptimisation tour(tourDistances);
        tourDistances.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        tourDistances.setFetchTimeouts({2000, 2000});
        tourDistances.setCache(m_cache.get());
        const Outcome optimised = optimise(tour, {kOkrisky, kBrno, kZnojmo});
        QVERIFY2(optimised.event.startsWith(QStringLiteral("failed: Nelze zjistit vzdálenost")), qPrintable(optimised.event));
        QVERIFY(!storedLegs().contains(kOkrisky.gps + QStringLiteral(" > ") + kBrno.gps));
    }

    // A reply under an HTTP error status is that request's failure, with
    // its status said, though its body holds the distances: nothing of it
    // is read or kept.
    void errorStatusFailsTheRequestAndKeepsNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("key refused") << 403;
        QTest::newRow("service unavailable") << 503;
    }

    void errorStatusFailsTheRequestAndKeepsNothing()
    {
        QFETCH(int, status);
        m_stub->setDistanceFailure(kOkrisky.gps, kBrno.gps, Failure::ErrorStatus);
        m_stub->setErrorStatus(status);
        const QString said = QStringLiteral(" Služba odpověděla chybou HTTP %1.").arg(status);
        DistanceService routeDistances(m_stub->settings());
        RouteMeasurement route(routeDistances);
        routeDistances.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        routeDistances.setCache(m_cache.get());
        const Outcome outcome = measure(route, {kOkrisky, kBrno, kZnojmo});
        QCOMPARE(outcome.event, QStringLiteral("failed: Nelze zjistit vzdálenost (řádek 2)!") + said);
        QCOMPARE(storedLegs(), QStringList{kStore + QStringLiteral(" > ") + kOkrisky.gps});

        DistanceService tourDistances(m_stub->settings());
        TourOptimisation tour(tourDistances);
        tourDistances.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        tourDistances.setCache(m_cache.get());
        const Outcome optimised = optimise(tour, {kOkrisky, kBrno, kZnojmo});
        QVERIFY2(optimised.event.startsWith(QStringLiteral("failed: Nelze zjistit vzdálenosti mezi místy"))
                     && optimised.event.endsWith(said),
                 qPrintable(optimised.event));
        QCOMPARE(storedLegs(), QStringList{kStore + QStringLiteral(" > ") + kOkrisky.gps});
    }

    // An office's own OSRM server: no key, every end by its coordinates (the
    // store's located ones), the same tour; its legs are kept apart from the
    // Distance Matrix's, and neither provider takes the other's.
    void osrmMeasuresAndOrdersOnItsOwn()
    {
        const TourStop store{kStore, QStringLiteral("49.2149,15.8817")};
        const QList<RouteStop> stops{kOkrisky, kBrno, kZnojmo};
        DistanceService routeDistances(m_stub->osrmSettings());
        RouteMeasurement route(routeDistances);
        routeDistances.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        routeDistances.setCache(m_cache.get());
        QSignalSpy ended(&route, &RouteMeasurement::ended);
        QString total;
        QString hint;
        QObject context;
        QObject::connect(&route, &RouteMeasurement::finished, &context, [&](const QString &t, const QString &h) {
            total = t;
            hint = h;
        });
        route.start(store, stops);
        QVERIFY(ended.wait(20000));
        QVERIFY2(total.startsWith(QStringLiteral("cca: ")), qPrintable(total));
        // The store is named as the dispatcher knows it, asked by its coordinates.
        QVERIFY2(hint.startsWith(kStore + QStringLiteral(" - Okrisky")), qPrintable(hint));
        QCOMPARE(m_stub->requests().size(), 4);
        for (const ServiceStub::Request &r : m_stub->requests()) {
            QVERIFY2(r.path.startsWith(QStringLiteral("/table/v1/driving/15.8817,49.2149;")) || !r.path.contains(kStore),
                     qPrintable(r.target));
            QVERIFY2(r.path.startsWith(QStringLiteral("/table/v1/driving/")) && !r.target.contains(QStringLiteral("key")),
                     qPrintable(r.target));
        }
        QCOMPARE(scalar(QStringLiteral("select group_concat(distinct poskytovatel) from mapa_km")), QStringLiteral("osrm"));

        // The optimisation: all 4 x 3 legs in one table request, the four
        // measured taken from the cache.
        m_stub->clearRequests();
        DistanceService tourDistances(m_stub->osrmSettings());
        TourOptimisation tour(tourDistances);
        tourDistances.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        tourDistances.setCache(m_cache.get());
        QSignalSpy tourEnded(&tour, &TourOptimisation::ended);
        QList<int> order;
        QObject::connect(&tour, &TourOptimisation::finished, &context, [&](const QList<int> &o, const LegDistances &) { order = o; });
        tour.start(store, stops);
        QVERIFY(tourEnded.wait(20000));
        QCOMPARE(order.size(), 3);
        QCOMPARE(m_stub->requests().size(), 1);
        QCOMPARE(rowCount(), 12);

        // The Distance Matrix has had none of these legs.
        m_stub->clearRequests();
        DistanceService googleDistances(m_stub->settings());
        RouteMeasurement google(googleDistances);
        googleDistances.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        googleDistances.setCache(m_cache.get());
        QCOMPARE(measure(google, stops).event, QStringLiteral("finished"));
        QCOMPARE(m_stub->requests().size(), 4);
        QCOMPARE(scalar(QStringLiteral("select count(*) from mapa_km where poskytovatel = 'google'")), QStringLiteral("4"));
    }

    // A table of road distances from before providers were told apart:
    // given its provider column once, its legs count as the Distance Matrix's.
    void legsKeptBeforeProvidersAreTheDistanceMatrixs()
    {
        m_connection->execute(QStringLiteral("drop table mapa_km"));
        m_connection->execute(QStringLiteral(
            "CREATE TABLE mapa_km (odkud varchar(100) NOT NULL, kam varchar(100) NOT NULL, metry int(11) NOT NULL, "
            "sekundy int(11) NOT NULL, zjisteno datetime NOT NULL, PRIMARY KEY (odkud, kam)) "
            "ENGINE=InnoDB DEFAULT CHARSET=cp1250"));
        m_connection->execute(QStringLiteral("insert into mapa_km values ('Trebic,Cesko', '49.2455,15.7696', 6200, 400, "
                                             "'2026-11-30 08:00:00'), ('49.2455,15.7696', 'Trebic,Cesko', 6100, 400, "
                                             "'2026-11-30 08:00:00')"));
        DatabaseSession::makeTable(*m_connection, DistanceCache::table());
        DatabaseSession::makeTable(*m_connection, DistanceCache::table()); // once is enough
        QCOMPARE(storedLegs().size(), 2);
        QCOMPARE(scalar(QStringLiteral("select group_concat(distinct poskytovatel) from mapa_km")), QStringLiteral("google"));

        DistanceService routeDistances(m_stub->settings());
        RouteMeasurement route(routeDistances);
        routeDistances.setReplyFile(m_tmp->filePath(QStringLiteral("google.txt")));
        routeDistances.setCache(m_cache.get());
        const Outcome outcome = measure(route, {kOkrisky});
        QCOMPARE(outcome.event, QStringLiteral("finished"));
        QCOMPARE(outcome.total, QStringLiteral("cca:  12 km"));
        QCOMPARE(m_stub->requests().size(), 0);
    }

private:
    int rowCount() { return scalar(QStringLiteral("select count(*) from mapa_km")).toInt(); }

    QString scalar(const QString &sql)
    {
        DbQuery q(*m_connection);
        q.add(sql);
        q.open();
        return q.textAt(0, q.fieldNames().first());
    }

    QStringList storedLegs()
    {
        DbQuery q(*m_connection);
        q.add(QStringLiteral("select concat(odkud, ' > ', kam) as leg from mapa_km order by 1"));
        q.open();
        QStringList legs;
        for (int row = 0; row < q.recordCount(); ++row)
            legs.append(q.textAt(row, QStringLiteral("leg")));
        return legs;
    }

    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<ServiceStub> m_stub;
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<DbConnection> m_connection;
    std::unique_ptr<DistanceCache> m_cache;
};

QTEST_GUILESS_MAIN(TestTourPlanning)
#include "tst_tourplanning.moc"
