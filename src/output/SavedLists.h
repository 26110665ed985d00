#pragma once
// The lists saved by the printout (mapa_vyber), shared by every dispatcher of
// the database: a row per document line, under the stamp of its entry and
// with its barcode. The document set leaves out what is saved there.

#include "app/SessionTable.h"

#include <QStringList>

namespace trasovka {

class DbConnection;

namespace SavedLists {

// The table, whose label column is widened to neededLabelWidth() on a
// database whose enterprise system writes wider labels than it was made for.
SessionTable table();
// Its columns in their order, as "select *" gives them: read off the create statement.
QStringList columns();

// The widest document label the overview can make of the enterprise system's
// columns: a note or order number, "?" when there is none, "/" and the dealer.
int neededLabelWidth(DbConnection &connection);
// How many characters mapa_vyber.cislodokla takes on this database; 0 when
// the table is not there. A database that refused to widen it keeps it
// narrower, and the printout refuses the labels that do not fit.
int savedLabelWidth(DbConnection &connection);

} // namespace SavedLists
} // namespace trasovka
