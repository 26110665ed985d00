#pragma once
// What the program's one connection runs before any window's statement: the
// character set, a session the program's statements can rely on whatever the
// server's own settings are, and the table of saved lists.

#include <QString>
#include <QStringList>

namespace trasovka {

class DbConnection;

namespace DatabaseSession {

// "set names cp1250".
QString namesStatement();
// Takes the modes out of the session's sql_mode that change what the program's
// statements mean: ONLY_FULL_GROUP_BY (the grouped place and postal-code
// selects name columns they do not group by), NO_BACKSLASH_ESCAPES and
// ANSI_QUOTES (values stand between double quotes, escaped with backslashes).
// Written with single quotes so that it runs under ANSI_QUOTES too.
QString sqlModeStatement();
// Raises the session's limit on GROUP_CONCAT results, which would otherwise
// cut a place's list of document ids short.
QString groupConcatStatement();
// The table of saved lists, created when missing, as lines of one statement.
QStringList savedListTableLines();
// The table of road distances already asked of the distance service, shared by
// everyone who plans tours from this database: one row per leg and direction.
QStringList legCacheTableLines();

// Character set and session settings.
void prepare(DbConnection &connection);
// prepare() and the tables of saved lists and road distances: what the
// program's connection runs once it is open, the first time it opens.
void start(DbConnection &connection);

} // namespace DatabaseSession
} // namespace trasovka
