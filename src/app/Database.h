#pragma once
// Our thin layer over the MariaDB client: one connection that every statement
// of the program runs through, and query objects in the style the windows use
// (statement text cleared, added, then executed or opened; rows walked with
// first/next; fields read by name).
//
// Texts cross the wire in Windows-1250, as the enterprise database keeps them;
// the layer converts to and from QString itself.

#include "app/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct st_mysql;

namespace trasovka {

struct DbParams {
    QString host = QStringLiteral("0.0.0.0");
    QString user;
    QString password;
    int port = 3306;
    QString database = QStringLiteral("zemdat");
    // How long the server may stay silent in the middle of a statement before
    // the connection counts as lost (a VPN or NAT that dropped it without a
    // word). Long enough for the slowest statement of the program on a large
    // enterprise database.
    unsigned readTimeoutSeconds = 120;
    unsigned writeTimeoutSeconds = 60;
};

// The database refused a statement or could not be reached. The message is
// the server's (or client library's) own text.
class DbError : public Error {
public:
    DbError(const QString &message, unsigned code) : Error(message), m_code(code) {}
    unsigned code() const { return m_code; }

private:
    unsigned m_code;
};

class DbConnection {
public:
    DbConnection();
    explicit DbConnection(const DbParams &params);
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    void setParams(const DbParams &params);
    const DbParams &params() const { return m_params; }

    // Runs once the connection has opened, before the statement that opened
    // it. When it fails the connection is closed again, so the next statement
    // opens it anew and runs it again.
    void setSessionSetup(std::function<void(DbConnection &)> setup) { m_setup = std::move(setup); }

    // Opens the connection; statements call it themselves when needed. A
    // connection that was lost is opened anew by the next statement, with its
    // session set up again; what the lost session kept (see below) is gone.
    void connect();
    // Cuts every open connection of the process short, so that a statement
    // waiting on the server ends at once (as a lost connection). Safe to call
    // from a signal handler; for the end of the program only.
    static void interruptAllFromSignalHandler();
    void disconnect();
    bool isConnected() const { return m_mysql != nullptr; }
    // The connection was lost and has not been opened anew since.
    bool wasLost() const { return m_lost; }
    // Numbers the sessions: each opening of the connection gives a new one.
    quint64 session() const { return m_session; }
    // The server's id of the open session (its process list id), 0 when closed.
    quint64 serverSessionId() const { return m_serverId; }

    // The document set lives in temporary tables of the session that built
    // it, for the later commands of the window to read, and a lost connection
    // takes them along. From the loss until the set is built again on a new
    // session, the commands that read it refuse with a clear word instead of
    // the server's "table does not exist".
    bool sessionTablesLost() const { return m_tablesLost; }
    void markSessionTablesBuilt() { m_tablesLost = false; }
    // Raises DbError with that word when they are lost.
    void requireSessionTables() const;
    static QString sessionTablesLostText();

    // Runs one statement and discards any result.
    void execute(const QString &sql);

    // A value made safe to stand between the double quotes of a statement,
    // whatever the session's sql_mode (with NO_BACKSLASH_ESCAPES it is safe
    // between double quotes only). Plain values come back unchanged.
    QString escape(const QString &value);

    // Raw result of one statement; used by DbQuery.
    struct Result {
        QStringList fieldNames;
        std::vector<int> fieldTypes; // the client library's field types
        std::vector<std::vector<std::optional<QByteArray>>> rows; // bytes as the server sent them
        bool hasResultSet = false;
    };
    Result run(const QString &sql);

private:
    [[noreturn]] void fail(const char *what = nullptr);
    st_mysql *handle();
    // After a loss the server may still hold the old session (a network that
    // dropped it without a word), with its locks and temporary tables: the
    // new session ends it, once it is sure it is ours.
    void endLostSession();

    // When the server last started, in seconds since 1970 (for a server that
    // does not say, 0).
    qint64 serverStart();

    // The session that was lost: its server id, which tells it apart from
    // any other session as long as the server has not started again since.
    struct LostSession {
        quint64 serverId = 0;
        qint64 serverStart = 0;
    };

    DbParams m_params;
    st_mysql *m_mysql = nullptr;
    int m_socket = -1;
    quint64 m_serverId = 0;
    qint64 m_serverStart = 0;
    std::optional<LostSession> m_lostSession;
    bool m_lost = false;
    bool m_tablesLost = false;
    quint64 m_session = 0;
    std::function<void(DbConnection &)> m_setup;
    bool m_settingUp = false;
};

// A statement with its rows. Rows are fetched whole when the query is opened.
class DbQuery {
public:
    explicit DbQuery(DbConnection &connection);

    DbConnection &connection() const { return *m_connection; }

    // Statement text, one line per add(); joined with line feeds.
    void clear() { m_lines.clear(); }
    void add(const QString &line) { m_lines.append(line); }
    void setSql(const QString &text);
    QString sql() const { return m_lines.join(QLatin1Char('\n')); }

    // Runs the statement without keeping rows.
    void execSql();
    // Runs the statement and keeps its rows; the first row is current.
    void open();
    void close();
    // Runs the statement again, staying on the same row number where it exists.
    void refresh();
    bool isOpen() const { return m_open; }

    // Row navigation over the rows that pass the record filter.
    int recordCount() const { return int(m_visible.size()); }
    bool isEmpty() const { return m_visible.empty(); }
    int recNo() const { return m_current < 0 ? 0 : m_current + 1; } // from 1; 0 without rows
    void first();
    void next();
    bool eof() const { return m_eof; }
    bool moveTo(int recNo);

    QStringList fieldNames() const { return m_result.fieldNames; }
    bool hasField(const QString &name) const { return indexOf(name) >= 0; }
    // Field of the current row; an unknown name raises DbError.
    bool isNull(const QString &name) const;
    QString text(const QString &name) const; // NULL gives an empty text
    QVariant value(const QString &name) const; // NULL gives an invalid QVariant; numbers as numbers
    QByteArray bytes(const QString &name) const; // raw bytes, for blobs
    // Field of any row (index from 0 over the visible rows).
    QString textAt(int row, const QString &name) const;
    // Field of any row by its position (from 0), for a statement that names
    // two of its fields alike.
    QString cellText(int row, int column) const;

    // Record filter: while filtered, only rows it accepts are visible.
    using RecordFilter = std::function<bool(const DbQuery &query, int rawRow)>;
    void setFilterRecord(RecordFilter filter) { m_filter = std::move(filter); }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }
    // Field of a raw (unfiltered) row, for use inside a record filter.
    QString rawText(int rawRow, const QString &name) const;

private:
    int indexOf(const QString &name) const;
    int fieldIndexOrThrow(const QString &name) const;
    const std::optional<QByteArray> &cell(const QString &name) const;
    void applyFilter();

    DbConnection *m_connection;
    QStringList m_lines;
    bool m_open = false;
    DbConnection::Result m_result;
    std::vector<int> m_visible; // raw row indexes that pass the filter
    int m_current = -1;
    bool m_eof = true;
    bool m_filtered = false;
    RecordFilter m_filter;
};

} // namespace trasovka
