/*
 * Rebuilds the document set through one DbQuery on the shared connection, running each statement
 * through execute or openHasRows so the observer sees every text first. build picks buildOrders or
 * buildDeliveryNotes and then, if a variety condition is set, deletes the rows that fail it,
 * sparing the kept ids. Finally it reads the geocoding query into PlacesToLocate. Both builders
 * take coordinates from psc_gps first and then from the hand-placed table, whose values overwrite
 * them.
 */
#include "data/DocumentSetBuilder.h"

#include "app/TextHelpers.h"

#include <QStringList>

namespace trasovka {

namespace {

const QChar kQuote = QLatin1Char('"');

QString quoted(const QString &value)
{
    return kQuote + value + kQuote;
}

} // namespace

DocumentSetBuilder::DocumentSetBuilder(DbConnection &connection) : m_connection(connection) {}

QString DocumentSetBuilder::orderCentresArgument(const QString &centres, DbConnection &connection)
{
    const QString packed = ReplaceAllText(centres, QStringLiteral(" "), QString()).trimmed();
    // Escaping comes before quoting, so a quote in the packed text cannot close the surrounding
    // quotes.
    return quoted(connection.escape(packed));
}

QString DocumentSetBuilder::centresList(const QString &centres, DbConnection &connection)
{
    // Each centre is escaped on its own, so a quote typed into the box stays part
    // of one value instead of ending it; plain input gives the same text as
    // turning every comma into quote-comma-quote.
    QStringList values = centres.split(QLatin1Char(','));
    for (QString &value : values)
        value = connection.escape(value);
    // Joining with quote-comma-quote and wrapping the result in quotes turns the escaped values 12
    // and 15 into "12","15".
    return quoted(values.join(QStringLiteral("\",\"")));
}

QString DocumentSetBuilder::geocodingQuery()
{
    return MapObj::sql(u"select * from {table} where isnull({gps}) group by {odb_psc}");
}

void DocumentSetBuilder::execute(DbQuery &query, const QString &sql)
{
    // Closing and clearing first lets the one query run statement after statement, each with only
    // the given text.
    query.close();
    query.clear();
    query.add(sql);
    // The observer is called before the statement runs, so it also sees a statement that then
    // fails.
    if (m_observer)
        m_observer(sql);
    query.execSql();
}

bool DocumentSetBuilder::openHasRows(DbQuery &query, const QString &sql)
{
    query.close();
    query.clear();
    query.add(sql);
    if (m_observer)
        m_observer(sql);
    query.open();
    return query.recordCount() > 0;
}

PlacesToLocate DocumentSetBuilder::build(const DocumentFilter &filter)
{
    DbQuery zQuery1(m_connection);
    if (filter.deliveryNotes)
        buildDeliveryNotes(filter, zQuery1);
    else
        buildOrders(filter, zQuery1);

    // Deleting with "not (condition)" keeps only matching rows; for example, kept ids 7 and 9 add
    // "and identrad not in ("7","9")" so those rows stay whatever their variety.
    if (!filter.varietyCondition.isEmpty()) {
        QString kept;
        // Each id is escaped and quoted, and only ids after the first get a leading comma.
        for (const QString &id : filter.keptIds)
            kept += (kept.isEmpty() ? QString() : QStringLiteral(",")) + quoted(m_connection.escape(id));
        execute(zQuery1, MapObj::sql(u"delete from {table} where not (") + filter.varietyCondition + QLatin1Char(')')
                             + (kept.isEmpty() ? QString() : MapObj::sql(u" and {identrad} not in (") + kept + QLatin1Char(')')));
    }

    PlacesToLocate places;
    // The boolean result is not needed, because the rows are read from the open query below.
    openHasRows(zQuery1, geocodingQuery());
    places.reserve(zQuery1.recordCount());
    // Each place carries the postal code, the post office and the dispozice of one row, in that
    // order.
    for (zQuery1.first(); !zQuery1.eof(); zQuery1.next())
        places.append({zQuery1.text(MapObj::column(u"odb_psc")), zQuery1.text(MapObj::column(u"odb_posta")),
                       zQuery1.text(MapObj::column(u"dispozice"))});
    return places;
}

// Called last in both builders, so a hand-placed point replaces the psc_gps coordinates for the
// same postal code.
void DocumentSetBuilder::placeByHand(DbQuery &zQuery1)
{
    // A place put on the map by a dispatcher counts before the service's.
    execute(zQuery1, MapObj::sql(u"update {table}, mapa_psc_rucne set {table}.{gps} = mapa_psc_rucne.gps "
                                 u"where {table}.{odb_psc} = mapa_psc_rucne.psc"));
}

void DocumentSetBuilder::buildOrders(const DocumentFilter &filter, DbQuery &zQuery1)
{
    const QString centres = orderCentresArgument(filter.centres, m_connection);
    // The procedure takes "A" when only items with stock are wanted and "N" otherwise.
    const QString stock = filter.stockOnly ? QStringLiteral("\"A\"") : QStringLiteral("\"N\"");
    execute(zQuery1, QStringLiteral("call mapa_prikazy(") + centres + QLatin1Char(',') + stock + QStringLiteral(");"));

    // Orders already saved in a list are not offered again.
    if (openHasRows(zQuery1, QStringLiteral("select identrad from mapa_vyber where typ = \"OBJ\""))) {
        // The select is closed before the delete runs on the same query.
        zQuery1.close();
        execute(zQuery1, MapObj::sql(u"delete from {table} where {identrad} in "
                                     u"(select identrad from mapa_vyber where typ = \"OBJ\")"));
    }

    // Blanks are stripped from order postal codes and every gps is reset, so each row is located
    // anew by the lookups that follow.
    execute(zQuery1, MapObj::sql(u"update {table} set {odb_psc} = replace({odb_psc}, \" \", \"\"), {gps} = null"));
    // For example, dispozice 123, dealer D, name N, quantity 5, unit t and stock 40 give the label
    // "123/D|N 5 t (40)".
    execute(zQuery1, MapObj::sql(u"update {table} set {ozn} = concat({dispozice}, \"/\", {dealer}, \"|\", {nazevosiva}, "
                                 u"\" \", {mnozstvi}, \" \", {mj}, \" (\", {stavskladu}, \")\")"));
    execute(zQuery1, MapObj::sql(u"update {table}, psc_gps set {table}.{gps} = psc_gps.gps "
                                 u"where {table}.{odb_psc} = psc_gps.psc"));
    placeByHand(zQuery1);
}

void DocumentSetBuilder::buildDeliveryNotes(const DocumentFilter &filter, DbQuery &zQuery1)
{
    // Delivery notes filter with "in (...)", so they take the list of separately quoted centres.
    const QString centres = centresList(filter.centres, m_connection);

    // Delivered weight and one note number per order line.
    execute(zQuery1, QStringLiteral("drop temporary table if exists _kum_dl"));
    // The table holds one row per ident with its summed delivered weight, together with a note
    // number taken from that ident's rows.
    execute(zQuery1, QStringLiteral("create temporary table _kum_dl select ident, sum(hmotnostvn) as hmotnostvn, "
                                    "cislodokla from dlrad group by ident "));
    // Rows with ident 0 are removed before they can join document rows.
    execute(zQuery1, QStringLiteral("delete from _kum_dl where ident = 0"));
    // The index serves the join on ident in the update below.
    execute(zQuery1, QStringLiteral("Alter Table _kum_dl ADD Index idt (ident);"));

    execute(zQuery1, MapObj::sql(u"drop  temporary table if exists {table}"));
    execute(zQuery1, MapObj::sql(u"create temporary table {table} like obj"));
    execute(zQuery1, MapObj::sql(u"alter table {table} ") + MapObj::addedColumns());
    // The three nulls fill the columns added just before, so addedColumns must add exactly three
    // columns after those of obj.
    execute(zQuery1, MapObj::sql(u"insert into {table} select *, null, null, null from obj where ode_ico in (")
                         + centres + QStringLiteral(") and stavobj = 6"));
    // The delivered weight replaces the ordered quantity, so labels and later readers see what was
    // delivered.
    execute(zQuery1, MapObj::sql(u"update {table}, _kum_dl set {table}.{mnozstvi} = _kum_dl.hmotnostvn, "
                                 u"{table}.{cislodokla} = _kum_dl.cislodokla where {table}.{identrad} = _kum_dl.ident"));

    if (openHasRows(zQuery1, QStringLiteral("select identrad from mapa_vyber where typ = \"DL\""))) {
        zQuery1.close();
        execute(zQuery1, MapObj::sql(u"delete from {table} where {identrad} in "
                                     u"(select identrad from mapa_vyber where typ = \"DL\")"));
    }

    // Notes in state 3 or 4 stay only when their box is ticked, and states 5 and 6 are always
    // removed.
    if (!filter.state3)
        execute(zQuery1, MapObj::sql(u"delete from {table} where {cislodokla} in "
                                     u"(select cislodokla from dl where (stav = 3))"));
    if (!filter.state4)
        execute(zQuery1, MapObj::sql(u"delete from {table} where {cislodokla} in "
                                     u"(select cislodokla from dl where (stav = 4))"));
    execute(zQuery1, MapObj::sql(u"delete from {table} where {cislodokla} in "
                                 u"(select cislodokla from dl where (stav = 5 or stav = 6))"));
    // For example, note 456, dealer D, name N, quantity 5 and unit t give the label "456/D|N 5 t",
    // without the stock part that order labels carry.
    execute(zQuery1, MapObj::sql(u"update {table} set {ozn} = concat({cislodokla}, \"/\", {dealer}, \"|\", {nazevosiva}, "
                                 u"\" \", {mnozstvi}, \" \", {mj})"));
    // Postal codes of delivery notes keep their blanks: they are looked up,
    // geocoded and cached as the notes carry them.
    execute(zQuery1, MapObj::sql(u"update {table}, psc_gps set {table}.{gps} = psc_gps.gps "
                                 u"where {table}.{odb_psc} = psc_gps.psc"));
    placeByHand(zQuery1);
}

} // namespace trasovka
