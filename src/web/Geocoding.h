#pragma once
// Locating the postal codes of the document set that have no coordinates yet.
//
// A run takes the places to locate as values, asks the geocoding service about
// each place's postal code and post office, writes the coordinates to every
// row of that postal code in _map_obj and to the cache psc_gps, and keeps the
// postal codes that could not be located in its failure list, which it saves
// to the log file at the end. Requests are 500 ms apart, and 500 ms apart
// from any other request of the program to the service; the pause runs on a
// timer, so the window keeps working between them.
//
// The run knows nothing of windows: started() gives the number of places,
// progressChanged() the place being asked about, and every run ends with
// exactly one of finished(), stopped(), failed() or cancelled(). A run whose
// document set went with a lost connection ends with cancelled(); the loss is
// reported by the statement that met it (failed(), when it was the run's own).

#include "app/DocumentSet.h"
#include "app/ServiceSettings.h"
#include "web/UncachedFetch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace trasovka {

class DbConnection;

class Geocoding : public QObject {
    Q_OBJECT
public:
    static constexpr int PauseMs = 500;

    struct Coordinates {
        QString lat;
        QString lng;
        friend bool operator==(const Coordinates &, const Coordinates &) = default;
    };

    Geocoding(DbConnection &db, const ServiceSettings &settings, QObject *parent = nullptr);
    ~Geocoding() override;

    void setSettings(const ServiceSettings &settings) { m_settings = settings; }
    const ServiceSettings &settings() const { return m_settings; }
    // Where the service's reply is stored (default: google.txt in the session folder).
    void setReplyFile(const QString &path) { m_replyFile = path; }
    QString replyFile() const { return m_replyFile; }
    // Where the failure list is saved after a run with failures (default:
    // protokol_psc.txt in the user's data folder).
    void setLogFile(const QString &path) { m_logFile = path; }
    QString logFile() const { return m_logFile; }
    void setFetchTimeouts(const FetchTimeouts &timeouts) { m_timeouts = timeouts; }

    // Begins a run over the places: empties the failure list and asks about the
    // first place at once. A run still under way is cancelled first. Nothing is
    // thrown: errors end the run with failed().
    void start(const PlacesToLocate &places);
    // Ends a run under way (cancelled()); harmless when idle.
    void cancel();
    bool isRunning() const { return m_running; }

    // Postal codes of the last run that could not be located, one log line each
    // ("Doklad <document>, chyba PSČ: <psc>").
    const QStringList &failures() const { return m_failures; }

    // The address value of the request: postal code as stored, ",", and the post
    // office folded to plain letters with '+' for blanks; percent-encoded as a
    // query value apart from those ',' and '+'.
    static QString addressText(const QString &psc, const QString &posta);
    static QString requestUrl(const ServiceSettings &settings, const QString &psc, const QString &posta);
    // A request for a free-form address (the store place): folded, blanks as '+'.
    static QString placeRequestUrl(const ServiceSettings &settings, const QString &place);
    // Latitude and longitude as the reply writes them; empty where the element
    // is missing or its end tag is not within 25 characters of its start.
    static Coordinates cutCoordinates(const QString &replyText);
    // The coordinates of a reply that found a place, as it writes them; empty
    // otherwise. The reply must be well-formed XML of the service, and each
    // coordinate a number with a decimal point (if any) within its range:
    // latitude -90 to 90, longitude -180 to 180.
    static Coordinates foundCoordinates(const QString &replyText);

signals:
    void started(int placeCount);
    // The place now asked about, counted from 1.
    void progressChanged(int placeNumber);
    // After the last place; the failure list is saved.
    void finished();
    // A request got no reply at all: the run ends at that place. (A reply
    // that cannot be used, such as one cut off, is a place not located.)
    void stopped();
    // A database or file error ended the run.
    void failed(const QString &message);
    void cancelled();
    // After any of the four above.
    void ended();
    void statusText(const QString &text);

private:
    // One step of a run: ask about the current place and hand the reply on.
    void DejGPS();
    // Handles the reply of the current place, which is also in the reply file
    // (an empty name: no request was made), then moves to the next place or
    // ends the run.
    void zpracuj(const QString &fileName, const QByteArray &reply);
    void onPauseElapsed();
    void nextPlace();
    void fail(const QString &message);
    // Ends the run (cancelled()) when its document set was lost.
    bool setLost();
    QString logLine() const;
    void saveLog();

    DbConnection &m_db;
    ServiceSettings m_settings;
    QString m_replyFile;
    QString m_logFile;
    FetchTimeouts m_timeouts;
    PlacesToLocate m_places;
    qsizetype m_current = 0;
    bool m_running = false;
    QStringList m_failures;
    QElapsedTimer m_pauseClock;
    QTimer m_pause;
    // The current place's request has its turn booked with the service.
    bool m_turnBooked = false;
};

} // namespace trasovka
