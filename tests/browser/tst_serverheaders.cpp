// The server headers of a page's address, fetched anew from loopback servers:
// a raw one of the test's own that answers fixed bytes (and keeps what was
// sent to it byte for byte), and an HTTPS page server whose certificate comes
// from the test's CA, which the system does not trust.

#include "browser/ServerHeaders.h"
#include "support/PageServer.h"
#include "support/TestPki.h"
#include "web/stub/LoopbackPort.h"

#include <QElapsedTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace trasovka;
using namespace std::chrono_literals;

namespace {

// The tests fill the fields in the order they are declared, for example Answer{refusal, 0, false,
// 600ms} sends a refusal after a 600 ms pause.
struct Answer {
    QByteArray bytes;       // sent as they are, then the connection is closed
    qint64 filler = 0;      // this many more bytes after them
    bool hang = false;      // say nothing until the server stops
    std::chrono::milliseconds delay{0}; // before the answer
};

// A loopback listener that serves one connection after another: it reads a
// request head, hands it to the test's handler and sends back its answer.
class RawServer {
public:
    using Handler = std::function<Answer(const QByteArray &head)>;

    // Binds to port 0 on loopback so the system picks a free port, then reads that port back with
    // getsockname. The serving thread starts only when a port was found, so after any failure
    // port() stays -1 and nothing listens.
    explicit RawServer(Handler handler) : m_handler(std::move(handler))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), len) == 0 && ::listen(m_fd, 4) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
        if (m_port > 0)
            m_thread = std::thread([this] { serve(); });
    }

    // Sets the flag under the mutex and wakes a handler held in a hang or a delay. The accept loop
    // notices the flag within one 20 ms poll, so the join ends soon. The listening socket is
    // closed only after the thread is gone.
    ~RawServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int port() const { return m_port; }
    QUrl url(const QString &path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }

    QList<QByteArray> requests() const
    {
        // Returns a copy made under the lock, because the serving thread adds to the list while
        // tests read it.
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    qint64 fillerSent() const { return m_fillerSent; }

private:
    bool stopping() const
    {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    }

    // Polls with a 20 ms time-out instead of blocking in accept, so the stop flag is checked at
    // least that often. Connections are served one at a time on this thread.
    void serve()
    {
        while (!stopping()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                continue;
            handle(c);
            ::close(c);
        }
    }

    void handle(int c)
    {
        // A five-second receive time-out stops a client that never finishes its head from holding
        // the only serving thread.
        timeval limit{5, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        QByteArray head;
        char buf[4096];
        // Reads until the blank line that ends the head. A connection that closes or times out
        // first is not recorded and gets no answer.
        while (!head.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            head.append(buf, n);
        }
        {
            std::lock_guard lock(m_mutex);
            // Recorded before the handler runs, so a request counts even when its answer hangs.
            m_requests.append(head);
        }
        const Answer answer = m_handler(head);
        if (answer.hang) {
            std::unique_lock lock(m_mutex);
            // Holds the connection open and silent until the destructor sets the flag; it is then
            // closed without a byte sent.
            m_wake.wait(lock, [this] { return m_stopping; });
            return;
        }
        if (answer.delay.count() > 0) {
            std::unique_lock lock(m_mutex);
            // wait_for returns true when the server is stopping, and then nothing is sent.
            if (m_wake.wait_for(lock, answer.delay, [this] { return m_stopping; }))
                return;
        }
        // Empty bytes close the connection unanswered, which is how a test models a dropped
        // connection.
        if (!answer.bytes.isEmpty())
            (void)::send(c, answer.bytes.constData(), size_t(answer.bytes.size()), MSG_NOSIGNAL);
        // Filler goes out in chunks of 64 KiB of 'x' and each accepted send is counted.
        // MSG_NOSIGNAL turns a peer that has closed into a send error instead of SIGPIPE.
        const QByteArray chunk(64 * 1024, 'x');
        for (qint64 left = answer.filler; left > 0 && !stopping();) {
            const ssize_t n = ::send(c, chunk.constData(), size_t(std::min<qint64>(left, chunk.size())), MSG_NOSIGNAL);
            if (n <= 0)
                break; // the client went away
            left -= n;
            m_fillerSent += n;
        }
        ::shutdown(c, SHUT_WR);
    }

    Handler m_handler;
    int m_fd = -1;
    int m_port = -1;
    std::thread m_thread;
    // Guards m_stopping and m_requests. It is mutable so the const getters can lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    QList<QByteArray> m_requests;
    // Atomic because the test thread reads it while the serving thread adds to it.
    std::atomic<qint64> m_fillerSent = 0;
};

QByteArray method(const QByteArray &head)
{
    // The text before the first space of the request line, for example "HEAD" from "HEAD /
    // HTTP/1.1".
    return head.left(head.indexOf(' '));
}

// The header lines of a request head as the viewer lists them.
QStringList sentHeaders(const QByteArray &head)
{
    QStringList lines;
    const QList<QByteArray> raw = head.split('\n');
    // Starts after the request line, trims the CR that each line keeps after the split on LF, and
    // turns "Name: value" into "Name=value" with the value trimmed, so "Accept-Language: cs"
    // becomes "Accept-Language=cs".
    for (qsizetype i = 1; i < raw.size(); ++i) {
        const QByteArray line = raw.at(i).trimmed();
        // The blank line that ends the head adds nothing.
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        lines.append(QString::fromLatin1(line.left(colon)) + u'=' + QString::fromLatin1(line.mid(colon + 1).trimmed()));
    }
    return lines;
}

QStringList methods(const QList<QByteArray> &requests)
{
    // The methods in the order the requests arrived.
    QStringList result;
    for (const QByteArray &r : requests)
        result.append(QString::fromLatin1(method(r)));
    return result;
}

// The padded value and the two Set-Cookie lines check that values are trimmed and repeated headers
// are kept in order. No body follows, as fits a reply to HEAD.
const QByteArray OkHead = "HTTP/1.1 200 OK\r\n"
                          "Server: raw\r\n"
                          "X-Spaced:   padded value  \r\n"
                          "Content-Length: 5\r\n"
                          "Set-Cookie: a=1\r\n"
                          "Set-Cookie: b=2\r\n"
                          "\r\n";
const QStringList OkHeaders{"Server=raw", "X-Spaced=padded value", "Content-Length=5", "Set-Cookie=a=1",
                            "Set-Cookie=b=2"};

// The GET reply carries a header that names its method, so the expected list shows which reply was
// used.
const QByteArray GetAnswer = "HTTP/1.1 200 OK\r\nX-Method: GET\r\nContent-Length: 5\r\n\r\nhello";

} // namespace

class TestServerHeaders : public QObject {
    Q_OBJECT

private slots:
    // The lists hold exactly what went over the wire, in its order.
    void headRequestAndReply_data()
    {
        QTest::addColumn<QString>("userAgent");
        QTest::addColumn<QString>("acceptLanguage");
        // One row sends both headers; the other leaves both empty.
        QTest::newRow("the page's agent and language")
            << "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/102.0 Safari/537.36" << "cs-CZ,cs;q=0.9";
        QTest::newRow("neither") << QString() << QString();
    }
    void headRequestAndReply()
    {
        QFETCH(QString, userAgent);
        QFETCH(QString, acceptLanguage);
        RawServer server([](const QByteArray &) { return Answer{OkHead}; });
        QVERIFY(server.port() > 0);

        // The fragment never goes over the wire; the request line must carry only the path and the
        // query.
        const ServerHeaders h = fetchServerHeaders({server.url("/page?q=1#part"), userAgent, acceptLanguage, 5s});
        QCOMPARE(h.error, QString());
        const QList<QByteArray> requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QVERIFY2(requests.first().startsWith("HEAD /page?q=1 HTTP/1.1\r\n"), requests.first().constData());
        // The request list matches what the server received, line for line and in order.
        QCOMPARE(h.request, sentHeaders(requests.first()));
        QCOMPARE(h.request.contains("User-Agent=" + userAgent), !userAgent.isEmpty());
        QCOMPARE(h.request.contains("Accept-Language=" + acceptLanguage), !acceptLanguage.isEmpty());
        // With empty values, no header of either name is sent, not even an empty one.
        if (userAgent.isEmpty())
            QVERIFY(h.request.filter(QRegularExpression("^(User-Agent|Accept-Language)=")).isEmpty());
        QCOMPARE(h.response, OkHeaders);
    }

    // Only the final reply's headers count; redirects are not followed.
    void onlyTheAddressOwnReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("response");
        // The interim 100 reply is skipped; only the headers of the final reply are listed.
        QTest::newRow("interim reply first")
            << QByteArray("HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n"
                          "HTTP/1.1 200 OK\r\nX-Final: 1\r\nContent-Length: 0\r\n\r\n")
            << QStringList{"X-Final=1", "Content-Length=0"};
        // The Location header is reported but not followed, so there is only the one HEAD request.
        QTest::newRow("redirect") << QByteArray("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n")
                                  << QStringList{"Location=/elsewhere", "Content-Length=0"};
        QTest::newRow("not found") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\n")
                                   << QStringList{"Content-Length=9"};
    }
    void onlyTheAddressOwnReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, response);
        RawServer server([&](const QByteArray &) { return Answer{reply}; });
        const ServerHeaders h = fetchServerHeaders({server.url(), {}, {}, 5s});
        QCOMPARE(h.error, QString());
        QCOMPARE(h.response, response);
        QCOMPARE(methods(server.requests()), QStringList{"HEAD"});
    }

    // A server that will not answer HEAD properly is asked with GET; the lists
    // are then those of the GET.
    void refusedHeadIsRepeatedWithGet_data()
    {
        QTest::addColumn<QByteArray>("headReply"); // empty: the connection is closed unanswered
        QTest::newRow("405") << QByteArray("HTTP/1.1 405 Method Not Allowed\r\nAllow: GET\r\nContent-Length: 0\r\n\r\n");
        QTest::newRow("501") << QByteArray("HTTP/1.1 501 Not Implemented\r\nContent-Length: 0\r\n\r\n");
        QTest::newRow("connection dropped") << QByteArray();
        // A reply that is not HTTP at all counts as a refusal too.
        QTest::newRow("no HTTP reply") << QByteArray("what?\r\n\r\n");
    }
    void refusedHeadIsRepeatedWithGet()
    {
        QFETCH(QByteArray, headReply);
        RawServer server([&](const QByteArray &head) {
            // HEAD gets the row's reply; GET always gets GetAnswer.
            return method(head) == "HEAD" ? Answer{headReply} : Answer{GetAnswer};
        });
        const ServerHeaders h = fetchServerHeaders({server.url(), "agent", "cs", 5s});
        QCOMPARE(h.error, QString());
        const QList<QByteArray> requests = server.requests();
        // Exactly two requests, HEAD and then GET, on separate connections served in turn.
        QCOMPARE(methods(requests), (QStringList{"HEAD", "GET"}));
        QCOMPARE(h.request, sentHeaders(requests.last()));
        QCOMPARE(h.response, (QStringList{"X-Method=GET", "Content-Length=5"}));
    }

    // The body of the GET is not waited through to its end.
    void longBodyIsCutOff()
    {
        constexpr qint64 bodySize = 64 * 1024 * 1024;
        RawServer server([&](const QByteArray &head) {
            if (method(head) == "HEAD")
                return Answer{"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n"};
            // Announces a 64 MiB body and sends it as filler after the head.
            return Answer{"HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(bodySize) + "\r\n\r\n", bodySize};
        });
        const ServerHeaders h = fetchServerHeaders({server.url(), {}, {}, 20s});
        QCOMPARE(h.error, QString());
        QCOMPARE(h.response, QStringList{"Content-Length=" + QString::number(bodySize)});
        QCOMPARE(server.requests().size(), 2);
        // Fewer bytes than the whole body were accepted before the client closed, so the fetch
        // stopped reading once it had the headers.
        QVERIFY2(server.fillerSent() < bodySize, QByteArray::number(server.fillerSent()).constData());
    }

    void onlyWebAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("local file") << "file:///etc/hostname";
        QTest::newRow("blank page") << "about:blank";
        // The port placeholder is filled with the raw server's port, so a fetch that did connect
        // would show as a recorded request.
        QTest::newRow("ftp") << "ftp://127.0.0.1:%1/";
        QTest::newRow("nothing") << "";
    }
    void onlyWebAddresses()
    {
        QFETCH(QString, url);
        RawServer server([](const QByteArray &) { return Answer{OkHead}; });
        const ServerHeaders h = fetchServerHeaders({QUrl(url.contains("%1") ? url.arg(server.port()) : url), {}, {}, 2s});
        QCOMPARE(h.request, QStringList());
        QCOMPARE(h.response, QStringList());
        // A non-web address gives empty lists and no error.
        QCOMPARE(h.error, QString());
        QCOMPARE(server.requests().size(), 0);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("nobody listens") << "closed";
        QTest::newRow("no reply in time") << "silent";
        QTest::newRow("no reply to the GET in time") << "silent GET";
        QTest::newRow("slow refusal of HEAD, no reply to the GET") << "slow HEAD, silent GET";
        QTest::newRow("certificate nobody trusts") << "untrusted";
    }
    void failures()
    {
        QFETCH(QString, kind);
        // A single time-out for the whole fetch, HEAD and GET together.
        const auto timeout = 1000ms;
        // In "silent GET" HEAD is refused at once, and in "slow HEAD, silent GET" after 600 ms;
        // every other request gets no answer at all. In the slow row, a fetch that started a new
        // second for the GET would take about 1600 ms and fail the elapsed check below.
        RawServer server([&](const QByteArray &head) {
            const QByteArray refusal = "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n";
            if (kind == "silent GET" && method(head) == "HEAD")
                return Answer{refusal};
            if (kind == "slow HEAD, silent GET" && method(head) == "HEAD")
                return Answer{refusal, 0, false, 600ms};
            return Answer{{}, 0, true};
        });
        std::unique_ptr<test::TestPki> pki;
        std::unique_ptr<test::PageServer> https;
        QUrl url = server.url();
        if (kind == "closed") {
            // A loopback port on which nothing listens.
            const int port = unusedLoopbackPort();
            QVERIFY(port > 0);
            url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        } else if (kind == "untrusted") {
            pki = std::make_unique<test::TestPki>();
            QVERIFY2(pki->isValid(), qPrintable(pki->error()));
            // An HTTPS server whose certificate comes from the test's CA, which the fetch has no
            // reason to trust.
            https = std::make_unique<test::PageServer>(test::PageServer::Mode::Https, pki.get());
            QVERIFY(https->isRunning());
            https->addPage(QStringLiteral("/"), "secret");
            url = https->url(QStringLiteral("/"));
        }

        QElapsedTimer clock;
        clock.start();
        const ServerHeaders h = fetchServerHeaders({url, "agent", "cs", timeout});
        const auto elapsed = clock.elapsed();

        // The error has the 31-character prefix and at least two more characters after it, so some
        // reason follows the prefix.
        QVERIFY2(h.error.startsWith("Hlavičky serveru nelze načíst: ") && h.error.size() > 32, qPrintable(h.error));
        QCOMPARE(h.request, QStringList());
        QCOMPARE(h.response, QStringList());
        // HEAD and GET together keep to the one time-out.
        QVERIFY2(elapsed < timeout.count() + 400, QByteArray::number(elapsed).constData());
        if (https) {
            // Refused for its certificate, not for want of a server.
            QVERIFY2(h.error.contains("certificate", Qt::CaseInsensitive), qPrintable(h.error));
            // No request reached the HTTPS server, since the connection fails before any request
            // is sent.
            QCOMPARE(https->requests().size(), 0);
        }
    }

    // The window going away stops a fetch that waits on a silent server.
    void stoppedByTheCaller()
    {
        RawServer server([](const QByteArray &) { return Answer{{}, 0, true}; });
        std::atomic<bool> abort{false};
        ServerHeadersRequest request{server.url(), "agent", "cs", 10s};
        // The fetch is given a pointer to the flag, and another thread sets it after 200 ms.
        request.abort = &abort;
        std::thread stopper([&abort] {
            std::this_thread::sleep_for(200ms);
            abort = true;
        });
        QElapsedTimer clock;
        clock.start();
        const ServerHeaders h = fetchServerHeaders(request);
        const auto elapsed = clock.elapsed();
        stopper.join();
        // Far below the 10-second time-out, so the flag and not the time-out ended the fetch.
        QVERIFY2(elapsed < 2000, QByteArray::number(elapsed).constData());
        QVERIFY(!h.error.isEmpty());
        QCOMPARE(h.response, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestServerHeaders)
#include "tst_serverheaders.moc"
