#include "app/DatabaseSession.h"

#include "app/Database.h"

#include <QRegularExpression>
#include <QSet>

#include <memory>


namespace trasovka::DatabaseSession {

namespace {

QString single(DbConnection &connection, const QString &sql)
{
    DbQuery query(connection);
    query.add(sql);
    query.open();
    return query.isEmpty() ? QString() : query.cellText(0, 0);
}

void run(DbConnection &connection, const QStringList &lines)
{
    DbQuery query(connection);
    for (const QString &line : lines)
        query.add(line);
    query.execSql();
}

QStringList modeList(const QString &modes)
{
    return modes.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

QString namesStatement()
{
    return QStringLiteral("set names cp1250");
}

QStringList unsupportedModes()
{
    return {
        // Values stand between double quotes and are escaped with backslashes.
        QStringLiteral("ANSI_QUOTES"),
        QStringLiteral("NO_BACKSLASH_ESCAPES"),
        // The grouped place and postal-code selects name columns they do not group by.
        QStringLiteral("ONLY_FULL_GROUP_BY"),
        // Saving a list numbers its rows anew by giving them the id 0.
        QStringLiteral("NO_AUTO_VALUE_ON_ZERO"),
        // Fixed-width ids and labels would come back with trailing blanks.
        QStringLiteral("PAD_CHAR_TO_FULL_LENGTH"),
        // '' in a statement would be NULL, and every CONCAT with it too.
        QStringLiteral("EMPTY_STRING_IS_NULL"),
        // Function names such as USER would become reserved words.
        QStringLiteral("IGNORE_SPACE"),
        // Grouped modes: set again by name, they switch the above on again.
        QStringLiteral("ANSI"),
        QStringLiteral("ORACLE"),
        QStringLiteral("MSSQL"),
        QStringLiteral("DB2"),
        QStringLiteral("POSTGRESQL"),
        QStringLiteral("MAXDB"),
        QStringLiteral("TRADITIONAL"),
        QStringLiteral("MYSQL323"),
        QStringLiteral("MYSQL40"),
    };
}

QStringList unsupportedIn(const QString &modes)
{
    const QStringList unsupported = unsupportedModes();
    QStringList found;
    for (const QString &mode : modeList(modes)) {
        if (unsupported.contains(mode.trimmed(), Qt::CaseInsensitive))
            found.append(mode.trimmed());
    }
    return found;
}

QString supportedModes(const QString &serverModes)
{
    const QStringList unsupported = unsupportedModes();
    QStringList kept;
    for (const QString &mode : modeList(serverModes)) {
        if (!unsupported.contains(mode.trimmed(), Qt::CaseInsensitive))
            kept.append(mode.trimmed());
    }
    return kept.join(QLatin1Char(','));
}

QString unsupportedModesText(const QStringList &modes)
{
    return QStringLiteral("Databázový server pracuje v režimu, ve kterém Trasovka nemůže správně číst ani ukládat "
                          "data (sql_mode: %1), a spojení jej nedovolí vypnout. Požádejte správce databáze "
                          "o úpravu nastavení serveru.")
        .arg(modes.join(QStringLiteral(", ")));
}

QString groupConcatStatement()
{
    return QStringLiteral("set session group_concat_max_len = 4194304");
}

void prepare(DbConnection &connection)
{
    DbQuery query(connection);
    query.add(namesStatement());
    query.execSql();

    // The server's own list less what the program cannot run under, read
    // back to be sure: a session that keeps such a mode would misread values
    // or refuse every statement with a quoted value.
    const QString serverModes = single(connection, QStringLiteral("select @@session.sql_mode"));
    static const QRegularExpression modeNames(QStringLiteral("^[A-Za-z0-9_,]*$"));
    const QString wanted = supportedModes(serverModes);
    if (modeNames.match(wanted).hasMatch()) {
        query.clear();
        query.add(QStringLiteral("set session sql_mode = '%1'").arg(wanted));
        query.execSql();
    }
    const QStringList left = unsupportedIn(single(connection, QStringLiteral("select @@session.sql_mode")));
    if (!left.isEmpty())
        throw DbError(unsupportedModesText(left), 0);

    query.clear();
    query.add(groupConcatStatement());
    query.execSql();
}

TableColumns tableColumns(DbConnection &connection, const QString &table)
{
    DbQuery query(connection);
    query.add(QStringLiteral("select column_name as n, ifnull(character_maximum_length, 0) as l "
                             "from information_schema.columns where table_schema = database() "
                             "and table_name = '%1'").arg(table));
    query.open();
    TableColumns columns;
    for (query.first(); !query.eof(); query.next())
        columns.insert(query.text(QStringLiteral("n")).toLower(), query.text(QStringLiteral("l")).toInt());
    return columns;
}

namespace {

// The clauses of "ALTER TABLE" the table as it is now still needs.
QString pendingChanges(DbConnection &connection, const SessionTable &table)
{
    const TableColumns columns = tableColumns(connection, table.name);
    QStringList clauses;
    for (const TableChange &change : table.changes) {
        if (const QString clause = change.clauses(connection, columns); !clause.isEmpty())
            clauses.append(clause);
    }
    return clauses.join(QStringLiteral(", "));
}

void alter(DbConnection &connection, const SessionTable &table, const QString &clauses)
{
    run(connection, {QStringLiteral("ALTER TABLE `%1` ").arg(table.name) + clauses});
    qInfo("Trasovka: %s changed: %s", qPrintable(table.name), qPrintable(clauses));
}

void changeTable(DbConnection &connection, const SessionTable &table)
{
    const QString clauses = pendingChanges(connection, table);
    if (clauses.isEmpty())
        return;
    try {
        alter(connection, table, clauses);
    } catch (const DbError &) {
        if (!connection.isConnected())
            throw;
        // Another program may make the same change at the same moment (its
        // column is then a duplicate to us): the table is read again, and
        // what is still missing tried once more if it changed meanwhile.
        const QString left = pendingChanges(connection, table);
        if (left.isEmpty())
            return;
        if (left == clauses)
            throw;
        alter(connection, table, left);
    }
}

// Makes the table; a refusal it has not said before (in said) goes to the log.
void makeTable(DbConnection &connection, const SessionTable &table, QSet<QString> &said)
{
    run(connection, table.createLines);
    if (table.changes.isEmpty())
        return;
    try {
        changeTable(connection, table);
    } catch (const DbError &e) {
        if (!connection.isConnected())
            throw; // the connection went: that is for the caller to report
        // The owner reads the table as it is; a connection opened anew,
        // refused the same, says nothing new.
        if (const QString refusal = table.name + QLatin1Char(':') + e.message(); !said.contains(refusal)) {
            said.insert(refusal);
            qWarning("Trasovka: %s stays as it is (%s): %s", qPrintable(table.name), qPrintable(table.withoutChanges),
                     qPrintable(e.message()));
        }
    }
}

void start(DbConnection &connection, const QList<SessionTable> &tables, QSet<QString> &said)
{
    prepare(connection);
    for (const SessionTable &table : tables)
        makeTable(connection, table, said);
}

} // namespace

void makeTable(DbConnection &connection, const SessionTable &table)
{
    QSet<QString> said;
    makeTable(connection, table, said);
}

void start(DbConnection &connection, const QList<SessionTable> &tables)
{
    QSet<QString> said;
    start(connection, tables, said);
}

std::function<void(DbConnection &)> setup(QList<SessionTable> tables)
{
    return [tables = std::move(tables), said = std::make_shared<QSet<QString>>()](DbConnection &connection) {
        start(connection, tables, *said);
    };
}

} // namespace trasovka::DatabaseSession
