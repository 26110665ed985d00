// bench/map-page: writing map.html for 5,000 places, from the place query to the
// file on disk, against the plainest way to do the same work: the mariadb
// command-line client reading the same rows, plus writing the same page bytes.
//
// Both sides connect, run the place query and write (ours also sets up its
// session as the program does); each is run 7 times after a warm-up and the
// median counts. The last line is ratio=<ours/baseline>.
//
// Database server: when TRASOVKA_BENCH_DB_PORT is set, the server given by
// TRASOVKA_BENCH_DB_HOST (default 127.0.0.1), TRASOVKA_BENCH_DB_PORT,
// TRASOVKA_BENCH_DB_USER (default trasovka) and TRASOVKA_BENCH_DB_PASSWORD is used.
// Otherwise a private server is started with scripts/mariadb-private.sh in a
// temporary folder on a free loopback port, and stopped at the end.
// The bench makes its own database (an ordinary table _map_obj, so that the
// command-line client sees it too) and drops it at the end.

#include "Smoke.h"
#include "app/Database.h"
#include "app/DatabaseSession.h"
#include "app/Error.h"
#include "map/MapPage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace trasovka;

namespace {

int kPlaces = 5000;
constexpr int kLinesPerPlace = 2;
int kRuns = 7;

int freeLoopbackPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    int port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (s >= 0)
        ::close(s);
    return port;
}

// The private server lives as long as this object.
class PrivateServer {
public:
    PrivateServer(const QString &dir, int port) : m_dir(dir), m_port(port)
    {
        m_started = run(QStringLiteral("start")) == 0;
    }
    ~PrivateServer()
    {
        if (m_started)
            run(QStringLiteral("stop"));
    }
    bool started() const { return m_started; }

private:
    int run(const QString &command) const
    {
        QProcess script;
        script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        script.setStandardOutputFile(QProcess::nullDevice());
        script.start(QStringLiteral("bash"), {QStringLiteral(TRASOVKA_SOURCE_DIR "/scripts/mariadb-private.sh"), command,
                                              m_dir, QString::number(m_port)});
        if (!script.waitForFinished(180000))
            return -1;
        return script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
    }

    QString m_dir;
    int m_port;
    bool m_started = false;
};

void fillPlaces(DbConnection &c)
{
    c.execute(QStringLiteral("drop table if exists _map_obj"));
    c.execute(QStringLiteral("create table _map_obj (identrad varchar(20), odb_psc varchar(10), odb_posta varchar(60), "
                             "gps varchar(40), ozn varchar(1000)) default character set cp1250"));
    QString insert;
    int id = 1000;
    for (int place = 0; place < kPlaces; ++place) {
        const QString psc = QString::number(10000 + place * 17);
        const QString posta = place % 3 == 0 ? QStringLiteral("Lhota u Třebíče %1").arg(place)
                                             : QStringLiteral("Obec %1").arg(place);
        const QString gps = place % 250 == 7 ? QStringLiteral("chyba")
                                             : QStringLiteral("%1,%2").arg(48.6 + (place % 100) * 0.0213, 0, 'f', 7)
                                                   .arg(12.1 + (place / 100) * 0.1571, 0, 'f', 7);
        for (int line = 0; line < kLinesPerPlace; ++line, ++id) {
            if (!insert.isEmpty())
                insert += u',';
            insert += QStringLiteral("(\"%1\",\"%2\",\"%3\",\"%4\",\"D%1/%5|Pšenice ozimá %6 t (%7)\")")
                          .arg(id)
                          .arg(psc, posta, gps)
                          .arg(place % 40)
                          .arg(1.5 + line, 0, 'f', 3)
                          .arg(120.25 + place, 0, 'f', 3);
        }
        if (insert.size() > 200000 || place + 1 == kPlaces) {
            c.execute(QStringLiteral("insert into _map_obj (identrad, odb_psc, odb_posta, gps, ozn) values ") + insert);
            insert.clear();
        }
    }
}

double medianMs(const std::function<void()> &work)
{
    work(); // warm-up: caches of the server, the file system and the program
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (trasovka::bench::takeSmokeFlag(argc, argv)) {
        kPlaces = 200;
        kRuns = 1;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    if (!temp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    DbParams params;
    std::unique_ptr<PrivateServer> server;
    if (qEnvironmentVariableIsSet("TRASOVKA_BENCH_DB_PORT")) {
        params.host = qEnvironmentVariable("TRASOVKA_BENCH_DB_HOST", QStringLiteral("127.0.0.1"));
        params.port = qEnvironmentVariableIntValue("TRASOVKA_BENCH_DB_PORT");
        params.user = qEnvironmentVariable("TRASOVKA_BENCH_DB_USER", QStringLiteral("trasovka"));
        params.password = qEnvironmentVariable("TRASOVKA_BENCH_DB_PASSWORD");
    } else {
        const int port = freeLoopbackPort();
        server = std::make_unique<PrivateServer>(temp.filePath(QStringLiteral("mariadb")), port);
        if (port == 0 || !server->started()) {
            std::fprintf(stderr, "the private database server did not start\n");
            return 1;
        }
        params.host = QStringLiteral("127.0.0.1");
        params.port = port;
        params.user = QStringLiteral("trasovka");
        params.password = qEnvironmentVariable("TRASOVKA_DB_PASSWORD", QStringLiteral("Tr,as=ovka"));
    }
    const QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (client.isEmpty()) {
        std::fprintf(stderr, "the mariadb command-line client is not installed\n");
        return 1;
    }

    const QString database = QStringLiteral("bench_map_%1").arg(QCoreApplication::applicationPid());
    int status = 0;
    try {
        {
            DbParams serverOnly = params;
            serverOnly.database.clear();
            DbConnection admin(serverOnly);
            admin.execute(QStringLiteral("create database `%1` default character set cp1250").arg(database));
        }
        params.database = database;
        {
            DbConnection c(params);
            fillPlaces(c);
        }

        const QByteArray pageTemplate =
            MapPage::readTemplate(QStringLiteral(TRASOVKA_SOURCE_DIR "/resources/script.txt"));
        MapPage::Options options;
        options.showStore = true;
        options.storeText = QStringLiteral("Jihlava");
        const QString ourPage = temp.filePath(QStringLiteral("map.html"));
        QByteArray page;
        int located = 0;

        const double ours = medianMs([&] {
            // A connection set up as the program sets up its own.
            DbConnection c(params);
            DatabaseSession::prepare(c);
            const QList<MapPage::Place> places = MapPage::readPlaces(c);
            const MapPage::Result result = MapPage::generate(pageTemplate, options, places);
            located = int(places.size()) - result.unlocatedCount;
            MapPage::writeFile(ourPage, result.page);
            page = result.page;
        });

        // The same rows through the command-line client, and the same bytes written.
        const QString rowsFile = temp.filePath(QStringLiteral("rows.txt"));
        const QString baselinePage = temp.filePath(QStringLiteral("baseline.html"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MYSQL_PWD"), params.password); // kept off the command line
        const QStringList arguments{QStringLiteral("--no-defaults"),
                                    QStringLiteral("--host=") + params.host,
                                    QStringLiteral("--port=") + QString::number(params.port),
                                    QStringLiteral("--user=") + params.user,
                                    QStringLiteral("--default-character-set=cp1250"),
                                    QStringLiteral("--batch"),
                                    QStringLiteral("--raw"),
                                    QStringLiteral("--skip-column-names"),
                                    QStringLiteral("--execute=") + MapPage::placeQuery(),
                                    database};
        bool clientFailed = false;
        const double baseline = medianMs([&] {
            QProcess mariadb;
            mariadb.setProcessEnvironment(environment);
            mariadb.setStandardOutputFile(rowsFile);
            mariadb.start(client, arguments);
            if (!mariadb.waitForFinished(120000) || mariadb.exitCode() != 0)
                clientFailed = true;
            QFile out(baselinePage);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(page) != page.size())
                clientFailed = true;
        });
        if (clientFailed)
            throw Error(QStringLiteral("the mariadb command-line client failed"));
        QFile rows(rowsFile);
        const int clientRows = rows.open(QIODevice::ReadOnly) ? int(rows.readAll().count('\n')) : 0;

        std::printf("places: %d (located %d), page %lld bytes, client rows %d\n", kPlaces, located,
                    static_cast<long long>(page.size()), clientRows);
        std::printf("ours (query to map.html, median of %d): %.2f ms\n", kRuns, ours);
        std::printf("baseline (mariadb client rows + same bytes written, median of %d): %.2f ms\n", kRuns, baseline);
        std::printf("ratio=%.3f\n", ours / baseline);
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }

    try {
        DbParams serverOnly = params;
        serverOnly.database.clear();
        DbConnection admin(serverOnly);
        admin.execute(QStringLiteral("drop database if exists `%1`").arg(database));
    } catch (const Error &) {
        // A server that went away takes the database with it.
    }
    return status;
}
