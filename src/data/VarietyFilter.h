#pragma once
// The variety list behind the "filtr" box: every crop, variety and generation
// that occurs in the open documents of the chosen centres, and the condition
// that limits the document set to the one picked.

#include "app/Database.h"
#include "data/DocumentSetBuilder.h"

#include <QString>

#include <functional>
#include <optional>

namespace trasovka {

class VarietyFilter {
public:
    // Fills the work table `_map_nab` for the centres, kind and state boxes of
    // the header and leaves zQuery3 open on the variety list (columns druh,
    // odruda, gener, nodruda). Delivery notes lose the same notes as in the
    // document set: state 3 unless "stav 3" is ticked, state 4 unless "stav 4"
    // is ticked, states 5 and 6 always, so that a variety offered here can occur
    // in the next refresh. Without centres nothing runs and the result is false;
    // zQuery3 is then closed.
    static bool buildList(const DocumentFilter &header, DbQuery &zQuery3,
                          const std::function<void(const QString &)> &observer = {});

    static QString listQuery();

    // " druh = 5 and odruda = 120 and gener = \"E\" " for the picked row. The
    // codes stand in the statement unquoted, so anything but a whole number
    // gives no condition at all.
    static std::optional<QString> conditionFor(const QString &druh, const QString &odruda, const QString &gener,
                                               DbConnection &connection);
};

} // namespace trasovka
