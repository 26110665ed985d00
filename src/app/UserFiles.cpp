#include "app/UserFiles.h"

#include "app/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trasovka::UserFiles {

namespace {

const QString kSessionPrefix = QStringLiteral("trasovka-");

QString withSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

void makePrivateFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Nelze vytvořit složku %1.").arg(QDir::toNativeSeparators(folder)));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // A folder that is there but cannot be written to (a read-only home)
    // would lose every file later, one by one.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        throw FileError(QStringLiteral("Do složky %1 nelze zapisovat.").arg(QDir::toNativeSeparators(folder)));
}

QString runtimeFolder()
{
    // Qt falls back to a folder of its own (and says so) when the session has
    // no runtime folder; the temporary folder does as well.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

// As the program's effective user sees it (a read-only file system included).
bool writableByUs(const QString &path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Session folders are named trasovka-<pid>-XXXXXX; a killed run leaves its own.
void removeFoldersOfEndedRuns(const QString &parent)
{
    const QDir dir(parent);
    const QStringList names = dir.entryList({kSessionPrefix + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString pidText = name.mid(kSessionPrefix.size()).section(u'-', 0, 0);
        bool ok = false;
        const qint64 pid = pidText.toLongLong(&ok);
        if (ok && pid != QCoreApplication::applicationPid() && !processAlive(pid))
            QDir(dir.filePath(name)).removeRecursively();
    }
}

} // namespace

QString dataFolder()
{
    static const QString folder = [] {
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/.local/share");
        return withSlash(base) + QStringLiteral("trasovka/");
    }();
    makePrivateFolder(folder);
    return folder;
}

QString sessionFolder()
{
    static std::unique_ptr<QTemporaryDir> session;
    if (!session) {
        const QString parent = runtimeFolder();
        removeFoldersOfEndedRuns(parent);
        auto made = std::make_unique<QTemporaryDir>(
            withSlash(parent) + kSessionPrefix + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
        if (!made->isValid())
            throw FileError(QStringLiteral("Nelze vytvořit pracovní složku programu v %1: %2")
                                .arg(QDir::toNativeSeparators(parent), made->errorString()));
        session = std::move(made);
    }
    return withSlash(session->path());
}

QString readPath(const QString &programFolder, const QString &dataFolder, const QString &name)
{
    const QString own = dataFolder + name;
    return QFileInfo::exists(own) ? own : programFolder + name;
}

QString writePath(const QString &programFolder, const QString &dataFolder, const QString &name)
{
    // Once the user has a copy, it is the one read, so it is the one written.
    const QString own = dataFolder + name;
    if (QFileInfo::exists(own))
        return own;
    // A file is replaced through a new file beside it, so the folder must
    // take new files, however writable the file itself is.
    const QFileInfo shipped(programFolder + name);
    const bool writable = writableByUs(programFolder) && (!shipped.exists() || writableByUs(shipped.filePath()));
    return writable ? programFolder + name : own;
}

bool linkInto(const QString &folder, const QString &name, const QString &target)
{
    const QString link = withSlash(folder) + name;
    if (QFileInfo(link).exists() || QFileInfo(link).isSymLink())
        return true;
    if (!QFileInfo::exists(target))
        return false;
    return QFile::link(target, link);
}

} // namespace trasovka::UserFiles
