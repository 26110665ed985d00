#include "app/Database.h"

#include "app/Cp1250.h"

#include <mysql.h>
#include <errmsg.h>

#include <sys/socket.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>

namespace trasovka {

namespace {

QString decodeMessage(const char *text)
{
    const QByteArray bytes(text ? text : "");
    // The server words its errors in the connection's character set, the client
    // library in ASCII; UTF-8 is accepted too in case the server was set up so.
    QString utf8 = QString::fromUtf8(bytes);
    if (!utf8.contains(QChar::ReplacementCharacter))
        return utf8;
    return cp1250::toUnicode(bytes);
}

bool isConnectionLoss(unsigned code)
{
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_CONN_HOST_ERROR
        || code == CR_CONNECTION_ERROR || code == 1927 /* ER_CONNECTION_KILLED */;
}

// The sockets of the open connections, for interruptAllFromSignalHandler:
// plain atomics, which a signal handler may read.
constexpr int kSocketSlots = 16;
std::atomic<int> g_sockets[kSocketSlots] = {};

void registerSocket(int fd)
{
    for (auto &slot : g_sockets) {
        int empty = 0;
        if (slot.compare_exchange_strong(empty, fd + 1))
            return;
    }
}

void unregisterSocket(int fd)
{
    for (auto &slot : g_sockets) {
        int mine = fd + 1;
        if (slot.compare_exchange_strong(mine, 0))
            return;
    }
}

QString lostText()
{
    return QStringLiteral("Spojení s databází bylo přerušeno; rozpracovaný příkaz nebyl dokončen. "
                          "Doklady na mapě se po obnovení spojení načtou znovu tlačítkem „aktualizovat“; "
                          "vybrané doklady v přehledu zůstávají.");
}

} // namespace

DbConnection::DbConnection() = default;

DbConnection::DbConnection(const DbParams &params) : m_params(params) {}

DbConnection::~DbConnection()
{
    disconnect();
}

void DbConnection::setParams(const DbParams &params)
{
    m_params = params;
}

void DbConnection::connect()
{
    if (m_mysql)
        return;

    MYSQL *mysql = mysql_init(nullptr);
    if (!mysql)
        throw DbError(QStringLiteral("Nedostatek paměti pro spojení s databází."), CR_OUT_OF_MEMORY);

    // Texts travel in Windows-1250 like the enterprise system keeps them; setting it
    // here as well makes the client's own escaping agree with the server.
    mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "cp1250");
    const unsigned connectTimeout = 10;
    mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    // Without these a connection dropped silently by the network leaves a
    // statement waiting for the system's TCP time-out, many minutes; past them
    // the connection counts as lost.
    const unsigned readTimeout = m_params.readTimeoutSeconds;
    const unsigned writeTimeout = m_params.writeTimeoutSeconds;
    mysql_optionsv(mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    mysql_optionsv(mysql, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
    // Never reconnect behind the program's back: the document set lives in
    // temporary tables of this one session, and a statement must not run on
    // a new session as if they were there. The next statement after a loss
    // opens a new session itself, knowing they are gone.
    my_bool reconnect = 0;
    mysql_optionsv(mysql, MYSQL_OPT_RECONNECT, &reconnect);
    // The settings file names a server by address and port, as the enterprise
    // system's Windows clients reach it. The client library here would take the
    // host "localhost" for its local socket and drop the port, i.e. talk to
    // whatever server owns that socket, if any.
    unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_optionsv(mysql, MYSQL_OPT_PROTOCOL, &protocol);

    const QByteArray host = m_params.host.toUtf8();
    const QByteArray user = cp1250::fromUnicode(m_params.user);
    const QByteArray password = cp1250::fromUnicode(m_params.password);
    const QByteArray database = cp1250::fromUnicode(m_params.database);

    if (!mysql_real_connect(mysql, host.constData(), user.constData(), password.constData(),
                            database.isEmpty() ? nullptr : database.constData(),
                            unsigned(m_params.port), nullptr, CLIENT_MULTI_RESULTS)) {
        const unsigned code = mysql_errno(mysql);
        const QString text = decodeMessage(mysql_error(mysql));
        mysql_close(mysql);
        throw DbError(QStringLiteral("Nelze se připojit k databázi %1 na %2:%3.\n%4")
                          .arg(m_params.database, m_params.host)
                          .arg(m_params.port)
                          .arg(text),
                      code);
    }
    m_mysql = mysql;
    m_socket = int(mysql_get_socket(mysql));
    registerSocket(m_socket);
    m_serverId = mysql_thread_id(mysql);
    m_lost = false;
    ++m_session;

    if (m_setup && !m_settingUp) {
        m_settingUp = true;
        try {
            m_setup(*this);
        } catch (...) {
            m_settingUp = false;
            disconnect();
            throw;
        }
        m_settingUp = false;
    }
    // A lost session of ours that the server still keeps goes before the
    // statement that opened this one runs, with whatever it held.
    endLostSession();
}

qint64 DbConnection::serverStart()
{
    const Result r = run(QStringLiteral("show global status like 'Uptime'"));
    if (r.rows.empty() || r.rows.front().size() < 2 || !r.rows.front()[1])
        return 0;
    const qint64 uptime = r.rows.front()[1]->toLongLong();
    return uptime > 0 ? QDateTime::currentSecsSinceEpoch() - uptime : 0;
}

void DbConnection::endLostSession()
{
    // Every session notes when its server started: a lost one is ended
    // only by a later session of the same server run, as the same id after a
    // restart may be anybody's.
    try {
        m_serverStart = serverStart();
    } catch (const DbError &e) {
        if (!m_mysql)
            throw;
        m_serverStart = 0;
    }
    if (!m_lostSession)
        return;
    const LostSession lost = *m_lostSession;
    m_lostSession.reset();
    if (lost.serverId == 0 || lost.serverId == m_serverId || lost.serverStart == 0 || m_serverStart == 0
        || qAbs(lost.serverStart - m_serverStart) > 2)
        return;
    const QString id = QString::number(lost.serverId);
    const auto stillThere = [&] {
        return !run(QStringLiteral("select id from information_schema.processlist where id = ") + id).rows.empty();
    };
    try {
        if (!stillThere())
            return;
        run(QStringLiteral("kill connection ") + id);
        // The server ends it at its next step; until then it may still hold
        // its locks, or commit what it was writing.
        QElapsedTimer clock;
        clock.start();
        while (stillThere() && clock.elapsed() < 5000)
            QThread::msleep(50);
        qInfo("Trasovka: the database session lost before (%s) was ended", qPrintable(id));
    } catch (const DbError &e) {
        if (!m_mysql)
            throw;
        // Ended meanwhile (unknown thread), or not ours to end.
        qWarning("Trasovka: the database session lost before (%s) was not ended: %s", qPrintable(id),
                 qPrintable(e.message()));
    }
}

void DbConnection::interruptAllFromSignalHandler()
{
    for (auto &slot : g_sockets) {
        const int fd = slot.load() - 1;
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
    }
}

void DbConnection::disconnect()
{
    if (m_mysql) {
        unregisterSocket(m_socket);
        m_socket = -1;
        m_serverId = 0;
        m_serverStart = 0;
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
}

st_mysql *DbConnection::handle()
{
    connect();
    return m_mysql;
}

void DbConnection::fail(const char *what)
{
    const unsigned code = m_mysql ? mysql_errno(m_mysql) : 0;
    QString text = decodeMessage(what ? what : (m_mysql ? mysql_error(m_mysql) : ""));
    if (isConnectionLoss(code)) {
        m_lostSession = LostSession{m_serverId, m_serverStart};
        disconnect();
        m_lost = true;
        m_tablesLost = true;
        throw DbError(lostText() + QStringLiteral("\n(") + text + QLatin1Char(')'), code);
    }
    throw DbError(text, code);
}

QString DbConnection::sessionTablesLostText()
{
    return QStringLiteral("Doklady na mapě už neplatí: spojení s databází bylo mezitím přerušeno. "
                          "Načtěte je znovu tlačítkem „aktualizovat“; vybrané doklady v přehledu zůstávají.");
}

void DbConnection::requireSessionTables() const
{
    if (m_tablesLost)
        throw DbError(sessionTablesLostText(), 0);
}

void DbConnection::execute(const QString &sql)
{
    run(sql);
}

DbConnection::Result DbConnection::run(const QString &sql)
{
    MYSQL *mysql = handle();
    const QByteArray statement = cp1250::fromUnicode(sql);
    if (mysql_real_query(mysql, statement.constData(), statement.size()) != 0)
        fail();

    Result result;
    bool first = true;
    for (;;) {
        MYSQL_RES *res = mysql_store_result(mysql);
        if (res) {
            if (first) {
                const unsigned count = mysql_num_fields(res);
                const MYSQL_FIELD *fields = mysql_fetch_fields(res);
                result.hasResultSet = true;
                result.fieldNames.reserve(int(count));
                for (unsigned i = 0; i < count; ++i) {
                    result.fieldNames.append(cp1250::toUnicode(QByteArray(fields[i].name, int(fields[i].name_length))));
                    result.fieldTypes.push_back(int(fields[i].type));
                }
                result.rows.reserve(size_t(mysql_num_rows(res)));
                while (MYSQL_ROW row = mysql_fetch_row(res)) {
                    const unsigned long *lengths = mysql_fetch_lengths(res);
                    std::vector<std::optional<QByteArray>> cells(count);
                    for (unsigned i = 0; i < count; ++i)
                        if (row[i])
                            cells[i] = QByteArray(row[i], qsizetype(lengths[i]));
                    result.rows.push_back(std::move(cells));
                }
            }
            mysql_free_result(res);
            first = false;
        } else if (mysql_field_count(mysql) != 0) {
            fail(); // a result was due but could not be read
        }
        const int more = mysql_next_result(mysql);
        if (more > 0)
            fail();
        if (more < 0)
            break;
    }
    return result;
}

QString DbConnection::escape(const QString &value)
{
    const QByteArray raw = cp1250::fromUnicode(value);
    MYSQL *mysql = handle();
    // Under NO_BACKSLASH_ESCAPES a quote is escaped only by doubling it, and
    // only inside a literal of its own kind: the client library doubles single
    // quotes, which between double quotes would stay two characters, and
    // leaves double quotes alone, which would end the literal. The program's
    // values stand between double quotes, so only those are doubled.
    unsigned status = 0;
    if (mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0
        && (status & SERVER_STATUS_NO_BACKSLASH_ESCAPES)) {
        QByteArray escaped = raw;
        escaped.replace("\"", "\"\"");
        return cp1250::toUnicode(escaped);
    }
    QByteArray escaped(raw.size() * 2 + 1, Qt::Uninitialized);
    const unsigned long length = mysql_real_escape_string(mysql, escaped.data(), raw.constData(), raw.size());
    escaped.truncate(qsizetype(length));
    return cp1250::toUnicode(escaped);
}

// ---------------------------------------------------------------------------

DbQuery::DbQuery(DbConnection &connection) : m_connection(&connection) {}

void DbQuery::setSql(const QString &text)
{
    m_lines = QStringList{text};
}

void DbQuery::execSql()
{
    close();
    m_connection->run(sql());
}

void DbQuery::open()
{
    close();
    DbConnection::Result result = m_connection->run(sql());
    if (!result.hasResultSet)
        throw DbError(QStringLiteral("Příkaz nevrátil žádná data: %1").arg(sql().left(200)), 0);
    m_result = std::move(result);
    m_open = true;
    applyFilter();
    first();
}

void DbQuery::close()
{
    m_open = false;
    m_result = {};
    m_visible.clear();
    m_current = -1;
    m_eof = true;
}

void DbQuery::refresh()
{
    const int rawCurrent = (m_current >= 0 && m_current < int(m_visible.size())) ? m_visible[size_t(m_current)] : -1;
    open();
    for (size_t i = 0; i < m_visible.size(); ++i) {
        if (m_visible[i] == rawCurrent) {
            m_current = int(i);
            m_eof = false;
            return;
        }
    }
}

void DbQuery::first()
{
    m_current = m_visible.empty() ? -1 : 0;
    m_eof = m_visible.empty();
}

void DbQuery::next()
{
    if (m_eof)
        return;
    if (m_current + 1 < int(m_visible.size())) {
        ++m_current;
    } else {
        // Like a data set: past the last row the last row stays current and eof is set.
        m_eof = true;
    }
}

bool DbQuery::moveTo(int recNo)
{
    if (recNo < 1 || recNo > int(m_visible.size()))
        return false;
    m_current = recNo - 1;
    m_eof = false;
    return true;
}

void DbQuery::setFiltered(bool on)
{
    m_filtered = on;
    if (m_open) {
        applyFilter();
        first();
    }
}

void DbQuery::applyFilter()
{
    m_visible.clear();
    m_visible.reserve(m_result.rows.size());
    for (int i = 0; i < int(m_result.rows.size()); ++i)
        if (!m_filtered || !m_filter || m_filter(*this, i))
            m_visible.push_back(i);
}

int DbQuery::indexOf(const QString &name) const
{
    for (int i = 0; i < m_result.fieldNames.size(); ++i)
        if (m_result.fieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DbQuery::fieldIndexOrThrow(const QString &name) const
{
    const int index = indexOf(name);
    if (index < 0)
        throw DbError(QStringLiteral("Pole %1 nebylo nalezeno.").arg(name), 0);
    return index;
}

const std::optional<QByteArray> &DbQuery::cell(const QString &name) const
{
    const int index = fieldIndexOrThrow(name);
    if (m_current < 0 || m_current >= int(m_visible.size()))
        throw DbError(QStringLiteral("Dotaz nemá žádný aktuální řádek (pole %1).").arg(name), 0);
    return m_result.rows[size_t(m_visible[size_t(m_current)])][size_t(index)];
}

bool DbQuery::isNull(const QString &name) const
{
    return !cell(name).has_value();
}

QString DbQuery::text(const QString &name) const
{
    const auto &c = cell(name);
    return c ? cp1250::toUnicode(*c) : QString();
}

QByteArray DbQuery::bytes(const QString &name) const
{
    const auto &c = cell(name);
    return c ? *c : QByteArray();
}

QVariant DbQuery::value(const QString &name) const
{
    const auto &c = cell(name);
    if (!c)
        return {};
    switch (m_result.fieldTypes[size_t(fieldIndexOrThrow(name))]) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
        return c->toLongLong();
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return c->toDouble();
    default:
        return cp1250::toUnicode(*c);
    }
}

QString DbQuery::textAt(int row, const QString &name) const
{
    if (row < 0 || row >= int(m_visible.size()))
        return {};
    return rawText(m_visible[size_t(row)], name);
}

QString DbQuery::cellText(int row, int column) const
{
    if (row < 0 || row >= int(m_visible.size()) || column < 0 || column >= int(m_result.fieldNames.size()))
        return {};
    const auto &c = m_result.rows[size_t(m_visible[size_t(row)])][size_t(column)];
    return c ? cp1250::toUnicode(*c) : QString();
}

QString DbQuery::rawText(int rawRow, const QString &name) const
{
    if (rawRow < 0 || rawRow >= int(m_result.rows.size()))
        return {};
    const auto &c = m_result.rows[size_t(rawRow)][size_t(fieldIndexOrThrow(name))];
    return c ? cp1250::toUnicode(*c) : QString();
}

} // namespace trasovka
