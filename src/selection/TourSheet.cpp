/*
 * Builds the driver's tour from the overview. make splits the overview's entries into stops at the
 * rows that tourStops reports, and attaches to each line the customer and goods found under its
 * id. The overload taking a connection first collects the distinct ids and reads their details in
 * one query. totals sums the quantities again from the sheet's own lines.
 */
#include "selection/TourSheet.h"

#include "app/Units.h"

#include "app/Database.h"
#include "app/DocumentSet.h"

namespace trasovka {

namespace {

void appendOnce(QStringList &list, const QString &text)
{
    // Skips empty texts and repeats, so many lines of one customer list that customer once.
    if (!text.isEmpty() && !list.contains(text))
        list.append(text);
}

} // namespace

QStringList SheetStop::customers() const
{
    QStringList list;
    for (const SheetLine &line : lines)
        appendOnce(list, line.details.customer);
    return list;
}

QStringList SheetStop::documents() const
{
    QStringList list;
    for (const SheetLine &line : lines)
        appendOnce(list, line.entry.label());
    return list;
}

TourSheet TourSheet::make(const Overview &overview, const TourStop &store, const QHash<QString, LineDetails> &details)
{
    TourSheet sheet;
    sheet.store = store;
    sheet.vehicle = overview.vehicle();
    const QList<OverviewEntry> &entries = overview.entries();
    const TourStops stops = overview.tourStops();
    for (qsizetype s = 0; s < stops.size(); ++s) {
        SheetStop stop{stops.at(s), {}};
        // A stop is the run of entries from its row up to the next stop's.
        const qsizetype end = s + 1 < stops.size() ? stops.at(s + 1).row - 1 : entries.size();
        for (qsizetype i = stops.at(s).row - 1; i < end; ++i)
            stop.lines.append({entries.at(i), details.value(entries.at(i).id)});
        sheet.stops.append(stop);
    }
    return sheet;
}

TourSheet TourSheet::make(const Overview &overview, const TourStop &store, DbConnection &connection)
{
    QStringList ids;
    for (const OverviewEntry &entry : overview.entries())
        appendOnce(ids, entry.id);
    return make(overview, store, readDetails(connection, ids));
}

QHash<QString, LineDetails> TourSheet::readDetails(DbConnection &connection, const QStringList &ids)
{
    QHash<QString, LineDetails> details;
    // With no ids, no query is built and the result is empty.
    if (ids.isEmpty())
        return details;
    QStringList quoted;
    for (const QString &id : ids)
        quoted.append(QLatin1Char('"') + connection.escape(id) + QLatin1Char('"'));
    DbQuery query(connection);
    query.add(MapObj::sql(u"select {identrad}, {odb_podnik}, {nazevosiva} from {table} where {identrad} in (")
              + quoted.join(QLatin1Char(',')) + QLatin1Char(')'));
    query.open();
    for (int row = 0; row < query.recordCount(); ++row) {
        // QHash::insert replaces, so when one id has several rows the last row read wins.
        details.insert(query.textAt(row, MapObj::column(u"identrad")),
                       {query.textAt(row, MapObj::column(u"odb_podnik")).trimmed(),
                        query.textAt(row, MapObj::column(u"nazevosiva")).trimmed()});
    }
    query.close();
    return details;
}

TourStops TourSheet::tourStops() const
{
    TourStops list;
    for (const SheetStop &stop : stops)
        list.append(stop.stop);
    return list;
}

QList<long double> TourSheet::totals() const
{
    // One sum per row of Units::totals(), starting at 0; lines whose unit has no total are
    // skipped.
    QList<long double> sums(Units::totals().size(), 0);
    for (const SheetStop &stop : stops) {
        for (const SheetLine &line : stop.lines) {
            if (const int unit = Units::totalIndex(line.entry.unit); unit >= 0)
                sums[unit] += line.entry.quantity;
        }
    }
    return sums;
}

} // namespace trasovka
