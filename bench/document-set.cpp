// Building the document set on a large enterprise database must cost no more
// than the same statements run one after another by the mariadb command-line
// client against the same data (target: ratio <= 1.10).
//
//   document-set [repetitions=5]
//
// TRASOVKA_BENCH_SCHEMA names another schema file to load (default db/schema.sql);
// TRASOVKA_BENCH_PROFILE=1 also prints the time of each statement of ours.
//
// Starts a private MariaDB server of its own (scripts/mariadb-private.sh, in a
// temporary folder, on a free loopback port), loads db/schema.sql, generates an
// enterprise database (200,000 obj lines, 500,000 dlrad lines, 20 centres) and
// times DocumentSetBuilder::build for delivery notes and for orders against the
// client fed with the very statements the builder ran. The client's time is the
// time of its statements: its start-up and connection (timed on "select 1") are
// taken off. Prints both times per kind and, last, ratio=<ours/client>.

#include "Smoke.h"
#include "map/ManualPlaces.h"
#include "output/SavedLists.h"
#include "app/Database.h"
#include "app/DatabaseSession.h"
#include "data/DocumentSetBuilder.h"
#include "web/stub/LoopbackPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>


#include <algorithm>
#include <cstdio>
#include <vector>

using namespace trasovka;

namespace {

int objLines = 200000;
int dlradLines = 500000;
constexpr int kCentres = 20;
int noteCount = dlradLines / 4;
int placeCount = 3000;

[[noreturn]] void fail(const QString &message)
{
    throw Error(message);
}

QString script()
{
    return QStringLiteral(TRASOVKA_SOURCE_DIR "/scripts/mariadb-private.sh");
}

// A server of our own for the run, with a password made up for it; stopped
// again however the run ends.
class PrivateServer {
public:
    PrivateServer()
    {
        if (!m_dir.isValid())
            fail(QStringLiteral("cannot create a temporary folder"));
        m_port = unusedLoopbackPort();
        m_password = QStringLiteral("b");
        for (int i = 0; i < 20; ++i)
            m_password += QChar(u'a' + int(QRandomGenerator::global()->bounded(26)));
        run(QStringLiteral("start"));
        m_running = true;
    }
    ~PrivateServer()
    {
        if (m_running) {
            try {
                run(QStringLiteral("stop"));
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
        }
    }
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    DbParams params(const QString &database) const
    {
        DbParams p;
        p.host = QStringLiteral("127.0.0.1");
        p.port = m_port;
        p.user = QStringLiteral("trasovka");
        p.password = m_password;
        p.database = database;
        return p;
    }
    QString folder() const { return m_dir.path(); }

private:
    void run(const QString &command)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TRASOVKA_DB_PASSWORD"), m_password);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("bash"), {script(), command, m_dir.filePath(QStringLiteral("server")),
                                         QString::number(m_port)});
        if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            fail(QStringLiteral("mariadb-private.sh %1 failed").arg(command));
    }

    QTemporaryDir m_dir;
    int m_port = 0;
    QString m_password;
    bool m_running = false;
};

// The mariadb command-line client on the same server and database.
class Client {
public:
    Client(const PrivateServer &server, const QString &database) : m_database(database)
    {
        m_program = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
        if (m_program.isEmpty())
            m_program = QStandardPaths::findExecutable(QStringLiteral("mysql"));
        if (m_program.isEmpty())
            fail(QStringLiteral("the mariadb command-line client is not installed"));
        // Credentials in an option file of the run's own folder, not on the command line.
        m_options = server.folder() + QStringLiteral("/client.cnf");
        const DbParams p = server.params(database);
        QFile f(m_options);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("cannot write %1").arg(m_options));
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        f.write(QStringLiteral("[client]\nhost=%1\nport=%2\nuser=%3\npassword=%4\n")
                    .arg(p.host)
                    .arg(p.port)
                    .arg(p.user, p.password)
                    .toUtf8());
    }

    // Runs a script file; returns the wall time in milliseconds.
    double run(const QString &scriptFile, const QStringList &extra = {}) const
    {
        QProcess p;
        p.setStandardInputFile(scriptFile);
        p.setStandardOutputFile(QProcess::nullDevice());
        QStringList args = {QStringLiteral("--defaults-file=") + m_options, QStringLiteral("--batch"),
                            QStringLiteral("--default-character-set=cp1250")};
        args += extra;
        args << m_database;
        QElapsedTimer t;
        t.start();
        p.start(m_program, args);
        if (!p.waitForFinished(600000))
            fail(QStringLiteral("the client did not finish"));
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            fail(QStringLiteral("the client failed: %1").arg(QString::fromLocal8Bit(p.readAllStandardError())));
        return ms;
    }

private:
    QString m_program;
    QString m_options;
    QString m_database;
};

QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot write %1").arg(path));
    f.write(text.toUtf8());
}

// The enterprise data, generated on the server from its sequence tables so that
// it is the same on every run.
QStringList generatorStatements()
{
    const QString crops = QStringLiteral("'Pšenice ozimá','Ječmen jarní','Ječmen ozimý','Řepka ozimá','Kukuřice',"
                                         "'Žito ozimé','Oves','Hrách','Mák setý','Tritikale','Jetel luční','Hořčice bílá'");
    QStringList s;
    // Lines: 20 % open orders (state 5), 20 % being delivered (state 6), the rest
    // settled; four lines a document, one centre, one state and one customer
    // (postal code) a document. The documents of the centres take turns, and
    // each centre's documents run through the states in turn, so that every
    // centre has its share of lines in every state (the state must not follow
    // from the centre, or the chosen centres would hold all open orders or none).
    s << QStringLiteral(
             "INSERT INTO obj (identrad, ode_ico, stavobj, dispozice, dokladd, datum, dealer, druh, naz_dru, odruda, "
             "naz_odru, gener, nazevosiva, mnozstvi, mj, stavskladu, odb_podnik, odb_sklad, odb_psc, odb_posta) "
             "SELECT n, CAST(10 + (n DIV 4) %% %1 AS CHAR), "
             "CASE WHEN (n DIV (4 * %1)) %% 10 < 2 THEN 5 WHEN (n DIV (4 * %1)) %% 10 < 4 THEN 6 ELSE 9 END, "
             "100000 + n DIV 4, CAST(200000 + n DIV 4 AS CHAR), DATE '2024-01-01' + INTERVAL (n %% 365) DAY, "
             "CONCAT('D', LPAD(n %% 40, 2, '0')), d, ELT(d, %2), d * 100 + v, CONCAT('Odrůda ', d * 100 + v), g, "
             "CONCAT(ELT(d, %2), ' ', d * 100 + v, ' ', g), (n %% 50) + 0.5, ELT(1 + n %% 4, 'T', 'VJ', 'L', 'KG'), "
             "IF(n %% 13 = 0, NULL, (n * 7) %% 300), CONCAT('Podnik ', c), 'hlavní sklad', "
             "IF(c %% 3 = 0, CONCAT(LEFT(p, 3), ' ', RIGHT(p, 2)), p), CONCAT('Obec ', c) "
             "FROM (SELECT seq AS n, 1 + seq %% 12 AS d, (seq DIV 12) %% 6 AS v, "
             "ELT(1 + (seq DIV 72) %% 4, 'E', 'C1', 'C2', 'F1') AS g, (seq DIV 4) %% %3 AS c, "
             "CAST(10000 + ((seq DIV 4) %% %3) * 29 AS CHAR) AS p FROM seq_1_to_%4) s")
             .arg(kCentres)
             .arg(crops)
             .arg(placeCount)
             .arg(objLines)
             .replace(QStringLiteral("%%"), QStringLiteral("%"));
    // Delivery notes in every state, four lines each; a tenth of the lines
    // belong to no order line (packaging).
    s << QStringLiteral("INSERT INTO dl (cislodokla, dispozice, datum, stav, ode_ico) "
                        "SELECT CONCAT('D', LPAD(seq, 8, '0')), 100000 + seq, DATE '2024-01-01' + INTERVAL (seq %% 365) DAY, "
                        "1 + seq %% 6, CAST(10 + seq %% %1 AS CHAR) FROM seq_0_to_%2")
             .arg(kCentres)
             .arg(noteCount - 1)
             .replace(QStringLiteral("%%"), QStringLiteral("%"));
    s << QStringLiteral("INSERT INTO dlrad (cislodokla, ident, text, hmotnostvn) "
                        "SELECT CONCAT('D', LPAD(seq DIV 4, 8, '0')), IF(seq %% 10 = 0, 0, 1 + (seq * 7919) %% %1), "
                        "'položka', (seq %% 40) + 0.25 FROM seq_0_to_%2")
             .arg(objLines)
             .arg(dlradLines - 1)
             .replace(QStringLiteral("%%"), QStringLiteral("%"));
    // Two thirds of the places are known, a few of them as not locatable; some
    // are cached with the blank as delivery notes carry them.
    s << QStringLiteral("INSERT INTO psc_gps (psc, gps) SELECT CAST(10000 + seq * 29 AS CHAR), "
                        "IF(seq %% 50 = 0, 'chyba', CONCAT(48.6 + (seq %% 97) / 50, ',', 12.2 + (seq %% 331) / 50)) "
                        "FROM seq_0_to_%1 WHERE seq %% 3 <> 2")
             .arg(placeCount - 1)
             .replace(QStringLiteral("%%"), QStringLiteral("%"));
    s << QStringLiteral("INSERT INTO psc_gps (psc, gps) SELECT CONCAT(LEFT(p, 3), ' ', RIGHT(p, 2)), '49.5,15.5' "
                        "FROM (SELECT CAST(10000 + seq * 29 AS CHAR) AS p FROM seq_0_to_%1 WHERE seq %% 6 = 0) s")
             .arg(placeCount - 1)
             .replace(QStringLiteral("%%"), QStringLiteral("%"));
    // Saved lists of earlier days.
    s << QStringLiteral("INSERT INTO mapa_vyber (identrad, typ, cislodokla) SELECT CAST(1 + (seq * 104729) %% %1 AS CHAR), "
                        "IF(seq %% 2, 'OBJ', 'DL'), CAST(seq AS CHAR) FROM seq_1_to_5000")
             .arg(objLines)
             .replace(QStringLiteral("%%"), QStringLiteral("%"));
    s << QStringLiteral("ANALYZE TABLE obj, dl, dlrad, psc_gps, mapa_vyber");
    return s;
}


double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Timing {
    double ours = 0;
    double client = 0;
};

Timing measure(const char *label, const DocumentFilter &filter, DbConnection &db, const Client &client,
               const QString &folder, double clientStartup, int repetitions)
{
    DocumentSetBuilder builder(db);

    // The statements the builder runs, for the client; the first run also warms
    // the server's caches for both sides.
    QStringList statements;
    builder.setStatementObserver([&statements](const QString &sql) { statements << sql; });
    builder.build(filter);
    builder.setStatementObserver({});
    if (qEnvironmentVariableIsSet("TRASOVKA_BENCH_PROFILE")) {
        QElapsedTimer step;
        QString last;
        builder.setStatementObserver([&](const QString &sql) {
            if (!last.isEmpty())
                std::printf("  %8.1f ms  %s\n", double(step.nsecsElapsed()) / 1e6, qPrintable(last.left(110)));
            last = sql;
            step.start();
        });
        builder.build(filter);
        std::printf("  %8.1f ms  %s\n", double(step.nsecsElapsed()) / 1e6, qPrintable(last.left(110)));
        builder.setStatementObserver({});
    }
    QString text;
    for (QString sql : statements) {
        if (sql.endsWith(QLatin1Char(';')))
            sql.chop(1);
        text += sql + QStringLiteral(";\n");
    }
    const QString file = folder + QStringLiteral("/%1.sql").arg(QString::fromLatin1(label).replace(u' ', u'-'));
    writeFile(file, text);
    client.run(file);

    std::vector<double> ours, theirs;
    int rows = 0;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer t;
        t.start();
        const PlacesToLocate places = builder.build(filter);
        ours.push_back(double(t.nsecsElapsed()) / 1e6);
        rows = int(places.size());
        // On little data the client's own start-up varies by more than its
        // work takes: what is left is never taken below a tenth of a millisecond.
        theirs.push_back(std::max(0.1, client.run(file) - clientStartup));
    }
    DbQuery count(db);
    count.setSql(QStringLiteral("select count(*) as n from _map_obj"));
    count.open();

    Timing timing{median(ours), median(theirs)};
    std::printf("%s: %d statements, %s lines, %d places to geocode: ours %.1f ms, client %.1f ms\n", label,
                int(statements.size()), qPrintable(count.text(QStringLiteral("n"))), rows, timing.ours, timing.client);
    std::fflush(stdout);
    return timing;
}

int run(int repetitions)
{
    QElapsedTimer total;
    total.start();
    PrivateServer server;
    const QString database = QStringLiteral("zemdat");
    {
        DbConnection admin(server.params(QString()));
        admin.execute(QStringLiteral("create database %1 default character set cp1250").arg(database));
    }
    const Client client(server, database);

    // The schema through the client, which understands its DELIMITER lines.
    const QString schema = server.folder() + QStringLiteral("/schema.sql");
    const QString schemaSource = qEnvironmentVariable("TRASOVKA_BENCH_SCHEMA",
                                                      QStringLiteral(TRASOVKA_SOURCE_DIR "/db/schema.sql"));
    writeFile(schema, readFile(schemaSource));
    client.run(schema, {QStringLiteral("--default-character-set=utf8mb4")});

    DbConnection db(server.params(database));
    DatabaseSession::prepare(db);
    // The program's own tables the document set reads, as the program makes them.
    DatabaseSession::makeTable(db, SavedLists::table());
    DatabaseSession::makeTable(db, ManualPlaces::table());
    QElapsedTimer t;
    t.start();
    for (const QString &sql : generatorStatements())
        db.run(sql);
    std::printf("data: %d obj lines, %d dlrad lines, %d delivery notes, %d centres, generated in %.1f s\n", objLines,
                dlradLines, noteCount, kCentres, double(t.elapsed()) / 1000);

    // The client's own start-up and connection, taken off its times.
    const QString nothing = server.folder() + QStringLiteral("/nothing.sql");
    writeFile(nothing, QStringLiteral("select 1;\n"));
    std::vector<double> startups;
    for (int i = 0; i < 7; ++i)
        startups.push_back(client.run(nothing));
    const double startup = median(startups);
    std::printf("client start-up and connection: %.1f ms\n", startup);

    const QString centres = QStringLiteral("10,11,12,13,14,15,16,17,18,19");
    DocumentFilter notes;
    notes.deliveryNotes = true;
    notes.centres = centres;
    DocumentFilter orders;
    orders.centres = centres;

    const Timing n = measure("delivery notes", notes, db, client, server.folder(), startup, repetitions);
    const Timing o = measure("orders", orders, db, client, server.folder(), startup, repetitions);
    const double ours = n.ours + o.ours;
    const double theirs = n.client + o.client;
    std::printf("both kinds (medians of %d): ours %.1f ms, client %.1f ms (whole run %.0f s)\n", repetitions, ours,
                theirs, double(total.elapsed()) / 1000);
    std::printf("ratio=%.3f\n", ours / theirs);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool smoke = trasovka::bench::takeSmokeFlag(argc, argv);
    QCoreApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : trasovka::bench::sized(smoke, 5, 1);
    if (smoke) {
        objLines = 2000;
        dlradLines = 5000;
        noteCount = dlradLines / 4;
        placeCount = 300;
    }
    try {
        return run(repetitions);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "document-set: %s\n", e.what());
        return 1;
    }
}
