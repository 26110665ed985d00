#pragma once
// Builds the document set `_map_obj`: the open dispatch orders or delivery
// notes of the chosen centres, as a temporary table of the one database
// connection, with marker labels and the coordinates already known, and reads
// the places that still need locating.

#include "app/Database.h"
#include "app/DocumentSet.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace trasovka {

// What the filter header asks for at the moment of a refresh.
struct DocumentFilter {
    bool deliveryNotes = false; // " DL"; otherwise dispatch orders
    QString centres;            // as typed: centre identifiers separated by commas
    bool stockOnly = false;     // " stav skladu > 0"; orders only
    bool state3 = false;        // "stav 3"; delivery notes only
    bool state4 = false;        // "stav 4"; delivery notes only
    // Empty, or a condition made by VarietyFilter::conditionFor; it is put into a
    // statement as it stands, so it must never come from anywhere else.
    QString varietyCondition;
    // Document rows (identrad) the variety condition leaves in the set
    // whatever their variety: those already chosen, whose places must stay on
    // the map to be unticked there.
    QStringList keptIds;
};

class DocumentSetBuilder {
public:
    explicit DocumentSetBuilder(DbConnection &connection);

    // Runs every statement of the rebuild, then the geocoding query, whose rows
    // (one per postal code without coordinates) it returns. A failing statement
    // raises DbError and leaves the set as far as it got.
    PlacesToLocate build(const DocumentFilter &filter);

    // Sees every statement text just before it runs (tests, benchmark).
    void setStatementObserver(std::function<void(const QString &)> observer) { m_observer = std::move(observer); }

    // The centres as the order procedure takes them: blanks removed, one quoted
    // text ("12, 15" gives "12,15" with its quotes).
    static QString orderCentresArgument(const QString &centres, DbConnection &connection);
    // The centres as a list of quoted values for "in (...)": "12,15" gives
    // "12","15". Blanks stay, so " 15" matches no centre.
    static QString centresList(const QString &centres, DbConnection &connection);

    // The places still to locate: one row per postal code without coordinates.
    static QString geocodingQuery();

private:
    void execute(DbQuery &query, const QString &sql);
    // Opens a select; true when it returned at least one row.
    bool openHasRows(DbQuery &query, const QString &sql);
    void buildOrders(const DocumentFilter &filter, DbQuery &zQuery1);
    void buildDeliveryNotes(const DocumentFilter &filter, DbQuery &zQuery1);
    void placeByHand(DbQuery &zQuery1);

    DbConnection &m_connection;
    std::function<void(const QString &)> m_observer;
};

} // namespace trasovka
