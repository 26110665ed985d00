/*
 * Runs a loopback HTTP server, and optionally an HTTPS one, that answers geocoding and distance
 * requests from tables the caller fills in through the setters. Each server listens on its own
 * thread. Every request is first logged by record(); then the registered reply entries answer it
 * by path pattern, and send() shapes a finished body according to a Failure. The tables, the
 * request log, the ports and the stopping flag share one mutex in Impl. pause() waits on a
 * condition variable that stop() signals, so delayed or streaming replies end when the stub stops.
 */
#include "web/stub/ServiceStub.h"

#include "web/stub/StubImpl.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace trasovka {

using namespace stub;

// Waits unless the stub is stopping; false when it is.
bool ServiceStub::Impl::pause(int ms)
{
    // The mutex is held only around the check; wait_for releases it during the wait, so stop() can
    // set stopping meanwhile.
    std::unique_lock lock(mutex);
    // With ms of zero or less there is no wait, but the result still reports a stop already under
    // way.
    if (ms > 0)
        wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    return !stopping;
}

void ServiceStub::Impl::record(const httplib::Request &req)
{
    // The request is converted to Qt types before locking, so the lock covers only the append.
    Request r;
    r.path = QString::fromStdString(req.path);
    r.target = QString::fromStdString(req.target);
    // QMap::insert replaces, so a parameter sent twice keeps only the value inserted last.
    for (const auto &[k, v] : req.params)
        r.query.insert(QString::fromStdString(k), QString::fromStdString(v));
    for (const auto &[k, v] : req.headers)
        r.headers.insert(QString::fromStdString(k).toLower(), QString::fromStdString(v));
    r.time = QDateTime::currentDateTime();
    // The steady clock is monotonic, so intervals between requests are not disturbed by wall-clock
    // changes.
    r.steady = std::chrono::steady_clock::now();
    std::function<void(const Request &)> obs;
    {
        std::lock_guard lock(mutex);
        requests.append(r);
        // The observer is copied under the lock and called after releasing it, so it may call
        // requests() or setRequestObserver() without deadlocking on the non-recursive mutex.
        obs = observer;
    }
    if (obs)
        obs(r);
}

// Coordinates of a distance end: "lat,lng" as such, or a named place.
std::optional<std::pair<double, double>> ServiceStub::Impl::resolve(const QString &end) const
{
    // Blanks are allowed around each number and the comma, with an optional minus and decimal
    // part: " 49.2, 15.88 " gives (49.2, 15.88); an exponent or a leading plus is not matched.
    static const QRegularExpression coords(
        QStringLiteral("^\\s*(-?\\d+(?:\\.\\d+)?)\\s*,\\s*(-?\\d+(?:\\.\\d+)?)\\s*$"));
    const auto m = coords.match(end);
    if (m.hasMatch())
        return std::pair{m.captured(1).toDouble(), m.captured(2).toDouble()};
    // Anything else is taken as a place name; an empty key has nothing to match.
    const QString key = placeKey(end);
    if (key.isEmpty())
        return std::nullopt;
    // Places are scanned in postal-code order and the first whose name key matches and whose
    // coordinates both parse wins; a match with unparsable coordinates is skipped.
    for (const Place &p : places) {
        if (!p.name.isEmpty() && placeKey(p.name) == key) {
            bool okLat = false, okLng = false;
            const double lat = p.lat.toDouble(&okLat), lng = p.lng.toDouble(&okLng);
            if (okLat && okLng)
                return std::pair{lat, lng};
        }
    }
    return std::nullopt;
}

void ServiceStub::Impl::send(const httplib::Request &req, httplib::Response &res, const QByteArray &body, const char *contentType,
          Failure failure, bool secure)
{
    // Each handled failure returns early; None, Slow, ZeroResults, OverQueryLimit and
    // RequestDenied fall through to the plain body at the end.
    if (failure == Failure::HtmlErrorPage) {
        res.status = 500;
        res.set_content(htmlErrorPage().toStdString(), "text/html; charset=UTF-8");
        return;
    }
    if (failure == Failure::ErrorStatus) {
        // errorStatus is read under the mutex because setErrorStatus() may change it from another
        // thread.
        std::lock_guard lock(mutex);
        res.status = errorStatus;
        res.set_content(body.toStdString(), contentType);
        return;
    }
    // Over plain HTTP this case is not taken and the normal reply is sent. req.target keeps path
    // and query, so the same request is repeated on the HTTP port.
    if (failure == Failure::RedirectToHttp && secure) {
        int plainPort;
        {
            std::lock_guard lock(mutex);
            plainPort = port;
        }
        res.set_redirect("http://127.0.0.1:" + std::to_string(plainPort) + req.target);
        return;
    }
    if (failure == Failure::EmptyBody) {
        res.set_content(std::string(), contentType);
        return;
    }
    if (failure == Failure::Malformed) {
        // A content type containing "xml" selects the XML breakage, any other the JSON one.
        res.set_content(malformed(body, QByteArray(contentType).contains("xml")).toStdString(), contentType);
        return;
    }
    if (failure == Failure::HugeBody) {
        res.set_content((body + QByteArray(HugePaddingBytes, ' ')).toStdString(), contentType);
        return;
    }
    if (failure == Failure::SlowDrip || failure == Failure::EndlessStream) {
        // Without a length, in chunks: the reply could go on for ever.
        auto text = std::make_shared<std::string>(body.toStdString());
        const bool drip = failure == Failure::SlowDrip;
        // offset counts bytes already written. Drip: a 200-byte body goes out as 64, 64, 64 and 8
        // bytes, 25 ms apart, then one blank per call. Endless: the whole body in one write, then
        // 64 KiB of blanks per call.
        res.set_chunked_content_provider(contentType, [this, text, drip](size_t offset, httplib::DataSink &sink) {
            // Returning false ends the provider, so stop() cuts the stream short.
            if (drip && !pause(DripMs))
                return false;
            if (offset < text->size()) {
                const size_t left = text->size() - offset;
                const size_t n = drip ? std::min<size_t>(DripBytes, left) : left;
                return sink.write(text->data() + offset, n);
            }
            if (drip)
                return sink.write(" ", 1);
            static const std::string blanks(64 * 1024, ' ');
            // pause(1) lets a stop end the endless stream too.
            return pause(1) && sink.write(blanks.data(), blanks.size());
        });
        return;
    }
    if (failure == Failure::Broken) {
        // The promised length is never delivered: half the body, then the
        // provider gives up and the server drops the connection.
        auto text = std::make_shared<std::string>(body.toStdString());
        // For a 101-byte body the header promises 101 bytes and 50 arrive.
        res.set_content_provider(text->size(), contentType,
                                 [text](size_t, size_t, httplib::DataSink &sink) {
                                     sink.write(text->data(), text->size() / 2);
                                     return false;
                                 });
        return;
    }
    res.set_content(body.toStdString(), contentType);
}

// One element of a distance reply: between two exact end texts.
ServiceStub::Element ServiceStub::Impl::element(const QString &origin, const QString &destination, Failure *failure) const
{
    // Every table is keyed by the ordered pair, so settings for (A, B) do not apply to (B, A). The
    // failure goes back to the caller even for an OK element; only ZeroResults changes the element
    // here.
    const Pair key{origin, destination};
    *failure = distanceFailures.value(key, Failure::None);
    if (*failure == Failure::ZeroResults)
        return {QStringLiteral("ZERO_RESULTS"), 0, QString()};
    if (distanceTexts.contains(key)) {
        const QString text = distanceTexts.value(key);
        // The text is kept verbatim and metres are estimated from it.
        return {QStringLiteral("OK"), metresOfText(text), text};
    }
    std::optional<double> km;
    // An explicit distance takes precedence over any coordinates.
    if (distances.contains(key)) {
        km = distances.value(key);
    } else {
        const auto from = resolve(origin), to = resolve(destination);
        if (from && to)
            km = greatCircleKm(from->first, from->second, to->first, to->second) * RoadFactor;
    }
    if (!km)
        return {QStringLiteral("NOT_FOUND"), 0, QString()};
    // Kilometres are rounded to whole metres: 12.3456 km gives 12346.
    return {QStringLiteral("OK"), int(std::lround(*km * 1000.0)), QString()};
}

void ServiceStub::Impl::route(httplib::Server &srv, bool secure)
{
    // The pre-routing hook logs every request, even to unknown paths, and returns Unhandled so
    // routing goes on.
    srv.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &) {
        record(req);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Both servers register the same entries; only the secure flag passed to each answer differs.
    for (const stub::ReplyEntry *entry : stub::replyEntries()) {
        srv.Get(entry->pathPattern, [this, secure, entry](const httplib::Request &req, httplib::Response &res) {
            entry->answer(*this, req, res, secure);
        });
    }
    srv.Get("/redirect", [](const httplib::Request &req, httplib::Response &res) {
        res.set_redirect(req.get_param_value("to"));
    });
}

// Binds and runs srv on its own thread; the bound port, or -1.
int ServiceStub::Impl::serve(httplib::Server &srv, int wanted, std::thread &thread)
{
    const std::string host = "127.0.0.1";
    // Port 0 lets the system pick a free port and reports it; otherwise the wanted port, or -1 if
    // it cannot be bound.
    const int bound = wanted == 0 ? srv.bind_to_any_port(host) : (srv.bind_to_port(host, wanted) ? wanted : -1);
    if (bound <= 0)
        return -1;
    // The thread refers to srv, so srv must live until the thread is joined; stop() joins before
    // resetting.
    thread = std::thread([&srv] { srv.listen_after_bind(); });
    // The socket already listens, so connections queue from here on; but
    // stop() only takes effect once the server loop has started.
    while (!srv.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return bound;
}

// A self-signed certificate for 127.0.0.1; false when openssl cannot make one.
bool ServiceStub::Impl::makeCertificate()
{
    // The certificate is made once and reused by later startHttps() calls.
    if (certificateDir)
        return true;
    // The directory, with the key and certificate, is removed when the QTemporaryDir is destroyed.
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid())
        return false;
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // -nodes leaves the key unencrypted so the server can load it without a passphrase; the
    // subjectAltName entry lets clients match the IP address.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"),
                   dir->filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                   dir->filePath(QStringLiteral("certificate.pem"))});
    // This fails when openssl cannot start, runs past 30 s, crashes or exits non-zero.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
        return false;
    // The directory is kept only on success, so a failed attempt is deleted and the next call
    // tries again.
    certificateDir = std::move(dir);
    return true;
}

ServiceStub::ServiceStub() : d(std::make_unique<Impl>()) {}

ServiceStub::~ServiceStub()
{
    stop();
}

int ServiceStub::start(int port)
{
    // A second call returns the existing port instead of starting another server.
    if (d->server)
        return d->port;

    auto server = std::make_unique<httplib::Server>();
    // Routes are attached before binding, so the first queued connection already finds them.
    d->route(*server, false);
    {
        std::lock_guard lock(d->mutex);
        // Clears the flag a previous stop() left set; otherwise every pause() would return false
        // at once.
        d->stopping = false;
    }
    const int bound = Impl::serve(*server, port, d->thread);
    // On failure the new server is discarded and d->server stays null, so isRunning() stays false.
    if (bound <= 0)
        return -1;
    d->server = std::move(server);
    std::lock_guard lock(d->mutex);
    // The port is written under the mutex because port() and the redirect in send() read it from
    // server threads.
    d->port = bound;
    return bound;
}

int ServiceStub::startHttps(int port)
{
    if (d->tlsServer)
        return d->tlsPort;
    if (!d->makeCertificate())
        return -1;
    // encodeName gives the local 8-bit path that the C file calls of the TLS library expect.
    const QByteArray certificate = QFile::encodeName(certificateFile());
    const QByteArray key = QFile::encodeName(d->certificateDir->filePath(QStringLiteral("key.pem")));
    auto server = std::make_unique<httplib::SSLServer>(certificate.constData(), key.constData());
    // is_valid() is false when the certificate or key cannot be loaded.
    if (!server->is_valid())
        return -1;
    d->route(*server, true);
    {
        std::lock_guard lock(d->mutex);
        d->stopping = false;
    }
    const int bound = Impl::serve(*server, port, d->tlsThread);
    if (bound <= 0)
        return -1;
    d->tlsServer = std::move(server);
    d->tlsPort = bound;
    return bound;
}

void ServiceStub::stop()
{
    if (!d->server && !d->tlsServer)
        return;
    {
        std::lock_guard lock(d->mutex);
        // Set before notifying and before stopping the servers, so woken pauses and streaming
        // providers see it and quit.
        d->stopping = true;
    }
    d->wake.notify_all();
    // Both servers are told to stop before either thread is joined.
    for (auto *srv : {d->server.get(), d->tlsServer.get()})
        if (srv)
            srv->stop();
    if (d->thread.joinable())
        d->thread.join();
    if (d->tlsThread.joinable())
        d->tlsThread.join();
    // Servers are destroyed only after their threads are joined, since those threads use them.
    d->server.reset();
    d->tlsServer.reset();
    std::lock_guard lock(d->mutex);
    d->port = -1;
    d->tlsPort = -1;
}

bool ServiceStub::isRunning() const
{
    return d->server != nullptr || d->tlsServer != nullptr;
}

int ServiceStub::port() const
{
    std::lock_guard lock(d->mutex);
    return d->port;
}

int ServiceStub::httpsPort() const
{
    return d->tlsPort;
}

QString ServiceStub::httpsBaseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(d->tlsPort);
}

ServiceSettings ServiceStub::httpsSettings(const QString &apiKey) const
{
    ServiceSettings s;
    s.geocodingUrl = httpsBaseUrl() + QStringLiteral("/maps/api/geocode/xml");
    s.distanceMatrixUrl = httpsBaseUrl() + QStringLiteral("/maps/api/distancematrix/json");
    s.apiKey = apiKey;
    return s;
}

QString ServiceStub::certificateFile() const
{
    // Empty until startHttps() has made a certificate.
    return d->certificateDir ? d->certificateDir->filePath(QStringLiteral("certificate.pem")) : QString();
}

QString ServiceStub::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

ServiceSettings ServiceStub::settings(const QString &apiKey) const
{
    ServiceSettings s;
    s.geocodingUrl = baseUrl() + QStringLiteral("/maps/api/geocode/xml");
    s.distanceMatrixUrl = baseUrl() + QStringLiteral("/maps/api/distancematrix/json");
    s.apiKey = apiKey;
    return s;
}

ServiceSettings ServiceStub::osrmSettings() const
{
    ServiceSettings s;
    s.geocodingUrl = baseUrl() + QStringLiteral("/maps/api/geocode/xml");
    s.distanceProvider = QStringLiteral("osrm");
    // The distance URL is the bare base URL, and no key is set.
    s.distanceMatrixUrl = baseUrl();
    return s;
}

void ServiceStub::setPlace(const QString &psc, const QString &lat, const QString &lng, const QString &name)
{
    std::lock_guard lock(d->mutex);
    // The code is normalised first, so "674 01" and "67401" name the same entry; a later call
    // replaces an earlier one.
    d->places.insert(normalisedPsc(psc), Impl::Place{lat, lng, name});
}

void ServiceStub::setFailure(const QString &psc, Failure failure)
{
    std::lock_guard lock(d->mutex);
    // None removes the entry, so the table holds only real failures.
    if (failure == Failure::None)
        d->failures.remove(normalisedPsc(psc));
    else
        d->failures.insert(normalisedPsc(psc), failure);
}

QString ServiceStub::loadPlaces(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(fileName, f.errorString());
    // Only these failures can be set from a file; HugeBody, SlowDrip and the others cannot.
    static const QMap<QString, Failure> failureNames{
        {QStringLiteral("ZERO_RESULTS"), Failure::ZeroResults},
        {QStringLiteral("OVER_QUERY_LIMIT"), Failure::OverQueryLimit},
        {QStringLiteral("REQUEST_DENIED"), Failure::RequestDenied},
        {QStringLiteral("HTML_ERROR"), Failure::HtmlErrorPage},
        {QStringLiteral("HTTP_ERROR"), Failure::ErrorStatus},
        {QStringLiteral("SLOW"), Failure::Slow},
        {QStringLiteral("BROKEN"), Failure::Broken},
    };
    int lineNo = 0;
    while (!f.atEnd()) {
        // Blank and comment lines are counted too, so messages give the line's place in the file.
        ++lineNo;
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A missing column comes back empty from value().
        const QStringList cols = line.split(QLatin1Char('\t'));
        const QString psc = cols.value(0).trimmed();
        const QString what = cols.value(1).trimmed();
        if (psc.isEmpty() || what.isEmpty())
            return QStringLiteral("%1:%2: expected psc<TAB>lat,lng").arg(fileName).arg(lineNo);
        // "67401<TAB>SLOW" sets a failure, not a place.
        if (failureNames.contains(what)) {
            setFailure(psc, failureNames.value(what));
            continue;
        }
        // "49.2,15.88" splits in two; a lone "49.2" is rejected. The numbers are not checked here
        // and go into replies as written.
        const QStringList latLng = what.split(QLatin1Char(','));
        if (latLng.size() != 2)
            return QStringLiteral("%1:%2: expected lat,lng or a failure name").arg(fileName).arg(lineNo);
        setPlace(psc, latLng.at(0).trimmed(), latLng.at(1).trimmed(), cols.value(2).trimmed());
    }
    return QString();
}

void ServiceStub::setDistance(const QString &origin, const QString &destination, double km)
{
    std::lock_guard lock(d->mutex);
    // One direction only; setting the same pair again replaces the distance.
    d->distances.insert({origin, destination}, km);
}

void ServiceStub::setDistanceText(const QString &origin, const QString &destination, const QString &text)
{
    std::lock_guard lock(d->mutex);
    d->distanceTexts.insert({origin, destination}, text);
}

void ServiceStub::setDistanceFailure(const QString &origin, const QString &destination, Failure failure)
{
    std::lock_guard lock(d->mutex);
    // As in setFailure(), None removes the pair's entry.
    if (failure == Failure::None)
        d->distanceFailures.remove({origin, destination});
    else
        d->distanceFailures.insert({origin, destination}, failure);
}

void ServiceStub::setReplyDelay(int ms)
{
    std::lock_guard lock(d->mutex);
    d->replyDelay = ms;
}

void ServiceStub::setSlowDelay(int ms)
{
    std::lock_guard lock(d->mutex);
    d->slowDelay = ms;
}

void ServiceStub::setErrorStatus(int status)
{
    std::lock_guard lock(d->mutex);
    d->errorStatus = status;
}

QList<ServiceStub::Request> ServiceStub::requests() const
{
    std::lock_guard lock(d->mutex);
    // Returns a copy taken under the lock, so the caller is unaffected by later requests.
    return d->requests;
}

void ServiceStub::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->requests.clear();
}

void ServiceStub::setRequestObserver(std::function<void(const Request &)> observer)
{
    std::lock_guard lock(d->mutex);
    d->observer = std::move(observer);
}

} // namespace trasovka
