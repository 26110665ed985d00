#pragma once
// The expressions of report items: texts with names in brackets, and the
// conditions an item is printed under. Shared by the file reader (which
// refuses a condition it cannot read) and the layout.
//
// A name in brackets is, whatever its case, one of the report's own:
//   [Page], [TotalPages], [Date] (dd.mm.yyyy), [Time] (hh:mm:ss),
//   [Line#] the row's number from 1, [Count#] the number of rows;
// or else a field of the row or, failing that, a variable (ReportData::value).
// "[var:name]" is the variable alone and "[field:name]" the field alone, for
// a variable that shares its name with a field (the list's variable typ is
// "příkazy", its field typ "OBJ"). A name nothing answers to prints as empty;
// a "[" without its "]" prints as it stands.

#include <QList>
#include <QString>

#include <optional>

namespace trasovka::ReportExpression {

struct Segment {
    enum Kind { Literal, Name, Field, Variable, Page, TotalPages, Date, Time, Line, Count };
    Kind kind = Literal;
    QString text; // Literal: the text; Name, Field, Variable: the name without its prefix
    friend bool operator==(const Segment &, const Segment &) = default;
};

QList<Segment> parse(const QString &expression);
// What one name in brackets stands for (the name without its brackets).
Segment name(const QString &name);

// "[name] = 'text'" or "[name] <> 'text'"; two quotes inside the text stand
// for one. An empty condition always holds. [TotalPages] cannot be tested.
struct Condition {
    std::optional<Segment> subject; // none: always holds
    bool equal = true;              // false for "<>"
    QString text;
};
std::optional<Condition> parseCondition(const QString &condition);

} // namespace trasovka::ReportExpression
