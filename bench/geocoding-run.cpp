// A geocoding run of N postal codes against the loopback service stub must take
// no longer than N x (500 ms + the stub's reply time), plus 5 %.
//
//   geocoding-run [N=20] [stub reply delay in ms=50]
//
// Database: the server named by TRASOVKA_TEST_DB_HOST/PORT/USER/PASSWORD
// (defaults: the private test server, 127.0.0.1:33061); when it does not answer,
// a private server is started for the run with scripts/mariadb-private.sh.
// Prints both figures and, last, ratio=<ours/limit>.

#include "Smoke.h"
#include "app/Database.h"
#include "app/DatabaseSession.h"
#include "web/Geocoding.h"
#include "web/UncachedFetch.h"
#include "web/stub/LoopbackPort.h"
#include "web/stub/ServiceStub.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>


#include <cstdio>
#include <memory>

using namespace trasovka;

namespace {

// Connection settings from the environment; an unset or non-numeric port reads as 0 and falls back
// to 33061.
DbParams serverParams()
{
    DbParams p;
    p.host = qEnvironmentVariable("TRASOVKA_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
    p.port = qEnvironmentVariableIntValue("TRASOVKA_TEST_DB_PORT");
    if (p.port == 0)
        p.port = 33061;
    p.user = qEnvironmentVariable("TRASOVKA_TEST_DB_USER", QStringLiteral("trasovka"));
    p.password = qEnvironmentVariable("TRASOVKA_TEST_DB_PASSWORD", QStringLiteral("Tr,as=ovka"));
    // No database is named yet: the run's own is created through a connection to the bare server
    // and only then set into the settings.
    p.database.clear();
    return p;
}

// True only when a connection opens and "select 1" runs; an Error from either step counts as no
// answer.
bool answers(const DbParams &p)
{
    try {
        DbConnection c(p);
        c.execute(QStringLiteral("select 1"));
        return true;
    } catch (const Error &) {
        return false;
    }
}

// A server of our own for the run, stopped again at the end.
class PrivateServer {
public:
    // Takes a free loopback port and starts a server in the temporary folder; only on success does
    // it point params at it, so on failure the caller's settings stay as they were.
    bool start(DbParams &params)
    {
        m_port = unusedLoopbackPort();
        // A port of 0 or less means no free port was found.
        if (!m_dir.isValid() || m_port <= 0)
            return false;
        if (!run(QStringLiteral("start")))
            return false;
        // Set only after the script succeeded, so the destructor stops only a server that really
        // runs.
        m_started = true;
        params.host = QStringLiteral("127.0.0.1");
        params.port = m_port;
        params.user = QStringLiteral("trasovka");
        params.password = qEnvironmentVariable("TRASOVKA_DB_PASSWORD", QStringLiteral("Tr,as=ovka"));
        return true;
    }
    // The result of stopping is not looked at: there is nothing left to do if it fails.
    ~PrivateServer()
    {
        if (m_started)
            run(QStringLiteral("stop"));
    }

private:
    // Success needs the script to end within three minutes, normally and with exit code 0; a
    // timeout counts as failure.
    bool run(const QString &command)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(TRASOVKA_SOURCE_DIR "/scripts/mariadb-private.sh"),
                {command, m_dir.path(), QString::number(m_port)});
        return p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    // Stays -1 until start picks a port.
    int m_port = -1;
    bool m_started = false;
};

} // namespace

int main(int argc, char **argv)
{
    const bool smoke = trasovka::bench::takeSmokeFlag(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A non-numeric N reads as 0 and is refused below; a non-numeric delay reads as 0 and is
    // allowed.
    const int n = args.size() > 1 ? args.at(1).toInt() : trasovka::bench::sized(smoke, 20, 3);
    const int replyDelayMs = args.size() > 2 ? args.at(2).toInt() : 50;
    if (n < 1 || replyDelayMs < 0) {
        std::fprintf(stderr, "usage: geocoding-run [N] [reply delay ms]\n");
        return 2;
    }
    // Keeps the fetches to the loopback stub from going through a configured proxy.
    qputenv("no_proxy", "127.0.0.1,localhost");

    DbParams params = serverParams();
    std::unique_ptr<PrivateServer> ownServer;
    // A private server only when the configured one does not answer; the unique_ptr stops it when
    // main returns, after the database is dropped.
    if (!answers(params)) {
        std::printf("database at %s:%d does not answer; starting a private one\n", qPrintable(params.host),
                    params.port);
        ownServer = std::make_unique<PrivateServer>();
        if (!ownServer->start(params)) {
            std::fprintf(stderr, "cannot start a private database server\n");
            return 1;
        }
    }

    // The process id keeps runs at the same time on one server from sharing a database.
    const QString dbName = QStringLiteral("bench_geocoding_%1").arg(QCoreApplication::applicationPid());
    int rc = 0;
    try {
        {
            DbConnection admin(params);
            admin.execute(QStringLiteral("create database `%1` default character set cp1250").arg(dbName));
        }
        params.database = dbName;
        DbConnection db(params);
        DatabaseSession::prepare(db);
        db.execute(QStringLiteral("create table psc_gps (psc varchar(10), gps varchar(40))"));
        // A temporary table is seen only on this connection, which is why Geocoding below is given
        // db itself.
        db.execute(QStringLiteral("create temporary table _map_obj (identrad varchar(20), dispozice varchar(20), "
                                  "odb_psc varchar(10), odb_posta varchar(60), gps varchar(40))"));

        QTemporaryDir work;
        PlacesToLocate places;
        ServiceStub stub;
        if (stub.start() <= 0)
            throw Error(QStringLiteral("the service stub cannot listen"));
        // Place i gets postal code 10000 + 37 × i (i = 2 gives 10074), coordinates at the stub and
        // two lines, identrad 2i and 2i + 1, both without gps, so 2 × N lines must end up located.
        for (int i = 0; i < n; ++i) {
            const QString psc = QString::number(10000 + i * 37);
            stub.setPlace(psc, QStringLiteral("49.%1").arg(1000000 + i), QStringLiteral("16.%1").arg(2000000 + i));
            places.append({psc, QStringLiteral("Místo %1").arg(i), QStringLiteral("D%1").arg(i)});
            for (int line = 0; line < 2; ++line)
                db.execute(QStringLiteral("insert into _map_obj values (\"%1\", \"D%2\", \"%3\", \"Místo %2\", null)")
                               .arg(i * 2 + line)
                               .arg(i)
                               .arg(psc));
        }
        // Set before the probe so that the measured reply time includes the delay.
        stub.setReplyDelay(replyDelayMs);

        // The stub's reply time as a fetch sees it.
        const QString probeFile = work.filePath(QStringLiteral("probe.txt"));
        // Five fetches of the first place give the mean reply time as a fetch sees it; the request
        // log is then cleared so the check below counts only the run's requests.
        const QString probeUrl = Geocoding::requestUrl(stub.settings(), QStringLiteral("10000"), QStringLiteral("Místo 0"));
        constexpr int probes = 5;
        QElapsedTimer probeClock;
        probeClock.start();
        for (int i = 0; i < probes; ++i) {
            if (!DownloadURL_NOCache(probeUrl, probeFile))
                throw Error(QStringLiteral("the service stub does not answer"));
        }
        const double replyMs = double(probeClock.nsecsElapsed()) / 1e6 / probes;
        stub.clearRequests();

        Geocoding geocoding(db, stub.settings());
        geocoding.setReplyFile(work.filePath(QStringLiteral("google.txt")));
        geocoding.setLogFile(work.filePath(QStringLiteral("protokol_psc.txt")));

        QEventLoop loop;
        QString outcome;
        QObject::connect(&geocoding, &Geocoding::finished, &loop, [&] { outcome = QStringLiteral("finished"); loop.quit(); });
        QObject::connect(&geocoding, &Geocoding::stopped, &loop, [&] { outcome = QStringLiteral("stopped"); loop.quit(); });
        QObject::connect(&geocoding, &Geocoding::failed, &loop, [&](const QString &m) { outcome = m; loop.quit(); });
        QObject::connect(&geocoding, &Geocoding::cancelled, &loop, [&] { outcome = QStringLiteral("cancelled"); loop.quit(); });

        QElapsedTimer clock;
        clock.start();
        geocoding.start(places);
        // The loop is entered only while the run still goes, so that it waits only on a run that
        // can still send one of the four signals.
        if (geocoding.isRunning())
            loop.exec();
        const double oursMs = double(clock.nsecsElapsed()) / 1e6;

        const QStringList &errorLog = geocoding.failures();
        DbQuery located(db);
        located.setSql(QStringLiteral("select count(*) as n from _map_obj where gps is not null"));
        located.open();
        // The run counts only if it finished, the stub saw exactly one request per postal code,
        // nothing was logged as failed and every line got its gps.
        if (outcome != QLatin1String("finished") || stub.requests().size() != n || !errorLog.isEmpty()
            || located.text(QStringLiteral("n")).toInt() != 2 * n)
            throw Error(QStringLiteral("the run did not complete: %1, %2 requests, %3 log lines")
                            .arg(outcome)
                            .arg(stub.requests().size())
                            .arg(errorLog.size()));

        // With a 500 ms pause, N = 20 and 52 ms replies: 20 × 552 × 1.05 = 11,592 ms.
        const double limitMs = n * (Geocoding::PauseMs + replyMs) * 1.05;
        std::printf("postal codes: %d, stub reply time: %.1f ms\n", n, replyMs);
        std::printf("ours=%.1f ms\n", oursMs);
        std::printf("limit=%.1f ms\n", limitMs);
        std::printf("ratio=%.4f\n", oursMs / limitMs);
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        rc = 1;
    }

    // The database is dropped however the run went; an error here is ignored so that rc keeps the
    // run's outcome.
    try {
        params.database.clear();
        DbConnection admin(params);
        admin.execute(QStringLiteral("drop database if exists `%1`").arg(dbName));
    } catch (const Error &) {
    }
    return rc;
}
