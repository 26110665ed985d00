// A long day at the dispatch desk in one program process: the program's own
// windows (main window with its embedded browser, overview, choice dialog,
// printout) on the demo database, driven through the same seams as the
// tests, cycle after cycle:
//
//   refresh -> choose 20 places -> measure the tour (service stand-in)
//   -> print the list to a PDF -> save it
//
// after which the saved rows are removed again, so that every cycle sees the
// same map. The process's resident memory (with the browser engine's helper
// processes) is taken after cycle 20 and after the last one; open files and
// the database's connections must not grow either.
//
//   long-session [--cycles N]       (200 by default)
//
// Prints the figures, and last "ratio=" the memory after the last cycle over
// the memory after cycle 20 (the target is at most 1.05).

#include "Smoke.h"
#include "support/PrintQuestions.h"
#include "app/Database.h"
#include "app/ui/Application.h"
#include "app/ui/BrowserEngine.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/ModalDialogs.h"
#include "app/ui/PrintDialogs.h"
#include "shell/ProgramWindows.h"
#include "app/ui/StatusPanels.h"
#include "data/ui/FilterHeader.h"
#include "output/ui/ReportPreview.h"
#include "selection/Overview.h"
#include "selection/ui/Prehld.h"
#include "web/stub/ServiceStub.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

using namespace trasovka;

namespace {

constexpr int kPlaces = 20;

void say(const QString &text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

// What must not outlive a run that fails: the private database server.
std::function<void()> &cleanupOnFailure()
{
    static std::function<void()> cleanup;
    return cleanup;
}

[[noreturn]] void fail(const QString &text)
{
    std::fprintf(stderr, "long-session: %s\n", text.toLocal8Bit().constData());
    if (auto cleanup = std::exchange(cleanupOnFailure(), {}))
        cleanup();
    std::exit(1);
}

int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

bool script(const QStringList &arguments, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), arguments);
    const bool ok = p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

qint64 statusKb(const QString &file, const char *field)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// This process and every process below it (the browser engine's helpers).
QList<pid_t> processTree()
{
    QHash<pid_t, pid_t> parents;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const pid_t pid = pid_t(name.toInt(&ok));
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        parents.insert(pid, pid_t(rest.value(1).toInt()));
    }
    QList<pid_t> tree{::getpid()};
    for (qsizetype i = 0; i < tree.size(); ++i)
        for (auto it = parents.cbegin(); it != parents.cend(); ++it)
            if (it.value() == tree.at(i))
                tree.append(it.key());
    return tree;
}

struct Figures {
    qint64 rssKb = 0;
    int processes = 0;
    int openFiles = 0;
    int connections = 0;
};

Figures measure(DbConnection &admin, const QString &database)
{
    // What was freed is given back first, as it would be in a quiet moment.
    QCoreApplication::processEvents();
    QTest::qWait(500);
    Figures f;
    for (const pid_t pid : processTree()) {
        const qint64 rss = statusKb(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:");
        if (rss > 0) {
            f.rssKb += rss;
            ++f.processes;
        }
    }
    f.openFiles = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
    DbQuery q(admin);
    q.setSql(QStringLiteral("select count(*) as n from information_schema.processlist where db = \"%1\"")
                 .arg(admin.escape(database)));
    q.open();
    f.connections = q.text(QStringLiteral("n")).toInt() - 1; // less the bench's own
    return f;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs = 60000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    qputenv("no_proxy", "127.0.0.1,localhost");
    qputenv("NO_PROXY", "127.0.0.1,localhost");
    const bool smoke = trasovka::bench::takeSmokeFlag(argc, argv);
    CreateGlobalCEFApp();
    Application app(argc, argv);
    int cycles = trasovka::bench::sized(smoke, 200, 3);
    // The memory is compared with that after this cycle, once the day has settled.
    const int settledCycle = trasovka::bench::sized(smoke, 20, 1);
    const QStringList args = QCoreApplication::arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--cycles")); at >= 0)
        cycles = std::max(21, args.value(at + 1).toInt());

    QTemporaryDir temp;
    const QString source = QStringLiteral(TRASOVKA_SOURCE_DIR);
    const QString bin = QStringLiteral(TRASOVKA_BIN_DIR);
    const int dbPort = freePort();
    QString output;
    if (!script({source + QStringLiteral("/scripts/setup-demo-db.sh"), QStringLiteral("--reset"),
                 temp.filePath(QStringLiteral("db")), QString::number(dbPort)},
                &output))
        fail(QStringLiteral("the demo database did not start: ") + output);
    // Stopped however the run ends: a failure exits at once, past every guard.
    cleanupOnFailure() = [&] {
        QString ignored;
        script({source + QStringLiteral("/scripts/mariadb-private.sh"), QStringLiteral("stop"),
                temp.filePath(QStringLiteral("db")), QString::number(dbPort)},
               &ignored);
    };
    const auto stopDatabase = qScopeGuard([] {
        if (auto cleanup = std::exchange(cleanupOnFailure(), {}))
            cleanup();
    });

    ServiceStub stub;
    if (stub.start() <= 0)
        fail(QStringLiteral("the service stand-in did not start"));
    if (const QString error = stub.loadPlaces(source + QStringLiteral("/db/demo-places.txt")); !error.isEmpty())
        fail(error);

    // The program's files as an installation has them, its user's in the temporary folder.
    StartupPaths paths;
    paths.programFolder = bin + QLatin1Char('/');
    paths.enterpriseIni = temp.filePath(QStringLiteral("zemdat05.ini"));
    paths.programIni = temp.filePath(QStringLiteral("trasovka.INI"));
    QDir(temp.path()).mkpath(QStringLiteral("session"));
    QDir(temp.path()).mkpath(QStringLiteral("data"));
    paths.sessionFolder = temp.filePath(QStringLiteral("session/"));
    paths.dataFolder = temp.filePath(QStringLiteral("data/"));
    DbParams db;
    db.host = QStringLiteral("127.0.0.1");
    db.port = dbPort;
    db.user = QStringLiteral("trasovka");
    db.password = qEnvironmentVariable("TRASOVKA_DB_PASSWORD", QStringLiteral("Tr,as=ovka"));
    db.database = QStringLiteral("zemdat");
    const ServiceSettings services = stub.settings();
    if (!writeFile(paths.enterpriseIni, QStringLiteral("[LogOn]\nIP=%1\nUser=%2\nPassword=%3\nSQLport=%4\nDatabase=%5\n")
                                            .arg(db.host, db.user, db.password)
                                            .arg(db.port)
                                            .arg(db.database)
                                            .toUtf8())
        || !writeFile(paths.programIni,
                      QStringLiteral("[TRuzaZeduzovFrm]\nsuiEdit1_Text=12,15,21,30,34\nsuiEdit2_Text=Třebíč\n"
                                     "suiCheckBox4_Checked=True\nsuiRadioButton1_Checked=True\n"
                                     "[Services]\nGeocodingUrl=%1\nDistanceMatrixUrl=%2\nApiKey=%3\n"
                                     // Every cycle asks the service: the whole way, not the cache.
                                     "DistanceCacheDays=0\n")
                          .arg(services.geocodingUrl, services.distanceMatrixUrl, services.apiKey)
                          .toUtf8()))
        fail(QStringLiteral("cannot write the settings"));

    // The dispatcher's answers: document barcodes, save; anything else is
    // not part of the day and ends the benchmark.
    MessageBox::setHandler([](const MessageBox::Request &box) {
        if (box.text == QStringLiteral("Uložit seznam?"))
            return MessageBox::Yes;
        for (const test::PrintQuestion &question : test::kPrintQuestions) {
            if (box.text.startsWith(QString::fromUtf8(question.text)))
                return question.answer;
        }
        fail(QStringLiteral("unexpected message: ") + box.text);
    });

    DbConnection admin(db);
    const QString pdf = temp.filePath(QStringLiteral("seznam.pdf"));
    auto engine = std::make_unique<BrowserEngine>();
    auto windows = std::make_unique<ProgramWindows>(engine->profile(), paths);
    TRuzaZeduzovFrm *main = windows->RuzaZeduzovFrm();
    Tprehld *overviewWindow = windows->prehld();
    auto *status = main->findChild<StatusPanels *>(QStringLiteral("StatusBar1"));
    auto *label5 = overviewWindow->findChild<QLabel *>(QStringLiteral("Label5"));
    QSignalSpy written(main, &TRuzaZeduzovFrm::mapPageWritten);
    const auto mapShown = [&] { return !written.isEmpty() && status->panelText(0) == QLatin1String("Hotovo"); };

    QElapsedTimer clock;
    clock.start();
    main->show();
    // The first map locates the demo's places, half a second each.
    if (!waitFor(mapShown, 300000))
        fail(QStringLiteral("the map did not come up"));
    say(QStringLiteral("first map: %1 s").arg(clock.elapsed() / 1000.0, 0, 'f', 1));

    Figures early;
    QElapsedTimer dayClock;
    dayClock.start();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        // Refresh.
        written.clear();
        main->findChild<QPushButton *>(QStringLiteral("suiButton1"))->click();
        if (!waitFor(mapShown))
            fail(QStringLiteral("cycle %1: the map was not drawn again").arg(cycle));

        // Twenty places, a click on each marker.
        QStringList ids;
        {
            DbQuery q(main->connection());
            q.setSql(QStringLiteral("select min(identrad) as i from _map_obj where gps like \"%,%\" group by odb_psc "
                                    "order by odb_psc limit %1")
                         .arg(kPlaces));
            q.open();
            for (q.first(); !q.eof(); q.next())
                ids << q.text(QStringLiteral("i"));
        }
        if (ids.size() < kPlaces)
            fail(QStringLiteral("cycle %1: only %2 places on the map").arg(cycle).arg(ids.size()));
        for (const QString &id : std::as_const(ids))
            main->ukaz(QStringLiteral("A") + id);

        // The tour.
        overviewWindow->findChild<QPushButton *>(QStringLiteral("suiButton3"))->click();
        if (!waitFor([&] { return !overviewWindow->isMeasuring() && label5->text().startsWith(QLatin1String("cca:")); }))
            fail(QStringLiteral("cycle %1: the tour was not measured (%2)").arg(cycle).arg(label5->text()));

        // Printed to a PDF and saved; the overview empties and the map is drawn again.
        QFile::remove(pdf);
        ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [&pdf](QDialog *dialog) {
            PrintDialog::setNextPrintToFile(pdf);
            static_cast<ReportPreview *>(dialog)->printReport();
            return 0;
        });
        written.clear();
        overviewWindow->findChild<QPushButton *>(QStringLiteral("suiButton2"))->click();
        if (!QFile::exists(pdf) || QFileInfo(pdf).size() == 0)
            fail(QStringLiteral("cycle %1: no PDF").arg(cycle));
        if (!main->overview().isEmpty())
            fail(QStringLiteral("cycle %1: the list was not saved").arg(cycle));
        if (!waitFor(mapShown))
            fail(QStringLiteral("cycle %1: the map was not drawn after the save").arg(cycle));

        // The same map for the next cycle.
        admin.execute(QStringLiteral("delete from mapa_vyber"));

        if (cycle == settledCycle) {
            early = measure(admin, db.database);
            say(QStringLiteral("after cycle %5: %1 MiB resident in %2 processes, %3 open files, %4 database connections")
                    .arg(early.rssKb / 1024.0, 0, 'f', 1)
                    .arg(early.processes)
                    .arg(early.openFiles)
                    .arg(early.connections)
                    .arg(settledCycle));
        }
    }
    const Figures late = measure(admin, db.database);
    say(QStringLiteral("after cycle %1: %2 MiB resident in %3 processes, %4 open files, %5 database connections")
            .arg(cycles)
            .arg(late.rssKb / 1024.0, 0, 'f', 1)
            .arg(late.processes)
            .arg(late.openFiles)
            .arg(late.connections));
    say(QStringLiteral("cycles: %1 in %2 s (%3 s each)")
            .arg(cycles)
            .arg(dayClock.elapsed() / 1000.0, 0, 'f', 1)
            .arg(dayClock.elapsed() / 1000.0 / cycles, 0, 'f', 2));
    say(QStringLiteral("open files grew: %1, connections grew: %2")
            .arg(late.openFiles > early.openFiles ? QStringLiteral("yes") : QStringLiteral("no"))
            .arg(late.connections > early.connections ? QStringLiteral("yes") : QStringLiteral("no")));

    // The window closes in order (browser first) before the process ends.
    QSignalSpy closed(main, &TRuzaZeduzovFrm::closed);
    main->close();
    if (!QTest::qWaitFor([&] { return !closed.isEmpty(); }, 20000))
        std::fprintf(stderr, "long-session: the window did not close in order\n");
    say(QStringLiteral("ratio=%1").arg(double(late.rssKb) / double(std::max<qint64>(1, early.rssKb)), 0, 'f', 3));
    windows.reset();
    engine.reset();
    return 0;
}
