#include "output/SavedLists.h"

#include "app/Database.h"
#include "app/DatabaseSession.h"

#include <QRegularExpression>

#include <algorithm>

namespace trasovka::SavedLists {

namespace {

// The widths the enterprise system's obj gives the parts of a label, for a
// database whose obj cannot be looked at.
constexpr int kNumberWidth = 10; // _map_obj.cislodokla, and an order's dispozice
constexpr int kDokladdWidth = 10;
constexpr int kDealerWidth = 5;
// mapa_vyber.cislodokla as the program creates it; widened beyond when the
// enterprise system's columns ask for more.
constexpr int kCreatedLabelWidth = 20;
constexpr int kMaxCharWidth = 255;
// mapa_vyber.carkod likewise; a document barcode is "0200" or "0400" and a
// label's number part.
constexpr int kCreatedBarcodeWidth = 20;
constexpr int kBarcodePrefixWidth = 4;

// The widths of the enterprise system's obj that a label is made of.
struct LabelParts {
    int number; // a note or order number, or the document and "?"
    int dealer;
};

LabelParts labelParts(DbConnection &connection)
{
    int dokladd = kDokladdWidth;
    int dealer = kDealerWidth;
    const TableColumns obj = DatabaseSession::tableColumns(connection, QStringLiteral("obj"));
    if (const int length = obj.value(QStringLiteral("dokladd")); length > 0)
        dokladd = length;
    if (const int length = obj.value(QStringLiteral("dealer")); length > 0)
        dealer = length;
    return {std::max(kNumberWidth, dokladd + 1), dealer};
}

} // namespace

SessionTable table()
{
    return {
        QStringLiteral("mapa_vyber"),
        {
            QStringLiteral("CREATE TABLE if not exists `mapa_vyber` ("),
            QStringLiteral("  `id` int(6) NOT NULL AUTO_INCREMENT,"),
            QStringLiteral("  `identrad` char(10) DEFAULT NULL,"),
            QStringLiteral("  `typ` varchar(3) DEFAULT NULL,"),
            // A label is a note or order number of up to ten characters, "?"
            // when there is none, "/" and the dealer.
            QStringLiteral("  `cislodokla` char(%1) DEFAULT NULL,").arg(kCreatedLabelWidth),
            // Saving a list writes the entry stamp and the barcode too; a table made
            // here must take them.
            QStringLiteral("  `vlozil` char(19) DEFAULT NULL,"),
            QStringLiteral("  `carkod` varchar(20) DEFAULT NULL,"),
            QStringLiteral("  PRIMARY KEY (`id`),"),
            QStringLiteral("  KEY `identrad` (`identrad`)"),
            QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=cp1250;"),
        },
        // Once per database: a char column keeps its values, trailing blanks
        // aside, as every reader of it already reads them.
        {TableChange::widenColumn(QStringLiteral("cislodokla"), QStringLiteral("char(%1) DEFAULT NULL"),
                                  &neededLabelWidth),
         TableChange::widenColumn(QStringLiteral("carkod"), QStringLiteral("varchar(%1) DEFAULT NULL"),
                                  &neededBarcodeWidth)},
        QStringLiteral("the printout refuses the labels and barcodes that do not fit"),
    };
}

QStringList columns()
{
    static const QRegularExpression column(QStringLiteral("^  `([a-z_]+)` "));
    QStringList names;
    for (const QString &line : table().createLines) {
        if (const QRegularExpressionMatch m = column.match(line); m.hasMatch())
            names.append(m.captured(1));
    }
    return names;
}

int neededLabelWidth(DbConnection &connection)
{
    const LabelParts parts = labelParts(connection);
    return std::min(kMaxCharWidth, std::max(kCreatedLabelWidth, parts.number + 1 + parts.dealer));
}

int neededBarcodeWidth(DbConnection &connection)
{
    return std::min(kMaxCharWidth, std::max(kCreatedBarcodeWidth, kBarcodePrefixWidth + labelParts(connection).number));
}

int savedLabelWidth(DbConnection &connection)
{
    return DatabaseSession::tableColumns(connection, QStringLiteral("mapa_vyber")).value(QStringLiteral("cislodokla"));
}

int savedBarcodeWidth(DbConnection &connection)
{
    return DatabaseSession::tableColumns(connection, QStringLiteral("mapa_vyber")).value(QStringLiteral("carkod"));
}

} // namespace trasovka::SavedLists
