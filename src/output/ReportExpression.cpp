/*
 * Parses the expressions of report items. bracketed() finds each [..] span. analyse() reads one
 * name: an optional var: or field: prefix, an optional format after the last colon, and the
 * built-in names. parse() joins those segments with the literal text around them. The problem
 * checks run the same analysis to explain the first malformed name, while parse() turns a
 * malformed name back into plain text. So a file reader refuses what the layout would print as
 * written. formatted() applies a number format, and parseCondition() splits a print condition into
 * subject, operator and text.
 */
#include "output/ReportExpression.h"

#include "app/NumberFormats.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace trasovka::ReportExpression {

namespace {

struct Bracketed {
    QString inside; // without the brackets
    qsizetype open = -1;
    qsizetype close = -1;
};

// The names in brackets of an expression, in order; text outside them and a
// "[" without its "]" are left out.
QList<Bracketed> bracketed(const QString &expression)
{
    QList<Bracketed> names;
    qsizetype from = 0;
    while (from < expression.size()) {
        const qsizetype open = expression.indexOf(u'[', from);
        // The "]" is looked for only after its "[". "a[b" gives no name, and "[a[b]" gives the
        // name "a[b", because a second "[" does not start a new name.
        const qsizetype close = open < 0 ? -1 : expression.indexOf(u']', open + 1);
        if (open < 0 || close < 0)
            break;
        names.append({expression.mid(open + 1, close - open - 1), open, close});
        // Scanning resumes after the "]", so names never nest or overlap.
        from = close + 1;
    }
    return names;
}

std::optional<Format> formatNamed(const QString &word)
{
    // "quantity" in any case is the only word that names a format.
    if (word.compare(QLatin1String("quantity"), Qt::CaseInsensitive) == 0)
        return Format::Quantity;
    return std::nullopt;
}

// A name in brackets, or why it is none (problem, when given, says so).
Segment analyse(const QString &written, QString *problem)
{
    QString rest = written.trimmed();
    // Kept untrimmed and in its brackets, so messages and malformed segments show the text exactly
    // as the user wrote it.
    const QString asWritten = QLatin1Char('[') + written + QLatin1Char(']');
    Segment::Kind kind = Segment::Name;
    static const QLatin1String variablePrefix("var:");
    static const QLatin1String fieldPrefix("field:");
    // Prefixes match in any case; "VAR: typ" becomes a Variable named "typ".
    if (rest.startsWith(variablePrefix, Qt::CaseInsensitive)) {
        kind = Segment::Variable;
        rest = rest.mid(variablePrefix.size()).trimmed();
    } else if (rest.startsWith(fieldPrefix, Qt::CaseInsensitive)) {
        kind = Segment::Field;
        rest = rest.mid(fieldPrefix.size()).trimmed();
    }
    const auto malformed = [&](const QString &why) {
        if (problem)
            *problem = why;
        return Segment{Segment::Malformed, asWritten};
    };
    Format format = Format::Plain;
    // The last colon splits off the format, so "[a:b:quantity]" names "a:b". The colon of a prefix
    // has already been removed by this point.
    const qsizetype colon = rest.lastIndexOf(u':');
    if (colon >= 0) {
        const QString word = rest.mid(colon + 1).trimmed();
        const std::optional<Format> named = formatNamed(word);
        rest = rest.left(colon).trimmed();
        if (!named)
            return malformed(QStringLiteral("„%1“ má neznámý formát čísla „%2“ (umí se jen quantity, např. "
                                            "[mnozstvi:quantity])")
                                 .arg(asWritten, word));
        format = *named;
    }
    // An empty name is refused only together with a format, as in "[:quantity]". A bare "[var:]"
    // stays a Variable with an empty name.
    if (rest.isEmpty() && colon >= 0)
        return malformed(QStringLiteral("v „%1“ chybí jméno pole nebo proměnné").arg(asWritten));
    // Built-in names are recognised only without a prefix, so "[field:Page]" is the field called
    // Page. A format stays attached to a built-in name, as in "[Page:quantity]".
    if (kind == Segment::Name) {
        struct Known {
            const char *name;
            Segment::Kind kind;
        };
        static const Known known[] = {
            {"Page", Segment::Page}, {"TotalPages", Segment::TotalPages}, {"Date", Segment::Date},
            {"Time", Segment::Time}, {"Line#", Segment::Line},            {"Count#", Segment::Count},
        };
        for (const Known &k : known)
            if (rest.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
                return {k.kind, rest, format};
    }
    return {kind, rest, format};
}

} // namespace

Segment name(const QString &written)
{
    return analyse(written, nullptr);
}

QList<Segment> parse(const QString &expression)
{
    QList<Segment> segments;
    // Neighbouring literal pieces are merged into one segment. This includes brackets kept as
    // text, so a malformed name between two texts leaves a single Literal.
    const auto literal = [&segments](const QString &text) {
        if (text.isEmpty())
            return;
        if (!segments.isEmpty() && segments.last().kind == Segment::Literal)
            segments.last().text += text;
        else
            segments.append({Segment::Literal, text});
    };
    qsizetype from = 0;
    for (const Bracketed &b : bracketed(expression)) {
        literal(expression.mid(from, b.open - from));
        const QString whole = expression.mid(b.open, b.close - b.open + 1);
        // Blank brackets such as "[ ]" print as text rather than as a name.
        if (b.inside.trimmed().isEmpty()) {
            literal(whole);
        } else {
            const Segment segment = name(b.inside);
            if (segment.kind == Segment::Malformed)
                literal(whole);
            else
                segments.append(segment);
        }
        from = b.close + 1;
    }
    literal(expression.mid(from));
    return segments;
}

std::optional<QString> problem(const QString &expression)
{
    for (const Bracketed &b : bracketed(expression)) {
        // Blank brackets are skipped here just as parse() skips them, and only the first malformed
        // name is reported.
        if (b.inside.trimmed().isEmpty())
            continue;
        QString why;
        if (analyse(b.inside, &why).kind == Segment::Malformed)
            return why;
    }
    return std::nullopt;
}

std::optional<QString> conditionProblem(const QString &printIf)
{
    // parseCondition gives an empty Condition for an empty text, so an empty printIf has no
    // problem.
    if (parseCondition(printIf))
        return std::nullopt;
    return QStringLiteral("podmínka tisku „%1“ nemá tvar [jméno] = 'text' nebo [jméno] <> 'text'").arg(printIf);
}

std::optional<QString> groupProblem(const QString &condition)
{
    if (condition.trimmed().isEmpty())
        return std::nullopt;
    if (const std::optional<QString> why = problem(condition))
        return QStringLiteral("podmínka skupiny: %1").arg(*why);
    // A text without a name would be the same for every row: one group, as
    // an empty condition says plainly; most likely the brackets were forgotten.
    const QList<Segment> segments = parse(condition);
    const bool names = std::any_of(segments.cbegin(), segments.cend(),
                                   [](const Segment &s) { return s.kind != Segment::Literal; });
    if (!names)
        return QStringLiteral("podmínka skupiny „%1“ neobsahuje žádné pole v hranatých závorkách, např. [zastavka]")
            .arg(condition);
    return std::nullopt;
}

std::optional<QString> imageProblem(const QString &expression)
{
    if (expression.trimmed().isEmpty())
        return std::nullopt;
    // Example: "[mapa]" and " [mapa] " pass. "[mapa:quantity]" has a format, "[Page]" is built in,
    // and "x[mapa]" or "[a][b]" have more than one segment, so all of these are refused.
    const QList<Segment> segments = parse(expression.trimmed());
    if (segments.size() == 1 && segments.first().format == Format::Plain
        && (segments.first().kind == Segment::Name || segments.first().kind == Segment::Field
            || segments.first().kind == Segment::Variable))
        return std::nullopt;
    return QStringLiteral("obrázek z dat se zadává jeho jménem v hranatých závorkách, např. [mapa], ne „%1“")
        .arg(expression);
}

QString formatted(const QString &value, Format format)
{
    if (format == Format::Plain)
        return value;
    // The database's decimal point, never the locale's, and no thousands
    // separators: "5,000" is not read as five thousand.
    bool ok = false;
    // Blanks around the value are trimmed first. A value that reads as infinity or NaN is returned
    // unchanged, just like one that is not a number.
    const double number = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return value;
    // The pattern's leading blank keeps the overview's columns; in a cell of
    // its own it would only push the number off its alignment.
    QString text = NumberFormats::quantity(number);
    if (text.startsWith(u' '))
        text.remove(0, 1);
    return text;
}

std::optional<Condition> parseCondition(const QString &condition)
{
    if (condition.trimmed().isEmpty())
        return Condition{};
    // Capture 1 is the name inside the brackets, with no further brackets allowed. Capture 2 is
    // the operator, and capture 3 is the quoted text, where '' stands for a quote. Example: "[typ]
    // <> 'it''s'" gives "typ", "<>" and "it's".
    static const QRegularExpression form(QStringLiteral(R"(^\s*\[([^\[\]]*)\]\s*(=|<>)\s*'((?:[^']|'')*)'\s*$)"));
    const QRegularExpressionMatch match = form.match(condition);
    // A blank name such as "[ ] = 'x'" is refused rather than tested.
    if (!match.hasMatch() || match.captured(1).trimmed().isEmpty())
        return std::nullopt;
    Condition c;
    // The subject is read by name(), so prefixes and formats work as they do in texts.
    c.subject = name(match.captured(1));
    // Conditions are decided while the pages are laid out, before their
    // number is known.
    if (c.subject->kind == Segment::TotalPages || c.subject->kind == Segment::Malformed)
        return std::nullopt;
    c.equal = match.captured(2) == QLatin1String("=");
    c.text = match.captured(3).replace(QStringLiteral("''"), QStringLiteral("'"));
    return c;
}

} // namespace trasovka::ReportExpression
