#include "web/UncachedFetch.h"

#include "app/Error.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QUrl>

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

Q_LOGGING_CATEGORY(lcFetch, "trasovka.web.fetch", QtWarningMsg)

namespace trasovka {

namespace {

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::mutex authoritiesMutex;
QString trustedAuthorities;

QString authoritiesFile()
{
    std::lock_guard lock(authoritiesMutex);
    return trustedAuthorities;
}

bool isHttps(const QString &url)
{
    return url.trimmed().startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
}

// What one transfer knows while curl calls back into it. Nothing here may
// throw: the callbacks run inside curl's C code.
struct Transfer {
    Transfer(const QString &fileName, bool https) : file(fileName), secure(https) {}

    QFile file;
    QByteArray *body = nullptr; // a copy of what goes into the file, when asked for
    bool replyArrived = false; // the final reply's headers (or body) came in
    bool fileFailed = false;
    QString fileError;
    qint64 received = 0;
    bool overLimit = false; // the body went beyond MaxReplyBytes
    // Once a request has gone over https, an answer sent on over plain http
    // could be anyone's.
    bool secure;
    bool downgradeRefused = false;

    // State of the header block being received; redirects and interim replies
    // have blocks of their own that are not the reply.
    long blockStatus = 0;
    bool blockHasLocation = false;
    // The status of the reply itself, once its headers are in.
    long replyStatus = 0;

    bool openFile()
    {
        if (file.isOpen())
            return true;
        if (fileFailed)
            return false;
        // Truncate only now that the server has answered: a request that gets
        // no reply must leave the previous reply in the file.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            fileFailed = true;
            fileError = file.errorString();
            return false;
        }
        return true;
    }

    // False ends the transfer: the file cannot be written, or the body has
    // reached the limit (which is written up to the limit).
    bool write(const char *data, size_t size)
    {
        replyArrived = true;
        if (!openFile())
            return false;
        qint64 keep = qint64(size);
        if (keep > MaxReplyBytes - received) {
            keep = MaxReplyBytes - received;
            overLimit = true;
        }
        if (body)
            body->append(data, qsizetype(keep));
        if (file.write(data, keep) != keep) {
            fileFailed = true;
            fileError = file.errorString();
            return false;
        }
        received += keep;
        return !overLimit;
    }

    // False ends the transfer: a redirect from https to http.
    bool header(const char *data, size_t size)
    {
        const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
        if (line.startsWith("HTTP/")) {
            const QList<QByteArray> parts = line.split(' ');
            blockStatus = parts.size() > 1 ? parts.at(1).toLong() : 0;
            blockHasLocation = false;
        } else if (line.toLower().startsWith("location:")) {
            blockHasLocation = true;
            if (isRedirect()) {
                // A location without a scheme of its own keeps the request's.
                const QString scheme = QUrl(QString::fromLatin1(line.mid(9).trimmed())).scheme().toLower();
                if (secure && scheme == QLatin1String("http")) {
                    downgradeRefused = true;
                    return false;
                }
                if (scheme == QLatin1String("https"))
                    secure = true;
            }
        } else if (line.isEmpty()) {
            const bool interim = blockStatus < 200;
            const bool redirect = isRedirect() && blockHasLocation;
            if (!interim && !redirect) {
                replyArrived = true;
                replyStatus = blockStatus;
            }
        }
        return true;
    }

    bool isRedirect() const { return blockStatus >= 300 && blockStatus < 400 && blockStatus != 304; }
};

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t bytes = size * count;
    return t->write(data, bytes) ? bytes : 0; // a short count makes curl abort
}

size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    const size_t bytes = size * count;
    return static_cast<Transfer *>(user)->header(data, bytes) ? bytes : 0;
}

struct CurlEasyDeleter {
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
struct CurlListDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
struct CurlMultiDeleter {
    void operator()(CURLM *m) const { curl_multi_cleanup(m); }
};

// Runs the transfer to its end, or until abort turns true. The multi interface
// instead of curl_easy_perform: the easy loop waits up to a second between its
// looks at a progress callback, too long for a window that is being closed.
CURLcode perform(CURL *h, const std::atomic<bool> *abort, bool &aborted)
{
    aborted = false;
    std::unique_ptr<CURLM, CurlMultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), h) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;

    CURLcode rc = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            rc = CURLE_RECV_ERROR;
            break;
        }
        if (running == 0) {
            int queued = 0;
            while (CURLMsg *m = curl_multi_info_read(multi.get(), &queued)) {
                if (m->msg == CURLMSG_DONE && m->easy_handle == h)
                    rc = m->data.result;
            }
            break;
        }
        if (abort && abort->load()) {
            aborted = true;
            rc = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_poll(multi.get(), nullptr, 0, AbortCheckMs, nullptr) != CURLM_OK) {
            rc = CURLE_RECV_ERROR;
            break;
        }
    }
    curl_multi_remove_handle(multi.get(), h);
    return rc;
}

[[noreturn]] void throwFileError(const QString &fileName, const QString &reason)
{
    throw FileError(QStringLiteral("Nelze zapsat soubor %1: %2").arg(QDir::toNativeSeparators(fileName), reason));
}

// What the callers are told; arrived as DownloadURL_NOCache gives it.
struct Outcome {
    FetchResult result;
    bool arrived;
    int status = 0;
};

Outcome fetch(const QString &url, const QString &fileName, const FetchTimeouts &timeouts,
              const std::atomic<bool> *abort, QByteArray *reply)
{
    constexpr Outcome noReply{FetchResult::NoReply, false};
    if (abort && abort->load())
        return noReply;
    initCurlOnce();

    std::unique_ptr<CURL, CurlEasyDeleter> curl(curl_easy_init());
    if (!curl)
        return noReply;

    // The request must reach the server even through caching proxies.
    std::unique_ptr<curl_slist, CurlListDeleter> headers(curl_slist_append(nullptr, "Cache-Control: no-cache"));
    if (!headers || !curl_slist_append(headers.get(), "Pragma: no-cache"))
        return noReply;

    Transfer transfer(fileName, isHttps(url));
    transfer.body = reply;
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray authorities = QFile::encodeName(authoritiesFile());
    char errorText[CURL_ERROR_SIZE] = {};

    CURL *h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(h, CURLOPT_USERAGENT, "zevizuv");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    // Only the web services' own schemes; a reply never comes from a local file.
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(h, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    // The proxy comes from the environment (http_proxy, https_proxy, no_proxy),
    // which is what curl does unless told otherwise; its CONNECT reply is not ours.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(timeouts.connectMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(timeouts.totalMs));
    // Time-outs without signals: the program has other threads (the browser engine).
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    if (!authorities.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, authorities.constData());
#if LIBCURL_VERSION_NUM >= 0x075700
    // A name still being resolved must not hold up an abort: the resolver
    // thread is left to end by itself.
    if (abort)
        curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
#endif

    bool aborted = false;
    const CURLcode rc = perform(h, abort, aborted);
    curl.reset();
    headers.reset();

    if (aborted) {
        if (reply)
            reply->clear();
        return noReply;
    }
    if (transfer.fileFailed)
        throwFileError(fileName, transfer.fileError);

    // The URL (and with it the key) stays out of the log.
    if (transfer.downgradeRefused) {
        qCInfo(lcFetch, "redirect from https to http not followed");
        return {FetchResult::Unusable, false};
    }
    if (!transfer.replyArrived) {
        qCInfo(lcFetch, "no reply: %s (%s)", curl_easy_strerror(rc), errorText);
        return noReply;
    }

    // A reply without a body still replaces the previous reply.
    if (!transfer.openFile())
        throwFileError(fileName, transfer.fileError);
    if (!transfer.file.flush())
        throwFileError(fileName, transfer.file.errorString());
    transfer.file.close();

    const int status = int(transfer.replyStatus);
    // A refusal or a failure of the server is that, whatever its body looks
    // like: an error page, or a stale answer a proxy kept.
    if (status >= 400) {
        qCInfo(lcFetch, "reply with HTTP status %d", status);
        return {FetchResult::ErrorStatus, true, status};
    }
    if (transfer.overLimit) {
        qCInfo(lcFetch, "reply cut off after %lld bytes", static_cast<long long>(MaxReplyBytes));
        return {FetchResult::Unusable, true, status};
    }
    if (rc != CURLE_OK) {
        qCInfo(lcFetch, "reply broke off: %s (%s)", curl_easy_strerror(rc), errorText);
        return {FetchResult::Unusable, true, status};
    }
    return {FetchResult::Whole, true, status};
}

} // namespace

bool DownloadURL_NOCache(const QString &url, const QString &fileName)
{
    return DownloadURL_NOCache(url, fileName, FetchTimeouts{});
}

bool DownloadURL_NOCache(const QString &url, const QString &fileName, const FetchTimeouts &timeouts)
{
    return fetch(url, fileName, timeouts, nullptr, nullptr).arrived;
}

bool DownloadURL_NOCache(const QString &url, const QString &fileName, const FetchTimeouts &timeouts,
                         const std::atomic<bool> &abort, QByteArray *reply)
{
    if (reply)
        reply->clear();
    return fetch(url, fileName, timeouts, &abort, reply).arrived;
}

FetchResult FetchReply(const QString &url, const QString &fileName, const FetchTimeouts &timeouts,
                       const std::atomic<bool> &abort, QByteArray &body, int *status)
{
    body.clear();
    const Outcome outcome = fetch(url, fileName, timeouts, &abort, &body);
    if (outcome.result != FetchResult::Whole)
        body.clear();
    if (status)
        *status = outcome.status;
    return outcome.result;
}

QString httpErrorText(int status)
{
    return QStringLiteral("Služba odpověděla chybou HTTP %1.").arg(status);
}

void setTrustedAuthorities(const QString &pemFile)
{
    std::lock_guard lock(authoritiesMutex);
    trustedAuthorities = pemFile;
}

} // namespace trasovka
