#pragma once
// The printed list's report, declared once for the printout and its tests:
// the query over the temporary list and the document set, the fields it
// gives in their order, and the variables the template reads.

#include <QMap>
#include <QString>
#include <QStringList>

namespace trasovka {

class DbConnection;

namespace ListReport {

// The document set's fields the list shows beside its own.
QStringList documentFields();
// The query's fields in their order: the saved list's columns (the
// temporary list is made like mapa_vyber), then the document set's above;
// the label's column is there twice.
QStringList fields();
// The report query of the list with this entry stamp: three lines, no
// ordering clause.
QString query(const QString &entryStamp, DbConnection &connection);

// The variables the template reads (each an expression of the report, so
// texts stand between single quotes): typ, skupina, Stred and datumcas.
QMap<QString, QString> variables(bool orders, bool batch, const QString &centres, const QString &reportStamp);
// A text as a report expression: between single quotes, a quote inside doubled.
QString quotedText(const QString &text);

} // namespace ListReport
} // namespace trasovka
