#pragma once
// A table of the program's own, declared by the code that reads and writes
// it: the statement that creates it when it is missing, and what a table made
// by an earlier program lacks (a column added since, a column too narrow).
// The database session makes each declared table as the connection first
// opens; the owner never alters its table itself.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace trasovka {

class DbConnection;

// The columns a table has now, by name in lower case, each with its width in
// characters (0 for a column that is no text).
using TableColumns = QHash<QString, int>;

// One additive change of a table: what "ALTER TABLE" would have to do to the
// table as it is, nothing when it has it already. It never drops what a
// reader of the table may rely on, so a program that is older or newer than
// the table reads it either way.
class TableChange {
public:
    // A column the table lacks: added by these clauses of "ALTER TABLE"
    // ("ADD COLUMN `x` int NOT NULL DEFAULT 0 FIRST, DROP PRIMARY KEY, ...").
    static TableChange addColumn(const QString &column, const QString &clauses);
    // A text column narrower than wanted (asked of the database each time the
    // session starts) gets that width: "MODIFY `column` " and the definition
    // with its width in %1 ("char(%1) DEFAULT NULL"). A missing column is left to
    // the create statement.
    static TableChange widenColumn(const QString &column, const QString &definition,
                                   std::function<int(DbConnection &)> wanted);

    // The clauses this change needs of the table as it is; empty when none.
    QString clauses(DbConnection &connection, const TableColumns &columns) const;

private:
    TableChange() = default;
    std::function<QString(DbConnection &, const TableColumns &)> m_clauses;
};

struct SessionTable {
    QString name;
    // "CREATE TABLE if not exists `name` (", the columns and keys, and
    // ") ENGINE=InnoDB ..." as lines of one statement. InnoDB: a cluster
    // replicates nothing else.
    QStringList createLines;
    // Run after the create, in their order, as one "ALTER TABLE" (which the
    // server makes at once or not at all).
    QList<TableChange> changes;
    // What the owner does with a table a change was refused on, for the log:
    // "road distances are then asked every time".
    QString withoutChanges;

    QString createStatement() const { return createLines.join(QLatin1Char('\n')); }
};

} // namespace trasovka
