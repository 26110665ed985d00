#pragma once
// A loopback web server for the browser tests, serving on 127.0.0.1 from a
// background thread: plain HTTP, HTTPS with a certificate of the test CA, or
// HTTPS that insists on a client certificate of the test CA.
//
// Pages are whatever the test adds. Built in:
//   /download/known?size=N&name=F     N bytes with Content-Length, as an attachment named F
//   /download/unknown?size=N&name=F   N bytes without a length (chunked), in parts with
//                                     pauses so that progress can be seen
//   /download/inline?size=N           N bytes, application/octet-stream, no file name
// A name of "-" leaves the attachment without a file name.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <memory>

namespace trasovka::test {

class TestPki;

class PageServer {
public:
    enum class Mode { Http, Https, HttpsClientCertificate };

    struct Request {
        QString method;
        QString path;
        QMap<QString, QString> headers; // names in lower case
    };

    explicit PageServer(Mode mode = Mode::Http, const TestPki *pki = nullptr);
    ~PageServer();
    PageServer(const PageServer &) = delete;
    PageServer &operator=(const PageServer &) = delete;

    bool isRunning() const;
    int port() const;
    QUrl url(const QString &path) const; // "/x.html" → http(s)://127.0.0.1:port/x.html

    // Serves body at path (GET and HEAD); contentType defaults to UTF-8 HTML.
    void addPage(const QString &path, const QByteArray &body,
                 const QByteArray &contentType = "text/html; charset=utf-8");
    // Extra response headers for one path.
    void addHeader(const QString &path, const QByteArray &name, const QByteArray &value);
    // HEAD requests are answered 405 (as some servers do).
    void setRefuseHead(bool refuse);

    // The bytes the downloads above send for size N: a pattern whose period
    // does not divide the parts, so that a lost or repeated part shows.
    static QByteArray downloadBody(qint64 size);

    QList<Request> requests() const;
    // The common name of the client certificate of the last request, empty
    // when none was sent.
    QString lastClientCertificateName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace trasovka::test
