// One installation, several dispatchers: the real program, started twice at
// once from one program folder that its users cannot write to, keeps each
// run's files (map page, service replies, log) to itself, reads its map
// template from the program folder whatever folder it was started in, writes
// nothing into the program folder, and ends cleanly on request.

#include "support/AppFixture.h"
#include "support/TestFiles.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace trasovka;
using namespace trasovka::test;

namespace {

constexpr uid_t kNobody = 65534;

// Every entry under folder with its size and time of change.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        entries << QStringLiteral("%1 %2 %3").arg(info.filePath()).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    }
    entries.sort();
    return entries;
}

bool copyTree(const QString &from, const QString &to)
{
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-rL"), from, to}) == 0;
}

void chownTree(const QString &path, uid_t uid)
{
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("%1:%1").arg(uid), path});
}

} // namespace

class TestInstallation : public QObject {
    Q_OBJECT
private slots:
    void twoCopiesFromOneReadOnlyFolder();
};

void TestInstallation::twoCopiesFromOneReadOnlyFolder()
{
    const QString bin = qEnvironmentVariable("TRASOVKA_BIN_DIR");
    const QString source = qEnvironmentVariable("TRASOVKA_SOURCE_DIR");
    QVERIFY(QFileInfo::exists(bin + QStringLiteral("/trasovka")));
    QVERIFY(QFileInfo::exists(bin + QStringLiteral("/leaflet/leaflet.js")));

    AppFixture app; // the database, and the enterprise settings that reach it
    QTemporaryDir root;
    QVERIFY(::chmod(QFile::encodeName(root.path()).constData(), 0755) == 0);

    // The installation: program, template, Leaflet and the countries, start
    // page; the enterprise settings (with the database password) one folder up.
    const QString install = root.filePath(QStringLiteral("Program Files/trasovka"));
    const QString programFolder = install + QStringLiteral("/bin");
    QVERIFY(QDir().mkpath(programFolder));
    QVERIFY(QFile::copy(bin + QStringLiteral("/trasovka"), programFolder + QStringLiteral("/trasovka")));
    QVERIFY(QFile::copy(source + QStringLiteral("/resources/script.txt"), programFolder + QStringLiteral("/script.txt")));
    for (const char *folder : {"leaflet", "topojson-client", "world-atlas"})
        QVERIFY2(copyTree(bin + u'/' + QLatin1String(folder), programFolder + u'/' + QLatin1String(folder)), folder);
    QVERIFY(QFile::copy(app.paths.enterpriseIni, install + QStringLiteral("/zemdat05.ini")));
    const QByteArray password = qgetenv("TRASOVKA_TEST_DB_PASSWORD");
    QVERIFY(!password.isEmpty());

    // The users' side: a home whose data folder has a blank in its name, and a
    // folder to start in that holds a template of its own.
    const QString home = root.filePath(QStringLiteral("home"));
    const QString dataHome = home + QStringLiteral("/data s mezerou");
    const QString runtime = home + QStringLiteral("/run");
    const QString startFolder = home + QStringLiteral("/jinde");
    for (const QString &f : {dataHome, runtime, startFolder})
        QVERIFY(QDir().mkpath(f));
    QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
    {
        QFile cwdTemplate(startFolder + QStringLiteral("/script.txt"));
        QVERIFY(cwdTemplate.open(QIODevice::WriteOnly));
        cwdTemplate.write("<html><body>SABLONA-Z-PRACOVNI-SLOZKY #0# #1#</body></html>");
    }

    // The program folder is not the users' to write: as root the programs run
    // as nobody; otherwise the folder loses its write permission.
    const bool asRoot = ::geteuid() == 0;
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a+rX,a-w"), install});
    if (asRoot)
        chownTree(home, kNobody);
    const QStringList before = snapshot(install);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    QProcess copies[2];
    for (QProcess &p : copies) {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(startFolder);
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (asRoot)
            p.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                                                QStringLiteral("--clear-groups"), programFolder + QStringLiteral("/trasovka")});
        else
            p.start(programFolder + QStringLiteral("/trasovka"), {});
        QVERIFY(p.waitForStarted(10000));
    }

    // Each run's map page in a folder of its own.
    auto sessionOf = [&](const QProcess &p) {
        const QStringList found = QDir(runtime).entryList({QStringLiteral("trasovka-%1-*").arg(p.processId())}, QDir::Dirs);
        return found.size() == 1 ? runtime + u'/' + found.first() + u'/' : QString();
    };
    for (const QProcess &p : copies)
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(sessionOf(p) + QStringLiteral("map.html")), 30000);
    const QString sessionA = sessionOf(copies[0]);
    const QString sessionB = sessionOf(copies[1]);
    QVERIFY(sessionA != sessionB);
    for (const QString &session : {sessionA, sessionB}) {
        QCOMPARE(QFileInfo(session).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        const QByteArray page = readFile(session + QStringLiteral("map.html"));
        QVERIFY2(page.contains("leaflet/leaflet.js"), "the map page is built from the shipped template");
        QVERIFY(!page.contains("SABLONA-Z-PRACOVNI-SLOZKY"));
        for (const char *file : {"leaflet/leaflet.js", "topojson-client/topojson-client.min.js", "world-atlas/countries-50m.js"})
            QVERIFY2(QFileInfo::exists(session + QLatin1String(file)), file);
    }

    // A log for each run, in the data folder with the blank.
    const QString logs = dataHome + QStringLiteral("/trasovka/");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(logs + QStringLiteral("debug.log")) && QFileInfo::exists(logs + QStringLiteral("debug-2.log")),
                             10000);

    for (QProcess &p : copies)
        ::kill(pid_t(p.processId()), SIGTERM);
    for (QProcess &p : copies) {
        QVERIFY2(p.waitForFinished(15000), "a copy did not end within 15 s of SIGTERM");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        const QByteArray said = p.readAll();
        QVERIFY2(p.exitCode() == 0, said.constData());
    }

    // Nothing left behind but the logs, nothing written into the installation,
    // and the password in no file the program wrote.
    QVERIFY(!QFileInfo::exists(sessionA));
    QVERIFY(!QFileInfo::exists(sessionB));
    QCOMPARE(snapshot(install), before);
    QDirIterator written(home, QDir::Files, QDirIterator::Subdirectories);
    while (written.hasNext()) {
        const QString file = written.next();
        QVERIFY2(!readFile(file).contains(password), qPrintable(file));
    }
}

QTEST_MAIN(TestInstallation)
#include "tst_installation.moc"
