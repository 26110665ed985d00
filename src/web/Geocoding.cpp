#include "web/Geocoding.h"

#include "app/Database.h"
#include "app/Error.h"
#include "app/TextHelpers.h"
#include "web/UncachedFetch.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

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

} // namespace

Geocoding::Geocoding(DbConnection &db, QStringList &errorLog, const ServiceSettings &settings, QObject *parent)
    : QObject(parent),
      m_db(db),
      m_errorLog(errorLog),
      m_settings(settings),
      m_replyFile(ProgramFolder() + QStringLiteral("google.txt")),
      m_logFile(ProgramFolder() + QStringLiteral("protokol_psc.txt"))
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
    // Blanks of the name become '+' (the service reads them as blanks); every
    // other character that means something in a URL is encoded, so a name with
    // '&' or '#' stays inside the address value.
    QByteArray name = QUrl::toPercentEncoding(EncodeUtf8(FoldDiacritics(posta)), " ");
    name.replace(' ', '+');
    const QByteArray code = QUrl::toPercentEncoding(EncodeUtf8(psc));
    return QString::fromLatin1(code + ',' + name);
}

QString Geocoding::requestUrl(const ServiceSettings &settings, const QString &psc, const QString &posta)
{
    return settings.geocodingUrl + QStringLiteral("?key=")
           + QString::fromLatin1(QUrl::toPercentEncoding(settings.apiKey)) + QStringLiteral("&address=")
           + addressText(psc, posta) + QStringLiteral("&sensor=false");
}

Geocoding::Coordinates Geocoding::cutCoordinates(const QString &replyText)
{
    return {cutElement(replyText, QStringLiteral("lat")), cutElement(replyText, QStringLiteral("lng"))};
}

void Geocoding::start(DbQuery &geocodingQuery)
{
    cancel();
    m_errorLog.clear();
    m_query = &geocodingQuery;
    if (m_settings.apiKey.isEmpty()) {
        // The request still goes out: a stand-in service needs no key, and the
        // real one answers REQUEST_DENIED, which the run logs like any failure.
        emit statusText(QStringLiteral("Není nastaven klíč API mapových služeb (trasovka.INI, oddíl Services, ApiKey)."));
        if (m_query != &geocodingQuery)
            return; // a receiver cancelled or restarted the run
    }
    DejGPS();
}

void Geocoding::cancel()
{
    m_pause.stop();
    m_query = nullptr;
}

void Geocoding::endRun()
{
    cancel();
}

void Geocoding::onPauseElapsed()
{
    // Someone reopened or moved the query during the pause without cancelling
    // (a refresh): the rows are no longer this run's.
    if (m_query && (!m_query->isOpen() || m_query->eof() || m_query->recNo() != m_pausedAtRow)) {
        cancel();
        return;
    }
    if (const qint64 left = PauseMs - m_pauseClock.elapsed(); left > 0) {
        m_pause.start(int(left));
        return;
    }
    // An exception must not leave a slot called by the event loop.
    try {
        DejGPS();
    } catch (const Error &e) {
        emit failed(e.message());
    } catch (const std::exception &e) {
        emit failed(QString::fromUtf8(e.what()));
    }
}

QString Geocoding::logLine() const
{
    return QStringLiteral("Doklad ") + m_query->text(QStringLiteral("dispozice")) + QStringLiteral(", chyba PSČ: ")
           + m_query->text(QStringLiteral("odb_psc"));
}

void Geocoding::DejGPS()
{
    if (!m_query)
        return;
    try {
        const QString psc = m_query->text(QStringLiteral("odb_psc"));
        const QString trimmed = psc.trimmed();
        if (trimmed.isEmpty() || trimmed == QLatin1String("0")) {
            zpracuj(QString());
            return;
        }
        const QString url = requestUrl(m_settings, psc, m_query->text(QStringLiteral("odb_posta")));
        if (!DownloadURL_NOCache(url, m_replyFile)) {
            // No reply at all: the run stops here without a word; the next
            // refresh starts over.
            endRun();
            emit stopped();
            return;
        }
        zpracuj(m_replyFile);
    } catch (...) {
        endRun();
        throw;
    }
}

void Geocoding::zpracuj(const QString &fileName)
{
    if (!m_query)
        return;
    try {
        if (fileName.isEmpty()) {
            m_errorLog.append(logLine());
        } else {
            QFile file(fileName);
            if (!file.open(QIODevice::ReadOnly))
                throw FileError(QStringLiteral("Nelze číst soubor %1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
            const QString reply = QString::fromUtf8(file.readAll());
            file.close();

            // Anything but a found place (zero results, quota, refused key, an
            // error page) leaves the postal code without coordinates, so the next
            // refresh asks again.
            Coordinates c;
            if (reply.contains(QLatin1String("<status>OK</status>")))
                c = cutCoordinates(reply);
            if (c.lat.isEmpty() || c.lng.isEmpty()) {
                m_errorLog.append(logLine());
            } else {
                const QString psc = m_db.escape(m_query->text(QStringLiteral("odb_psc")));
                const QString gps = m_db.escape(c.lat + QLatin1Char(',') + c.lng);
                DbQuery q(m_db);
                q.clear();
                q.add(QStringLiteral("update _map_obj set gps = \"") + gps + QStringLiteral("\" where odb_psc = \"") + psc
                      + QStringLiteral("\""));
                q.execSql();
                q.clear();
                q.add(QStringLiteral("insert into psc_gps set psc = \"") + psc + QStringLiteral("\", gps = \"") + gps
                      + QStringLiteral("\""));
                q.execSql();
            }
        }
        nextRow();
    } catch (...) {
        endRun();
        throw;
    }
}

void Geocoding::nextRow()
{
    DbQuery *query = m_query;
    query->next();
    if (query->eof()) {
        query->first();
        endRun();
        saveLog();
        emit finished();
        return;
    }
    emit progressChanged(query->recNo());
    if (m_query != query)
        return; // a receiver cancelled the run
    m_pausedAtRow = query->recNo();
    m_pauseClock.start();
    m_pause.start(PauseMs);
}

void Geocoding::saveLog()
{
    // A run without failures leaves the previous run's log alone.
    if (m_errorLog.isEmpty())
        return;
    QSaveFile file(m_logFile);
    file.setDirectWriteFallback(true);
    QByteArray text;
    for (const QString &line : std::as_const(m_errorLog))
        text += line.toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw FileError(QStringLiteral("Nelze zapsat soubor %1: %2").arg(QDir::toNativeSeparators(m_logFile), file.errorString()));
}

} // namespace trasovka
