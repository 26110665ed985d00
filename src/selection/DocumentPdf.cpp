/*
 * Builds the query for a document's stored PDF content. The label is escaped before it is placed
 * between the double quotes.
 */
#include "selection/DocumentPdf.h"

#include "app/Database.h"

namespace trasovka::DocumentPdf {

QString statement(const QString &label, bool orders, DbConnection &connection)
{
    const QString head = QStringLiteral("select obsah from doklady where cislodokladu = \"") + connection.escape(label);
    return orders ? head + QStringLiteral("\" and typ = 2")
                  : head + QStringLiteral("\" and typ = 4 and popis = \"dodací list stav 3\"");
}

} // namespace trasovka::DocumentPdf
