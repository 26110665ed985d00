#pragma once
// What the benchmarks of the whole program share: a demo enterprise database
// of their own with a given number of places already located, the stand-in
// for the map services, a program folder of their own, and a way to see from
// outside when a browser process has drawn the map page, and how much memory
// all its processes hold then.
//
// "Drawn" is seen through the browser engine's remote debugging port
// (QTWEBENGINE_REMOTE_DEBUGGING), the same way for the program and for the
// minimal browser, so neither carries anything for the benchmark: the page is
// asked whether its script has placed every marker (the template's
// placesDone), and when it has, it answers after the next frame has been
// drawn and the page is free for input again, with the time of that moment.

#include <QJsonObject>
#include <QJsonValue>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

namespace bench {

// Wall-clock time in milliseconds since the epoch, the clock the page's
// performance.timeOrigin is on.
double nowEpochMs();
// A port nobody listens on, from the range when one is given.
int freeLoopbackPort(int from = 0, int to = 0);
double median(std::vector<double> values);

// A client of the engine's remote debugging protocol (JSON over a WebSocket).
class DevTools {
public:
    explicit DevTools(int port) : m_port(port) {}
    // Waits until the browser shows a page and attaches to it.
    bool attach(int timeoutMs, QString *error);
    // Sends one command and waits for its answer; events in between are dropped.
    std::optional<QJsonObject> call(const QString &method, const QJsonObject &params, int timeoutMs,
                                    QString *error = nullptr);
    // The value of a page expression (awaited when it is a promise).
    std::optional<QJsonValue> evaluate(const QString &expression, int timeoutMs, QString *error = nullptr);
    void close();

private:
    std::optional<QByteArray> httpGet(const QString &path, int timeoutMs);
    bool sendFrame(int opcode, const QByteArray &payload);
    std::optional<QByteArray> readMessage(int timeoutMs);

    int m_port;
    int m_nextId = 1;
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

struct PageDrawn {
    double atEpochMs = 0;       // when the markers were drawn and the page free again
    double sinceNavigationMs = 0; // the same, counted from the start of loading map.html
    int markers = 0;            // place markers on the page
    int width = 0;              // the page's viewport in CSS pixels
    int height = 0;
    QString file;               // the map.html shown
};

// Asks the page every few milliseconds until it has drawn the map.
std::optional<PageDrawn> waitForMapDrawn(DevTools &devTools, int timeoutMs, QString *error);

struct Memory {
    qint64 rssKb = 0; // VmRSS summed: pages shared between the processes counted in each
    qint64 pssKb = 0; // Pss summed: shared pages divided among those sharing them
    qint64 ussKb = 0; // Private_Clean + Private_Dirty summed: pages no other process maps
    int processes = 0;
};
// Every process of the session (the started process leads its own session,
// and the engine's helper processes stay in it).
Memory sessionMemory(pid_t session);

// A process started in a session of its own, so that it and every helper
// process it starts can be found, measured and ended together.
class SessionProcess {
public:
    ~SessionProcess() { stop(); }
    bool start(const QString &program, const QStringList &arguments, const QString &workingFolder,
               const QProcessEnvironment &environment, const QString &outputFile);
    pid_t pid() const { return m_pid; }
    double startedAtEpochMs() const { return m_startedAt; }
    bool running() const;
    // SIGTERM to the leader; what is left of the session after a grace period
    // gets SIGKILL. Returns once no process of the session is left.
    void stop(int graceMs = 8000);

private:
    pid_t m_pid = -1;
    double m_startedAt = 0;
};

struct RunResult {
    double toDrawnMs = 0; // from the start of the process to the map drawn
    PageDrawn drawn;
    Memory memory;        // when settleMs >= 0
};

struct RunOptions {
    int timeoutMs = 120000;
    int settleMs = -1; // >= 0: measure the memory this long after the map is drawn
    // Runs with the page attached, after it is drawn (before the memory is measured).
    std::function<bool(DevTools &, const PageDrawn &)> afterDrawn;
};

// The bench's places: postal code and "lat,lng" of place i, spread over the country.
QString placeCode(int i);
QString placeCoordinates(int i);

// A private MariaDB server with the demo database and `places` documents of
// one centre at as many postal codes, every one of them in psc_gps already;
// the stand-in for the map services; a program folder (a link to the built
// program, its shipped files and its settings) and a home folder of their own.
class ProgramSetup {
public:
    ProgramSetup() = default;
    ~ProgramSetup();
    bool prepare(int places, QString *error);
    // No database and no program: map.html made from the template for the
    // same places, for the minimal browser alone (to try a page template).
    bool preparePage(const QString &templateFile, int places, QString *error);

    QString program() const;             // the program inside the folder of its own
    QString programFolder() const;
    QProcessEnvironment environment(int debugPort) const;
    QString logFile(const QString &name) const;
    // A copy of the map.html the program wrote in its first run, with the
    // Leaflet folder beside it: what the minimal browser is shown.
    QString mapCopy() const;

    // Runs the program (or the minimal browser) until the map is drawn.
    std::optional<RunResult> runProgram(const RunOptions &options, QString *error);
    std::optional<RunResult> runMinimal(const QString &mapFile, int width, int height, const RunOptions &options,
                                        QString *error);

private:
    std::optional<RunResult> run(const QString &program, const QStringList &arguments, const QString &log,
                                 const RunOptions &options, QString *error);
    bool fillDatabase(int places, QString *error);
    bool writeProgramFolder(QString *error);

    QTemporaryDir m_temp;
    int m_dbPort = 0;
    bool m_dbStarted = false;
    int m_stubPort = 0;
    std::unique_ptr<SessionProcess> m_stub;
    int m_runs = 0;
};

} // namespace bench
