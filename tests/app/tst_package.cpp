// The Debian package as an office installs it: built by scripts/package.sh
// from the built program, unpacked into a scratch root, and the program
// started from its launcher there, against the test database, until its
// browser shows the map page.

#include "app/Version.h"
#include "support/AppFixture.h"
#include "support/TestFiles.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <csignal>

using namespace trasovka;
using namespace trasovka::test;

namespace {

// Runs a command to its end; its standard output, or nothing when it failed.
std::optional<QByteArray> run(const QString &program, const QStringList &arguments, int timeoutMs = 300000)
{
    // Waits at most timeoutMs, five minutes by default; a timeout, a crash or a non-zero exit code
    // all count as failure.
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // Only the last 2000 bytes of standard error are logged.
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().right(2000).constData());
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

// Listening on port 0 lets the system choose a free port; the server closes when it goes out of
// scope, so the program can take that port; 0 means listen failed.
int freePort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

// The pages the engine shows, as its remote debugging port lists them.
QJsonArray pages(QNetworkAccessManager &network, int port)
{
    // /json/list of the remote debugging port returns one JSON object for each open page.
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port))));
    QSignalSpy done(reply, &QNetworkReply::finished);
    // The wait is at most 2 s; an unfinished reply reads as no valid JSON and so as an empty list,
    // and the caller asks again.
    if (!reply->isFinished())
        done.wait(2000);
    const QJsonArray list = QJsonDocument::fromJson(reply->readAll()).array();
    reply->deleteLater();
    return list;
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT
private slots:
    void installedPackageShowsTheMap();
};

void TestPackage::installedPackageShowsTheMap()
{
    const QString source = qEnvironmentVariable("TRASOVKA_SOURCE_DIR");
    // The build folder is the parent of the folder that holds the program.
    const QString build = QDir::cleanPath(qEnvironmentVariable("TRASOVKA_BIN_DIR") + QStringLiteral("/.."));
    QTemporaryDir scratch;
    const QString out = scratch.filePath(QStringLiteral("package"));

    // --no-build packages the program as it is already built; the script's last output line is the
    // path of the .deb.
    const auto made = run(QStringLiteral("bash"), {source + QStringLiteral("/scripts/package.sh"), QStringLiteral("--no-build"),
                                                   build, out});
    QVERIFY(made);
    // The script's other output comes first, so only the last line after trimming is taken as the
    // path.
    const QString deb = QString::fromLocal8Bit(*made).trimmed().split(u'\n').last();
    QVERIFY2(deb.endsWith(QStringLiteral(".deb")) && QFileInfo::exists(deb), qPrintable(deb));

    // What the package says of itself.
    const auto field = [&](const char *name) {
        // When dpkg-deb fails the field is empty, so the comparison after it fails instead of
        // crashing.
        return QString::fromUtf8(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QLatin1String(name)}).value_or("")).trimmed();
    };
    QCOMPARE(field("Package"), QStringLiteral("trasovka"));
    QCOMPARE(field("Version"), QString::fromLatin1(kVersion));
    const QString depends = field("Depends");
    for (const char *needed : {"libqt6webenginecore6-bin", "libqt6webenginewidgets6", "libmariadb3", "qt6-translations-l10n",
                               "libcurl4", "libzint"})
        QVERIFY2(depends.contains(QLatin1String(needed)), qPrintable(depends));

    // Unpacked as dpkg would: the program folder, the launcher, the menu entry and the icons.
    const QString root = scratch.filePath(QStringLiteral("root"));
    // dpkg -x unpacks the files under root without running the package's scripts.
    QVERIFY(run(QStringLiteral("dpkg"), {QStringLiteral("-x"), deb, root}));
    const QString programFolder = root + QStringLiteral("/usr/lib/trasovka/");
    for (const char *file : {"trasovka", "script.txt", "seznam.fr3", "trasa.fr3", "titul.html", "leaflet/leaflet.js", "leaflet/leaflet.css",
                             "topojson-client/topojson-client.min.js", "world-atlas/countries-50m.js"})
        QVERIFY2(QFileInfo::exists(programFolder + QLatin1String(file)), file);
    const QFileInfo launcher(root + QStringLiteral("/usr/bin/trasovka"));
    // /usr/bin/trasovka must be a link that resolves to the program in the program folder.
    QVERIFY(launcher.isSymLink());
    QCOMPARE(launcher.canonicalFilePath(), QFileInfo(programFolder + QStringLiteral("trasovka")).canonicalFilePath());
    const QString desktop = QString::fromUtf8(readFile(root + QStringLiteral("/usr/share/applications/trasovka.desktop")));
    for (const char *line : {"Exec=trasovka\n", "Icon=trasovka\n", "Categories=Office;\n", "Name[cs]=Trasovka\n",
                             "Comment[cs]=Otevřené příkazy"})
        QVERIFY2(desktop.contains(QString::fromUtf8(line)), line);
    for (int size : {16, 32, 48, 256}) {
        const QImage icon(root + QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/trasovka.png").arg(size));
        QCOMPARE(icon.size(), QSize(size, size));
    }

    // The administrator's settings in the folder above the program folder.
    AppFixture app;
    // The program folder is /usr/lib/trasovka, so /usr/lib is the folder above it.
    QVERIFY(QFile::copy(app.paths.enterpriseIni, root + QStringLiteral("/usr/lib/zemdat05.ini")));

    const QString home = scratch.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/run")));
    // The runtime folder must be the owner's alone, as for XDG_RUNTIME_DIR.
    QFile(home + QStringLiteral("/run")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const int port = freePort();
    QVERIFY(port > 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    // Turns on the browser engine's remote debugging at the chosen port, so its open pages can be
    // listed from the test.
    env.insert(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"), QStringLiteral("127.0.0.1:%1").arg(port));

    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(launcher.filePath(), {});
    QVERIFY(program.waitForStarted(10000));

    // The browser shows the map page made from the installed template.
    QNetworkAccessManager network;
    const auto showsMap = [&] {
        for (const QJsonValue &page : pages(network, port)) {
            const QJsonObject o = page.toObject();
            if (o.value(QLatin1String("url")).toString().endsWith(QLatin1String("/map.html"))
                && o.value(QLatin1String("title")).toString() == QLatin1String("Mapa"))
                return true;
        }
        return false;
    };
    // Polling stops on the map page or on the program's exit, so a program that ends early does
    // not make the test wait the full 60 s.
    QTRY_VERIFY2_WITH_TIMEOUT(showsMap() || program.state() == QProcess::NotRunning, "no map page within 60 s", 60000);
    // If the program ended, its merged output becomes the failure message.
    QVERIFY2(program.state() == QProcess::Running, program.readAll().constData());

    // Its log, in the user's data folder, starts with the version.
    const QByteArray log = readFile(home + QStringLiteral("/data/trasovka/debug.log"));
    // The first 300 bytes of the log are shown when the version line is missing.
    QVERIFY2(log.contains("Trasovka " + QByteArray(kVersion)), log.left(300).constData());

    ::kill(pid_t(program.processId()), SIGTERM);
    // SIGTERM must end the program normally and with exit code 0, within 15 s.
    QVERIFY2(program.waitForFinished(15000), "the program did not end within 15 s of SIGTERM");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, program.readAll().constData());
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
