/*
 * Creates one database for each test object on the shared test server, drops it again in the
 * destructor, and hands out connections prepared the way the program prepares its own.
 * serverParams() reads the server from environment variables, with built-in defaults, and the
 * constructor adds the database name to them. run() splits a script into statements, honouring
 * DELIMITER lines, and load() feeds it a file found under sourceDir().
 */
#include "support/TestDatabase.h"

#include "app/DatabaseSession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace trasovka::test {

DbParams TestDatabase::serverParams()
{
    DbParams p;
    p.host = qEnvironmentVariable("TRASOVKA_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
    p.port = qEnvironmentVariableIntValue("TRASOVKA_TEST_DB_PORT");
    // qEnvironmentVariableIntValue gives 0 both when the variable is unset and when it is not a
    // number, so both cases fall back to 33061.
    if (p.port == 0)
        p.port = 33061;
    p.user = qEnvironmentVariable("TRASOVKA_TEST_DB_USER", QStringLiteral("trasovka"));
    p.password = qEnvironmentVariable("TRASOVKA_TEST_DB_PASSWORD", QStringLiteral("Tr,as=ovka"));
    p.database.clear();
    return p;
}

QString TestDatabase::sourceDir()
{
    QString dir = qEnvironmentVariable("TRASOVKA_SOURCE_DIR");
#ifdef TRASOVKA_SOURCE_DIR_DEFAULT
    if (dir.isEmpty())
        dir = QStringLiteral(TRASOVKA_SOURCE_DIR_DEFAULT);
#endif
    return dir;
}

TestDatabase::TestDatabase()
{
    m_params = serverParams();
    // The name joins the process id and a random number below a million, e.g. t_4242_17, so that
    // test programs running side by side get different names.
    const QString name = QStringLiteral("t_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate() % 1000000);
    DbConnection admin(m_params);
    admin.execute(QStringLiteral("create database `%1` default character set cp1250").arg(name));
    m_params.database = name;
}

TestDatabase::~TestDatabase()
{
    try {
        DbParams p = m_params;
        p.database.clear();
        DbConnection admin(p);
        admin.execute(QStringLiteral("drop database if exists `%1`").arg(m_params.database));
    } catch (...) {
        // A test that lost its server leaves the database behind; the server's
        // data directory is thrown away with the build.
    }
}

std::unique_ptr<DbConnection> TestDatabase::connect() const
{
    auto c = std::make_unique<DbConnection>(m_params);
    DatabaseSession::prepare(*c);
    return c;
}

void TestDatabase::run(const QString &script)
{
    DbConnection c(m_params);
    DatabaseSession::prepare(c);
    QString delimiter = QStringLiteral(";");
    QString statement;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        // Blank lines and -- comment lines are skipped only between statements; inside a statement
        // they are kept.
        if (statement.isEmpty() && (line.isEmpty() || line.startsWith(QLatin1String("--"))))
            continue;
        if (line.startsWith(QLatin1String("DELIMITER "), Qt::CaseInsensitive)) {
            // "DELIMITER $$" sets the terminator to "$$" for the lines that follow; the DELIMITER
            // line itself is never sent.
            delimiter = line.mid(10).trimmed();
            continue;
        }
        statement += raw + QLatin1Char('\n');
        // A statement ends only where a trimmed line ends with the delimiter, so a delimiter in
        // the middle of a line does not split it.
        if (line.endsWith(delimiter)) {
            statement = statement.trimmed();
            statement.chop(delimiter.size());
            if (!statement.trimmed().isEmpty())
                c.execute(statement);
            statement.clear();
        }
    }
    // A last statement without a closing delimiter is still run.
    if (!statement.trimmed().isEmpty())
        c.execute(statement);
}

void TestDatabase::load(const QString &repoRelativePath)
{
    QFile f(sourceDir() + QLatin1Char('/') + repoRelativePath);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read %1").arg(f.fileName()));
    run(QString::fromUtf8(f.readAll()));
}

QString singleValue(DbConnection &connection, const QString &sql)
{
    DbQuery q(connection);
    q.setSql(sql);
    q.open();
    return q.isNull(q.fieldNames().first()) ? QStringLiteral("<NULL>") : q.text(q.fieldNames().first());
}

} // namespace trasovka::test
