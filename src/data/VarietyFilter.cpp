/*
 * Builds the variety list in the work table _map_nab on the caller's query and then reads from it.
 * Every statement goes through run, which passes it to the observer before executing it or, for
 * the final list query, opening it. Orders take obj rows with stavobj 5, and delivery notes take
 * rows with stavobj 6, minus those whose dispozice appears in notes of unwanted states.
 * conditionFor turns a picked row into text that DocumentSetBuilder later puts into its delete,
 * refusing codes that are not whole numbers.
 */
#include "data/VarietyFilter.h"

#include "app/DocumentSet.h"

#include <QRegularExpression>

namespace trasovka {

namespace {

// With open set, the statement is opened so its rows can be read; otherwise it is only executed.
void run(DbQuery &query, const QString &sql, const std::function<void(const QString &)> &observer, bool open = false)
{
    query.close();
    query.clear();
    query.add(sql);
    if (observer)
        observer(sql);
    if (open)
        query.open();
    else
        query.execSql();
}

bool isWholeNumber(const QString &text)
{
    // An optional minus sign and 1 to 18 digits are accepted: "120" and "-5" pass, while "12a", an
    // empty text and a 19-digit code fail; 18 digits always fit a signed 64-bit integer.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,18}$"));
    return number.match(text).hasMatch();
}

} // namespace

QString VarietyFilter::listQuery()
{
    // Grouping gives one row per crop, variety and generation; variety name A, crop name B and
    // generation E display as "A, B, E".
    return QStringLiteral("select druh, odruda, gener, concat(naz_odru, \", \", naz_dru, \", \", gener) as nodruda "
                          "from _map_nab group by druh, odruda, gener order by naz_odru, naz_dru, gener");
}

bool VarietyFilter::buildList(const DocumentFilter &header, DbQuery &zQuery3,
                              const std::function<void(const QString &)> &observer)
{
    zQuery3.close();
    if (header.centres.isEmpty())
        return false;

    // The centres are escaped through the query's own connection, the one that runs the
    // statements.
    const QString centres = DocumentSetBuilder::centresList(header.centres, zQuery3.connection());
    if (!header.deliveryNotes) {
        run(zQuery3, QStringLiteral("drop temporary table if exists _map_nab"), observer);
        run(zQuery3, QStringLiteral("create temporary table _map_nab like obj"), observer);
        run(zQuery3, QStringLiteral("insert into _map_nab select * from obj where ode_ico in (") + centres
                         + QStringLiteral(") and stavobj = 5 "),
            observer);
    } else {
        run(zQuery3, QStringLiteral("drop temporary  table if exists _map_nab"), observer);
        run(zQuery3, QStringLiteral("create  temporary table _map_nab like obj"), observer);
        run(zQuery3, QStringLiteral("insert into _map_nab select * from obj where ode_ico in (") + centres
                         + QStringLiteral(") and stavobj = 6"),
            observer);
        // States 5 and 6 are always removed, matching the document set.
        run(zQuery3, QStringLiteral("delete from _map_nab where dispozice in (select dispozice from dl where (stav = 5))"),
            observer);
        run(zQuery3, QStringLiteral("delete from _map_nab where dispozice in (select dispozice from dl where (stav = 6))"),
            observer);
        // The same notes as the document set leaves out, so that the list offers
        // no variety that the next refresh would drop anyway.
        if (!header.state3)
            run(zQuery3,
                QStringLiteral("delete from _map_nab where dispozice in (select dispozice from dl where (stav = 3))"),
                observer);
        if (!header.state4)
            run(zQuery3,
                QStringLiteral("delete from _map_nab where dispozice in (select dispozice from dl where (stav = 4))"),
                observer);
    }
    run(zQuery3, listQuery(), observer, true);
    return true;
}

std::optional<QString> VarietyFilter::conditionFor(const QString &druh, const QString &odruda, const QString &gener,
                                                   DbConnection &connection)
{
    // Only druh and odruda stand unquoted, so only they are checked; gener goes in escaped and
    // quoted.
    if (!isWholeNumber(druh) || !isWholeNumber(odruda))
        return std::nullopt;
    // A condition on the document set's rows.
    return MapObj::sql(u" {druh} = ") + druh + MapObj::sql(u" and {odruda} = ") + odruda
        + MapObj::sql(u" and {gener} = \"") + connection.escape(gener) + QStringLiteral("\" ");
}

} // namespace trasovka
