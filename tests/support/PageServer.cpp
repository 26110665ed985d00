#include "support/PageServer.h"

#include "support/TestPki.h"

#include <QDebug>
#include <QPair>

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace trasovka::test {

namespace {

// With four parts, a chunked download pauses three times, 150 ms each, between its parts.
const auto PartPause = std::chrono::milliseconds(150);
const int DownloadParts = 4;
const qint64 DefaultDownloadSize = 1024;

// The common name of the certificate the client sent on this TLS connection.
// cpp-httplib hands the connection to the handlers (Request::ssl) but the
// support library does not link OpenSSL itself, so the few functions needed
// are taken from the OpenSSL that cpp-httplib has already loaded.
QString peerCommonName(const SSL *ssl)
{
    if (!ssl)
        return {};
    using PeerCertificate = X509 *(*)(const SSL *);
    // The lookups are static, so each runs once per process; the getter's name is chosen by the
    // OpenSSL version number the headers declare.
    static const auto peerCertificate = reinterpret_cast<PeerCertificate>(dlsym(
        RTLD_DEFAULT, OPENSSL_VERSION_NUMBER >= 0x30000000L ? "SSL_get1_peer_certificate" : "SSL_get_peer_certificate"));
    using SubjectName = X509_NAME *(*)(const X509 *);
    using TextByNid = int (*)(const X509_NAME *, int, char *, int);
    using FreeCertificate = void (*)(X509 *);
    static const auto subjectName = reinterpret_cast<SubjectName>(dlsym(RTLD_DEFAULT, "X509_get_subject_name"));
    static const auto textByNid = reinterpret_cast<TextByNid>(dlsym(RTLD_DEFAULT, "X509_NAME_get_text_by_NID"));
    static const auto freeCertificate = reinterpret_cast<FreeCertificate>(dlsym(RTLD_DEFAULT, "X509_free"));
    if (!peerCertificate || !subjectName || !textByNid || !freeCertificate) {
        qWarning("PageServer: OpenSSL functions for the client certificate not found");
        return {};
    }
    X509 *certificate = peerCertificate(ssl);
    if (!certificate)
        return {};
    char name[256] = {};
    // The name is cut to what fits in the buffer with its terminator; a certificate without a
    // common name gives -1 and so an empty result.
    const int length = textByNid(subjectName(certificate), NID_commonName, name, int(sizeof name));
    // The certificate reference the getter returned is released once the name has been copied out.
    freeCertificate(certificate);
    return length > 0 ? QString::fromUtf8(name, length) : QString();
}

std::string htmlPage(int status, const char *text)
{
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1 %2</title></head>\n"
                          "<body><h1>%1 %2</h1></body></html>\n")
        .arg(status)
        .arg(QLatin1String(text))
        .toStdString();
}

QByteArray downloadSlice(qint64 offset, qint64 length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i)
        bytes[i] = char((offset + i) % 251);
    return bytes;
}

QByteArray contentDisposition(const std::string &name)
{
    if (name == "-")
        return "attachment";
    const QByteArray bytes = QByteArray::fromStdString(name);
    // Only printable ASCII may go into the quoted form; any other byte, UTF-8 letters included,
    // forces the percent-encoded filename* form.
    const bool plain = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    if (!plain)
        return "attachment; filename*=UTF-8''" + bytes.toPercentEncoding();
    QByteArray quoted = bytes;
    // Backslashes are doubled before quotes are escaped so that the backslash added for a quote is
    // not doubled again: a"b becomes a\"b and a\b becomes a\\b.
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return "attachment; filename=\"" + quoted + '"';
}

// Ends the connections the server has accepted on port, by shutting their
// sockets down (the server still closes them). cpp-httplib waits up to five
// seconds on a connection that a client keeps open for its next request, and
// the browser keeps them open; it offers no way to end them.
void shutDownConnections(int port)
{
    // Each numeric entry is a descriptor of this process; the entries . and .. fail toInt and are
    // skipped.
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    while (const dirent *entry = readdir(dir)) {
        bool ok = false;
        const int fd = QByteArray(entry->d_name).toInt(&ok);
        struct stat info;
        if (!ok || fd == dirfd(dir) || fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) == 0 && local.sin_family == AF_INET
            && ntohs(local.sin_port) == port && local.sin_addr.s_addr == htonl(INADDR_LOOPBACK))
            ::shutdown(fd, SHUT_RDWR);
    }
    closedir(dir);
}

} // namespace

struct PageServer::Impl {
    struct Page {
        QByteArray body;
        QByteArray contentType;
    };

    Mode mode = Mode::Http;
    // Guards pages, headers, refuseHead, requests, lastClientName and stopping, which the test
    // thread and the server's worker threads share.
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    QMap<QString, Page> pages;
    QMap<QString, QList<QPair<QByteArray, QByteArray>>> headers;
    bool refuseHead = false;
    QList<Request> requests;
    QString lastClientName;

    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    // Set by the server thread once listen_after_bind returns; the destructor polls it.
    std::atomic<bool> finished{false};
    int port = -1;

    // Waits unless the server is stopping; false when it is.
    bool pause(std::chrono::milliseconds time)
    {
        std::unique_lock lock(mutex);
        // The wait ends early as soon as the destructor sets stopping.
        wake.wait_for(lock, time, [this] { return stopping; });
        return !stopping;
    }

    void record(const httplib::Request &req)
    {
        Request r;
        r.method = QString::fromStdString(req.method);
        r.path = QString::fromStdString(req.path);
        for (const auto &[name, value] : req.headers)
            r.headers.insert(QString::fromStdString(name).toLower(), QString::fromStdString(value));
        // The certificate is read before the lock is taken, so the OpenSSL calls do not hold up
        // other threads.
        const QString clientName = peerCommonName(req.ssl);
        std::lock_guard lock(mutex);
        requests.append(r);
        lastClientName = clientName;
    }

    void handle(const httplib::Request &req, httplib::Response &res)
    {
        const QString path = QString::fromStdString(req.path);
        bool refuse = false;
        std::optional<Page> page;
        QList<QPair<QByteArray, QByteArray>> extra;
        {
            std::lock_guard lock(mutex);
            refuse = refuseHead;
            if (const auto it = pages.constFind(path); it != pages.constEnd())
                page = *it;
            extra = headers.value(path);
        }
        // The refusal wins over any page or header added for the path.
        if (refuse && req.method == "HEAD") {
            res.status = 405;
            res.set_header("Allow", "GET");
            res.set_content(htmlPage(405, "Method Not Allowed"), "text/html; charset=utf-8");
            return;
        }
        // Extra headers go onto every answer for the path, also 404s and downloads.
        for (const auto &[name, value] : extra)
            res.set_header(name.toStdString(), value.toStdString());
        if (page)
            res.set_content(page->body.toStdString(), page->contentType.toStdString());
        else if (path == QLatin1String("/download/known"))
            download(req, res, false, "known.bin");
        else if (path == QLatin1String("/download/unknown"))
            download(req, res, true, "unknown.bin");
        else if (path == QLatin1String("/download/inline"))
            download(req, res, false, nullptr);
        else {
            res.status = 404;
            res.set_content(htmlPage(404, "Not Found"), "text/html; charset=utf-8");
        }
    }

    void download(const httplib::Request &req, httplib::Response &res, bool chunked, const char *defaultName)
    {
        bool ok = false;
        // A missing, malformed or negative size gives 1024 bytes.
        qint64 size = QByteArray::fromStdString(req.get_param_value("size")).toLongLong(&ok);
        if (!ok || size < 0)
            size = DefaultDownloadSize;
        // The inline download passes no default name and so gets no Content-Disposition even when
        // name is given.
        if (defaultName)
            res.set_header("Content-Disposition",
                           contentDisposition(req.has_param("name") ? req.get_param_value("name") : defaultName)
                               .toStdString());
        if (!chunked) {
            res.set_content(downloadSlice(0, size).toStdString(), "application/octet-stream");
            return;
        }
        // Rounds up: size 10 gives parts of 3, so the provider is called at offsets 0, 3, 6 and 9,
        // sends 3, 3, 3 and 1 bytes, and calls done at offset 10.
        const qint64 part = (size + DownloadParts - 1) / DownloadParts;
        res.set_chunked_content_provider("application/octet-stream",
                                         [this, size, part](size_t offset, httplib::DataSink &sink) {
                                             if (qint64(offset) >= size) {
                                                 sink.done();
                                                 return true;
                                             }
                                             // No pause before the first part; a pause cut short
                                             // by stopping aborts the response.
                                             if (offset > 0 && !pause(PartPause))
                                                 return false;
                                             const QByteArray bytes =
                                                 downloadSlice(offset, std::min(part, size - qint64(offset)));
                                             return sink.write(bytes.constData(), size_t(bytes.size()));
                                         });
    }
};

PageServer::PageServer(Mode mode, const TestPki *pki) : d(std::make_unique<Impl>())
{
    d->mode = mode;
    std::unique_ptr<httplib::Server> server;
    if (mode == Mode::Http) {
        server = std::make_unique<httplib::Server>();
    } else {
        // Without a usable TestPki the HTTPS modes give up, leaving d->server null.
        if (!pki || !pki->isValid()) {
            qWarning() << "PageServer: HTTPS needs a valid TestPki" << (pki ? pki->error() : QString());
            return;
        }
        const std::string certificate = pki->serverCertificate().toStdString();
        const std::string key = pki->serverKey().toStdString();
        const std::string ca = pki->caCertificate().toStdString();
        // With the CA file the TLS handshake demands a client certificate of that CA.
        server = std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str(),
                                                      mode == Mode::HttpsClientCertificate ? ca.c_str() : nullptr);
    }
    // A certificate, key or CA the server does not accept shows up here, and the constructor gives
    // up.
    if (!server->is_valid()) {
        qWarning("PageServer: the server could not be set up (certificate or key not accepted)");
        return;
    }

    Impl *impl = d.get();
    // Unhandled lets routing continue, so every request, whatever its method, is recorded before
    // it is answered.
    server->set_pre_routing_handler([impl](const httplib::Request &req, httplib::Response &) {
        impl->record(req);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // cpp-httplib also routes HEAD to Get handlers, so this one handler serves both.
    server->Get(".*", [impl](const httplib::Request &req, httplib::Response &res) { impl->handle(req, res); });
    // Other methods, and anything else that ends without a body, get a page too.
    server->set_error_handler(httplib::Server::Handler([](const httplib::Request &, httplib::Response &res) {
        // An error response that already has a body, such as the 404 from handle, is left as it
        // is.
        if (res.body.empty())
            res.set_content(htmlPage(res.status, res.status == 404 ? "Not Found" : "Error"),
                            "text/html; charset=utf-8");
    }));

    // Binding before the thread starts gives the port at once, so url() is right as soon as the
    // constructor returns.
    const int bound = server->bind_to_any_port("127.0.0.1");
    if (bound <= 0) {
        qWarning("PageServer: no free port on 127.0.0.1");
        return;
    }
    httplib::Server *srv = server.get();
    d->server = std::move(server);
    d->port = bound;
    d->thread = std::thread([srv, impl] {
        srv->listen_after_bind();
        // Set only after the loop has returned, which tells the destructor that no more
        // connections will be accepted.
        impl->finished = true;
    });
    // The socket already listens, so connections queue from here on; but stop()
    // only takes effect once the server loop has started.
    while (!srv->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

PageServer::~PageServer()
{
    if (!d->server)
        return;
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    // Setting stopping and notifying before stop() makes every paused chunk provider return false
    // at once instead of sleeping out its pauses.
    d->wake.notify_all();
    d->server->stop();
    // Until the server loop has ended, a connection may still be accepted.
    while (!d->finished) {
        // Repeated every 5 ms because a connection accepted meanwhile would keep its worker
        // waiting on the keep-alive timeout.
        shutDownConnections(d->port);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    d->thread.join();
}

bool PageServer::isRunning() const
{
    // False after any failed setup, since only a fully started server is moved into d.
    return d->server != nullptr;
}

int PageServer::port() const
{
    return d->port;
}

QUrl PageServer::url(const QString &path) const
{
    const char *scheme = d->mode == Mode::Http ? "http" : "https";
    // Both HTTPS modes give https; a port of -1 shows up in the address when the server did not
    // start.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(QLatin1String(scheme)).arg(d->port).arg(path));
}

void PageServer::addPage(const QString &path, const QByteArray &body, const QByteArray &contentType)
{
    std::lock_guard lock(d->mutex);
    // A second page for the same path replaces the first.
    d->pages.insert(path, Impl::Page{body, contentType});
}

void PageServer::addHeader(const QString &path, const QByteArray &name, const QByteArray &value)
{
    std::lock_guard lock(d->mutex);
    // Headers accumulate: adding the same name twice sends it twice.
    d->headers[path].append({name, value});
}

void PageServer::setRefuseHead(bool refuse)
{
    std::lock_guard lock(d->mutex);
    d->refuseHead = refuse;
}

QByteArray PageServer::downloadBody(qint64 size)
{
    return downloadSlice(0, size);
}

QList<PageServer::Request> PageServer::requests() const
{
    std::lock_guard lock(d->mutex);
    // A copy taken under the lock, so the caller can read it while requests keep arriving.
    return d->requests;
}

QString PageServer::lastClientCertificateName() const
{
    std::lock_guard lock(d->mutex);
    return d->lastClientName;
}

} // namespace trasovka::test
