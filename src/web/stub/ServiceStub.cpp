#include "web/stub/ServiceStub.h"

#include "app/TextHelpers.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <httplib.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace trasovka {

namespace {

QString normalisedPsc(const QString &psc)
{
    QString s = psc;
    s.remove(QLatin1Char(' '));
    return s.trimmed();
}

// Place names are matched the way the program writes them into requests:
// folded, any case, '+' or blank alike.
QString placeKey(const QString &name)
{
    QString s = FoldDiacritics(name.section(QLatin1Char(','), 0, 0)).toLower();
    s.replace(QLatin1Char('+'), QLatin1Char(' '));
    return s.simplified();
}

QString xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString jsonEscaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString formattedPsc(const QString &psc)
{
    return psc.size() == 5 ? psc.left(3) + QLatin1Char(' ') + psc.mid(3) : psc;
}

QString durationText(int seconds)
{
    const int minutes = qMax(1, (seconds + 30) / 60);
    const auto mins = [](int m) { return QStringLiteral("%1 %2").arg(m).arg(m == 1 ? "min" : "mins"); };
    if (minutes < 60)
        return mins(minutes);
    const int hours = minutes / 60;
    const QString h = QStringLiteral("%1 %2").arg(hours).arg(hours == 1 ? "hour" : "hours");
    return minutes % 60 ? h + QLatin1Char(' ') + mins(minutes % 60) : h;
}

// The metres a display text stands for, roughly: for the "value" beside a
// text that a test has set.
int metresOfText(const QString &text)
{
    QString number = text.section(QLatin1Char(' '), 0, 0);
    number.remove(QLatin1Char(','));
    const double value = number.toDouble();
    return int(std::lround(text.endsWith(QLatin1String(" km")) ? value * 1000.0 : value));
}

QByteArray htmlErrorPage()
{
    return QByteArrayLiteral("<!DOCTYPE html>\n<html lang=en>\n  <meta charset=utf-8>\n"
                             "  <title>Error 500 (Server Error)!!1</title>\n"
                             "  <p><b>500.</b> <ins>That\xe2\x80\x99s an error.</ins>\n"
                             "  <p>There was an error. Please try again later. "
                             "<ins>That\xe2\x80\x99s all we know.</ins>\n</html>\n");
}

// The reply with its syntax broken, the rest of it as it was.
QByteArray malformed(QByteArray body, bool xml)
{
    if (xml) {
        body.replace("   </location>\n", "");
        return body;
    }
    const qsizetype end = body.lastIndexOf('}');
    return end < 0 ? body : body.left(end) + body.mid(end + 1);
}

QString failureStatus(ServiceStub::Failure failure)
{
    switch (failure) {
    case ServiceStub::Failure::ZeroResults: return QStringLiteral("ZERO_RESULTS");
    case ServiceStub::Failure::OverQueryLimit: return QStringLiteral("OVER_QUERY_LIMIT");
    case ServiceStub::Failure::RequestDenied: return QStringLiteral("REQUEST_DENIED");
    default: return QStringLiteral("OK");
    }
}

QString failureMessage(ServiceStub::Failure failure)
{
    switch (failure) {
    case ServiceStub::Failure::OverQueryLimit:
        return QStringLiteral("You have exceeded your daily request quota for this API.");
    case ServiceStub::Failure::RequestDenied: return QStringLiteral("The provided API key is invalid.");
    default: return QString();
    }
}

} // namespace

struct ServiceStub::Impl {
    struct Place {
        QString lat, lng, name;
    };
    using Pair = QPair<QString, QString>;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    QMap<QString, Place> places; // by postal code without blanks
    QMap<QString, Failure> failures;
    QMap<Pair, double> distances;
    QMap<Pair, QString> distanceTexts;
    QMap<Pair, Failure> distanceFailures;
    int replyDelay = 0;
    int slowDelay = 3000;
    QList<Request> requests;
    std::function<void(const Request &)> observer;

    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = -1;
    std::unique_ptr<httplib::Server> tlsServer;
    std::thread tlsThread;
    int tlsPort = -1;
    std::unique_ptr<QTemporaryDir> certificateDir;

    // Waits unless the stub is stopping; false when it is.
    bool pause(int ms)
    {
        std::unique_lock lock(mutex);
        if (ms > 0)
            wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
        return !stopping;
    }

    void record(const httplib::Request &req)
    {
        Request r;
        r.path = QString::fromStdString(req.path);
        r.target = QString::fromStdString(req.target);
        for (const auto &[k, v] : req.params)
            r.query.insert(QString::fromStdString(k), QString::fromStdString(v));
        for (const auto &[k, v] : req.headers)
            r.headers.insert(QString::fromStdString(k).toLower(), QString::fromStdString(v));
        r.time = QDateTime::currentDateTime();
        r.steady = std::chrono::steady_clock::now();
        std::function<void(const Request &)> obs;
        {
            std::lock_guard lock(mutex);
            requests.append(r);
            obs = observer;
        }
        if (obs)
            obs(r);
    }

    // Coordinates of a distance end: "lat,lng" as such, or a named place.
    std::optional<std::pair<double, double>> resolve(const QString &end) const
    {
        static const QRegularExpression coords(
            QStringLiteral("^\\s*(-?\\d+(?:\\.\\d+)?)\\s*,\\s*(-?\\d+(?:\\.\\d+)?)\\s*$"));
        const auto m = coords.match(end);
        if (m.hasMatch())
            return std::pair{m.captured(1).toDouble(), m.captured(2).toDouble()};
        const QString key = placeKey(end);
        if (key.isEmpty())
            return std::nullopt;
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

    void send(const httplib::Request &req, httplib::Response &res, const QByteArray &body, const char *contentType,
              Failure failure, bool secure)
    {
        if (failure == Failure::HtmlErrorPage) {
            res.status = 500;
            res.set_content(htmlErrorPage().toStdString(), "text/html; charset=UTF-8");
            return;
        }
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
            res.set_chunked_content_provider(contentType, [this, text, drip](size_t offset, httplib::DataSink &sink) {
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
                return pause(1) && sink.write(blanks.data(), blanks.size());
            });
            return;
        }
        if (failure == Failure::Broken) {
            // The promised length is never delivered: half the body, then the
            // provider gives up and the server drops the connection.
            auto text = std::make_shared<std::string>(body.toStdString());
            res.set_content_provider(text->size(), contentType,
                                     [text](size_t, size_t, httplib::DataSink &sink) {
                                         sink.write(text->data(), text->size() / 2);
                                         return false;
                                     });
            return;
        }
        res.set_content(body.toStdString(), contentType);
    }

    // A free-form address (the store place) names a place instead of a code.
    std::optional<Place> placeNamed(QString text) const
    {
        text.replace(QLatin1Char('+'), QLatin1Char(' '));
        const QString wanted = FoldDiacritics(text).simplified();
        if (wanted.isEmpty())
            return std::nullopt;
        for (const Place &p : places)
            if (!p.name.isEmpty() && FoldDiacritics(p.name).simplified().compare(wanted, Qt::CaseInsensitive) == 0)
                return p;
        return std::nullopt;
    }

    void geocode(const httplib::Request &req, httplib::Response &res, bool secure)
    {
        const QString address = QString::fromStdString(req.get_param_value("address"));
        const QString psc = normalisedPsc(address.section(QLatin1Char(','), 0, 0));
        QString name = address.section(QLatin1Char(','), 1);
        name.replace(QLatin1Char('+'), QLatin1Char(' '));

        std::optional<Place> place;
        Failure failure = Failure::None;
        int delay;
        {
            std::lock_guard lock(mutex);
            if (places.contains(psc))
                place = places.value(psc);
            else
                place = placeNamed(address.section(QLatin1Char(','), 0, 0));
            failure = failures.value(psc, Failure::None);
            delay = replyDelay + (failure == Failure::Slow ? slowDelay : 0);
        }
        if (!pause(delay))
            return;

        QByteArray body;
        if (failure == Failure::ZeroResults || failure == Failure::OverQueryLimit || failure == Failure::RequestDenied) {
            body = geocodeXml(failureStatus(failure), QString(), QString(), QString(), failureMessage(failure));
        } else if (!place) {
            body = geocodeXml(QStringLiteral("ZERO_RESULTS"), QString(), QString(), QString());
        } else {
            const QString placeName = place->name.isEmpty() ? name.trimmed() : place->name;
            QString formatted = formattedPsc(psc);
            if (!placeName.isEmpty())
                formatted += QLatin1Char(' ') + placeName;
            body = geocodeXml(QStringLiteral("OK"), formatted + QStringLiteral(", Czechia"), place->lat, place->lng);
        }
        send(req, res, body, "application/xml; charset=UTF-8", failure, secure);
    }

    // One element of a distance reply: between two exact end texts.
    Element element(const QString &origin, const QString &destination, Failure *failure) const
    {
        const Pair key{origin, destination};
        *failure = distanceFailures.value(key, Failure::None);
        if (*failure == Failure::ZeroResults)
            return {QStringLiteral("ZERO_RESULTS"), 0, QString()};
        if (distanceTexts.contains(key)) {
            const QString text = distanceTexts.value(key);
            return {QStringLiteral("OK"), metresOfText(text), text};
        }
        std::optional<double> km;
        if (distances.contains(key)) {
            km = distances.value(key);
        } else {
            const auto from = resolve(origin), to = resolve(destination);
            if (from && to)
                km = greatCircleKm(from->first, from->second, to->first, to->second) * RoadFactor;
        }
        if (!km)
            return {QStringLiteral("NOT_FOUND"), 0, QString()};
        return {QStringLiteral("OK"), int(std::lround(*km * 1000.0)), QString()};
    }

    void distance(const httplib::Request &req, httplib::Response &res, bool secure)
    {
        // Several ends are separated by '|', as the service takes them.
        const QStringList origins = QString::fromStdString(req.get_param_value("origins")).split(QLatin1Char('|'));
        const QStringList destinations =
            QString::fromStdString(req.get_param_value("destinations")).split(QLatin1Char('|'));

        // The reply's own failure is the first that is not an element's.
        Failure failure = Failure::None;
        bool slow = false;
        QList<Element> elements;
        {
            std::lock_guard lock(mutex);
            for (const QString &origin : origins) {
                for (const QString &destination : destinations) {
                    Failure own;
                    elements.append(element(origin, destination, &own));
                    slow = slow || own == Failure::Slow;
                    if (failure == Failure::None && own != Failure::ZeroResults)
                        failure = own;
                }
            }
        }
        const int delay = replyDelay + (slow ? slowDelay : 0);
        if (!pause(delay))
            return;

        QByteArray body;
        QString status;
        QString message;
        if (origins.size() > MaxMatrixEnds || destinations.size() > MaxMatrixEnds) {
            status = QStringLiteral("MAX_DIMENSIONS_EXCEEDED");
            message = QStringLiteral("The number of origins or destinations exceeds the maximum allowed.");
        } else if (elements.size() > MaxMatrixElements) {
            status = QStringLiteral("MAX_ELEMENTS_EXCEEDED");
            message = QStringLiteral("The product of origins and destinations exceeds the maximum allowed.");
        } else if (failure == Failure::OverQueryLimit || failure == Failure::RequestDenied) {
            status = failureStatus(failure);
            message = failureMessage(failure);
        }
        if (!status.isEmpty()) {
            body = QStringLiteral("{\n"
                                  "   \"destination_addresses\" : [],\n"
                                  "   \"error_message\" : \"%1\",\n"
                                  "   \"origin_addresses\" : [],\n"
                                  "   \"rows\" : [],\n"
                                  "   \"status\" : \"%2\"\n"
                                  "}\n")
                       .arg(message, status)
                       .toUtf8();
        } else {
            body = distanceMatrixJson(origins, destinations, elements);
        }
        send(req, res, body, "application/json; charset=UTF-8", failure, secure);
    }

    void route(httplib::Server &srv, bool secure)
    {
        srv.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &) {
            record(req);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        srv.Get(R"(.*/geocode/xml)", [this, secure](const httplib::Request &req, httplib::Response &res) {
            geocode(req, res, secure);
        });
        srv.Get(R"(.*/distancematrix/json)", [this, secure](const httplib::Request &req, httplib::Response &res) {
            distance(req, res, secure);
        });
        srv.Get("/redirect", [](const httplib::Request &req, httplib::Response &res) {
            res.set_redirect(req.get_param_value("to"));
        });
    }

    // Binds and runs srv on its own thread; the bound port, or -1.
    static int serve(httplib::Server &srv, int wanted, std::thread &thread)
    {
        const std::string host = "127.0.0.1";
        const int bound = wanted == 0 ? srv.bind_to_any_port(host) : (srv.bind_to_port(host, wanted) ? wanted : -1);
        if (bound <= 0)
            return -1;
        thread = std::thread([&srv] { srv.listen_after_bind(); });
        // The socket already listens, so connections queue from here on; but
        // stop() only takes effect once the server loop has started.
        while (!srv.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return bound;
    }

    // A self-signed certificate for 127.0.0.1; false when openssl cannot make one.
    bool makeCertificate()
    {
        if (certificateDir)
            return true;
        auto dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid())
            return false;
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"),
                       dir->filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                       dir->filePath(QStringLiteral("certificate.pem"))});
        if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
            return false;
        certificateDir = std::move(dir);
        return true;
    }
};

ServiceStub::ServiceStub() : d(std::make_unique<Impl>()) {}

ServiceStub::~ServiceStub()
{
    stop();
}

int ServiceStub::start(int port)
{
    if (d->server)
        return d->port;

    auto server = std::make_unique<httplib::Server>();
    d->route(*server, false);
    {
        std::lock_guard lock(d->mutex);
        d->stopping = false;
    }
    const int bound = Impl::serve(*server, port, d->thread);
    if (bound <= 0)
        return -1;
    d->server = std::move(server);
    std::lock_guard lock(d->mutex);
    d->port = bound;
    return bound;
}

int ServiceStub::startHttps(int port)
{
    if (d->tlsServer)
        return d->tlsPort;
    if (!d->makeCertificate())
        return -1;
    const QByteArray certificate = QFile::encodeName(certificateFile());
    const QByteArray key = QFile::encodeName(d->certificateDir->filePath(QStringLiteral("key.pem")));
    auto server = std::make_unique<httplib::SSLServer>(certificate.constData(), key.constData());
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
        d->stopping = true;
    }
    d->wake.notify_all();
    for (auto *srv : {d->server.get(), d->tlsServer.get()})
        if (srv)
            srv->stop();
    if (d->thread.joinable())
        d->thread.join();
    if (d->tlsThread.joinable())
        d->tlsThread.join();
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

void ServiceStub::setPlace(const QString &psc, const QString &lat, const QString &lng, const QString &name)
{
    std::lock_guard lock(d->mutex);
    d->places.insert(normalisedPsc(psc), Impl::Place{lat, lng, name});
}

void ServiceStub::setFailure(const QString &psc, Failure failure)
{
    std::lock_guard lock(d->mutex);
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
    static const QMap<QString, Failure> failureNames{
        {QStringLiteral("ZERO_RESULTS"), Failure::ZeroResults},
        {QStringLiteral("OVER_QUERY_LIMIT"), Failure::OverQueryLimit},
        {QStringLiteral("REQUEST_DENIED"), Failure::RequestDenied},
        {QStringLiteral("HTML_ERROR"), Failure::HtmlErrorPage},
        {QStringLiteral("SLOW"), Failure::Slow},
        {QStringLiteral("BROKEN"), Failure::Broken},
    };
    int lineNo = 0;
    while (!f.atEnd()) {
        ++lineNo;
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cols = line.split(QLatin1Char('\t'));
        const QString psc = cols.value(0).trimmed();
        const QString what = cols.value(1).trimmed();
        if (psc.isEmpty() || what.isEmpty())
            return QStringLiteral("%1:%2: expected psc<TAB>lat,lng").arg(fileName).arg(lineNo);
        if (failureNames.contains(what)) {
            setFailure(psc, failureNames.value(what));
            continue;
        }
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

QList<ServiceStub::Request> ServiceStub::requests() const
{
    std::lock_guard lock(d->mutex);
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

QByteArray ServiceStub::geocodeXml(const QString &status, const QString &formattedAddress, const QString &lat,
                                   const QString &lng, const QString &errorMessage)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GeocodeResponse>\n");
    xml += QStringLiteral(" <status>%1</status>\n").arg(status);
    if (!errorMessage.isEmpty())
        xml += QStringLiteral(" <error_message>%1</error_message>\n").arg(xmlEscaped(errorMessage));
    if (status == QLatin1String("OK")) {
        QString viewport;
        bool okLat = false, okLng = false;
        const double la = lat.toDouble(&okLat), ln = lng.toDouble(&okLng);
        if (okLat && okLng) {
            const auto corner = [](const char *tag, double a, double b) {
                return QStringLiteral("    <%1>\n     <lat>%2</lat>\n     <lng>%3</lng>\n    </%1>\n")
                    .arg(QLatin1String(tag), QString::number(a, 'f', 7), QString::number(b, 'f', 7));
            };
            viewport = QStringLiteral("   <viewport>\n") + corner("southwest", la - 0.03, ln - 0.05)
                       + corner("northeast", la + 0.03, ln + 0.05) + QStringLiteral("   </viewport>\n");
        }
        xml += QStringLiteral(" <result>\n"
                              "  <type>postal_code</type>\n"
                              "  <formatted_address>%1</formatted_address>\n"
                              "  <address_component>\n"
                              "   <long_name>Czechia</long_name>\n"
                              "   <short_name>CZ</short_name>\n"
                              "   <type>country</type>\n"
                              "   <type>political</type>\n"
                              "  </address_component>\n"
                              "  <geometry>\n"
                              "   <location>\n"
                              "    <lat>%2</lat>\n"
                              "    <lng>%3</lng>\n"
                              "   </location>\n"
                              "   <location_type>APPROXIMATE</location_type>\n")
                   .arg(xmlEscaped(formattedAddress), lat, lng);
        xml += viewport;
        xml += QStringLiteral("  </geometry>\n"
                              "  <place_id>stub</place_id>\n"
                              " </result>\n");
    }
    xml += QStringLiteral("</GeocodeResponse>\n");
    return xml.toUtf8();
}

QByteArray ServiceStub::distanceJson(const QString &origin, const QString &destination, const QString &status,
                                     int metres, const QString &text)
{
    return distanceMatrixJson({origin}, {destination}, {Element{status, metres, text}});
}

QByteArray ServiceStub::distanceMatrixJson(const QStringList &origins, const QStringList &destinations,
                                           const QList<Element> &elements)
{
    const auto addresses = [](const QStringList &ends) {
        QStringList quoted;
        for (const QString &end : ends)
            quoted.append(QLatin1Char('"') + jsonEscaped(end) + QLatin1Char('"'));
        return QStringLiteral("[ ") + quoted.join(QStringLiteral(", ")) + QStringLiteral(" ]");
    };
    const auto elementJson = [](const Element &e) {
        QString json = QStringLiteral("            {\n");
        if (e.status == QLatin1String("OK")) {
            const int seconds = int(std::lround(e.metres * 0.06)); // 60 km/h on country roads
            json += QStringLiteral("               \"distance\" : {\n"
                                   "                  \"text\" : \"%1\",\n"
                                   "                  \"value\" : %2\n"
                                   "               },\n"
                                   "               \"duration\" : {\n"
                                   "                  \"text\" : \"%3\",\n"
                                   "                  \"value\" : %4\n"
                                   "               },\n")
                        .arg(jsonEscaped(e.text.isNull() ? distanceText(e.metres) : e.text))
                        .arg(e.metres)
                        .arg(durationText(seconds))
                        .arg(seconds);
        }
        json += QStringLiteral("               \"status\" : \"%1\"\n").arg(e.status);
        return json + QStringLiteral("            }");
    };

    QStringList rows;
    for (qsizetype o = 0; o < origins.size(); ++o) {
        QStringList row;
        for (qsizetype d = 0; d < destinations.size(); ++d)
            row.append(elementJson(elements.value(o * destinations.size() + d, Element{QStringLiteral("NOT_FOUND"), 0, {}})));
        rows.append(QStringLiteral("      {\n"
                                   "         \"elements\" : [\n")
                    + row.join(QStringLiteral(",\n"))
                    + QStringLiteral("\n"
                                     "         ]\n"
                                     "      }"));
    }
    const QString json = QStringLiteral("{\n"
                                        "   \"destination_addresses\" : %1,\n"
                                        "   \"origin_addresses\" : %2,\n"
                                        "   \"rows\" : [\n")
                             .arg(addresses(destinations), addresses(origins))
                         + rows.join(QStringLiteral(",\n"))
                         + QStringLiteral("\n"
                                          "   ],\n"
                                          "   \"status\" : \"OK\"\n"
                                          "}\n");
    return json.toUtf8();
}

QString ServiceStub::distanceText(int metres)
{
    if (metres < 100)
        return QStringLiteral("%1 m").arg(qMax(1, metres)); // never "0 m", not even for the same point
    // Rounded in whole metres, half up, so that 850 m reads 0.9 km; a double
    // would round 0.85 down.
    if (metres < 99950) {
        const int tenths = (metres + 50) / 100;
        return QStringLiteral("%1.%2 km").arg(tenths / 10).arg(tenths % 10);
    }
    QString whole = QString::number((qint64(metres) + 500) / 1000);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, QLatin1Char(','));
    return whole + QStringLiteral(" km");
}

double ServiceStub::greatCircleKm(double lat1, double lng1, double lat2, double lng2)
{
    constexpr double earthRadiusKm = 6371.0;
    constexpr double rad = M_PI / 180.0;
    const double dLat = (lat2 - lat1) * rad;
    const double dLng = (lng2 - lng1) * rad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
                     + std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::sin(dLng / 2) * std::sin(dLng / 2);
    return 2.0 * earthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

} // namespace trasovka
