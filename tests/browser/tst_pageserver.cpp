// The loopback web server and certificate authority that the browser tests
// stand on, checked from the outside with libcurl and the openssl command: if
// these are wrong, a browser test fails for the wrong reason.

#include "support/PageServer.h"
#include "support/TestPki.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>
#include <QtTest>

#include <curl/curl.h>

#include <memory>

using namespace trasovka::test;

namespace {

// Outcome of one libcurl transfer. code is the transport result and status the HTTP status, which
// stays 0 when no HTTP answer came; clientCertificate relies on that. milliseconds covers only
// curl_easy_perform.
struct Reply {
    CURLcode code = CURLE_OK;
    long status = 0;
    QByteArray body;
    QMap<QString, QString> headers; // names in lower case
    QString error;
    qint64 milliseconds = 0;
};

// libcurl write callback: appends size * count bytes to the Reply given as WRITEDATA. Returning
// that same count tells libcurl that everything was taken; any other value would end the transfer
// with a write error.
size_t collectBody(char *data, size_t size, size_t count, void *reply)
{
    static_cast<Reply *>(reply)->body.append(data, qsizetype(size * count));
    return size * count;
}

// libcurl header callback, called once for each raw header line, the status line and the blank
// line at the end included.
size_t collectHeader(char *data, size_t size, size_t count, void *reply)
{
    auto *r = static_cast<Reply *>(reply);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    // A status line starts a new response, so if more than one response arrives on a transfer,
    // only the last one's headers remain.
    if (line.startsWith("HTTP/"))
        r->headers.clear();
    // Lines without a colon, such as the status line or the empty end line, add nothing. colon > 0
    // also skips a line that begins with ':'. A repeated header name keeps its last value, because
    // insert overwrites.
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        r->headers.insert(QString::fromLatin1(line.left(colon)).toLower(),
                          QString::fromUtf8(line.mid(colon + 1).trimmed()));
    return size * count;
}

// An empty caFile: the system's certificate authorities.
Reply fetch(const QUrl &url, bool head = false, const QString &caFile = {}, const QString &certificate = {},
            const QString &key = {})
{
    // Runs one blocking request on a fresh easy handle and copies everything the tests check into
    // a Reply. No failure is raised here; callers judge code and status.
    Reply reply;
    CURL *curl = curl_easy_init();
    // libcurl writes its message here while the handle is in use. Zero-filling it leaves an empty
    // string when there is no message.
    char error[CURL_ERROR_SIZE] = {};
    // The encoded URL and the file paths are held in named locals, so the pointers handed to
    // curl_easy_setopt point at live data.
    const QByteArray address = url.toEncoded();
    const QByteArray ca = caFile.toLocal8Bit();
    const QByteArray certificateFile = certificate.toLocal8Bit();
    const QByteArray keyFile = key.toLocal8Bit();
    // "localhost" must reach the server on 127.0.0.1, not try ::1 first.
    const QByteArray resolve = "localhost:" + QByteArray::number(url.port()) + ":127.0.0.1";
    curl_slist *resolveList = curl_slist_append(nullptr, resolve.constData());
    // The pages test expects this header to show up on the server as x-probe with the value Sonda.
    curl_slist *headerList = curl_slist_append(nullptr, "X-Probe: Sonda");

    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    // "*" turns off proxying for every host, so proxy settings in the environment cannot divert
    // requests meant for the loopback server.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_RESOLVE, resolveList);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    // Bounds a server that never answers at 15 seconds, so a row fails instead of hanging.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 15000L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
    // NOBODY turns the request into HEAD, and libcurl does not wait for a body.
    if (head)
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    // CAINFO is set only when a file is given; otherwise libcurl keeps its default bundle.
    if (!ca.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    // The key file is set only together with a certificate.
    if (!certificateFile.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_SSLCERT, certificateFile.constData());
        curl_easy_setopt(curl, CURLOPT_SSLKEY, keyFile.constData());
    }

    // The timer covers just the transfer, so the pauses the server makes between chunks show up in
    // milliseconds.
    QElapsedTimer timer;
    timer.start();
    reply.code = curl_easy_perform(curl);
    reply.milliseconds = timer.elapsed();
    // libcurl reports 0 here when no response was received, for example after a refused TLS
    // handshake.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.error = QString::fromUtf8(error);
    // The handle goes first; the resolve and header lists it refers to are freed only after it is
    // gone.
    curl_easy_cleanup(curl);
    curl_slist_free_all(resolveList);
    curl_slist_free_all(headerList);
    return reply;
}

// exitCode stays -1 when openssl did not finish normally, so a comparison with 0 or 1 then fails.
struct Openssl {
    int exitCode = -1;
    QString output;
};

// Runs openssl synchronously for up to 30 seconds. stderr is merged into output so its messages
// appear in failure texts. A timeout or crash returns the default Openssl.
Openssl openssl(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAll()).trimmed()};
}

// "notAfter=Mar  5 10:04:59 2026 GMT": the day padded to two places.
QString enddatePrefix(const QDate &date)
{
    // The C locale keeps the month abbreviation in English whatever the system locale is. The day
    // is right-aligned in width 2 with a space, so the 15th gives "notAfter=Mar 15 ". Time and
    // year are left for the caller to check.
    return QStringLiteral("notAfter=%1 %2 ")
        .arg(QLocale::c().toString(date, QStringLiteral("MMM")))
        .arg(date.day(), 2, 10, QLatin1Char(' '));
}

QString describe(const Reply &r)
{
    // Failure text for QVERIFY2, for example "curl 60 (<curl message>), HTTP 0".
    return QStringLiteral("curl %1 (%2), HTTP %3").arg(int(r.code)).arg(r.error).arg(r.status);
}

// Authority picks the CA file in https(). Client1 and Client2 are used directly as indexes into
// m_pki's client certificates; OtherCaClient stands for index 0 of m_otherPki and NoCertificate
// for sending none.
enum Authority { OwnCa, OtherCa, SystemCas };
enum ClientCertificate { NoCertificate = -1, Client1 = 0, Client2 = 1, OtherCaClient = 2 };

} // namespace

// Qt Test runs the private slots in order, calling init before every data row. initTestCase builds
// the shared PKIs and servers that every later slot uses.
class TestPageServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // libcurl's global setup happens once, before any easy handle; cleanupTestCase undoes it
        // last.
        QCOMPARE(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
        m_pki = std::make_unique<TestPki>();
        QVERIFY2(m_pki->isValid(), qPrintable(m_pki->error()));
        // A second, independent TestPki. Its CA and client certificate are expected to be rejected
        // by the servers built on m_pki.
        m_otherPki = std::make_unique<TestPki>();
        QVERIFY2(m_otherPki->isValid(), qPrintable(m_otherPki->error()));

        m_http = std::make_unique<PageServer>();
        m_https = std::make_unique<PageServer>(PageServer::Mode::Https, m_pki.get());
        m_clientHttps = std::make_unique<PageServer>(PageServer::Mode::HttpsClientCertificate, m_pki.get());
        // Every server serves the same Page, so every test compares against one constant.
        for (PageServer *server : {m_http.get(), m_https.get(), m_clientHttps.get()}) {
            QVERIFY(server->isRunning());
            QVERIFY(server->port() > 0);
            server->addPage(QStringLiteral("/page.html"), Page);
        }
        QCOMPARE(m_http->url(QStringLiteral("/a.html")),
                 QUrl(QStringLiteral("http://127.0.0.1:%1/a.html").arg(m_http->port())));
        QCOMPARE(m_https->url(QStringLiteral("/a.html")).scheme(), QStringLiteral("https"));
        // Only the HTTP server gets this header. Its non-ASCII value checks the UTF-8 round trip
        // through collectHeader's fromUtf8.
        m_http->addHeader(QStringLiteral("/page.html"), "X-Extra", "navíc");
    }

    void cleanupTestCase()
    {
        // Servers are destroyed before curl_global_cleanup, in reverse order of creation.
        m_clientHttps.reset();
        m_https.reset();
        m_http.reset();
        curl_global_cleanup();
    }

    // Resets the flag before each row, so a row that refuses HEAD cannot leak into the next one.
    void init() { m_http->setRefuseHead(false); }

    void pages_data()
    {
        QTest::addColumn<bool>("head");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refuseHead");
        QTest::addColumn<long>("status");
        QTest::addColumn<QByteArray>("body");

        // HEAD rows expect an empty body. A refused HEAD gets 405 while GET still works, and
        // unknown pages give 404 with a body containing "404".
        QTest::newRow("GET") << false << "/page.html" << false << 200L << Page;
        QTest::newRow("HEAD") << true << "/page.html" << false << 200L << QByteArray();
        QTest::newRow("HEAD refused") << true << "/page.html" << true << 405L << QByteArray();
        QTest::newRow("GET while HEAD refused") << false << "/page.html" << true << 200L << Page;
        QTest::newRow("GET unknown page") << false << "/none.html" << false << 404L << QByteArray("404");
        QTest::newRow("HEAD unknown page") << true << "/none.html" << false << 404L << QByteArray();
    }

    void pages()
    {
        QFETCH(bool, head);
        QFETCH(QString, path);
        QFETCH(bool, refuseHead);
        QFETCH(long, status);
        QFETCH(QByteArray, body);

        m_http->setRefuseHead(refuseHead);
        const Reply r = fetch(m_http->url(path), head);
        QVERIFY2(r.code == CURLE_OK, qPrintable(describe(r)));
        QCOMPARE(r.status, status);
        if (status == 200) {
            QCOMPARE(r.body, body);
            QCOMPARE(r.headers.value(QStringLiteral("content-type")), QStringLiteral("text/html; charset=utf-8"));
            // HEAD tells the length of the body it leaves out.
            QCOMPARE(r.headers.value(QStringLiteral("content-length")), QString::number(Page.size()));
            QCOMPARE(r.headers.value(QStringLiteral("x-extra")), QStringLiteral("navíc"));
        } else if (head) {
            QVERIFY(r.body.isEmpty());
        } else {
            // A GET error body is expected to be an HTML page that contains the row's text.
            QVERIFY2(r.body.contains(body) && r.body.contains("<html"), r.body.constData());
        }

        const PageServer::Request last = m_http->requests().constLast();
        QCOMPARE(last.method, head ? QStringLiteral("HEAD") : QStringLiteral("GET"));
        QCOMPARE(last.path, path);
        QCOMPARE(last.headers.value(QStringLiteral("x-probe")), QStringLiteral("Sonda"));
        QCOMPARE(last.headers.value(QStringLiteral("host")), QStringLiteral("127.0.0.1:%1").arg(m_http->port()));
        // A plain HTTP connection has no client certificate to name.
        QVERIFY(m_http->lastClientCertificateName().isEmpty());
    }

    void downloads_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("disposition"); // null: no such header
        QTest::addColumn<bool>("chunked");

        // name=- gives a bare "attachment". A missing name defaults to the kind plus ".bin". A
        // non-ASCII name comes back in the filename* form with the same percent escapes. "unknown"
        // streams chunked, and "inline" sends no disposition at all.
        QTest::newRow("known, named") << "/download/known?size=5000&name=report.pdf" << qint64(5000)
                                      << "attachment; filename=\"report.pdf\"" << false;
        QTest::newRow("known, default name") << "/download/known?size=10" << qint64(10)
                                             << "attachment; filename=\"known.bin\"" << false;
        QTest::newRow("known, no name") << "/download/known?size=300&name=-" << qint64(300) << "attachment" << false;
        QTest::newRow("known, Czech name") << "/download/known?size=1&name=P%C5%99ehled.pdf" << qint64(1)
                                           << "attachment; filename*=UTF-8''P%C5%99ehled.pdf" << false;
        QTest::newRow("unknown, named") << "/download/unknown?size=100003&name=data.bin" << qint64(100003)
                                        << "attachment; filename=\"data.bin\"" << true;
        QTest::newRow("unknown, default name") << "/download/unknown?size=7" << qint64(7)
                                               << "attachment; filename=\"unknown.bin\"" << true;
        QTest::newRow("inline") << "/download/inline?size=777" << qint64(777) << QString() << false;
    }

    void downloads()
    {
        QFETCH(QString, target);
        QFETCH(qint64, size);
        QFETCH(QString, disposition);
        QFETCH(bool, chunked);

        // The target already carries its query, so it is appended as text to the server's base
        // address instead of being passed through url().
        const Reply r = fetch(QUrl(m_http->url(QString()).toString() + target));
        QVERIFY2(r.code == CURLE_OK && r.status == 200, qPrintable(describe(r)));
        QCOMPARE(r.body.size(), size);
        // downloadBody(size) gives the exact bytes expected for that size.
        QVERIFY(r.body == PageServer::downloadBody(size));
        QCOMPARE(r.headers.value(QStringLiteral("content-type")), QStringLiteral("application/octet-stream"));
        // value() yields a null QString for a missing header, which matches the null "inline" row.
        // The contains check next separates a missing header from an empty one.
        QCOMPARE(r.headers.value(QStringLiteral("content-disposition")), disposition);
        QCOMPARE(r.headers.contains(QStringLiteral("content-disposition")), !disposition.isNull());
        if (chunked) {
            // A chunked response has no length header; the byte count is checked against the body
            // instead.
            QVERIFY(!r.headers.contains(QStringLiteral("content-length")));
            QCOMPARE(r.headers.value(QStringLiteral("transfer-encoding")), QStringLiteral("chunked"));
            // Three pauses between four parts: slow enough to watch the progress.
            QVERIFY2(r.milliseconds >= 400, qPrintable(QString::number(r.milliseconds)));
        } else {
            QCOMPARE(r.headers.value(QStringLiteral("content-length")), QString::number(size));
        }
    }

    void https_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("authority");
        QTest::addColumn<int>("code");

        // localhost must pass too, so the server certificate has to cover both names; fetch maps
        // localhost to 127.0.0.1. Both the foreign CA and the system bundle must fail
        // verification.
        QTest::newRow("127.0.0.1, test CA") << "127.0.0.1" << int(OwnCa) << int(CURLE_OK);
        QTest::newRow("localhost, test CA") << "localhost" << int(OwnCa) << int(CURLE_OK);
        QTest::newRow("another test CA") << "127.0.0.1" << int(OtherCa) << int(CURLE_PEER_FAILED_VERIFICATION);
        QTest::newRow("system CAs") << "127.0.0.1" << int(SystemCas) << int(CURLE_PEER_FAILED_VERIFICATION);
    }

    void https()
    {
        QFETCH(QString, host);
        QFETCH(int, authority);
        QFETCH(int, code);

        QUrl url = m_https->url(QStringLiteral("/page.html"));
        // setHost keeps the server's port.
        url.setHost(host);
        // SystemCas yields an empty path, so fetch leaves CAINFO unset.
        const QString ca = authority == OwnCa     ? m_pki->caCertificate()
                           : authority == OtherCa ? m_otherPki->caCertificate()
                                                  : QString();
        const Reply r = fetch(url, false, ca);
        QVERIFY2(int(r.code) == code, qPrintable(describe(r)));
        if (code == CURLE_OK) {
            QCOMPARE(r.status, 200L);
            QCOMPARE(r.body, Page);
            QCOMPARE(m_https->requests().constLast().path, QStringLiteral("/page.html"));
            // No client certificate is asked for, so none is reported.
            QVERIFY(m_https->lastClientCertificateName().isEmpty());
        }
    }

    void clientCertificate_data()
    {
        QTest::addColumn<int>("client");
        QTest::addColumn<QString>("name"); // empty: the handshake is refused

        // name is the expected common name. The rows without a certificate and with the foreign
        // CA's certificate must both be refused.
        QTest::newRow("none") << int(NoCertificate) << QString();
        QTest::newRow("client 1") << int(Client1) << "Trasovka Test Client 1";
        QTest::newRow("client 2") << int(Client2) << "Trasovka Test Client 2";
        QTest::newRow("client of another CA") << int(OtherCaClient) << QString();
    }

    void clientCertificate()
    {
        QFETCH(int, client);
        QFETCH(QString, name);

        QString certificate, key;
        // OtherCaClient maps to index 0 of the other PKI; any other non-negative value is itself
        // the index into m_pki.
        if (client == OtherCaClient) {
            certificate = m_otherPki->clientCertificate(0);
            key = m_otherPki->clientKey(0);
        } else if (client != NoCertificate) {
            certificate = m_pki->clientCertificate(client);
            key = m_pki->clientKey(client);
            // Checks the PKI's common name against the row before connecting, so a name mismatch
            // is not mistaken for a server fault.
            QCOMPARE(m_pki->clientCommonName(client), name);
        }
        // The count before the fetch tells whether a request reached the page handling.
        const qsizetype before = m_clientHttps->requests().size();
        // The server's own CA is always given, so verifying the server succeeds and only the
        // client certificate decides the outcome.
        const Reply r = fetch(m_clientHttps->url(QStringLiteral("/page.html")), false, m_pki->caCertificate(),
                              certificate, key);
        if (name.isEmpty()) {
            // Refused in TLS: no HTTP answer, and no request ever reached the pages.
            QVERIFY2(r.code != CURLE_OK && r.status == 0, qPrintable(describe(r)));
            QCOMPARE(m_clientHttps->requests().size(), before);
        } else {
            QVERIFY2(r.code == CURLE_OK && r.status == 200, qPrintable(describe(r)));
            QCOMPARE(r.body, Page);
            QCOMPARE(m_clientHttps->requests().size(), before + 1);
            QCOMPARE(m_clientHttps->lastClientCertificateName(), name);
        }
    }

    // The browser keeps its connections open for more requests, and opens some
    // ahead of need; a test must not wait for them when it ends its server.
    void stopsDespiteOpenConnections_data()
    {
        QTest::addColumn<bool>("https");
        QTest::addColumn<bool>("silent"); // connected, but no request sent

        QTest::newRow("HTTP, kept alive") << false << false;
        QTest::newRow("HTTP, silent") << false << true;
        QTest::newRow("HTTPS, kept alive") << true << false;
        QTest::newRow("HTTPS, silent") << true << true;
    }

    void stopsDespiteOpenConnections()
    {
        QFETCH(bool, https);
        QFETCH(bool, silent);

        // A fresh server for each row, so destroying it leaves the shared servers alone.
        auto server = std::make_unique<PageServer>(https ? PageServer::Mode::Https : PageServer::Mode::Http,
                                                   m_pki.get());
        server->addPage(QStringLiteral("/page.html"), Page);
        const QByteArray url = server->url(QStringLiteral("/page.html")).toEncoded();
        const QByteArray ca = m_pki->caCertificate().toLocal8Bit();
        Reply reply;
        // The handle is set up here rather than in fetch, because fetch cleans up its handle and
        // would close the connection before the server is destroyed.
        CURL *curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
        // CONNECT_ONLY connects, with the TLS handshake for HTTPS, then returns without sending a
        // request.
        curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, silent ? 1L : 0L);
        const CURLcode code = curl_easy_perform(curl);
        QCOMPARE(code, CURLE_OK);
        QCOMPARE(reply.body, silent ? QByteArray() : Page);
        if (silent)
            QTest::qSleep(200); // for the server to take the connection up, which nothing shows

        QElapsedTimer timer;
        timer.start();
        // The destructor is timed while curl still holds the connection open; it must return in
        // under 1000 ms.
        server.reset();
        const qint64 stopping = timer.elapsed();
        curl_easy_cleanup(curl); // the connection stayed open until the server was gone
        QVERIFY2(stopping < 1000, qPrintable(QString::number(stopping)));
    }

    // Each certificate is fit for its own use only; openssl verify checks the
    // chain to the CA and the extended key usage.
    void certificatePurposes_data()
    {
        QTest::addColumn<int>("certificate"); // -1: the server's
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<bool>("valid");

        QTest::newRow("server as server") << -1 << "sslserver" << true;
        QTest::newRow("client 1 as client") << 0 << "sslclient" << true;
        QTest::newRow("client 2 as client") << 1 << "sslclient" << true;
        QTest::newRow("server as client") << -1 << "sslclient" << false;
        QTest::newRow("client 1 as server") << 0 << "sslserver" << false;
    }

    void certificatePurposes()
    {
        QFETCH(int, certificate);
        QFETCH(QString, purpose);
        QFETCH(bool, valid);

        // -1 selects the server certificate; any other value indexes m_pki's client certificates.
        const QString file = certificate < 0 ? m_pki->serverCertificate() : m_pki->clientCertificate(certificate);
        const Openssl v = openssl({QStringLiteral("verify"), QStringLiteral("-CAfile"), m_pki->caCertificate(),
                                   QStringLiteral("-purpose"), purpose, file});
        // openssl verify exits 0 only when the chain and the purpose both check out, and that must
        // match the row's expectation.
        QVERIFY2((v.exitCode == 0) == valid, qPrintable(v.output));
    }

    // Both client certificates must expire 10 to 60 days from today (UTC), client 0 before client
    // 1, and openssl must read the same dates.
    void clientExpiries()
    {
        const QDate today = QDateTime::currentDateTimeUtc().date();
        QVERIFY(m_pki->clientExpiry(0) < m_pki->clientExpiry(1));
        for (int i = 0; i < 2; ++i) {
            const QDate expiry = m_pki->clientExpiry(i);
            QVERIFY2(expiry >= today.addDays(10) && expiry <= today.addDays(60), qPrintable(expiry.toString()));

            // -enddate with -noout prints the single line "notAfter=...".
            const Openssl end = openssl({QStringLiteral("x509"), QStringLiteral("-enddate"), QStringLiteral("-noout"),
                                         QStringLiteral("-in"), m_pki->clientCertificate(i)});
            QCOMPARE(end.exitCode, 0);
            // The prefix checks month and day, and the suffix the year; the time between them is
            // not checked.
            QVERIFY2(end.output.startsWith(enddatePrefix(expiry)), qPrintable(end.output));
            QVERIFY2(end.output.endsWith(QStringLiteral(" %1 GMT").arg(expiry.year())), qPrintable(end.output));

            // openssl's own reading: still valid at the start of that UTC day, gone by its end.
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            // Midnight UTC starting the expiry day. -checkend N exits 1 when the certificate
            // expires within N seconds. For example, with expiry 20 days ahead at noon today,
            // dayStart - now is about 19.5 days. Five seconds less must not count as expiring, and
            // the end of that day plus five seconds must.
            const qint64 dayStart = QDateTime(expiry, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
            const auto expiresWithin = [&](qint64 seconds) {
                return openssl({QStringLiteral("x509"), QStringLiteral("-checkend"), QString::number(seconds),
                                QStringLiteral("-noout"), QStringLiteral("-in"), m_pki->clientCertificate(i)})
                           .exitCode
                    == 1;
            };
            QVERIFY(!expiresWithin(dayStart - now - 5));
            QVERIFY(expiresWithin(dayStart + 86400 - now + 5));
        }
        // A server certificate valid longer than 398 days is refused by Chromium.
        const Openssl server = openssl({QStringLiteral("x509"), QStringLiteral("-checkend"),
                                        QString::number(398 * 86400), QStringLiteral("-noout"),
                                        QStringLiteral("-in"), m_pki->serverCertificate()});
        QCOMPARE(server.exitCode, 1);
    }

private:
    // Holds non-ASCII UTF-8, so body comparisons also check that bytes pass through unchanged.
    static inline const QByteArray Page = QByteArrayLiteral("<!DOCTYPE html><title>Stránka</title><p>Obsah</p>");

    // Declared before the servers, the PKIs are destroyed after them, so the TestPki pointers
    // given to the servers stay valid for the servers' lifetime.
    std::unique_ptr<TestPki> m_pki;
    std::unique_ptr<TestPki> m_otherPki;
    std::unique_ptr<PageServer> m_http;
    std::unique_ptr<PageServer> m_https;
    std::unique_ptr<PageServer> m_clientHttps;
};

// QTEST_GUILESS_MAIN runs the test under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestPageServer)
#include "tst_pageserver.moc"
