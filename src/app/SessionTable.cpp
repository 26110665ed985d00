/*
 * Each change is kept as a closure that looks at the table's current columns and returns the
 * "ALTER TABLE" clauses still needed, or an empty string. clauses() only runs that closure, so
 * nothing is decided until the session reads the table as it is.
 */
#include "app/SessionTable.h"

namespace trasovka {

TableChange TableChange::addColumn(const QString &column, const QString &clauses)
{
    TableChange change;
    // The name is lowered once here because the column map holds lower-case names; a column
    // already present gives no clause, so running the change again adds nothing.
    change.m_clauses = [name = column.toLower(), clauses](DbConnection &, const TableColumns &columns) {
        return columns.contains(name) ? QString() : clauses;
    };
    return change;
}

TableChange TableChange::widenColumn(const QString &column, const QString &definition,
                                     std::function<int(DbConnection &)> wanted)
{
    TableChange change;
    change.m_clauses = [column, definition, wanted = std::move(wanted)](DbConnection &connection,
                                                                         const TableColumns &columns) {
        const auto width = columns.constFind(column.toLower());
        // A width of 0 or less marks a column that is no text and, like a missing one, is left
        // alone. Example: width 20 and wanted 30 give "MODIFY `col` " plus the definition with 30
        // in %1; a width of 30 or more gives nothing.
        if (width == columns.cend() || *width <= 0)
            return QString();
        const int needed = wanted(connection);
        if (*width >= needed)
            return QString();
        return QStringLiteral("MODIFY `%1` ").arg(column) + definition.arg(needed);
    };
    return change;
}

QString TableChange::clauses(DbConnection &connection, const TableColumns &columns) const
{
    return m_clauses(connection, columns);
}

} // namespace trasovka
