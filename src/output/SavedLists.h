#pragma once
// The lists saved by the printout (mapa_vyber), shared by every dispatcher of
// the database: a row per document line, under the stamp of its entry and
// with its barcode. The document set leaves out what is saved there.

#include "app/SessionTable.h"

#include <QStringList>

namespace trasovka {

class DbConnection;

namespace SavedLists {

// The table, whose label and barcode columns are widened to
// neededLabelWidth() and neededBarcodeWidth() on a database whose enterprise
// system writes wider labels than it was made for.
SessionTable table();
// Its columns in their order, as "select *" gives them: read off the create statement.
QStringList columns();

// The widest document label the overview can make of the enterprise system's
// columns: a note or order number, "?" when there is none, "/" and the dealer.
int neededLabelWidth(DbConnection &connection);
// The widest document barcode of such a label: "0200" and its number part.
int neededBarcodeWidth(DbConnection &connection);
// How many characters mapa_vyber.cislodokla takes on this database; 0 when
// the table is not there. A database that refused to widen it keeps it
// narrower, and the printout refuses the labels that do not fit.
int savedLabelWidth(DbConnection &connection);
// The same of mapa_vyber.carkod, and the barcodes that do not fit.
int savedBarcodeWidth(DbConnection &connection);

} // namespace SavedLists
} // namespace trasovka
