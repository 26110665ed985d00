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
    return quoted(values.join(QStringLiteral("\",\"")));
}

QString DocumentSetBuilder::geocodingQuery()
{
    return QStringLiteral("select * from _map_obj where isnull(gps) group by odb_psc");
}

void DocumentSetBuilder::execute(DbQuery &query, const QString &sql)
{
    query.close();
    query.clear();
    query.add(sql);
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

    if (!filter.varietyCondition.isEmpty())
        execute(zQuery1, QStringLiteral("delete from _map_obj where not (") + filter.varietyCondition
                             + QLatin1Char(')'));

    PlacesToLocate places;
    openHasRows(zQuery1, geocodingQuery());
    places.reserve(zQuery1.recordCount());
    for (zQuery1.first(); !zQuery1.eof(); zQuery1.next())
        places.append({zQuery1.text(QStringLiteral("odb_psc")), zQuery1.text(QStringLiteral("odb_posta")),
                       zQuery1.text(QStringLiteral("dispozice"))});
    return places;
}

void DocumentSetBuilder::buildOrders(const DocumentFilter &filter, DbQuery &zQuery1)
{
    const QString centres = orderCentresArgument(filter.centres, m_connection);
    const QString stock = filter.stockOnly ? QStringLiteral("\"A\"") : QStringLiteral("\"N\"");
    execute(zQuery1, QStringLiteral("call mapa_prikazy(") + centres + QLatin1Char(',') + stock + QStringLiteral(");"));

    // Orders already saved in a list are not offered again.
    if (openHasRows(zQuery1, QStringLiteral("select identrad from mapa_vyber where typ = \"OBJ\""))) {
        zQuery1.close();
        execute(zQuery1, QStringLiteral("delete from _map_obj where identrad in "
                                        "(select identrad from mapa_vyber where typ = \"OBJ\")"));
    }

    execute(zQuery1, QStringLiteral("update _map_obj set odb_psc = replace(odb_psc, \" \", \"\"), gps = null"));
    execute(zQuery1, QStringLiteral("update _map_obj set ozn = concat(dispozice, \"/\", dealer, \"|\", nazevosiva, "
                                    "\" \", mnozstvi, \" \", mj, \" (\", stavskladu, \")\")"));
    execute(zQuery1, QStringLiteral("update _map_obj, psc_gps set _map_obj.gps = psc_gps.gps "
                                    "where _map_obj.odb_psc = psc_gps.psc"));
}

void DocumentSetBuilder::buildDeliveryNotes(const DocumentFilter &filter, DbQuery &zQuery1)
{
    const QString centres = centresList(filter.centres, m_connection);

    // Delivered weight and one note number per order line.
    execute(zQuery1, QStringLiteral("drop temporary table if exists _kum_dl"));
    execute(zQuery1, QStringLiteral("create temporary table _kum_dl select ident, sum(hmotnostvn) as hmotnostvn, "
                                    "cislodokla from dlrad group by ident "));
    execute(zQuery1, QStringLiteral("delete from _kum_dl where ident = 0"));
    execute(zQuery1, QStringLiteral("Alter Table _kum_dl ADD Index idt (ident);"));

    execute(zQuery1, QStringLiteral("drop  temporary table if exists _map_obj"));
    execute(zQuery1, QStringLiteral("create temporary table _map_obj like obj"));
    execute(zQuery1, QStringLiteral("alter table _map_obj add gps varchar(40), add ozn varchar(1000), "
                                    "add cislodokla char(10)"));
    execute(zQuery1, QStringLiteral("insert into _map_obj select *, null, null, null from obj where ode_ico in (")
                         + centres + QStringLiteral(") and stavobj = 6"));
    execute(zQuery1, QStringLiteral("update _map_obj, _kum_dl set _map_obj.mnozstvi = _kum_dl.hmotnostvn, "
                                    "_map_obj.cislodokla = _kum_dl.cislodokla where _map_obj.identrad = _kum_dl.ident"));

    if (openHasRows(zQuery1, QStringLiteral("select identrad from mapa_vyber where typ = \"DL\""))) {
        zQuery1.close();
        execute(zQuery1, QStringLiteral("delete from _map_obj where identrad in "
                                        "(select identrad from mapa_vyber where typ = \"DL\")"));
    }

    if (!filter.state3)
        execute(zQuery1, QStringLiteral("delete from _map_obj where cislodokla in "
                                        "(select cislodokla from dl where (stav = 3))"));
    if (!filter.state4)
        execute(zQuery1, QStringLiteral("delete from _map_obj where cislodokla in "
                                        "(select cislodokla from dl where (stav = 4))"));
    execute(zQuery1, QStringLiteral("delete from _map_obj where cislodokla in "
                                    "(select cislodokla from dl where (stav = 5 or stav = 6))"));
    execute(zQuery1, QStringLiteral("update _map_obj set ozn = concat(cislodokla, \"/\", dealer, \"|\", nazevosiva, "
                                    "\" \", mnozstvi, \" \", mj)"));
    // Postal codes of delivery notes keep their blanks: they are looked up,
    // geocoded and cached as the notes carry them.
    execute(zQuery1, QStringLiteral("update _map_obj, psc_gps set _map_obj.gps = psc_gps.gps "
                                    "where _map_obj.odb_psc = psc_gps.psc"));
}

} // namespace trasovka
