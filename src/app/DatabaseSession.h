#pragma once
// What the program's one connection runs before any window's statement: the
// character set, a session the program's statements can rely on whatever the
// server's own settings are, and the program's own tables, each declared by
// the code that owns it (SessionTable) and handed over by the shell.

#include "app/SessionTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace trasovka {

class DbConnection;

namespace DatabaseSession {

// "set names cp1250".
QString namesStatement();

// The sql_mode flags that change what the program's statements mean, and the
// server's grouped modes that would switch such flags on again when the list
// is set back (ANSI brings ANSI_QUOTES, TRADITIONAL and ORACLE their own).
QStringList unsupportedModes();
// The server's mode list without the unsupported ones, in its own order.
QString supportedModes(const QString &serverModes);
// The unsupported modes of a list, as the server wrote them.
QStringList unsupportedIn(const QString &modes);
// Why the program refuses a session whose modes could not be cleared.
QString unsupportedModesText(const QStringList &modes);

// Raises the session's limit on GROUP_CONCAT results, which would otherwise
// cut a place's list of document ids short.
QString groupConcatStatement();
// Character set and session settings. Throws DbError when a mode the program
// cannot run under stays set.
void prepare(DbConnection &connection);
// The columns of one of the database's tables as they are now.
TableColumns tableColumns(DbConnection &connection, const QString &table);
// Creates the table when it is missing, then makes the changes it lacks.
// A change the server refuses (no right to alter the table, another
// program's change at the same moment) is said once in the log, and the
// table stays as it is for its owner to read; only a lost connection throws.
void makeTable(DbConnection &connection, const SessionTable &table);
// prepare() and the program's tables, in their order: what the program's
// connection runs each time it opens.
void start(DbConnection &connection, const QList<SessionTable> &tables);
// start() with these tables, as a connection's session setup. A refusal is
// said the first time only, however often the connection opens anew.
std::function<void(DbConnection &)> setup(QList<SessionTable> tables);

} // namespace DatabaseSession
} // namespace trasovka
