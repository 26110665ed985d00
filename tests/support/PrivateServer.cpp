/*
 * Runs a private MariaDB server through a shell script, on a loopback port that is chosen once.
 * start() picks the port only on its first call, so a later start reuses the same port and the
 * data in m_dir, and stop() and kill() then act on that port. kill() signals the pid written in
 * the folder and waits for the port to close. script() reports the script's exit code, or -1.
 */
#include "support/PrivateServer.h"

#include "support/Loopback.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace trasovka::test {

bool answers(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(port);
    const bool connected = s >= 0 && ::connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (s >= 0)
        ::close(s);
    return connected;
}

bool bindable(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(port);
    const bool bound = s >= 0 && ::bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (s >= 0)
        ::close(s);
    return bound;
}

bool PrivateServer::start()
{
    if (m_port == 0) {
        // Tries m_firstPort to m_firstPort + 99 (33500..33599 by default) and takes the first port
        // that nothing answers on and that can be bound; if none qualifies, m_port stays 0 and
        // start() fails without running the script.
        for (int port = m_firstPort; port < m_firstPort + 100 && m_port == 0; ++port)
            if (!answers(port) && bindable(port))
                m_port = port;
    }
    return m_port != 0 && script(QStringLiteral("start")) == 0;
}

void PrivateServer::stop()
{
    if (m_port != 0)
        script(QStringLiteral("stop"));
}

bool PrivateServer::kill()
{
    const QString pidFile = m_dir.filePath(QStringLiteral("mysqld.pid"));
    QFile f(pidFile);
    const pid_t pid = f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toLongLong()) : 0;
    f.close();
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0) {
        m_problem = QStringLiteral("no server to kill (pid %1: %2)").arg(pid).arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // The killed server is nobody's child here and may stay a zombie: its
    // pid file would make the script think it still runs.
    QFile::remove(pidFile);
    // Polls up to 500 × 20 ms, about ten seconds, for the port to stop answering.
    for (int i = 0; i < 500 && answers(m_port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (answers(m_port)) {
        m_problem = QStringLiteral("the port still answers after the kill");
        return false;
    }
    return true;
}

int PrivateServer::script(const QString &command)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("bash"), {TestDatabase::sourceDir() + QStringLiteral("/scripts/mariadb-private.sh"), command,
                                     m_dir.path(), QString::number(m_port)});
    // A timeout after 180 s and a crashed script both give -1.
    if (!p.waitForFinished(180000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace trasovka::test
