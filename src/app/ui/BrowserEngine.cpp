#include "app/ui/BrowserEngine.h"

#include "app/TextHelpers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace trasovka {

namespace {

// The engine's files go beside the program like its other files; a program
// folder we may not write to sends them to the user's cache folder instead.
QString writableFolder()
{
    const QString folder = ProgramFolder();
    if (QFileInfo(folder).isWritable())
        return folder;
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(fallback);
    return fallback + QLatin1Char('/');
}

QString resolve(const QString &name)
{
    return QDir::isAbsolutePath(name) ? name : writableFolder() + name;
}

// Chromium's own severities: 0 information, 1 warning, 2 error, 3 fatal.
int chromiumLogLevel(int severity)
{
    switch (severity) {
    case 1:
    case 2:
        return 0;
    case 3:
        return 1;
    case 4:
        return 2;
    default:
        return 3;
    }
}

} // namespace

void CreateGlobalCEFApp(const BrowserEngineSettings &settings)
{
    // Qt WebEngine shares OpenGL contexts between its views.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    auto add = [&flags](const QByteArray &flag) {
        if (!flags.contains(flag.left(flag.indexOf('=') < 0 ? flag.size() : flag.indexOf('='))))
            flags += (flags.isEmpty() ? "" : " ") + flag;
    };
    if (!settings.logFile.isEmpty() && settings.logSeverity != 99) {
        add("--enable-logging");
        add("--log-file=" + resolve(settings.logFile).toLocal8Bit());
        add("--log-level=" + QByteArray::number(chromiumLogLevel(settings.logSeverity)));
    }
    if (!settings.enableGpu)
        add("--disable-gpu");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

QString RedirectEngineLog(const BrowserEngineSettings &settings)
{
    if (settings.logFile.isEmpty() || settings.logSeverity == 99)
        return QString();
    const QString path = resolve(settings.logFile);
    // The log grows over many runs; start afresh once it is large.
    constexpr qint64 kMaxLogSize = 10 * 1024 * 1024;
    const bool restart = QFileInfo(path).size() > kMaxLogSize;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | (restart ? O_TRUNC : O_APPEND), 0600);
    if (fd < 0)
        return QString();
    std::fprintf(stderr, "Trasovka: protokol prohlížeče je v %s\n", QFile::encodeName(path).constData());
    std::fflush(stderr);
    ::dup2(fd, STDERR_FILENO); // the page processes inherit the descriptor
    ::close(fd);
    return path;
}

void WriteEngineLog(const char *severity, const QString &text)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray line = QStringLiteral("[%1:%2:%3:trasovka] %4\n")
                                .arg(QCoreApplication::applicationPid())
                                .arg(now.toString(QStringLiteral("MMdd/HHmmss.zzz")), QLatin1String(severity), text)
                                .toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

BrowserEngine::BrowserEngine(const BrowserEngineSettings &settings) : m_settings(settings)
{
    m_profile = std::make_unique<QWebEngineProfile>(QStringLiteral("Trasovka"));
    m_profile->setCachePath(resolve(settings.cache));
    m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    m_profile->settings()->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
}

BrowserEngine::~BrowserEngine() = default;

} // namespace trasovka
