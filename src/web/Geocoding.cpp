#include "web/Geocoding.h"

#include "app/UserFiles.h"
#include "app/Database.h"
#include "app/DocumentSet.h"
#include "app/Error.h"
#include "app/TextHelpers.h"
#include "web/ServicePacing.h"
#include "web/UncachedFetch.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>
#include <QXmlStreamReader>

namespace trasovka {

namespace {

// The service's reply keeps each coordinate well within this many characters
// after its start tag; anything longer is not a coordinate.
constexpr int CoordinateWindow = 25;

QString cutElement(const QString &text, const QString &tag)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return QString();
    const QString window = text.mid(start + open.size(), CoordinateWindow);
    const qsizetype end = window.indexOf(close);
    return end < 0 ? QString() : window.left(end);
}

// Blanks of a name become '+' (the service reads them as blanks); every other
// character that means something in a URL is encoded, so a name with '&' or
// '#' stays inside the address value.
QByteArray nameValue(const QString &name)
{
    QByteArray value = QUrl::toPercentEncoding(EncodeUtf8(FoldDiacritics(name)), " ");
    value.replace(' ', '+');
    return value;
}

// The service's own reply: well-formed XML whose root is GeocodeResponse.
// Anything else (an error page, a reply cut short, garbage) may hold tags that
// look like coordinates.
bool isServiceXml(const QString &text)
{
    QXmlStreamReader xml(text);
    bool root = true;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && root) {
            if (xml.name() != QLatin1String("GeocodeResponse"))
                return false;
            root = false;
        }
    }
    return !xml.hasError() && !root;
}

// A coordinate goes into the page's script and the postal-code cache as
// written, so it must be a plain number: a decimal point and no comma, no
// exponent, no NaN.
bool isCoordinate(const QString &text, double limit)
{
    // Anchored to the whole text: '$' would also match before a final line break.
    static const QRegularExpression number(
        QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+(\\.[0-9]+)?")));
    if (!number.match(text).hasMatch())
        return false;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && value >= -limit && value <= limit;
}

QString keyPart(const ServiceSettings &settings)
{
    return settings.geocodingUrl + QStringLiteral("?key=") + QString::fromLatin1(QUrl::toPercentEncoding(settings.apiKey));
}

} // namespace

Geocoding::Geocoding(DbConnection &db, const ServiceSettings &settings, QObject *parent)
    : QObject(parent),
      m_db(db),
      m_settings(settings),
      m_replyFile(UserFiles::sessionFolder() + QStringLiteral("google.txt")),
      m_logFile(UserFiles::dataFolder() + QStringLiteral("protokol_psc.txt"))
{
    // The pause is a lower bound on the time between requests; a coarse timer
    // may fire a few per cent early.
    m_pause.setSingleShot(true);
    m_pause.setTimerType(Qt::PreciseTimer);
    m_pause.setInterval(PauseMs);
    connect(&m_pause, &QTimer::timeout, this, &Geocoding::onPauseElapsed);
}

Geocoding::~Geocoding() = default;

QString Geocoding::addressText(const QString &psc, const QString &posta)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(EncodeUtf8(psc)) + ',' + nameValue(posta));
}

QString Geocoding::requestUrl(const ServiceSettings &settings, const QString &psc, const QString &posta)
{
    return keyPart(settings) + QStringLiteral("&address=") + addressText(psc, posta) + QStringLiteral("&sensor=false");
}

QString Geocoding::placeRequestUrl(const ServiceSettings &settings, const QString &place)
{
    return keyPart(settings) + QStringLiteral("&address=") + QString::fromLatin1(nameValue(place))
           + QStringLiteral("&sensor=false");
}

Geocoding::Coordinates Geocoding::cutCoordinates(const QString &replyText)
{
    return {cutElement(replyText, QStringLiteral("lat")), cutElement(replyText, QStringLiteral("lng"))};
}

Geocoding::Coordinates Geocoding::foundCoordinates(const QString &replyText)
{
    // Anything but a found place (zero results, quota, refused key, an error
    // page, a reply that is no well-formed XML) gives nothing, and so does a
    // reply that lacks either coordinate or writes one that is no place.
    if (!replyText.contains(QLatin1String("<status>OK</status>")) || !isServiceXml(replyText))
        return {};
    Coordinates c = cutCoordinates(replyText);
    if (!isCoordinate(c.lat, 90) || !isCoordinate(c.lng, 180))
        return {};
    return c;
}

void Geocoding::start(const PlacesToLocate &places)
{
    cancel();
    m_failures.clear();
    m_pauseClock.invalidate();
    m_turnBooked = false;
    m_places = places;
    m_current = 0;
    if (m_places.isEmpty()) {
        saveLog();
        emit finished();
        emit ended();
        return;
    }
    m_running = true;
    emit started(int(m_places.size()));
    if (!m_running)
        return; // a receiver cancelled the run
    emit progressChanged(1);
    if (!m_running)
        return;
    if (m_settings.apiKey.isEmpty()) {
        // The request still goes out: a stand-in service needs no key, and the
        // real one answers REQUEST_DENIED, which the run logs like any failure.
        emit statusText(QStringLiteral("Není nastaven klíč API mapových služeb (trasovka.INI, oddíl Services, ApiKey)."));
        if (!m_running)
            return;
    }
    DejGPS();
}

void Geocoding::cancel()
{
    m_pause.stop();
    if (!m_running)
        return;
    m_running = false;
    emit cancelled();
    emit ended();
}

void Geocoding::fail(const QString &message)
{
    m_pause.stop();
    m_running = false;
    emit failed(message);
    emit ended();
}

void Geocoding::onPauseElapsed()
{
    if (!m_running)
        return;
    if (const qint64 left = PauseMs - m_pauseClock.elapsed(); m_pauseClock.isValid() && left > 0) {
        m_pause.start(int(left));
        return;
    }
    DejGPS();
}

QString Geocoding::logLine() const
{
    const PlaceToLocate &place = m_places.at(m_current);
    return QStringLiteral("Doklad ") + place.document + QStringLiteral(", chyba PSČ: ") + place.psc;
}

void Geocoding::DejGPS()
{
    if (!m_running)
        return;
    if (setLost())
        return;
    // Errors must not leave a slot called by the event loop: they end the run.
    try {
        const PlaceToLocate &place = m_places.at(m_current);
        const QString trimmed = place.psc.trimmed();
        if (trimmed.isEmpty() || trimmed == QLatin1String("0")) {
            zpracuj(QString(), QByteArray());
            return;
        }
        // The service hears from this program at most every PauseMs, the
        // store's place included: the request waits for its turn.
        if (!m_turnBooked) {
            const auto turn = ServicePacing::of(m_settings.geocodingUrl).book(std::chrono::milliseconds(PauseMs));
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(turn - ServicePacing::Clock::now());
            if (wait.count() > 0) {
                m_turnBooked = true;
                m_pause.start(int(wait.count()));
                return;
            }
        }
        m_turnBooked = false;
        // The reply is read from memory: a route being measured at the same
        // time writes the shared reply file too.
        static const std::atomic<bool> never{false};
        QByteArray reply;
        int status = 0;
        const FetchResult result =
            FetchReply(requestUrl(m_settings, place.psc, place.postOffice), m_replyFile, m_timeouts, never, reply, &status);
        if (result == FetchResult::NoReply) {
            // No reply at all: the run stops here; the next refresh starts over.
            m_pause.stop();
            m_running = false;
            emit stopped();
            emit ended();
            return;
        }
        // The service refused or failed this request: the place is not
        // located, and the log says what the service answered.
        if (result == FetchResult::ErrorStatus) {
            m_failures.append(logLine() + QStringLiteral(" (") + httpErrorText(status) + u')');
            nextPlace();
            return;
        }
        // An unusable reply comes as an empty one: the place is not located.
        zpracuj(m_replyFile, reply);
    } catch (const Error &e) {
        fail(e.message());
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
    }
}

void Geocoding::zpracuj(const QString &fileName, const QByteArray &reply)
{
    if (fileName.isEmpty()) {
        m_failures.append(logLine());
    } else {
        // Without coordinates the postal code stays without them, so the next
        // refresh asks again.
        const Coordinates c = foundCoordinates(QString::fromUtf8(reply));
        if (c.lat.isEmpty()) {
            m_failures.append(logLine());
        } else {
            if (setLost())
                return;
            const QString psc = m_db.escape(m_places.at(m_current).psc);
            const QString gps = m_db.escape(c.lat + QLatin1Char(',') + c.lng);
            DbQuery q(m_db);
            q.clear();
            q.add(MapObj::sql(u"update {table} set {gps} = \"") + gps + MapObj::sql(u"\" where {odb_psc} = \"") + psc
                  + QStringLiteral("\""));
            q.execSql();
            q.clear();
            q.add(QStringLiteral("insert into psc_gps set psc = \"") + psc + QStringLiteral("\", gps = \"") + gps
                  + QStringLiteral("\""));
            q.execSql();
        }
    }
    nextPlace();
}

bool Geocoding::setLost()
{
    // The set this run locates went with a connection lost meanwhile: there
    // is nothing left to write the coordinates to, and the statement that met
    // the loss has reported it. The next refresh starts over.
    if (!m_db.sessionTablesLost())
        return false;
    cancel();
    return true;
}

void Geocoding::nextPlace()
{
    ++m_current;
    if (m_current >= m_places.size()) {
        m_running = false;
        saveLog();
        emit finished();
        emit ended();
        return;
    }
    emit progressChanged(int(m_current) + 1);
    if (!m_running)
        return; // a receiver cancelled the run
    m_pauseClock.start();
    m_pause.start(PauseMs);
}

void Geocoding::saveLog()
{
    // A run without failures leaves the previous run's log alone.
    if (m_failures.isEmpty())
        return;
    QSaveFile file(m_logFile);
    file.setDirectWriteFallback(true);
    QByteArray text;
    for (const QString &line : std::as_const(m_failures))
        text += line.toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw FileError(QStringLiteral("Nelze zapsat soubor %1: %2").arg(QDir::toNativeSeparators(m_logFile), file.errorString()));
}

} // namespace trasovka
