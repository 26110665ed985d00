// The uncached fetch against a loopback HTTP server of the test's own.

#include "app/Error.h"
#include "web/UncachedFetch.h"
#include "web/stub/LoopbackPort.h"
#include "web/stub/ServiceStub.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>


#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace trasovka;

namespace {

// Tests the uncached fetch calls DownloadURL_NOCache and FetchReply against three kinds of local
// peer: an httplib server on loopback with fixed routes, a raw socket listener that keeps the
// first request head or TLS record, and a ServiceStub serving over http and https. The
// QTemporaryDir, the reply file path, the loopback server and the stub live in the test object for
// the whole run. initTestCase starts the stub and trusts its certificate before any slot runs.
// Most slots first write an earlier reply into the file, then check the return value, the file's
// bytes, and sometimes the body out-parameter, request counts or elapsed time.
QByteArray patternBytes(int size)
{
    // Uninitialized skips the zero fill, since the loop below sets every byte.
    QByteArray b(size, Qt::Uninitialized);
    // Byte i is (7*i + 3) mod 256, so i=0 gives 3 and i=36 gives 255; because 7 is odd, any 256
    // consecutive bytes hold each value once.
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + 3) & 0xff); // every byte value, NUL and CR/LF included
    // Deterministic, so the server route and the test's expectation build identical bytes on their
    // own.
    return b;
}

// A loopback server with a few fixed answers; remembers the headers of the last request.
class LoopbackServer {
public:
    // On return the routes and the pre-routing hook are registered, the port is bound and the
    // listener thread is running, so url() can be used at once.
    LoopbackServer()
    {
        // The captured digits go through std::stoi, so the requested size is built in memory in
        // full; the 3 * MaxReplyBytes rows rely on this.
        m_server.Get(R"(/bytes/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            const QByteArray body = patternBytes(std::stoi(req.matches[1]));
            res.set_content(body.toStdString(), "application/octet-stream");
        });
        // Echoes the query parameter t as the body.
        m_server.Get("/text", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(req.get_param_value("t"), "text/plain");
        });
        // The 404 comes with an HTML body, which the tests expect to be stored as a reply.
        m_server.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content(notFoundPage(), "text/html");
        });
        // The Location is a path on the same server, so following it yields patternBytes(10).
        m_server.Get("/moved", [](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("/bytes/10");
        });
        m_server.Get("/broken", [](const httplib::Request &, httplib::Response &res) {
            // The declared length is 4000, but the provider writes 1500 bytes once and returns
            // false, which makes httplib drop the connection.
            res.set_content_provider(4000, "text/plain", [](size_t, size_t, httplib::DataSink &sink) {
                const QByteArray part = patternBytes(1500);
                sink.write(part.constData(), size_t(part.size()));
                return false; // the connection drops 2500 bytes short
            });
        });
        // Blocks for up to 10 s or until the destructor sets m_stopping; wait_for releases m_mutex
        // while waiting, so the pre-routing hook of other requests is not blocked.
        m_server.Get("/slow", [this](const httplib::Request &, httplib::Response &res) {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_stopping; });
            res.set_content("late", "text/plain");
        });
        // The first 1500 bytes at once, the rest not for a long while.
        m_server.Get("/trickle", [this](const httplib::Request &, httplib::Response &res) {
            // httplib calls the provider with the offset reached so far: at 0 it sends 1500 bytes,
            // and at 1500 it blocks.
            res.set_content_provider(4000, "text/plain", [this](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset == 0) {
                    const QByteArray part = patternBytes(1500);
                    sink.write(part.constData(), size_t(part.size()));
                    return true;
                }
                // Waits as /slow does, then returns false so the connection breaks off.
                std::unique_lock lock(m_mutex);
                m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_stopping; });
                return false;
            });
        });
        // Runs for every request before routing: it counts it and replaces the header snapshot.
        // Keys are lowercased because HTTP header names ignore case and the tests look them up in
        // lower case. Unhandled lets normal routing go on.
        m_server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &) {
            std::lock_guard lock(m_mutex);
            ++m_requestCount;
            m_lastHeaders.clear();
            // For a header sent twice, QMap::insert keeps the later value.
            for (const auto &[k, v] : req.headers)
                m_lastHeaders.insert(QString::fromStdString(k).toLower(), QString::fromStdString(v));
            return httplib::Server::HandlerResponse::Unhandled;
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks, so it runs on its own thread.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Busy-waits so that the first test request is not refused by a server that has not
        // started listening yet.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Wakes the blocked /slow and /trickle handlers before stopping; otherwise stop and join would
    // wait out their 10 s waits.
    ~LoopbackServer()
    {
        {
            // m_stopping is set under the lock so a handler cannot check the predicate and then
            // miss the notify.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_server.stop();
        m_thread.join();
    }

    // path must begin with '/', since it is appended straight after the port.
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }

    // Returns a copy under the lock, because the handler thread rewrites the map.
    QMap<QString, QString> lastHeaders() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastHeaders;
    }

    // Lets a test prove that no request reached the server.
    int requestCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_requestCount;
    }

    // Static so the route and the tests compare the same bytes.
    static std::string notFoundPage() { return "<html><body><h1>404 Not Found</h1></body></html>\n"; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = -1;
    // Mutable so the const getters can lock; it guards m_stopping, m_lastHeaders and
    // m_requestCount and is the mutex m_wake waits on.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    QMap<QString, QString> m_lastHeaders;
    int m_requestCount = 0;
};

// A bare loopback listener for one connection: keeps the first thing the client
// says (an HTTP request head, or the opening record of a TLS handshake) and
// answers with fixed bytes. Stands in for a proxy, or for a server that the
// client must greet in TLS.
class RawListener {
public:
    // addr is value-initialised, so sin_port is 0 and the kernel picks a free loopback port, which
    // getsockname reads back. If any step fails, m_port stays -1 and no thread starts; tests check
    // port() > 0 first.
    explicit RawListener(QByteArray answer) : m_answer(std::move(answer))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), len) == 0 && ::listen(m_fd, 1) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
        if (m_port > 0)
            m_thread = std::thread([this] { serve(); });
    }
    // Joining here ends the thread even when a test never called received().
    ~RawListener() { received(); }

    int port() const { return m_port; }

    // What the one client sent; no more accepting from here on.
    QByteArray received()
    {
        if (m_fd >= 0)
            ::shutdown(m_fd, SHUT_RDWR); // wakes a pending accept
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return m_received;
    }

private:
    // Serves exactly one connection. A failed accept, including one woken by the shutdown in
    // received(), just ends the thread.
    void serve()
    {
        const int c = ::accept(m_fd, nullptr, nullptr);
        if (c < 0)
            return;
        // A 5 s receive time-out keeps a client that stays silent from holding the thread, and so
        // received(), forever.
        timeval limit{5, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            m_received.append(buf, n);
            // Reading stops at the blank line that ends a request head, or at once when the first
            // byte is 0x16; any request body after the head is not read.
            if (m_received.contains("\r\n\r\n") || m_received.startsWith('\x16'))
                break;
        }
        // MSG_NOSIGNAL makes a send to a client that already closed return an error instead of
        // raising SIGPIPE in the test process. With an empty answer the client only sees a
        // hang-up.
        if (!m_answer.isEmpty())
            (void)::send(c, m_answer.constData(), size_t(m_answer.size()), MSG_NOSIGNAL);
        ::shutdown(c, SHUT_WR);
        ::close(c);
    }

    QByteArray m_answer;
    QByteArray m_received;
    int m_fd = -1;
    int m_port = -1;
    std::thread m_thread;
};

// Sets an environment variable for one scope, then puts back what was there.
class ScopedEnv {
public:
    // Only the name pointer is kept, so the string it points to must outlive the object. The prior
    // value and whether the variable was set are saved before it is overwritten.
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // Unsetting rather than restoring the empty m_old keeps "never set" apart from "set to
        // empty".
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// The marker makes a missing file fail every comparison, even one against an empty expected body.
QByteArray readAll(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// If open fails, QVERIFY records the failure and returns from this helper only; the calling test
// carries on.
void writeFile(const QString &fileName, const QByteArray &content)
{
    QFile f(fileName);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// The address 60200 is the place registered with the stub in initTestCase and the key that
// unusableReplies sets failures on.
const QString kGeocodeQuery = QStringLiteral("/maps/api/geocode/xml?key=K&address=60200,Brno&sensor=false");

} // namespace

// Needed so these types can be QTest::addColumn columns and QFETCH targets.
Q_DECLARE_METATYPE(trasovka::FetchResult)
Q_DECLARE_METATYPE(trasovka::ServiceStub::Failure)

class TestUncachedFetch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Every slot shares this one reply file, and each writes its own earlier content first.
        m_file = m_dir.filePath(QStringLiteral("google.txt"));
        // The stand-in for the services, over http and https; its certificate
        // is trusted as a public one would be.
        QVERIFY(m_stub.start() > 0);
        QVERIFY(m_stub.startHttps() > 0);
        // Lets https requests to the stub verify its certificate; this setting is process-wide, so
        // cleanupTestCase sets it again when the case ends.
        setTrustedAuthorities(m_stub.certificateFile());
        m_stub.setPlace(QStringLiteral("60200"), QStringLiteral("49.1950602"), QStringLiteral("16.6068371"));
    }

    void cleanupTestCase() { setTrustedAuthorities(QString()); }

    // Sizes sit at 0, 1 and on either side of 1024, the boundary the row names call one read.
    void bodyIsWrittenByteForByte_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty body") << 0;
        QTest::newRow("one byte") << 1;
        QTest::newRow("one read less one") << 1023;
        QTest::newRow("exactly one read") << 1024;
        QTest::newRow("one read and one") << 1025;
        QTest::newRow("large") << 300000;
    }
    void bodyIsWrittenByteForByte()
    {
        QFETCH(int, size);
        // With size 10 and a fetch that did not truncate, the file would hold 10 pattern bytes
        // followed by 4990 'x'.
        writeFile(m_file, QByteArray(5000, 'x')); // a longer earlier reply
        QVERIFY(DownloadURL_NOCache(m_server.url(QStringLiteral("/bytes/%1").arg(size)), m_file));
        QCOMPARE(readAll(m_file), patternBytes(size));
    }

    // "first-and-longer" is 16 bytes; without truncation the second write would leave
    // "2ndst-and-longer".
    void secondShorterReplyLeavesNoRemainder()
    {
        QVERIFY(DownloadURL_NOCache(m_server.url(QStringLiteral("/text?t=first-and-longer")), m_file));
        QVERIFY(DownloadURL_NOCache(m_server.url(QStringLiteral("/text?t=2nd")), m_file));
        QCOMPARE(readAll(m_file), QByteArray("2nd"));
    }

    void httpErrorBodyCountsAsReply()
    {
        // A 404 still counts as a reply: the call returns true and the HTML body is stored.
        QVERIFY(DownloadURL_NOCache(m_server.url(QStringLiteral("/missing")), m_file));
        QCOMPARE(readAll(m_file), QByteArray::fromStdString(LoopbackServer::notFoundPage()));
    }

    void redirectIsFollowed()
    {
        QVERIFY(DownloadURL_NOCache(m_server.url(QStringLiteral("/moved")), m_file));
        QCOMPARE(readAll(m_file), patternBytes(10));
    }

    void noReplyLeavesFileUntouched_data()
    {
        QTest::addColumn<QString>("url");
        // Row "malformed URL" has an unclosed IPv6 bracket.
        QTest::newRow("connection refused") << QStringLiteral("http://127.0.0.1:%1/x").arg(unusedLoopbackPort());
        QTest::newRow("malformed URL") << QStringLiteral("http://[::1/x");
        QTest::newRow("not a web scheme") << QStringLiteral("file:///etc/hostname");
    }
    void noReplyLeavesFileUntouched()
    {
        QFETCH(QString, url);
        writeFile(m_file, "earlier reply");
        QVERIFY(!DownloadURL_NOCache(url, m_file));
        QCOMPARE(readAll(m_file), QByteArray("earlier reply"));

        // A separate, absent file shows that the target is not even created before a reply
        // arrives.
        const QString never = m_dir.filePath(QStringLiteral("never.txt"));
        QVERIFY(!DownloadURL_NOCache(url, never));
        QVERIFY(!QFile::exists(never));
    }

    void timeOutBeforeReplyCountsAsNoReply()
    {
        writeFile(m_file, "earlier reply");
        // /slow holds the request for 10 s, so only a time-out from FetchTimeouts ends this fetch;
        // false means the file is left as it was.
        QVERIFY(!DownloadURL_NOCache(m_server.url(QStringLiteral("/slow")), m_file, FetchTimeouts{1000, 300}));
        QCOMPARE(readAll(m_file), QByteArray("earlier reply"));
    }

    void brokenReplyKeepsWhatArrived()
    {
        // The plain fetch treats the 1500 of 4000 bytes as a reply and stores them, unlike
        // FetchReply, which calls such a reply Unusable.
        QVERIFY(DownloadURL_NOCache(m_server.url(QStringLiteral("/broken")), m_file));
        QCOMPARE(readAll(m_file), patternBytes(1500));
    }

    void unwritableFileIsAFileError()
    {
        const QString inMissingFolder = m_dir.filePath(QStringLiteral("no-such-folder/google.txt"));
        // The parent folder does not exist, so opening the file must fail and raise FileError.
        QVERIFY_THROWS_EXCEPTION(FileError, DownloadURL_NOCache(m_server.url(QStringLiteral("/bytes/10")), inMissingFolder));
        // An empty body must be reported the same way.
        QVERIFY_THROWS_EXCEPTION(FileError, DownloadURL_NOCache(m_server.url(QStringLiteral("/bytes/0")), inMissingFolder));
        try {
            DownloadURL_NOCache(m_server.url(QStringLiteral("/bytes/10")), inMissingFolder);
        } catch (const FileError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Nelze zapsat soubor ")), qPrintable(e.message()));
            QVERIFY(e.message().contains(QStringLiteral("google.txt")));
        }
        // Without a reply there is nothing to write, so no file error either.
        QVERIFY(!DownloadURL_NOCache(QStringLiteral("http://127.0.0.1:%1/x").arg(unusedLoopbackPort()), inMissingFolder));
    }

    void requestAsksServerNotCache()
    {
        QVERIFY(DownloadURL_NOCache(m_server.url(QStringLiteral("/bytes/1")), m_file));
        // Keys were lowercased by the server's pre-routing hook.
        const auto headers = m_server.lastHeaders();
        QCOMPARE(headers.value(QStringLiteral("user-agent")), QStringLiteral("zevizuv"));
        QCOMPARE(headers.value(QStringLiteral("cache-control")), QStringLiteral("no-cache"));
        QCOMPARE(headers.value(QStringLiteral("pragma")), QStringLiteral("no-cache"));
        // The body is stored as sent, so nothing may ask for a compressed one.
        QVERIFY(!headers.contains(QStringLiteral("accept-encoding")));
    }

    void proxyComesFromEnvironment_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("url");
        // The canned proxy answer; in the http row its Content-Length 8 matches the 8 bytes of
        // "via-prox".
        QTest::addColumn<QByteArray>("answer");
        // The first line the proxy must receive: an absolute-form GET for plain http, a CONNECT to
        // port 443 for https.
        QTest::addColumn<QByteArray>("requestLine");
        QTest::addColumn<bool>("replied");
        // The host does not exist: only the proxy can answer.
        QTest::newRow("http: the proxy is asked for the whole URL")
            << QByteArray("http_proxy") << "http://geocode.invalid/maps/api/geocode/xml?address=60200,Brno+2"
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 8\r\nConnection: close\r\n\r\nvia-prox")
            << QByteArray("GET http://geocode.invalid/maps/api/geocode/xml?address=60200,Brno+2 HTTP/1.1\r\n")
            << true;
        // A proxy that refuses the tunnel has not given the server's reply.
        QTest::newRow("https: a tunnel is asked for")
            << QByteArray("https_proxy") << "https://geocode.invalid/maps/api/geocode/xml"
            << QByteArray("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            << QByteArray("CONNECT geocode.invalid:443 HTTP/1.1\r\n") << false;
    }
    void proxyComesFromEnvironment()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, url);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, requestLine);
        QFETCH(bool, replied);
        // The variable points at this listener only while env is in scope; env, declared later, is
        // destroyed first.
        RawListener proxy(answer);
        QVERIFY(proxy.port() > 0);
        ScopedEnv env(variable.constData(), QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()).toLatin1());
        writeFile(m_file, "earlier reply");

        QCOMPARE(DownloadURL_NOCache(url, m_file), replied);
        // received() joins the listener thread, so the head is complete before it is checked.
        const QByteArray head = proxy.received();
        QVERIFY2(head.startsWith(requestLine), head.constData());
        QCOMPARE(readAll(m_file), replied ? QByteArray("via-prox") : QByteArray("earlier reply"));
        if (replied)
            QVERIFY2(head.contains("\r\nUser-Agent: zevizuv\r\n"), head.constData());
    }

    void httpsSpeaksTls()
    {
        // Whatever answers on the port, the client must open with a TLS
        // handshake record; this one hangs up, so there is no reply.
        RawListener server{QByteArray()};
        QVERIFY(server.port() > 0);
        writeFile(m_file, "earlier reply");
        QVERIFY(!DownloadURL_NOCache(QStringLiteral("https://127.0.0.1:%1/maps/api/geocode/xml").arg(server.port()),
                                     m_file));
        const QByteArray hello = server.received();
        // At least three bytes are required so the two byte checks below read inside the buffer.
        QVERIFY2(hello.size() >= 3, hello.toHex().constData());
        QCOMPARE(hello.at(0), '\x16'); // handshake
        QCOMPARE(hello.at(1), '\x03'); // TLS major version
        QCOMPARE(readAll(m_file), QByteArray("earlier reply"));
    }

    // The abortable fetch, left alone, is the same fetch and hands over the
    // body it wrote.
    void abortableFetchGivesTheBodyToo_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty body") << "/bytes/0" << QByteArray();
        QTest::newRow("exactly one read") << "/bytes/1024" << patternBytes(1024);
        QTest::newRow("large") << "/bytes/300000" << patternBytes(300000);
        QTest::newRow("HTTP error") << "/missing" << QByteArray::fromStdString(LoopbackServer::notFoundPage());
        QTest::newRow("broken off") << "/broken" << patternBytes(1500);
    }
    void abortableFetchGivesTheBodyToo()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        writeFile(m_file, QByteArray(5000, 'x'));
        // A false abort flag means the fetch must behave like the plain one.
        const std::atomic<bool> abort{false};
        // Pre-filled with "stale" to show that the out-parameter is overwritten, not appended to.
        QByteArray reply("stale");
        QVERIFY(DownloadURL_NOCache(m_server.url(path), m_file, FetchTimeouts{}, abort, &reply));
        QCOMPARE(reply, body);
        QCOMPARE(readAll(m_file), body);
    }

    void abortableFetchWithoutReply()
    {
        writeFile(m_file, "earlier reply");
        const std::atomic<bool> abort{false};
        QByteArray reply("stale");
        // With no reply, the out-parameter is cleared and the file stays as written.
        QVERIFY(!DownloadURL_NOCache(QStringLiteral("http://127.0.0.1:%1/x").arg(unusedLoopbackPort()), m_file,
                                     FetchTimeouts{}, abort, &reply));
        QVERIFY(reply.isEmpty());
        QCOMPARE(readAll(m_file), QByteArray("earlier reply"));
    }

    void abortedBeforehandAsksNothing()
    {
        writeFile(m_file, "earlier reply");
        const int before = m_server.requestCount();
        const std::atomic<bool> abort{true};
        // The flag is already set, so requestCount must not move: no request is sent at all.
        QVERIFY(!DownloadURL_NOCache(m_server.url(QStringLiteral("/bytes/10")), m_file, FetchTimeouts{}, abort));
        QCOMPARE(m_server.requestCount(), before);
        QCOMPARE(readAll(m_file), QByteArray("earlier reply"));
    }

    // The server would hold the request for seconds; the abort ends it at once.
    void abortWhileTheRequestRuns_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("fileAfter");
        QTest::newRow("waiting for the reply") << "/slow" << QByteArray("earlier reply");
        QTest::newRow("in the middle of the body") << "/trickle" << patternBytes(1500);
    }
    void abortWhileTheRequestRuns()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, fileAfter);
        writeFile(m_file, "earlier reply");
        // Not const here because the aborter thread sets it while the fetch runs.
        std::atomic<bool> abort{false};
        QByteArray reply("stale");
        std::thread aborter([&abort] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            abort = true;
        });
        QElapsedTimer clock;
        clock.start();
        // Measured from just before the call; the aborter sets the flag at about 300 ms.
        const bool replied = DownloadURL_NOCache(m_server.url(path), m_file, FetchTimeouts{}, abort, &reply);
        const qint64 took = clock.elapsed();
        aborter.join();
        QVERIFY(!replied);
        // The lower bound of 250 ms leaves slack for timer jitter, and the upper bound allows ten
        // AbortCheckMs periods after the flag is set, far below the server's 10 s hold.
        QVERIFY2(took >= 250 && took < 300 + 10 * AbortCheckMs, qPrintable(QString::number(took)));
        QVERIFY(reply.isEmpty());
        // For /trickle the file keeps the 1500 bytes that arrived, but the out-parameter is empty.
        QCOMPARE(readAll(m_file), fileAfter);
    }

    // A reply may be as long as the limit; from there on it is cut off there
    // and of no use.
    void replyIsCutAtTheLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<FetchResult>("result");
        QTest::newRow("exactly the limit") << MaxReplyBytes << FetchResult::Whole;
        QTest::newRow("one byte over") << MaxReplyBytes + 1 << FetchResult::Unusable;
        QTest::newRow("three times the limit") << 3 * MaxReplyBytes << FetchResult::Unusable;
    }
    void replyIsCutAtTheLimit()
    {
        QFETCH(qint64, size);
        QFETCH(FetchResult, result);
        const QString url = m_server.url(QStringLiteral("/bytes/%1").arg(size));
        // The int cast requires 3 * MaxReplyBytes to fit in an int.
        const QByteArray whole = patternBytes(int(size));
        writeFile(m_file, "earlier reply");
        const std::atomic<bool> abort{false};
        QByteArray body("stale");
        QCOMPARE(FetchReply(url, m_file, FetchTimeouts{}, abort, body), result);
        // Only a Whole result hands over the body; with one byte over, body is empty while the
        // file holds exactly MaxReplyBytes bytes.
        QCOMPARE(body, result == FetchResult::Whole ? whole : QByteArray());
        QCOMPARE(readAll(m_file), whole.left(MaxReplyBytes));

        // For the plain fetch it is a reply all the same, and as long.
        writeFile(m_file, "earlier reply");
        QVERIFY(DownloadURL_NOCache(url, m_file));
        QCOMPARE(readAll(m_file), whole.left(MaxReplyBytes));
    }

    // Replies of the stand-in's failures: only a whole reply may be read; the
    // reply file keeps what arrived, as far as the limit.
    void unusableReplies_data()
    {
        QTest::addColumn<ServiceStub::Failure>("failure");
        QTest::addColumn<bool>("https");
        QTest::addColumn<FetchResult>("result");
        QTest::addColumn<bool>("endsAtTimeOut");
        using F = ServiceStub::Failure;
        QTest::newRow("ordinary reply") << F::None << false << FetchResult::Whole << false;
        QTest::newRow("ordinary reply over https") << F::None << true << FetchResult::Whole << false;
        // Whole, and for the caller to find empty.
        QTest::newRow("empty body") << F::EmptyBody << false << FetchResult::Whole << false;
        QTest::newRow("broken off") << F::Broken << false << FetchResult::Unusable << false;
        QTest::newRow("over the limit") << F::HugeBody << false << FetchResult::Unusable << false;
        QTest::newRow("endless stream") << F::EndlessStream << false << FetchResult::Unusable << false;
        QTest::newRow("slow drip") << F::SlowDrip << false << FetchResult::Unusable << true;
        QTest::newRow("https sent on to http") << F::RedirectToHttp << true << FetchResult::Unusable << false;
        // The reply whole, but under HTTP 503: a failure, never data.
        QTest::newRow("error status") << F::ErrorStatus << false << FetchResult::ErrorStatus << false;
    }
    void unusableReplies()
    {
        QFETCH(ServiceStub::Failure, failure);
        QFETCH(bool, https);
        QFETCH(FetchResult, result);
        QFETCH(bool, endsAtTimeOut);
        const QString url = (https ? m_stub.httpsBaseUrl() : m_stub.baseUrl()) + kGeocodeQuery;
        // Fetched before the failure is set, so this is the good reply.
        const QByteArray ordinary = ordinaryReply();
        // Failures are keyed by place, so only the 60200 query is affected.
        m_stub.setFailure(QStringLiteral("60200"), failure);
        m_stub.clearRequests();
        writeFile(m_file, "earlier reply");

        const FetchTimeouts timeouts{1000, 1500};
        const std::atomic<bool> abort{false};
        QByteArray body("stale");
        QElapsedTimer clock;
        clock.start();
        // Starts at -1 so an unset status is visible; the RedirectToHttp row leaves it unchecked.
        int status = -1;
        const FetchResult got = FetchReply(url, m_file, timeouts, abort, body, &status);
        const qint64 took = clock.elapsed();
        // Reset before any QCOMPARE, because a failing compare returns from the slot and would
        // leave the failure set for later tests.
        m_stub.setFailure(QStringLiteral("60200"), ServiceStub::Failure::None);

        QCOMPARE(got, result);
        if (failure == ServiceStub::Failure::ErrorStatus)
            QCOMPARE(status, 503);
        else if (failure != ServiceStub::Failure::RedirectToHttp)
            QCOMPARE(status, 200);
        const QByteArray file = readAll(m_file);
        QCOMPARE(body, result == FetchResult::Whole ? file : QByteArray());
        // Exactly one request reaches the stub, including the RedirectToHttp row.
        QCOMPARE(m_stub.requests().size(), 1); // a redirect to http is not followed
        if (failure == ServiceStub::Failure::RedirectToHttp) {
            QCOMPARE(file, QByteArray("earlier reply"));
        } else {
            QVERIFY(file.size() <= MaxReplyBytes);
            // Comparing over the shorter length checks that whatever reached the file is a prefix
            // of the ordinary reply, or begins with it when longer.
            const qsizetype common = qMin(file.size(), ordinary.size());
            QCOMPARE(file.left(common), ordinary.left(common));
        }
        // An endless stream ends at the limit, long before the time-out.
        if (endsAtTimeOut)
            QVERIFY2(took >= timeouts.totalMs - 50, qPrintable(QString::number(took)));
        else
            QVERIFY2(took < timeouts.totalMs / 2, qPrintable(QString::number(took)));
    }

    // Redirects are followed from http to either scheme and from https to
    // https; a request that has gone over https never goes on over http.
    void redirectsBetweenSchemes_data()
    {
        QTest::addColumn<QStringList>("hops"); // each request's scheme; "" a location without one
        QTest::addColumn<FetchResult>("result");
        QTest::newRow("http to http") << QStringList{"http", "http"} << FetchResult::Whole;
        QTest::newRow("http to https") << QStringList{"http", "https"} << FetchResult::Whole;
        QTest::newRow("https to https") << QStringList{"https", "https"} << FetchResult::Whole;
        QTest::newRow("https to a path") << QStringList{"https", ""} << FetchResult::Whole;
        QTest::newRow("https to http") << QStringList{"https", "http"} << FetchResult::Unusable;
        QTest::newRow("https to HTTP") << QStringList{"https", "HTTP"} << FetchResult::Unusable;
        QTest::newRow("http to https to http") << QStringList{"http", "https", "http"} << FetchResult::Unusable;
    }
    void redirectsBetweenSchemes()
    {
        QFETCH(QStringList, hops);
        QFETCH(FetchResult, result);
        // Built from the reply back to the first request.
        QString url;
        // For hops {"http","https"}: i=1 gives httpsBaseUrl + kGeocodeQuery, then i=0 gives an
        // http base + "/redirect?to=" + that URL percent-encoded. An empty last hop leaves just
        // kGeocodeQuery, a path on the redirecting origin.
        for (qsizetype i = hops.size() - 1; i >= 0; --i) {
            const QString &scheme = hops.at(i);
            // Only the lowercased scheme picks the https port; "HTTP" is kept as typed and goes to
            // the plain port, to test that scheme matching ignores case.
            const QString base = scheme.isEmpty() ? QString()
                                 : scheme.toLower() == QLatin1String("https")
                                     ? m_stub.httpsBaseUrl()
                                     : scheme + QStringLiteral("://127.0.0.1:%1").arg(m_stub.port());
            url = i == hops.size() - 1 ? base + kGeocodeQuery
                                       : base + QStringLiteral("/redirect?to=") + QString::fromLatin1(QUrl::toPercentEncoding(url));
        }
        const QByteArray ordinary = ordinaryReply();
        m_stub.clearRequests();
        writeFile(m_file, "earlier reply");

        const std::atomic<bool> abort{false};
        QByteArray body;
        QCOMPARE(FetchReply(url, m_file, FetchTimeouts{}, abort, body), result);
        const bool whole = result == FetchResult::Whole;
        QCOMPARE(body, whole ? ordinary : QByteArray());
        QCOMPARE(readAll(m_file), whole ? ordinary : QByteArray("earlier reply"));
        // The request over http is never made.
        QCOMPARE(m_stub.requests().size(), whole ? hops.size() : hops.size() - 1);
        // For the plain fetch no reply has come.
        QCOMPARE(DownloadURL_NOCache(url, m_file), whole);
        QCOMPARE(readAll(m_file), whole ? ordinary : QByteArray("earlier reply"));
    }

private:
    // Uses its own file, so m_file's earlier content is not disturbed, and the plain http base
    // with no failure set; on anything but Whole it only warns and returns the body as given.
    QByteArray ordinaryReply()
    {
        const std::atomic<bool> abort{false};
        QByteArray body;
        const QString file = m_dir.filePath(QStringLiteral("ordinary.txt"));
        if (FetchReply(m_stub.baseUrl() + kGeocodeQuery, file, FetchTimeouts{}, abort, body) != FetchResult::Whole)
            qWarning("the stand-in gave no ordinary reply");
        return body;
    }

    QTemporaryDir m_dir;
    QString m_file;
    // Constructed with the test object, before initTestCase, so its port is ready for every slot;
    // members are destroyed in reverse, with m_dir removed last.
    LoopbackServer m_server;
    ServiceStub m_stub;
};

// Runs with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestUncachedFetch)
#include "tst_uncachedfetch.moc"
