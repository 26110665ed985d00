#pragma once
// Where the enterprise system keeps the PDF of a document: table doklady, by
// the document's label as the overview writes it and by the document's kind.

#include <QString>

namespace trasovka {

class DbConnection;

namespace DocumentPdf {

// "select obsah from doklady where cislodokladu = "<label>" and typ = 2" for
// orders; typ 4 with popis "dodací list stav 3" for delivery notes. The label
// is escaped inside its quotes.
QString statement(const QString &label, bool orders, DbConnection &connection);

} // namespace DocumentPdf
} // namespace trasovka
