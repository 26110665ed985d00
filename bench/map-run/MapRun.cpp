/*
 * Runs a program under a measured, isolated setup and reports when its map was drawn and how much
 * memory it then used. A ProgramSetup first builds a temporary folder (a private database filled
 * with places, a local service stub, a program folder with its settings), or with preparePage only
 * a ready map.html. Each run then forks the program into a session of its own, connects to the
 * embedded browser's remote debugging port through the DevTools WebSocket client, and evaluates a
 * script until the page reports it is drawn. The time from fork to drawing, and optionally the
 * summed memory of the session's processes from /proc, go into a RunResult before the whole
 * session is stopped.
 */
#include "MapRun.h"

#include "app/Database.h"
#include "app/DatabaseSession.h"
#include "app/Error.h"
#include "map/MapPage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QUrl>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cmath>

namespace bench {

// Wall-clock milliseconds since the epoch, so the value compares directly with the page's
// performance.timeOrigin + performance.now(), which run subtracts it from.
double nowEpochMs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

int freeLoopbackPort(int from, int to)
{
    // Gives the bound port, which for wanted 0 is the kernel's pick and otherwise equals wanted;
    // any failed socket, bind or getsockname call gives 0.
    auto tryPort = [](int wanted) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0)
            return 0;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(wanted));
        socklen_t size = sizeof address;
        int port = 0;
        if (::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &size) == 0)
            port = ntohs(address.sin_port);
        ::close(s);
        return port;
    };
    // A from of zero or less asks the kernel for any free port and ignores to.
    if (from <= 0)
        return tryPort(0);
    // Ports are tried in order, e.g. with 33800 taken the bind fails, tryPort gives 0, and 33801
    // is tried next; a range with none free gives 0.
    for (int port = from; port <= to; ++port) {
        // A server of another bench may still be starting on a bound-free port:
        // its data folder's socket is no sign, so only the bind is asked.
        if (tryPort(port) == port)
            return port;
    }
    return 0;
}

// Takes the values by copy so sorting leaves the caller's vector alone; empty gives 0, an odd
// count the middle value, an even count the mean of the two middle ones, e.g. {4,1,3,2} sorts to
// 1,2,3,4 and gives 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// --- remote debugging client ---------------------------------------------------

std::optional<QByteArray> DevTools::httpGet(const QString &path, int timeoutMs)
{
    // A single plain HTTP/1.1 GET on a fresh connection with Connection: close; the result is the
    // body only, or nullopt on a failed connect or timeout.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(m_port));
    if (!socket.waitForConnected(timeoutMs))
        return std::nullopt;
    socket.write(QStringLiteral("GET %1 HTTP/1.1\r\nHost: 127.0.0.1:%2\r\nConnection: close\r\n\r\n")
                     .arg(path)
                     .arg(m_port)
                     .toLatin1());
    QElapsedTimer clock;
    clock.start();
    QByteArray reply;
    // Reads until the body is complete by Content-Length or the peer has closed, whichever comes
    // first, all within timeoutMs.
    while (clock.elapsed() < timeoutMs) {
        reply += socket.readAll();
        const int headerEnd = reply.indexOf("\r\n\r\n");
        if (headerEnd >= 0) {
            // Headers are lowercased so the name matches in any case; 15 is the length of
            // "content-length:", so "Content-Length: 42" yields " 42", trimmed to 42.
            const QByteArray headers = reply.left(headerEnd).toLower();
            const int at = headers.indexOf("content-length:");
            if (at >= 0) {
                const int end = headers.indexOf("\r\n", at);
                const int length = headers.mid(at + 15, end < 0 ? -1 : end - at - 15).trimmed().toInt();
                // Body bytes received are those past the header and its four-byte blank line.
                if (reply.size() - headerEnd - 4 >= length)
                    return reply.mid(headerEnd + 4, length);
            }
        }
        // Without a usable length, a closed connection ends the body: everything after the headers
        // is returned, and with no headers at all the request failed.
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0) {
            if (headerEnd >= 0)
                return reply.mid(headerEnd + 4);
            return std::nullopt;
        }
        // Waits at most 50 ms at a time so the timeout is checked regularly.
        socket.waitForReadyRead(50);
    }
    return std::nullopt;
}

// Polls the browser's target list every 20 ms until a page target (not a devtools: page) offers a
// WebSocket URL, then opens m_socket to that path and performs the WebSocket upgrade; on failure
// *error, if given, says which step failed.
bool DevTools::attach(int timeoutMs, QString *error)
{
    QElapsedTimer clock;
    clock.start();
    QString socketPath;
    while (clock.elapsed() < timeoutMs) {
        // Before the browser listens the connect fails and httpGet gives nullopt, so the loop
        // simply polls again until timeoutMs.
        if (const auto list = httpGet(QStringLiteral("/json/list"), 1000)) {
            const QJsonArray targets = QJsonDocument::fromJson(*list).array();
            for (const QJsonValue &target : targets) {
                const QJsonObject t = target.toObject();
                if (t.value(QLatin1String("type")).toString() == QLatin1String("page")
                    && !t.value(QLatin1String("url")).toString().startsWith(QLatin1String("devtools:"))
                    && t.contains(QLatin1String("webSocketDebuggerUrl"))) {
                    socketPath = QUrl(t.value(QLatin1String("webSocketDebuggerUrl")).toString()).path();
                    break;
                }
            }
        }
        if (!socketPath.isEmpty())
            break;
        QThread::msleep(20);
    }
    if (socketPath.isEmpty()) {
        if (error)
            *error = QStringLiteral("no page appeared on the remote debugging port %1").arg(m_port);
        return false;
    }

    m_socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(m_port));
    if (!m_socket.waitForConnected(5000)) {
        if (error)
            *error = QStringLiteral("cannot connect to the remote debugging port");
        return false;
    }
    // The key is 16 random bytes sent base64-encoded, as the WebSocket handshake requires.
    QByteArray key(16, '\0');
    for (char &c : key)
        c = char(QRandomGenerator::global()->bounded(256));
    m_socket.write(QStringLiteral("GET %1 HTTP/1.1\r\nHost: 127.0.0.1:%2\r\nUpgrade: websocket\r\n"
                                  "Connection: Upgrade\r\nSec-WebSocket-Key: %3\r\nSec-WebSocket-Version: 13\r\n\r\n")
                       .arg(socketPath)
                       .arg(m_port)
                       .arg(QString::fromLatin1(key.toBase64()))
                       .toLatin1());
    m_buffer.clear();
    QElapsedTimer handshake;
    handshake.start();
    while (handshake.elapsed() < 5000) {
        m_buffer += m_socket.readAll();
        const int end = m_buffer.indexOf("\r\n\r\n");
        if (end >= 0) {
            // Only a status line starting with HTTP/1.1 101 counts as switched to WebSocket.
            const bool switched = m_buffer.startsWith("HTTP/1.1 101");
            // Only the headers are removed: frame bytes that arrived in the same read stay in
            // m_buffer for readMessage.
            m_buffer.remove(0, end + 4);
            if (!switched && error)
                *error = QStringLiteral("the remote debugging port refused the WebSocket");
            return switched;
        }
        m_socket.waitForReadyRead(50);
    }
    if (error)
        *error = QStringLiteral("no WebSocket handshake from the remote debugging port");
    return false;
}

// Sends one final frame (FIN bit set) with the given opcode; the length takes 7 bits below 126,
// marker 126 plus two big-endian bytes below 65536, else marker 127 plus eight bytes, e.g. 300
// bytes encode as 0xFE 0x01 0x2C, the 0x80 being the mask bit.
bool DevTools::sendFrame(int opcode, const QByteArray &payload)
{
    QByteArray frame;
    frame.append(char(0x80 | opcode));
    const quint64 size = quint64(payload.size());
    if (size < 126) {
        frame.append(char(0x80 | size));
    } else if (size < 65536) {
        frame.append(char(0x80 | 126));
        frame.append(char(size >> 8));
        frame.append(char(size & 0xff));
    } else {
        frame.append(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((size >> shift) & 0xff));
    }
    // Frames from a client are masked.
    char mask[4];
    // A fresh random mask for each frame; payload byte i is XORed with mask byte i % 4.
    for (char &c : mask)
        c = char(QRandomGenerator::global()->bounded(256));
    frame.append(mask, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame.append(char(payload[i] ^ mask[i % 4]));
    m_socket.write(frame);
    // True when the write is confirmed within 5 s or nothing is left pending.
    return m_socket.waitForBytesWritten(5000) || m_socket.bytesToWrite() == 0;
}

// Assembles one whole message from m_buffer, reading more from the socket as needed; ping and pong
// frames are handled inline, data fragments are concatenated until a frame with FIN set, and a
// close frame, the timeout or a lost connection give nullopt.
std::optional<QByteArray> DevTools::readMessage(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray message;
    for (;;) {
        // One whole frame in the buffer?
        if (m_buffer.size() >= 2) {
            const auto byte = [this](int i) { return quint8(m_buffer[i]); };
            const bool fin = byte(0) & 0x80;
            const int opcode = byte(0) & 0x0f;
            const bool masked = byte(1) & 0x80;
            // Lengths 126 and 127 are markers for a 16-bit or 64-bit length in the following
            // bytes.
            quint64 size = byte(1) & 0x7f;
            int header = 2;
            if (size == 126 && m_buffer.size() >= 4) {
                size = (quint64(byte(2)) << 8) | byte(3);
                header = 4;
            } else if (size == 127 && m_buffer.size() >= 10) {
                size = 0;
                for (int i = 2; i < 10; ++i)
                    size = (size << 8) | byte(i);
                header = 10;
            } else if (size >= 126) {
                // The marker is there but its length bytes have not all arrived, so more must be
                // read.
                header = -1; // length not complete yet
            }
            if (header > 0) {
                const int maskAt = header;
                if (masked)
                    header += 4;
                // The whole frame is present only when the buffer holds the header, the optional
                // 4-byte mask key and the full payload.
                if (quint64(m_buffer.size()) >= header + size) {
                    QByteArray payload = m_buffer.mid(header, qsizetype(size));
                    if (masked)
                        for (qsizetype i = 0; i < payload.size(); ++i)
                            payload[i] = char(payload[i] ^ m_buffer[maskAt + i % 4]);
                    // The frame is consumed before its opcode is acted on, so a close, ping or
                    // pong never stays in the buffer.
                    m_buffer.remove(0, header + qsizetype(size));
                    if (opcode == 0x8)
                        return std::nullopt; // closed
                    if (opcode == 0x9) {
                        // A ping is answered with a pong carrying the same payload; the loop
                        // continues without reading, as the buffer may already hold the next
                        // frame.
                        sendFrame(0xA, payload);
                        continue;
                    }
                    if (opcode == 0xA)
                        continue;
                    // Text, binary and continuation frames are all appended alike; the message is
                    // complete at the first frame with FIN set.
                    message += payload;
                    if (fin)
                        return message;
                    continue;
                }
            }
        }
        // Checked only when no whole frame is buffered, so frames already received are still
        // returned after a timeout or disconnect.
        if (clock.elapsed() >= timeoutMs || m_socket.state() != QAbstractSocket::ConnectedState)
            return std::nullopt;
        if (m_socket.bytesAvailable() == 0)
            m_socket.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(100, timeoutMs - clock.elapsed()))));
        m_buffer += m_socket.readAll();
    }
}

// Sends one protocol command and waits for the answer with the same id, skipping events and
// answers to other ids; returns the result object, or nullopt with *error holding the protocol's
// error object as compact JSON or a send or timeout message.
std::optional<QJsonObject> DevTools::call(const QString &method, const QJsonObject &params, int timeoutMs,
                                          QString *error)
{
    // Each call takes the next id, which is how its answer is told apart from others read
    // meanwhile.
    const int id = m_nextId++;
    QJsonObject command{{QStringLiteral("id"), id}, {QStringLiteral("method"), method}};
    // An empty params object is left out of the command entirely.
    if (!params.isEmpty())
        command.insert(QStringLiteral("params"), params);
    if (!sendFrame(0x1, QJsonDocument(command).toJson(QJsonDocument::Compact))) {
        if (error)
            *error = QStringLiteral("cannot send to the remote debugging port");
        return std::nullopt;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // Each read gets only the time left; nullopt from it (timeout or closed socket) ends the
        // wait.
        const auto message = readMessage(int(timeoutMs - clock.elapsed()));
        if (!message)
            break;
        const QJsonObject answer = QJsonDocument::fromJson(*message).object();
        if (answer.value(QLatin1String("id")).toInt() != id)
            continue;
        if (answer.contains(QLatin1String("error"))) {
            if (error)
                *error = QString::fromUtf8(QJsonDocument(answer.value(QLatin1String("error")).toObject()).toJson(
                    QJsonDocument::Compact));
            return std::nullopt;
        }
        // A missing result yields an empty object, not a failure.
        return answer.value(QLatin1String("result")).toObject();
    }
    if (error)
        *error = QStringLiteral("no answer to %1").arg(method);
    return std::nullopt;
}

// Evaluates JavaScript in the attached page; awaitPromise makes a returned Promise be waited for,
// and returnByValue brings the value back as JSON, so an object, null or a number come out as the
// matching QJsonValue; a thrown exception gives nullopt with its details in *error.
std::optional<QJsonValue> DevTools::evaluate(const QString &expression, int timeoutMs, QString *error)
{
    const auto result = call(QStringLiteral("Runtime.evaluate"),
                             {{QStringLiteral("expression"), expression},
                              {QStringLiteral("awaitPromise"), true},
                              {QStringLiteral("returnByValue"), true}},
                             timeoutMs, error);
    if (!result)
        return std::nullopt;
    if (result->contains(QLatin1String("exceptionDetails"))) {
        if (error)
            *error = QString::fromUtf8(
                QJsonDocument(result->value(QLatin1String("exceptionDetails")).toObject()).toJson(QJsonDocument::Compact));
        return std::nullopt;
    }
    return result->value(QLatin1String("result")).toObject().value(QLatin1String("value"));
}

// Sends a close frame with no payload and disconnects without waiting for the browser's own close
// frame, giving the disconnect at most 1 s; the buffer is emptied either way.
void DevTools::close()
{
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        sendFrame(0x8, QByteArray());
        m_socket.disconnectFromHost();
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.waitForDisconnected(1000);
    }
    m_buffer.clear();
}

// Evaluates the expression every 10 ms until it gives an object; the script answers null until the
// global placesDone is true on a page whose path ends in map.html, then resolves after the next
// animation frame and a zero timeout, with epoch time, time since navigation, marker count, window
// size and URL.
std::optional<PageDrawn> waitForMapDrawn(DevTools &devTools, int timeoutMs, QString *error)
{
    // Not yet (another page, or the map's script still placing markers): null.
    // Drawn: the answer comes after the next frame, once the page is free again.
    static const QString expression = QStringLiteral(R"JS(
(function () {
  if (typeof placesDone === "undefined" || placesDone !== true || !/map\.html$/.test(location.pathname)) {
    return null;
  }
  return new Promise(function (resolve) {
    requestAnimationFrame(function () {
      setTimeout(function () {
        resolve({
          at: performance.timeOrigin + performance.now(),
          since: performance.now(),
          markers: typeof placeMarkers === "undefined" ? -1 : placeMarkers.length,
          width: window.innerWidth,
          height: window.innerHeight,
          url: location.href
        });
      }, 0);
    });
  });
})()
)JS");
    QElapsedTimer clock;
    clock.start();
    QString lastError;
    while (clock.elapsed() < timeoutMs) {
        QString callError;
        // Each evaluation gets the time left, since a ready page's Promise only resolves after a
        // frame is drawn.
        const auto value = devTools.evaluate(expression, int(timeoutMs - clock.elapsed()), &callError);
        // A null answer (page not ready yet) is not an object, so it leads to another try.
        if (value && value->isObject()) {
            const QJsonObject o = value->toObject();
            PageDrawn drawn;
            drawn.atEpochMs = o.value(QLatin1String("at")).toDouble();
            drawn.sinceNavigationMs = o.value(QLatin1String("since")).toDouble();
            drawn.markers = o.value(QLatin1String("markers")).toInt();
            drawn.width = o.value(QLatin1String("width")).toInt();
            drawn.height = o.value(QLatin1String("height")).toInt();
            // The page's URL becomes a local file path for a file URL; run copies that file when
            // needed.
            drawn.file = QUrl(o.value(QLatin1String("url")).toString()).toLocalFile();
            return drawn;
        }
        // Only failed calls replace lastError, so the message reported on timeout is the last real
        // error, not a not-ready answer.
        if (!value)
            lastError = callError; // a page being replaced answers with an error
        QThread::msleep(10);
    }
    // The seconds use integer division, e.g. 2500 ms is reported as 2 s.
    if (error)
        *error = QStringLiteral("the map was not drawn within %1 s%2")
                     .arg(timeoutMs / 1000)
                     .arg(lastError.isEmpty() ? QString() : QStringLiteral(" (") + lastError + QLatin1Char(')'));
    return std::nullopt;
}

// --- processes and their memory ------------------------------------------------------

namespace {

// A process id with the id of the session it belongs to, as read from /proc.
struct ProcStat {
    pid_t pid;
    pid_t session;
};

// Lists every numeric /proc entry whose stat file can still be read; processes that end during the
// scan are skipped.
std::vector<ProcStat> processes()
{
    std::vector<ProcStat> list;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The name in parentheses may hold blanks; the fields follow the last ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 3)
            list.push_back({pid, pid_t(fields[3].toInt())});
    }
    return list;
}

// All processes in the session, the session leader included.
std::vector<pid_t> sessionMembers(pid_t session)
{
    std::vector<pid_t> members;
    for (const ProcStat &p : processes())
        if (p.session == session)
            members.push_back(p.pid);
    return members;
}

// Returns the first number on the first line starting with name, e.g. "VmRSS:    1234 kB" gives
// 1234; an unreadable file or a missing field gives -1.
qint64 fieldKb(const QString &path, const QByteArray &name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

// Sums resident, proportional and unique memory in kB over every process of the session and counts
// them; a process lacking any of the four values is left out entirely, so the totals always cover
// the same processes.
Memory sessionMemory(pid_t session)
{
    Memory m;
    for (const pid_t pid : sessionMembers(session)) {
        const qint64 rss = fieldKb(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:");
        const QString rollup = QStringLiteral("/proc/%1/smaps_rollup").arg(pid);
        const qint64 pss = fieldKb(rollup, "Pss:");
        const qint64 privateClean = fieldKb(rollup, "Private_Clean:");
        const qint64 privateDirty = fieldKb(rollup, "Private_Dirty:");
        if (rss < 0 || pss < 0 || privateClean < 0 || privateDirty < 0)
            continue; // gone meanwhile, or a zombie
        m.rssKb += rss;
        m.pssKb += pss;
        // Unique memory is the private clean plus private dirty pages.
        m.ussKb += privateClean + privateDirty;
        ++m.processes;
    }
    return m;
}

// Forks and execs program as the leader of a new session, with the given environment as its whole
// environment, the working folder set, stdout and stderr appended to outputFile and stdin from
// /dev/null; false only when fork fails.
bool SessionProcess::start(const QString &program, const QStringList &arguments, const QString &workingFolder,
                           const QProcessEnvironment &environment, const QString &outputFile)
{
    // QProcess would tie the child's end to its own object; a plain fork keeps
    // the child's life in our hands and costs both sides the same.
    QByteArrayList args{QFile::encodeName(program)};
    for (const QString &a : arguments)
        args.append(a.toLocal8Bit());
    QByteArrayList env;
    const QStringList keys = environment.keys();
    for (const QString &key : keys)
        env.append((key + QLatin1Char('=') + environment.value(key)).toLocal8Bit());
    // All argument and environment strings and their pointer arrays are built before fork, so the
    // child only makes system calls until execve.
    std::vector<char *> argv, envp;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(workingFolder);
    const QByteArray output = QFile::encodeName(outputFile);

    // The start time is taken just before fork, so the time to drawing includes process creation
    // and the program's own start.
    m_startedAt = nowEpochMs();
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        ::setsid();
        if (::chdir(folder.constData()) != 0)
            ::_exit(126);
        // If the log cannot be opened, the child keeps the parent's stdout and stderr.
        const int fd = ::open(output.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
        }
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::close(null);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    m_pid = pid;
    return true;
}

// A non-blocking waitpid gives 0 only while the child is still alive; once it has ended and been
// reaped, it returns false.
bool SessionProcess::running() const
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    return ::waitpid(m_pid, &status, WNOHANG) == 0;
}

// Sends SIGTERM to the leader and reaps it within graceMs, else kills and reaps it; then waits for
// the rest of the session to go, from 3 s on killing the process group named by the session id
// every 20 ms, and gives up after 8 s.
void SessionProcess::stop(int graceMs)
{
    if (m_pid <= 0)
        return;
    // The leader's pid is also the session id, kept because m_pid is reset at the end.
    const pid_t session = m_pid;
    ::kill(m_pid, SIGTERM);
    QElapsedTimer clock;
    clock.start();
    bool leaderGone = false;
    while (clock.elapsed() < graceMs) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            leaderGone = true;
            break;
        }
        QThread::msleep(20);
    }
    if (!leaderGone) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    // The helpers end on their own once the browser process is gone.
    clock.restart();
    while (!sessionMembers(session).empty()) {
        if (clock.elapsed() > 3000) {
            ::kill(-session, SIGKILL);
            if (clock.elapsed() > 8000)
                break;
        }
        QThread::msleep(20);
    }
    // Afterwards running and stop do nothing until start is called again.
    m_pid = -1;
}

// --- the program's surroundings -------------------------------------------------------

namespace {

// The centre written into every inserted order line and into the program's settings, so the
// program shows exactly those documents.
const QString kCentre = QStringLiteral("77");
// The database password given to the scripts, to fillDatabase and to the program's settings.
const QString kPassword = QStringLiteral("Tr,as=ovka");

// Runs a bash script with its output and errors appended to log, waiting up to 5 minutes; any
// failure, non-zero exit or timeout gives false, with the script's name and the last 2000 bytes of
// the log in *error.
bool runScript(const QStringList &arguments, const QString &log, QString *error)
{
    QProcess script;
    script.setStandardOutputFile(log, QIODevice::Append);
    script.setStandardErrorFile(log, QIODevice::Append);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TRASOVKA_DB_PASSWORD"), kPassword);
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("bash"), arguments);
    if (!script.waitForFinished(300000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        QFile f(log);
        if (error)
            *error = QStringLiteral("%1 failed: %2")
                         .arg(arguments.value(0),
                              f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(2000)) : QString());
        return false;
    }
    return true;
}

// True only when the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// Stops the service stub first, then the private database server if prepare started it; a failed
// stop is ignored.
ProgramSetup::~ProgramSetup()
{
    if (m_stub)
        m_stub->stop(2000);
    if (m_dbStarted) {
        QString ignored;
        runScript({QStringLiteral(TRASOVKA_SOURCE_DIR "/scripts/mariadb-private.sh"), QStringLiteral("stop"),
                   m_temp.filePath(QStringLiteral("db")), QString::number(m_dbPort)},
                  m_temp.filePath(QStringLiteral("db.log")), &ignored);
    }
}

// The program lives in trasovka/bin under the temporary folder, with the enterprise settings one
// level up in trasovka.
QString ProgramSetup::programFolder() const
{
    return m_temp.filePath(QStringLiteral("trasovka/bin"));
}

QString ProgramSetup::program() const
{
    return programFolder() + QStringLiteral("/trasovka");
}

// The page copy shown to the minimal browser, written by preparePage or by the first run of the
// program.
QString ProgramSetup::mapCopy() const
{
    return m_temp.filePath(QStringLiteral("page/map.html"));
}

QString ProgramSetup::logFile(const QString &name) const
{
    return m_temp.filePath(name);
}

// Postal code of place i, e.g. 0 gives 10001 and 2 gives 10035; shared by fillDatabase and
// preparePage so both describe the same places.
QString placeCode(int i)
{
    return QString::number(10001 + i * 17);
}

QString placeCoordinates(int i)
{
    // An even, unordered spread (golden-ratio steps) over the Czech Republic.
    const double lat = 48.65 + 2.3 * std::fmod(i * 0.6180339887, 1.0);
    const double lng = 12.2 + 6.5 * std::fmod(i * 0.7548776662, 1.0);
    return QStringLiteral("%1,%2").arg(lat, 0, 'f', 4).arg(lng, 0, 'f', 4);
}

// Builds the same places as fillDatabase directly in memory, generates the page from templateFile
// and writes it to mapCopy with a Leaflet link beside it, without any database; a thrown Error
// gives false with its message.
bool ProgramSetup::preparePage(const QString &templateFile, int places, QString *error)
{
    if (!m_temp.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    try {
        QList<trasovka::MapPage::Place> list;
        for (int i = 0; i < places; ++i) {
            trasovka::MapPage::Place p;
            p.ids = QString::number(900000 + i);
            p.psc = placeCode(i);
            p.postOffice = QStringLiteral("Obec %1").arg(i);
            p.gps = placeCoordinates(i);
            p.lines = QStringLiteral("%1/D%2|Pšenice ozimá Bohemia C1 %3 T (%4)")
                          .arg(60000 + i)
                          .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                          .arg(1.5 + i % 20, 0, 'f', 3)
                          .arg(100.0 + i % 7, 0, 'f', 3);
            list.append(p);
        }
        trasovka::MapPage::Options options;
        options.showStore = true;
        options.storeText = QStringLiteral("Třebíč");
        options.storeCoordinates = QStringLiteral("49.2149,15.8817");
        const auto page = trasovka::MapPage::generate(trasovka::MapPage::readTemplate(templateFile), options, list);
        QDir().mkpath(QFileInfo(mapCopy()).path());
        QFile::link(QStringLiteral(TRASOVKA_BIN_DIR "/leaflet"), QFileInfo(mapCopy()).path() + QStringLiteral("/leaflet"));
        trasovka::MapPage::writeFile(mapCopy(), page.page);
    } catch (const trasovka::Error &e) {
        *error = e.message();
        return false;
    }
    return true;
}

// Sets up everything the program needs, in order: a database port, the demo database in a server
// of its own, the bench's places, the service stub, then the program folder, whose settings need
// both ports; the first failure returns false with *error set.
bool ProgramSetup::prepare(int places, QString *error)
{
    if (!m_temp.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // For a look at the logs afterwards.
    if (qEnvironmentVariableIsSet("TRASOVKA_BENCH_KEEP")) {
        m_temp.setAutoRemove(false);
        std::fprintf(stderr, "bench folder kept: %s\n", qPrintable(m_temp.path()));
    }
    // The database port comes from a fixed range and is handed to the setup script.
    m_dbPort = freeLoopbackPort(33800, 33899);
    if (m_dbPort == 0) {
        *error = QStringLiteral("no free port in 33800-33899 for the database server");
        return false;
    }
    // The demo database as the demo sets it up, in a server of our own.
    if (!runScript({QStringLiteral(TRASOVKA_SOURCE_DIR "/scripts/setup-demo-db.sh"),
                    m_temp.filePath(QStringLiteral("db")), QString::number(m_dbPort)},
                   m_temp.filePath(QStringLiteral("db.log")), error))
        return false;
    // Set only after the script succeeded, so the destructor stops only a server that was started.
    m_dbStarted = true;
    if (!fillDatabase(places, error))
        return false;

    // The stub's port goes into trasovka.INI, so writeProgramFolder must come after this.
    m_stubPort = freeLoopbackPort();
    m_stub = std::make_unique<SessionProcess>();
    if (!m_stub->start(QStringLiteral(TRASOVKA_BIN_DIR "/trasovka-service-stub"),
                       {QStringLiteral("--port"), QString::number(m_stubPort), QStringLiteral("--places"),
                        QStringLiteral(TRASOVKA_SOURCE_DIR "/db/demo-places.txt")},
                       m_temp.path(), QProcessEnvironment::systemEnvironment(), m_temp.filePath(QStringLiteral("stub.log")))) {
        *error = QStringLiteral("the stand-in for the map services did not start");
        return false;
    }
    return writeProgramFolder(error);
}

// Inserts one open order line and one located postal code per place into the demo database zemdat,
// over a connection set up as the program sets up its own, in batches; a thrown Error gives false.
bool ProgramSetup::fillDatabase(int places, QString *error)
{
    try {
        trasovka::DbParams params;
        params.host = QStringLiteral("127.0.0.1");
        params.port = m_dbPort;
        params.user = QStringLiteral("trasovka");
        params.password = kPassword;
        params.database = QStringLiteral("zemdat");
        trasovka::DbConnection c(params);
        trasovka::DatabaseSession::prepare(c);
        // One open order line per place, at postal codes the demo does not use,
        // spread over the country; every code located already.
        QString lines, codes;
        for (int i = 0; i < places; ++i) {
            const QString psc = placeCode(i);
            if (!lines.isEmpty()) {
                lines += u',';
                codes += u',';
            }
            // The values match preparePage's lines, e.g. i = 13 gives id 900013, document D02,
            // quantity 14.500 and price 106.000.
            lines += QStringLiteral("('%1','%2',5,%3,'%4','2024-03-01','D%5',1,'Pšenice ozimá',101,'Bohemia','C1',"
                                    "'Pšenice ozimá Bohemia C1',%6,'T',%7,'ZD Obec %8','hlavní sklad','%9','Obec %8')")
                         .arg(900000 + i)
                         .arg(kCentre)
                         .arg(60000 + i)
                         .arg(250000 + i)
                         .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                         .arg(1.5 + i % 20, 0, 'f', 3)
                         .arg(100.0 + i % 7, 0, 'f', 3)
                         .arg(i)
                         .arg(psc);
            codes += QStringLiteral("('%1','%2')").arg(psc, placeCoordinates(i));
            // A batch is sent once its text passes 200000 characters or at the last place; both
            // inserts go together, so every order line's code has its coordinates.
            if (lines.size() > 200000 || i + 1 == places) {
                c.execute(QStringLiteral("insert into obj (identrad, ode_ico, stavobj, dispozice, dokladd, datum, "
                                         "dealer, druh, naz_dru, odruda, naz_odru, gener, nazevosiva, mnozstvi, mj, "
                                         "stavskladu, odb_podnik, odb_sklad, odb_psc, odb_posta) values ")
                          + lines);
                c.execute(QStringLiteral("insert into psc_gps (psc, gps) values ") + codes);
                lines.clear();
                codes.clear();
            }
        }
    } catch (const trasovka::Error &e) {
        *error = QStringLiteral("filling the demo database failed: ") + e.message();
        return false;
    }
    return true;
}

// Makes the program folder and the per-user home, places the built program there with its resource
// files and a Leaflet link, and writes the two settings files: the database logon one level up and
// the program's own settings in the bin folder.
bool ProgramSetup::writeProgramFolder(QString *error)
{
    const QString bin = programFolder();
    if (!QDir().mkpath(bin) || !QDir().mkpath(m_temp.filePath(QStringLiteral("home")))) {
        *error = QStringLiteral("cannot make the program folder");
        return false;
    }
    // The program finds its files beside itself: a hard link puts the built
    // program into a folder of its own without copying it.
    const QByteArray built = QFile::encodeName(QStringLiteral(TRASOVKA_BIN_DIR "/trasovka"));
    // A hard link fails across file systems, and then the program is copied instead.
    if (::link(built.constData(), QFile::encodeName(program()).constData()) != 0
        && !QFile::copy(QString::fromLocal8Bit(built), program())) {
        *error = QStringLiteral("cannot put the program into its folder");
        return false;
    }
    // The resource files are copied without checking the result.
    for (const char *name : {"script.txt", "titul.html", "seznam.fr3"})
        QFile::copy(QStringLiteral(TRASOVKA_BIN_DIR "/") + QLatin1String(name), bin + u'/' + QLatin1String(name));
    if (!QFile::link(QStringLiteral(TRASOVKA_BIN_DIR "/leaflet"), bin + QStringLiteral("/leaflet"))) {
        *error = QStringLiteral("cannot link the Leaflet folder (scripts/install-leaflet.sh %1)")
                     .arg(QStringLiteral(TRASOVKA_BIN_DIR));
        return false;
    }
    // A symbolic link is made even when its target is missing, so Leaflet's script is checked
    // separately.
    if (!QFile::exists(QStringLiteral(TRASOVKA_BIN_DIR "/leaflet/leaflet.js"))) {
        *error = QStringLiteral("Leaflet is missing: scripts/install-leaflet.sh %1").arg(QStringLiteral(TRASOVKA_BIN_DIR));
        return false;
    }
    // The logon points the program at the private server on m_dbPort and the zemdat database.
    const QByteArray enterprise = QStringLiteral("[LogOn]\nIP=127.0.0.1\nUser=trasovka\nPassword=%1\nSQLport=%2\n"
                                                 "Database=zemdat\n")
                                      .arg(kPassword)
                                      .arg(m_dbPort)
                                      .toUtf8();
    // The documents of the bench's centre, from the store in Třebíč (shown).
    const QByteArray own = QStringLiteral("[Services]\nApiKey=offline-demo\n"
                                          "GeocodingUrl=http://127.0.0.1:%1/maps/api/geocode/xml\n"
                                          "DistanceMatrixUrl=http://127.0.0.1:%1/maps/api/distancematrix/json\n"
                                          "[TRuzaZeduzovFrm]\nsuiEdit1_Text=%2\nsuiEdit2_Text=Třebíč\n"
                                          "suiCheckBox4_Checked=True\nsuiRadioButton1_Checked=True\n"
                                          "suiRadioButton2_Checked=False\n")
                               .arg(m_stubPort)
                               .arg(kCentre)
                               .toUtf8();
    if (!writeFile(m_temp.filePath(QStringLiteral("trasovka/zemdat05.ini")), enterprise)
        || !writeFile(bin + QStringLiteral("/trasovka.INI"), own)) {
        *error = QStringLiteral("cannot write the settings");
        return false;
    }
    // Both settings files are made readable and writable by the owner only.
    QFile::setPermissions(m_temp.filePath(QStringLiteral("trasovka/zemdat05.ini")), QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(bin + QStringLiteral("/trasovka.INI"), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

QProcessEnvironment ProgramSetup::environment(int debugPort) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = m_temp.filePath(QStringLiteral("home"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // The XDG base directory specification expects the runtime folder to be accessible by its
    // owner only.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox --disable-gpu"));
    env.insert(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"), QStringLiteral("127.0.0.1:%1").arg(debugPort));
    env.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1,localhost"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

// One measured run: start the program in its own session, attach, wait for the map, copy the page
// once for the minimal browser, run the optional check, detach, then optionally let it settle and
// measure its memory; any failure gives nullopt with *error set.
std::optional<RunResult> ProgramSetup::run(const QString &program, const QStringList &arguments, const QString &log,
                                           const RunOptions &options, QString *error)
{
    // Each run gets a fresh debugging port, passed through the environment and to DevTools.
    const int debugPort = freeLoopbackPort();
    // Every run starts from the settings the bench wrote: the window's values
    // the user's own INI keeps from a previous run (in the per-user data
    // folder) would take their place.
    QFile::remove(m_temp.filePath(QStringLiteral("home/.local/share/trasovka/trasovka.INI")));
    SessionProcess process;
    // The program folder exists only after prepare; with preparePage alone, programs run in the
    // temporary folder itself.
    const QString folder = QFileInfo::exists(programFolder()) ? programFolder() : m_temp.path();
    if (!process.start(program, arguments, folder, environment(debugPort), log)) {
        *error = QStringLiteral("cannot start %1").arg(program);
        return std::nullopt;
    }
    // Attaching and waiting for the drawing share the one timeoutMs.
    QElapsedTimer clock;
    clock.start();
    DevTools devTools(debugPort);
    if (!devTools.attach(options.timeoutMs, error))
        return std::nullopt;
    const auto drawn = waitForMapDrawn(devTools, int(options.timeoutMs - clock.elapsed()), error);
    if (!drawn)
        return std::nullopt;
    // The page may live in a folder the program removes when it ends: the
    // minimal browser is shown a copy of it (Leaflet beside it, as there).
    if (program == this->program() && !QFile::exists(mapCopy())) {
        QDir().mkpath(QFileInfo(mapCopy()).path());
        QFile::link(QStringLiteral(TRASOVKA_BIN_DIR "/leaflet"), QFileInfo(mapCopy()).path() + QStringLiteral("/leaflet"));
        if (!QFile::copy(drawn->file, mapCopy())) {
            *error = QStringLiteral("cannot copy %1").arg(drawn->file);
            return std::nullopt;
        }
    }
    RunResult result;
    result.drawn = *drawn;
    // Both times are wall-clock epoch milliseconds, e.g. a start at 1000.0 and drawing at 3450.5
    // give 2450.5 ms.
    result.toDrawnMs = drawn->atEpochMs - process.startedAtEpochMs();
    // The check runs while the debugging connection is still open and may use it; false fails the
    // run.
    if (options.afterDrawn && !options.afterDrawn(devTools, *drawn)) {
        *error = QStringLiteral("the check after drawing failed");
        return std::nullopt;
    }
    // The debugging connection is no part of either program's memory.
    devTools.close();
    // A negative settleMs skips the memory measurement and leaves result.memory as constructed.
    if (options.settleMs >= 0) {
        QThread::msleep(options.settleMs);
        if (!process.running()) {
            *error = QStringLiteral("%1 ended before its memory was measured").arg(program);
            return std::nullopt;
        }
        // The pid is also the session id, so every helper the browser started is counted.
        result.memory = sessionMemory(process.pid());
    }
    process.stop();
    return result;
}

// Runs the built program with a numbered log; m_runs counts both kinds of run, so no two logs
// share a name.
std::optional<RunResult> ProgramSetup::runProgram(const RunOptions &options, QString *error)
{
    ++m_runs;
    return run(program(), {}, logFile(QStringLiteral("program-%1.log").arg(m_runs)), options, error);
}

// Runs the minimal browser on mapFile at the given window size, with its own numbered log.
std::optional<RunResult> ProgramSetup::runMinimal(const QString &mapFile, int width, int height,
                                                  const RunOptions &options, QString *error)
{
    ++m_runs;
    return run(QStringLiteral(MINIMAL_BROWSER), {mapFile, QString::number(width), QString::number(height)},
               logFile(QStringLiteral("minimal-%1.log").arg(m_runs)), options, error);
}

} // namespace bench
