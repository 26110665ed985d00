#pragma once
// The printed list's report, declared once for the printout and its tests:
// the query over the temporary list and the document set, the fields it
// gives in their order, and the variables the template reads.

#include <QMap>
#include <QString>
#include <QStringList>

namespace trasovka {

class DbConnection;
struct ReportData;

namespace ListReport {

// The document set's fields the list shows beside its own: the document and
// its customer (cislodokla, dealer, odb_podnik, odb_psc, odb_posta,
// odb_sklad), then what to load (nazevosiva, mnozstvi, mj).
QStringList documentFields();
// The query's fields in their order: the saved list's columns (the
// temporary list is made like mapa_vyber), then the document set's above;
// the label's column is there twice.
QStringList fields();
// The report query of the list with this entry stamp: three lines, no
// ordering clause.
QString query(const QString &entryStamp, DbConnection &connection);

// The variables the template reads (each an expression of the report, so
// texts stand between single quotes): typ, skupina, Stred and datumcas; and
// those of the rows printed (rowVariables below), which the printout sets
// once it has the rows.
QMap<QString, QString> variables(bool orders, bool batch, const QString &centres, const QString &reportStamp);
// The variables of the rows printed: soucty, their totals (unitTotals), and
// doklady, the number of documents they belong to (documentCount); the
// number of rows is the report's own [Count#].
QMap<QString, QString> rowVariables(const ReportData &rows);
// A text as a report expression: between single quotes, a quote inside doubled.
QString quotedText(const QString &text);

// The list's totals per unit (the variable soucty): the quantities of the
// rows (mnozstvi, as the database writes it) summed for each unit of
// Units::totals(), in that table's order, those that are not zero, each in
// the quantity pattern with its unit, three blanks apart: "25,000 T   3,000 VJ".
// Rows of other units, or without a number, count for nothing.
QString unitTotals(const ReportData &rows);

// The documents the rows belong to: their labels (the saved list's
// cislodokla, "24067/D01"), each counted once however many lines it has.
int documentCount(const ReportData &rows);

} // namespace ListReport
} // namespace trasovka
