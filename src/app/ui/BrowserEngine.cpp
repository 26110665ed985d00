#include "app/ui/BrowserEngine.h"

#include "app/Error.h"
#include "app/UserFiles.h"
#include "app/ui/LocalFileGuard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

namespace trasovka {

namespace {

// The log goes to the user's data folder: the program folder may be shared
// or read-only.
QString logPath(const QString &name)
{
    return QDir::isAbsolutePath(name) ? name : UserFiles::dataFolder() + name;
}

// The disk cache is the user's, in the user's cache folder.
QString cachePath(const QString &name)
{
    if (QDir::isAbsolutePath(name))
        return name;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/trasovka/") + name;
}

// Opens the log for appending and locks it for this run. A second copy of
// the program running at the same time writes a log of its own
// (debug-2.log, ...), so that no run reads or mixes another's lines.
int openOwnLog(const QString &path, QString *opened)
{
    const QFileInfo info(path);
    for (int n = 1; n <= 20; ++n) {
        const QString candidate = n == 1 ? path
                                         : info.path() + u'/' + info.completeBaseName() + u'-' + QString::number(n)
                                               + (info.suffix().isEmpty() ? QString() : u'.' + info.suffix());
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_APPEND, 0600);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            *opened = candidate;
            return fd;
        }
        ::close(fd);
    }
    return -1;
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
        // The engine writes to standard error, which RedirectEngineLog sends
        // to the file: the engine's switches are split at blanks, so a path
        // of the log could not be given to it whole.
        add("--enable-logging=stderr");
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
    QString path;
    int fd = -1;
    try {
        fd = openOwnLog(logPath(settings.logFile), &path);
    } catch (const Error &) {
        // no data folder: the log stays on standard error
    }
    if (fd < 0)
        return QString();
    // The log grows over many runs; start afresh once it is large.
    constexpr qint64 kMaxLogSize = 10 * 1024 * 1024;
    if (QFileInfo(path).size() > kMaxLogSize && ::ftruncate(fd, 0) != 0) {
        // an untruncated log is still a log
    }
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

BrowserEngine::BrowserEngine(const BrowserEngineSettings &settings)
    : m_settings(settings), m_fileGuard(std::make_unique<LocalFileGuard>())
{
    m_profile = std::make_unique<QWebEngineProfile>(QStringLiteral("Trasovka"));
    m_profile->setCachePath(cachePath(settings.cache));
    m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    m_profile->settings()->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    m_profile->setUrlRequestInterceptor(m_fileGuard.get());
}

BrowserEngine::~BrowserEngine()
{
    if (m_profile)
        m_profile->setUrlRequestInterceptor(nullptr);
}

} // namespace trasovka
