#pragma once
// Locating the postal codes of the document set that have no coordinates yet.
//
// A run walks the geocoding query ("select * from _map_obj where isnull(gps)
// group by odb_psc") row by row: it asks the geocoding service about the row's
// postal code and post office, writes the coordinates to every row of that
// postal code in _map_obj and to the cache psc_gps, and logs the postal codes
// that could not be located. Requests are 500 ms apart; the pause runs on a
// timer, so the window keeps working between them.
//
// The run owns nothing of the window: the window shows the progress bar before
// start(), moves it on progressChanged(), and on finished() hides it and starts
// its map page timer. Before the window reopens the geocoding query (a refresh)
// it calls cancel(); start() cancels a run still under way by itself, and a run
// whose query was reopened during a pause ends at the end of that pause.

#include "app/ServiceSettings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace trasovka {

class DbConnection;
class DbQuery;

class Geocoding : public QObject {
    Q_OBJECT
public:
    static constexpr int PauseMs = 500;

    struct Coordinates {
        QString lat;
        QString lng;
        friend bool operator==(const Coordinates &, const Coordinates &) = default;
    };

    // errorLog is the program-wide postal-code error log; it must outlive this object.
    Geocoding(DbConnection &db, QStringList &errorLog, const ServiceSettings &settings,
              QObject *parent = nullptr);
    ~Geocoding() override;

    void setSettings(const ServiceSettings &settings) { m_settings = settings; }
    const ServiceSettings &settings() const { return m_settings; }
    // Where the service's reply is stored (default: google.txt in the program's folder).
    void setReplyFile(const QString &path) { m_replyFile = path; }
    QString replyFile() const { return m_replyFile; }
    // Where the error log is saved after a run with failures (default:
    // protokol_psc.txt in the program's folder).
    void setLogFile(const QString &path) { m_logFile = path; }
    QString logFile() const { return m_logFile; }

    // Begins a run at the query's current row: empties the error log and asks
    // about that row at once. The query must stay open, and must not be moved or
    // reopened by anyone else, until the run has ended or been cancelled.
    // Errors of the database and of files in this first step are thrown.
    void start(DbQuery &geocodingQuery);
    // Ends a run without touching its query again. Harmless when idle.
    void cancel();
    bool isRunning() const { return m_query != nullptr; }

    // One step of a run: ask about the current row and hand the reply on.
    void DejGPS();
    // Handles the reply file of the current row (an empty name: no request was
    // made), then moves to the next row or ends the run.
    void zpracuj(const QString &fileName);

    // The address value of the request: postal code as stored, ",", and the post
    // office folded to plain letters with '+' for blanks; percent-encoded as a
    // query value apart from those ',' and '+'.
    static QString addressText(const QString &psc, const QString &posta);
    static QString requestUrl(const ServiceSettings &settings, const QString &psc, const QString &posta);
    // Latitude and longitude as the reply writes them; empty where the element
    // is missing or its end tag is not within 25 characters of its start.
    static Coordinates cutCoordinates(const QString &replyText);

signals:
    void progressChanged(int rowNumber);
    // After the last row: the log is saved, the query is back on its first row.
    void finished();
    // A request got no reply at all: the run ends silently at that row.
    void stopped();
    // A database or file error ended the run during a pause-driven step.
    void failed(const QString &message);
    void statusText(const QString &text);

private:
    void onPauseElapsed();
    void nextRow();
    void endRun();
    QString logLine() const;
    void saveLog();

    DbConnection &m_db;
    QStringList &m_errorLog;
    ServiceSettings m_settings;
    QString m_replyFile;
    QString m_logFile;
    DbQuery *m_query = nullptr; // set while a run is under way
    int m_pausedAtRow = 0;
    QElapsedTimer m_pauseClock;
    QTimer m_pause;
};

} // namespace trasovka
