#pragma once
// The request and response headers of a page's address, fetched anew. The
// engine does not let the program read the headers of the requests it makes
// itself, so the program repeats the main frame's request (HEAD, or GET when
// the server refuses HEAD, the body thrown away) with the page's user agent
// and language, and reports the headers it sent and the headers it got.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <chrono>

namespace trasovka {

struct ServerHeaders {
    QStringList request;  // "Name=value", in the order sent
    QStringList response; // "Name=value", in the order received
    QString error;        // why nothing came back; empty when it did
};

struct ServerHeadersRequest {
    QUrl url;
    QString userAgent;
    QString acceptLanguage;
    std::chrono::milliseconds timeout{10000};
    // Set by another thread to end the fetch early (an error, nothing fetched).
    const std::atomic<bool> *abort = nullptr;
};

// Blocks until the server answered or the time-out passed; run it off the
// window's thread. Only http and https addresses are fetched; anything else
// (a local file, about:blank) gives two empty lists and no error. Redirects
// are not followed: the headers are those of the address itself.
ServerHeaders fetchServerHeaders(const ServerHeadersRequest &request);

// The text viewer's lines: the request headers, then the response headers,
// each under a title between lines of hyphens.
QStringList serverHeadersText(const QStringList &request, const QStringList &response);

} // namespace trasovka
