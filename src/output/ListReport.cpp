#include "output/ListReport.h"

#include "app/Database.h"
#include "app/DocumentSet.h"
#include "app/NumberFormats.h"
#include "app/Units.h"
#include "output/ReportData.h"
#include "output/SavedLists.h"

#include <QSet>

#include <cmath>

namespace trasovka::ListReport {

namespace {

QStringList columns(std::initializer_list<QStringView> names)
{
    QStringList fields;
    for (const QStringView name : names)
        fields.append(MapObj::column(name));
    return fields;
}

// The document and its customer, as the list has always shown them.
QStringList documentColumns()
{
    return columns({u"cislodokla", u"dealer", u"odb_podnik", u"odb_psc", u"odb_posta", u"odb_sklad"});
}

// What to load: the goods, their quantity and unit.
QStringList loadColumns()
{
    return columns({u"nazevosiva", u"mnozstvi", u"mj"});
}

} // namespace

QStringList documentFields()
{
    return documentColumns() + loadColumns();
}

QStringList fields()
{
    return SavedLists::columns() + documentFields();
}

QString query(const QString &entryStamp, DbConnection &connection)
{
    // The first line as it has always been; the second from its last
    // document field on, with what to load after it.
    QStringList first;
    for (const QString &field : documentColumns())
        first.append(MapObj::table() + QLatin1Char('.') + field);
    QStringList second{first.takeLast()};
    for (const QString &field : loadColumns())
        second.append(MapObj::table() + QLatin1Char('.') + field);
    return QStringLiteral("select _mapa_vyber.*, ") + first.join(QStringLiteral(", ")) + QStringLiteral(",\n")
           + second.join(QStringLiteral(", "))
           + MapObj::sql(u" from _mapa_vyber, {table} where vlozil = \"") + connection.escape(entryStamp)
           + QStringLiteral("\" and \n") + MapObj::sql(u"_mapa_vyber.identrad = {table}.{identrad}");
}

QString quotedText(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QMap<QString, QString> variables(bool orders, bool batch, const QString &centres, const QString &reportStamp)
{
    return {
        {QStringLiteral("typ"), orders ? QStringLiteral("'příkazy'") : QStringLiteral("'dodací listy'")},
        {QStringLiteral("skupina"), batch ? QStringLiteral("'A'") : QStringLiteral("'N'")},
        {QStringLiteral("Stred"), quotedText(centres)},
        {QStringLiteral("datumcas"), quotedText(reportStamp)},
    };
}

QMap<QString, QString> rowVariables(const ReportData &rows)
{
    return {
        {QStringLiteral("soucty"), quotedText(unitTotals(rows))},
        {QStringLiteral("doklady"), quotedText(QString::number(documentCount(rows)))},
    };
}

int documentCount(const ReportData &rows)
{
    // The first of the two columns of the name: the saved list's, which
    // holds the label the overview showed.
    const qsizetype labelColumn = rows.fields.indexOf(QStringLiteral("cislodokla"));
    if (labelColumn < 0)
        return 0;
    QSet<QString> labels;
    for (const QStringList &row : rows.rows)
        labels.insert(row.value(labelColumn).trimmed());
    return int(labels.size());
}

QString unitTotals(const ReportData &rows)
{
    const QList<TotalUnit> &units = Units::totals();
    QList<long double> totals(units.size(), 0);
    const qsizetype quantityColumn = rows.fields.indexOf(MapObj::column(u"mnozstvi"));
    const qsizetype unitColumn = rows.fields.indexOf(MapObj::column(u"mj"));
    if (quantityColumn < 0 || unitColumn < 0)
        return {};
    for (const QStringList &row : rows.rows) {
        const int unit = Units::totalIndex(row.value(unitColumn).trimmed());
        bool ok = false;
        // The database's decimal point, whatever the locale.
        const double quantity = row.value(quantityColumn).trimmed().toDouble(&ok);
        if (unit >= 0 && ok && std::isfinite(quantity))
            totals[unit] += quantity;
    }
    return Units::totalsText(totals);
}

} // namespace trasovka::ListReport
