// Measuring a tour against the stand-in for the distance service on loopback.

#include "web/DistanceService.h"
#include "web/RouteDistances.h"
#include "web/UncachedFetch.h"
#include "web/stub/LoopbackPort.h"
#include "web/stub/ServiceStub.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace trasovka;
using Stop = RouteMeasurement::Stop;
using Failure = ServiceStub::Failure;

Q_DECLARE_METATYPE(trasovka::ServiceStub::Failure)
Q_DECLARE_METATYPE(trasovka::RouteMeasurement::Stop)

namespace {

const QString kStore = QStringLiteral("Trebic,Cesko");
const Stop kOkrisky{QStringLiteral("Okrisky"), QStringLiteral("49.2455,15.7696")};
const Stop kOkriskyOther{QStringLiteral("Okrisky"), QStringLiteral("49.2461,15.7702")}; // same post office
const Stop kBrno{QStringLiteral("Brno 2"), QStringLiteral("49.1951,16.6068")};
const Stop kZnojmo{QStringLiteral("Znojmo"), QStringLiteral("48.8555,16.0488")};

// Everything a measurement reports, in order.
struct Outcome {
    QStringList events;
    QString total;
    QString hint;
};

class Recorder : public Outcome {
public:
    explicit Recorder(RouteMeasurement &m) : m_ended(&m, &RouteMeasurement::ended)
    {
        using M = RouteMeasurement;
        QObject::connect(&m, &M::started, &m_context, [this](int max) { add(QStringLiteral("started %1").arg(max)); });
        QObject::connect(&m, &M::progressChanged, &m_context, [this](int v) { add(QStringLiteral("progress %1").arg(v)); });
        QObject::connect(&m, &M::finished, &m_context, [this](const QString &total, const QString &hint) {
            this->total = total;
            this->hint = hint;
            add(QStringLiteral("finished"));
        });
        QObject::connect(&m, &M::failed, &m_context, [this](const QString &message) { add(QStringLiteral("failed: ") + message); });
        QObject::connect(&m, &M::cancelled, &m_context, [this] { add(QStringLiteral("cancelled")); });
        QObject::connect(&m, &M::ended, &m_context, [this] { add(QStringLiteral("ended")); });
    }

    bool waitForEnd(int ms = 10000) { return !m_ended.isEmpty() || m_ended.wait(ms); }

private:
    void add(const QString &e) { events.append(e); }
    QObject m_context;
    QSignalSpy m_ended;
};

QByteArray readAll(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestRouteMeasurement : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_replyFile = m_dir.filePath(QStringLiteral("google.txt"));
    }

    void init()
    {
        m_stub = std::make_unique<ServiceStub>();
        QVERIFY(m_stub->start() > 0);
        // The store place is found by its name, as the demo's stand-in does.
        m_stub->setPlace(QStringLiteral("67401"), QStringLiteral("49.2149"), QStringLiteral("15.8817"), QStringLiteral("Třebíč"));
        QFile::remove(m_replyFile);
    }

    void cleanup()
    {
        setTrustedAuthorities(QString());
        m_stub.reset();
    }

    // Two entries at the same post office and one elsewhere: store -> A, A -> B, B -> store.
    void tourAsksOneRequestPerPlace()
    {
        setLegs({{kStore, kOkrisky.gps, "6.2 km"}, {kOkriskyOther.gps, kBrno.gps, "62.4 km"}, {kBrno.gps, kStore, "61.0 km"}});
        DistanceService distances(m_stub->settings(QStringLiteral("K-123")));
        RouteMeasurement m(distances);
        distances.setReplyFile(m_replyFile);
        Recorder r(m);
        m.start(kStore, {kOkrisky, kOkriskyOther, kBrno});
        QVERIFY(m.isRunning());
        QVERIFY(r.waitForEnd());

        QCOMPARE(r.events, QStringList({"started 4", "progress 1", "progress 2", "progress 3", "progress 4", "finished",
                                        "ended"}));
        QCOMPARE(r.total, QStringLiteral("cca:  130 km"));
        QCOMPARE(r.hint, QStringLiteral("Trebic,Cesko - Okrisky  6,20 km * Okrisky - Brno 2  62,40 km * "
                                        "Brno 2 - Trebic,Cesko  61,00 km * "));
        // The legs in km for the route sheet: to each stop (nothing within
        // one place), then the way back.
        QCOMPARE(m.summary().legKm, (QList<double>{6.2, 0, 62.4, 61.0}));
        QCOMPARE(m.summary().totalKm, 129.6);
        QCOMPARE(targets(), QStringList({
            "/maps/api/distancematrix/json?units=metrics&origins=Trebic,Cesko&destinations=49.2455,15.7696&key=K-123",
            "/maps/api/distancematrix/json?units=metrics&origins=49.2461,15.7702&destinations=49.1951,16.6068&key=K-123",
            "/maps/api/distancematrix/json?units=metrics&origins=49.1951,16.6068&destinations=Trebic,Cesko&key=K-123",
        }));
        QVERIFY(!m.isRunning());
        // The reply file keeps the last reply, as received.
        QCOMPARE(readAll(m_replyFile),
                 ServiceStub::distanceJson(kBrno.gps, kStore, QStringLiteral("OK"), 61000, QStringLiteral("61.0 km")));
    }

    // Short legs come in metres or below one km; the total is rounded to whole km.
    void metresAndThousands()
    {
        const Stop a{QStringLiteral("A"), QStringLiteral("49.1,16.1")};
        const Stop b{QStringLiteral("B"), QStringLiteral("49.1004,16.1")};
        const Stop c{QStringLiteral("C"), QStringLiteral("49.108,16.1")};
        setLegs({{kStore, a.gps, "1,200 km"}, {a.gps, b.gps, "46 m"}, {b.gps, c.gps, "0.9 km"}, {c.gps, kStore, "33.6 km"}});
        const Outcome r = measure(kStore, {a, b, c});
        QCOMPARE(r.events.last(2), QStringList({"finished", "ended"}));
        QCOMPARE(r.total, QStringLiteral("cca: 1 235 km"));
        QCOMPARE(r.hint, QStringLiteral("Trebic,Cesko - A 1 200,00 km * A - B  0,05 km * B - C  0,90 km * "
                                        "C - Trebic,Cesko  33,60 km * "));
    }

    // A leg of nothing is an answer (two ends on one point of the road),
    // the way back as any other; it is left out of the hint.
    void zeroLegs()
    {
        setLegs({{kStore, kOkrisky.gps, "6.2 km"}, {kOkrisky.gps, kBrno.gps, "0 km"}, {kBrno.gps, kStore, "61.0 km"}});
        Outcome r = measure(kStore, {kOkrisky, kBrno});
        QCOMPARE(r.events.last(2), QStringList({"finished", "ended"}));
        QCOMPARE(r.total, QStringLiteral("cca:  67 km"));
        QCOMPARE(r.hint, QStringLiteral("Trebic,Cesko - Okrisky  6,20 km * Brno 2 - Trebic,Cesko  61,00 km * "));

        m_stub->setDistanceText(kBrno.gps, kStore, QStringLiteral("0 km"));
        r = measure(kStore, {kOkrisky, kBrno});
        QCOMPARE(r.events, QStringList({"started 3", "progress 1", "progress 2", "progress 3", "finished", "ended"}));
        QCOMPARE(r.total, QStringLiteral("cca:  6 km"));
        QCOMPARE(r.hint, QStringLiteral("Trebic,Cesko - Okrisky  6,20 km * "));
    }

    void failedLeg_data()
    {
        QTest::addColumn<int>("leg"); // 0 from the store, 3 the way back
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("message");
        const QString row3 = QStringLiteral("Nelze zjistit vzdálenost (řádek 3)!");
        QTest::newRow("third leg without a route") << 2 << Failure::ZeroResults << row3;
        QTest::newRow("third leg over the limit") << 2 << Failure::OverQueryLimit << row3;
        QTest::newRow("third leg error page") << 2 << Failure::HtmlErrorPage
                                              << row3 + QStringLiteral(" Služba odpověděla chybou HTTP 500.");
        QTest::newRow("third leg broken off") << 2 << Failure::Broken << row3;
        QTest::newRow("first leg, key refused") << 0 << Failure::RequestDenied << QStringLiteral("Nelze zjistit vzdálenost (řádek 1)!");
        QTest::newRow("way back without a route") << 3 << Failure::ZeroResults << QStringLiteral("Nelzet zjisti vzdálenost (cesta zpět)!");
    }
    void failedLeg()
    {
        QFETCH(int, leg);
        QFETCH(Failure, failure);
        QFETCH(QString, message);
        const QList<QPair<QString, QString>> legs{
            {kStore, kOkrisky.gps}, {kOkrisky.gps, kBrno.gps}, {kBrno.gps, kZnojmo.gps}, {kZnojmo.gps, kStore}};
        m_stub->setDistanceFailure(legs.at(leg).first, legs.at(leg).second, failure);

        const Outcome r = measure(kStore, {kOkrisky, kBrno, kZnojmo});
        QStringList expected{"started 4"};
        for (int i = 1; i <= leg; ++i)
            expected.append(QStringLiteral("progress %1").arg(i));
        expected << QStringLiteral("failed: ") + message << QStringLiteral("ended");
        QCOMPARE(r.events, expected);
        QCOMPARE(m_stub->requests().size(), leg + 1); // nothing asked after the failure
    }

    // A reply that is not the service's whole, well-formed answer has no
    // distance either, though each of these holds one.
    void unusableReplyFailsTheLeg_data()
    {
        QTest::addColumn<int>("leg"); // 0 from the store, 3 the way back
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("https");
        QTest::addColumn<QString>("message");
        const QString row3 = QStringLiteral("Nelze zjistit vzdálenost (řádek 3)!");
        QTest::newRow("third leg over the limit") << 2 << Failure::HugeBody << false << row3;
        QTest::newRow("third leg endless") << 2 << Failure::EndlessStream << false << row3;
        QTest::newRow("third leg dripping") << 2 << Failure::SlowDrip << false << row3;
        QTest::newRow("third leg empty") << 2 << Failure::EmptyBody << false << row3;
        QTest::newRow("third leg malformed JSON") << 2 << Failure::Malformed << false << row3;
        QTest::newRow("third leg sent on to http") << 2 << Failure::RedirectToHttp << true << row3;
        QTest::newRow("first leg dripping") << 0 << Failure::SlowDrip << false
                                            << QStringLiteral("Nelze zjistit vzdálenost (řádek 1)!");
        QTest::newRow("way back over the limit") << 3 << Failure::HugeBody << false
                                                 << QStringLiteral("Nelzet zjisti vzdálenost (cesta zpět)!");
    }
    void unusableReplyFailsTheLeg()
    {
        QFETCH(int, leg);
        QFETCH(Failure, failure);
        QFETCH(bool, https);
        QFETCH(QString, message);
        if (https) {
            QVERIFY(m_stub->startHttps() > 0);
            setTrustedAuthorities(m_stub->certificateFile());
        }
        const QList<QPair<QString, QString>> legs{
            {kStore, kOkrisky.gps}, {kOkrisky.gps, kBrno.gps}, {kBrno.gps, kZnojmo.gps}, {kZnojmo.gps, kStore}};
        m_stub->setDistanceFailure(legs.at(leg).first, legs.at(leg).second, failure);

        DistanceService distances(https ? m_stub->httpsSettings() : m_stub->settings());
        RouteMeasurement m(distances);
        distances.setReplyFile(m_replyFile);
        distances.setFetchTimeouts(FetchTimeouts{1000, 1000}); // a reply that never ends costs the suite little
        Recorder r(m);
        m.start(kStore, {kOkrisky, kBrno, kZnojmo});
        QVERIFY(r.waitForEnd());
        QStringList expected{"started 4"};
        for (int i = 1; i <= leg; ++i)
            expected.append(QStringLiteral("progress %1").arg(i));
        expected << QStringLiteral("failed: ") + message << QStringLiteral("ended");
        QCOMPARE(r.events, expected);
        QCOMPARE(m_stub->requests().size(), leg + 1); // nothing asked after the failure, nothing over http
    }

    // A place text the service cannot locate has no route from it.
    void unknownStore()
    {
        const Outcome r = measure(QStringLiteral("Atlantida,Cesko"), {kOkrisky});
        QCOMPARE(r.events, QStringList({"started 2", "failed: Nelze zjistit vzdálenost (řádek 1)!", "ended"}));
    }

    void nothingToMeasure_data()
    {
        QTest::addColumn<QList<Stop>>("stops");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty overview") << QList<Stop>() << QStringLiteral("Přehled je prázdný.");
        QTest::newRow("first without coordinates") << QList<Stop>{{QStringLiteral("Brno 2"), QString()}, kOkrisky}
                                                   << QStringLiteral("Není GPS místa: ( Brno 2)!");
        QTest::newRow("a later one without coordinates")
            << QList<Stop>{kOkrisky, kBrno, {QStringLiteral("Znojmo"), QString()}} << QStringLiteral("Není GPS místa: ( Znojmo)!");
    }
    void nothingToMeasure()
    {
        QFETCH(QList<Stop>, stops);
        QFETCH(QString, message);
        const Outcome r = measure(kStore, stops);
        QCOMPARE(r.events, QStringList({QStringLiteral("failed: ") + message, QStringLiteral("ended")}));
        QCOMPARE(m_stub->requests().size(), 0);
    }

    // No reply at all: the leg fails, and the previous reply stays in the file.
    void serviceUnreachable()
    {
        QFile f(m_replyFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier reply");
        f.close();
        ServiceSettings settings;
        settings.distanceMatrixUrl = QStringLiteral("http://127.0.0.1:%1/maps/api/distancematrix/json").arg(unusedLoopbackPort());
        const Outcome r = measure(kStore, {kOkrisky}, settings);
        QCOMPARE(r.events, QStringList({"started 2", "failed: Nelze zjistit vzdálenost (řádek 1)!", "ended"}));
        QCOMPARE(readAll(m_replyFile), QByteArray("earlier reply"));
    }

    void replyFileCannotBeWritten()
    {
        DistanceService distances(m_stub->settings());
        RouteMeasurement m(distances);
        distances.setReplyFile(m_dir.filePath(QStringLiteral("no-such-folder/google.txt")));
        Recorder r(m);
        m.start(kStore, {kOkrisky});
        QVERIFY(r.waitForEnd());
        QCOMPARE(r.events.size(), 3);
        QVERIFY2(r.events.at(1).startsWith(QStringLiteral("failed: Nelze zapsat soubor ")), qPrintable(r.events.at(1)));
    }

    // The requests run beside the event loop: timers keep firing while the
    // service takes its time, and start() returns at once.
    void eventsFlowDuringAMeasurement()
    {
        m_stub->setReplyDelay(150);
        DistanceService distances(m_stub->settings());
        RouteMeasurement m(distances);
        distances.setReplyFile(m_replyFile);
        Recorder r(m);
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start();

        QElapsedTimer clock;
        clock.start();
        m.start(kStore, {kOkrisky, kBrno, kZnojmo});
        QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(r.waitForEnd());
        QVERIFY(clock.elapsed() >= 4 * 150);
        QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
        QCOMPARE(r.events.last(), QStringLiteral("ended"));
    }

    void cancelDropsTheRequestUnderWay()
    {
        m_stub->setSlowDelay(5000);
        m_stub->setDistanceFailure(kOkrisky.gps, kBrno.gps, Failure::Slow);
        DistanceService distances(m_stub->settings());
        RouteMeasurement m(distances);
        distances.setReplyFile(m_replyFile);
        Recorder r(m);
        m.start(kStore, {kOkrisky, kBrno});
        QTRY_COMPARE(m_stub->requests().size(), 2); // the slow one is under way
        const QByteArray firstReply = readAll(m_replyFile);

        QElapsedTimer clock;
        clock.start();
        m.cancel();
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!m.isRunning());
        QCOMPARE(r.events, QStringList({"started 3", "progress 1", "cancelled", "ended"}));

        QTest::qWait(300);
        QCOMPARE(r.events.size(), 4); // nothing of it arrives later
        QCOMPARE(m_stub->requests().size(), 2);
        QCOMPARE(readAll(m_replyFile), firstReply);
        m.cancel(); // idle: nothing happens
        QCOMPARE(r.events.size(), 4);
    }

    void closingDuringARequestDoesNotWait()
    {
        m_stub->setSlowDelay(5000);
        m_stub->setDistanceFailure(kStore, kOkrisky.gps, Failure::Slow);
        DistanceService distances(m_stub->settings());
        auto m = std::make_unique<RouteMeasurement>(distances);
        distances.setReplyFile(m_replyFile);
        QSignalSpy ended(m.get(), &RouteMeasurement::ended);
        m->start(kStore, {kOkrisky});
        QTRY_COMPARE(m_stub->requests().size(), 1);

        QElapsedTimer clock;
        clock.start();
        m.reset();
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(100); // anything posted by the measurement would be delivered now
        QCOMPARE(ended.size(), 0);
    }

    // A second start replaces the first measurement, which ends as cancelled.
    void secondStartCancelsTheFirst()
    {
        m_stub->setSlowDelay(5000);
        m_stub->setDistanceFailure(kStore, kOkrisky.gps, Failure::Slow);
        setLegs({{kStore, kBrno.gps, "80.0 km"}, {kBrno.gps, kStore, "81.0 km"}});
        DistanceService distances(m_stub->settings());
        RouteMeasurement m(distances);
        distances.setReplyFile(m_replyFile);
        Recorder r(m);
        m.start(kStore, {kOkrisky});
        QTRY_COMPARE(m_stub->requests().size(), 1);
        m.start(kStore, {kBrno});
        QTRY_COMPARE(r.events.size(), 8);
        QCOMPARE(r.events, QStringList({"started 2", "cancelled", "ended", "started 2", "progress 1", "progress 2",
                                        "finished", "ended"}));
        QCOMPARE(r.total, QStringLiteral("cca:  161 km"));
        QCOMPARE(m_stub->requests().size(), 3);
    }

    // The stand-in derives every distance from the places it knows, so a tour
    // can be measured offline.
    void derivedDistances()
    {
        const Outcome r = measure(kStore, {{QStringLiteral("Okříšky"), QStringLiteral("49.2455,15.7696")},
                                      {QStringLiteral("Velké Meziříčí"), QStringLiteral("49.3553,16.0123")}});
        QCOMPARE(r.events.last(2), QStringList({"finished", "ended"}));
        QCOMPARE(r.hint.count(QStringLiteral(" * ")), 3);
        QVERIFY2(r.total.contains(QRegularExpression(QStringLiteral("^cca:\\s+\\d+ km$"))), qPrintable(r.total));
    }

private:
    struct Leg {
        QString from, to;
        const char *text;
    };
    void setLegs(const QList<Leg> &legs)
    {
        for (const Leg &l : legs)
            m_stub->setDistanceText(l.from, l.to, QString::fromUtf8(l.text));
    }

    Outcome measure(const QString &sklad, const QList<Stop> &stops, const std::optional<ServiceSettings> &settings = {})
    {
        DistanceService distances(settings.value_or(m_stub->settings()));
        RouteMeasurement m(distances);
        distances.setReplyFile(m_replyFile);
        Recorder r(m);
        m.start(sklad, stops);
        if (!r.waitForEnd())
            qWarning("the measurement did not end");
        return r;
    }

    QStringList targets() const
    {
        QStringList t;
        for (const auto &req : m_stub->requests())
            t.append(req.target);
        return t;
    }

    QTemporaryDir m_dir;
    QString m_replyFile;
    std::unique_ptr<ServiceStub> m_stub;
};

QTEST_GUILESS_MAIN(TestRouteMeasurement)
#include "tst_routemeasurement.moc"
