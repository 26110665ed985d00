#include "browser/ServerHeaders.h"

#include <QByteArray>
#include <QStringDecoder>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace trasovka {

namespace {

// The body of a GET is only waited through, never kept; a server that sends
// more than this is not waited on any longer (its headers are in already).
constexpr qint64 MaxDiscardedBody = 4 * 1024 * 1024;

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Header bytes are Latin-1 by the letter of HTTP, but servers put UTF-8 into
// file names and the like; Latin-1 is the fallback that never loses a byte.
QString headerText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

QString headerEntry(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return {};
    return headerText(line.left(colon).trimmed()) + u'=' + headerText(line.mid(colon + 1).trimmed());
}

bool isContinuation(const QByteArray &line)
{
    return !line.isEmpty() && (line.front() == ' ' || line.front() == '\t');
}

// One request and what came back, filled in by curl's callbacks. Nothing here
// may throw: the callbacks run inside curl's C code.
struct Exchange {
    QStringList request;
    QStringList response;
    bool responseComplete = false; // the final reply's header block ended
    long blockStatus = 0;
    qint64 bodyBytes = 0;

    // What curl sends may reach the debug callback in pieces.
    QByteArray sentPending;
    bool expectRequestLine = true;
    bool skippingSentBlock = false;

    void sent(const char *data, size_t size)
    {
        sentPending.append(data, qsizetype(size));
        qsizetype end;
        while ((end = sentPending.indexOf('\n')) >= 0) {
            const QByteArray line = sentPending.left(end).trimmed();
            sentPending.remove(0, end + 1);
            sentLine(line);
        }
    }

    void sentLine(const QByteArray &line)
    {
        if (expectRequestLine) {
            if (line.isEmpty())
                return;
            expectRequestLine = false;
            // A proxy's CONNECT is curl's own business, not the page's request.
            skippingSentBlock = line.startsWith("CONNECT ");
            if (!skippingSentBlock)
                request.clear(); // only the last request made counts
            return;
        }
        if (line.isEmpty()) {
            expectRequestLine = true;
            return;
        }
        if (skippingSentBlock)
            return;
        if (isContinuation(line) && !request.isEmpty())
            request.last() += u' ' + headerText(line.trimmed());
        else if (const QString entry = headerEntry(line); !entry.isEmpty())
            request.append(entry);
    }

    void received(const char *data, size_t size)
    {
        const QByteArray raw(data, qsizetype(size));
        const QByteArray line = raw.trimmed();
        if (line.startsWith("HTTP/")) {
            // A new block: an interim reply (100 Continue) is replaced by the
            // one that follows it.
            const QList<QByteArray> parts = line.split(' ');
            blockStatus = parts.size() > 1 ? parts.at(1).toLong() : 0;
            response.clear();
            responseComplete = false;
        } else if (line.isEmpty()) {
            if (blockStatus >= 200)
                responseComplete = true;
        } else if (isContinuation(raw) && !response.isEmpty()) {
            response.last() += u' ' + headerText(line);
        } else if (const QString entry = headerEntry(line); !entry.isEmpty()) {
            response.append(entry);
        }
    }
};

int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    if (type == CURLINFO_HEADER_OUT)
        static_cast<Exchange *>(user)->sent(data, size);
    return 0; // everything else curl would tell is dropped: nothing is logged
}

size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    static_cast<Exchange *>(user)->received(data, size * count);
    return size * count;
}

size_t onBody(char *, size_t size, size_t count, void *user)
{
    auto *exchange = static_cast<Exchange *>(user);
    const size_t bytes = size * count;
    exchange->bodyBytes += qint64(bytes);
    return exchange->bodyBytes > MaxDiscardedBody ? 0 : bytes; // a short count makes curl stop
}

struct CurlEasyDeleter {
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
struct CurlListDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

struct Attempt {
    Exchange exchange;
    CURLcode rc = CURLE_OK;
    QString error;
};

// Ends the transfer once the caller asked to stop.
int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *abort = static_cast<const std::atomic<bool> *>(user);
    return abort && abort->load() ? 1 : 0;
}

Attempt perform(const ServerHeadersRequest &request, bool head, std::chrono::milliseconds timeout)
{
    Attempt attempt;
    std::unique_ptr<CURL, CurlEasyDeleter> curl(curl_easy_init());
    if (!curl) {
        attempt.rc = CURLE_FAILED_INIT;
        attempt.error = QString::fromLatin1(curl_easy_strerror(attempt.rc));
        return attempt;
    }

    const QByteArray url = request.url.toEncoded(QUrl::RemoveFragment);
    const QByteArray userAgent = request.userAgent.toUtf8();
    std::unique_ptr<curl_slist, CurlListDeleter> headers;
    if (!request.acceptLanguage.isEmpty()) {
        const QByteArray line = "Accept-Language: " + request.acceptLanguage.toUtf8();
        headers.reset(curl_slist_append(nullptr, line.constData()));
    }
    char errorText[CURL_ERROR_SIZE] = {};
    const long timeoutMs = std::max<long>(1, long(timeout.count()));

    CURL *h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(h, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    // The headers asked for are those of the address itself.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    if (head)
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    else
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    if (!userAgent.isEmpty())
        curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.constData());
    if (headers)
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    // Time-outs without signals: the program has other threads (the browser engine).
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    // The debug callback is the only place where curl shows the request as
    // sent; it receives all of curl's talk, and keeps only that.
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &attempt.exchange);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &attempt.exchange);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &attempt.exchange);
    if (request.abort) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, request.abort);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    // Certificates are checked as curl does by default, against the system's
    // authorities; a server the system does not trust gets no request.

    attempt.rc = curl_easy_perform(h);
    if (attempt.rc != CURLE_OK) {
        attempt.error = errorText[0] ? QString::fromLocal8Bit(errorText).trimmed()
                                     : QString::fromLatin1(curl_easy_strerror(attempt.rc));
    }
    return attempt;
}

// A server that mishandles HEAD may drop the connection or answer garbage
// where a GET works. (The scheme is known to be http or https here, so an
// unsupported protocol is an answer that is no HTTP at all.)
bool mayRetryWithGet(const Attempt &head)
{
    if (head.exchange.responseComplete)
        return head.exchange.blockStatus == 405 || head.exchange.blockStatus == 501;
    switch (head.rc) {
    case CURLE_GOT_NOTHING:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return true;
    default:
        return false;
    }
}

ServerHeaders result(const Attempt &attempt)
{
    // Once the final header block is in, what happens to the body (cut off at
    // the cap, a time-out while it trickles in) does not matter.
    if (attempt.exchange.responseComplete)
        return {attempt.exchange.request, attempt.exchange.response, {}};
    const QString reason = attempt.error.isEmpty() ? QString::fromLatin1(curl_easy_strerror(attempt.rc)) : attempt.error;
    return {{}, {}, QStringLiteral("Hlavičky serveru nelze načíst: %1").arg(reason)};
}

} // namespace

ServerHeaders fetchServerHeaders(const ServerHeadersRequest &request)
{
    const QString scheme = request.url.scheme().toLower();
    if (!request.url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    initCurlOnce();

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + request.timeout;

    const Attempt head = perform(request, true, request.timeout);
    if (!mayRetryWithGet(head) || (request.abort && request.abort->load()))
        return result(head);

    // Both requests together keep to the one time-out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return result(perform(request, false, std::max(left, std::chrono::milliseconds(1))));
}

QStringList serverHeadersText(const QStringList &request, const QStringList &response)
{
    const QString rule(26, u'-');
    QStringList lines;
    lines << rule << QStringLiteral("Request headers : ") << rule;
    lines += request;
    lines << QString() << rule << QStringLiteral("Response headers : ") << rule;
    lines += response;
    return lines;
}

} // namespace trasovka
