#pragma once
// The expressions of report items: texts with names in brackets, and the
// conditions an item is printed under. Shared by the file reader (which
// refuses an expression or a condition it cannot read), the designer and the
// layout.
//
// A name in brackets is, whatever its case, one of the report's own:
//   [Page], [TotalPages], [Date] (dd.mm.yyyy), [Time] (hh:mm:ss),
//   [Line#] the row's number from 1, [Count#] the number of rows;
// or else a field of the row or, failing that, a variable (ReportData::value).
// "[var:name]" is the variable alone and "[field:name]" the field alone, for
// a variable that shares its name with a field (the list's variable typ is
// "příkazy", its field typ "OBJ"). A name nothing answers to prints as empty;
// a "[" without its "]" prints as it stands.
//
// A name may end in a number format after a colon: "[mnozstvi:quantity]"
// prints the value, which the database writes with a decimal point ("5.000"),
// in the overview's pattern of NumberFormats::quantity without its leading
// blank ("5,000", "1 500,000"). A value that is no number prints as it
// stands. "quantity" is the only format; any other word after the colon, or
// none, makes the expression malformed (problem() says so, the reader
// refuses it, and the layout prints the name with its brackets as written).

#include <QList>
#include <QString>

#include <optional>

namespace trasovka::ReportExpression {

enum class Format { Plain, Quantity };

struct Segment {
    enum Kind { Literal, Name, Field, Variable, Page, TotalPages, Date, Time, Line, Count, Malformed };
    Kind kind = Literal;
    // Literal: the text; Name, Field, Variable: the name without its prefix
    // or format; Malformed: the name in brackets as written.
    QString text;
    Format format = Format::Plain;
    friend bool operator==(const Segment &, const Segment &) = default;
};

// The segments of a text; a malformed name comes as literal text.
QList<Segment> parse(const QString &expression);
// What one name in brackets stands for (the name without its brackets).
Segment name(const QString &name);
// Why the expression cannot be read (in Czech, naming the name in brackets),
// or nothing when it can. The others say the same of a print condition
// (printIf), a group header's condition (a text whose value makes the
// groups: empty, or naming at least one field or variable) and an image's
// expression (empty, or one name in brackets without a format).
std::optional<QString> problem(const QString &expression);
std::optional<QString> conditionProblem(const QString &printIf);
std::optional<QString> groupProblem(const QString &condition);
std::optional<QString> imageProblem(const QString &expression);
// A value as the format prints it.
QString formatted(const QString &value, Format format);

// "[name] = 'text'" or "[name] <> 'text'"; two quotes inside the text stand
// for one. An empty condition always holds. [TotalPages] cannot be tested.
struct Condition {
    std::optional<Segment> subject; // none: always holds
    bool equal = true;              // false for "<>"
    QString text;
};
std::optional<Condition> parseCondition(const QString &condition);

} // namespace trasovka::ReportExpression
