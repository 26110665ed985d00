/*
 * Builds a ReportData from an open query and answers lookups on it. fromQuery copies each row's
 * cells as text, by column position. value() looks a name up among the row's fields first and then
 * among the variables, whose stored expressions evaluateVariable() turns into text. image() finds
 * a picture by name. Both lookups try the exact key before a case-insensitive scan.
 */
#include "output/ReportData.h"

#include "app/Database.h"

namespace trasovka {

ReportData ReportData::fromQuery(DbQuery &query)
{
    ReportData data;
    data.fields = query.fieldNames();
    const int count = query.recordCount();
    data.rows.reserve(count);
    for (int row = 0; row < count; ++row) {
        QStringList values;
        values.reserve(data.fields.size());
        // By position: the list's query has two fields named cislodokla.
        for (int column = 0; column < data.fields.size(); ++column)
            values.append(query.cellText(row, column));
        data.rows.append(values);
    }
    return data;
}

QString ReportData::evaluateVariable(const QString &expression)
{
    const QString trimmed = expression.trimmed();
    // Example: "'a''b'" loses its outer quotes to "a''b", and the doubled quote becomes one,
    // giving "a'b". A lone "'" has size 1 and comes back unchanged.
    if (trimmed.size() >= 2 && trimmed.startsWith(u'\'') && trimmed.endsWith(u'\''))
        return trimmed.mid(1, trimmed.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return expression;
}

QString ReportData::value(int row, const QString &name) const
{
    if (row >= 0 && row < rows.size()) {
        const QStringList &values = rows[row];
        // When two fields share a name, the first one wins. Columns beyond the shorter of the
        // field list and the row are never read.
        for (int i = 0; i < fields.size() && i < values.size(); ++i)
            if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
                return values[i];
    }
    const auto exact = variables.constFind(name);
    if (exact != variables.cend())
        return evaluateVariable(*exact);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return evaluateVariable(it.value());
    return {};
}

QImage ReportData::image(const QString &name) const
{
    const auto exact = images.constFind(name);
    if (exact != images.cend())
        return *exact;
    for (auto it = images.cbegin(); it != images.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

} // namespace trasovka
