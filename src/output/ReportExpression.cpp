#include "output/ReportExpression.h"

#include <QRegularExpression>

namespace trasovka::ReportExpression {

Segment name(const QString &written)
{
    const QString trimmed = written.trimmed();
    struct Known {
        const char *name;
        Segment::Kind kind;
    };
    static const Known known[] = {
        {"Page", Segment::Page}, {"TotalPages", Segment::TotalPages}, {"Date", Segment::Date},
        {"Time", Segment::Time}, {"Line#", Segment::Line},            {"Count#", Segment::Count},
    };
    for (const Known &k : known)
        if (trimmed.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return {k.kind, trimmed};
    static const QLatin1String variablePrefix("var:");
    static const QLatin1String fieldPrefix("field:");
    if (trimmed.startsWith(variablePrefix, Qt::CaseInsensitive))
        return {Segment::Variable, trimmed.mid(variablePrefix.size()).trimmed()};
    if (trimmed.startsWith(fieldPrefix, Qt::CaseInsensitive))
        return {Segment::Field, trimmed.mid(fieldPrefix.size()).trimmed()};
    return {Segment::Name, trimmed};
}

QList<Segment> parse(const QString &expression)
{
    QList<Segment> segments;
    const auto literal = [&segments](const QString &text) {
        if (text.isEmpty())
            return;
        if (!segments.isEmpty() && segments.last().kind == Segment::Literal)
            segments.last().text += text;
        else
            segments.append({Segment::Literal, text});
    };
    qsizetype from = 0;
    while (from < expression.size()) {
        const qsizetype open = expression.indexOf(u'[', from);
        const qsizetype close = open < 0 ? -1 : expression.indexOf(u']', open + 1);
        if (open < 0 || close < 0) {
            literal(expression.mid(from));
            break;
        }
        literal(expression.mid(from, open - from));
        const QString inside = expression.mid(open + 1, close - open - 1);
        if (inside.trimmed().isEmpty())
            literal(expression.mid(open, close - open + 1));
        else
            segments.append(name(inside));
        from = close + 1;
    }
    return segments;
}

std::optional<Condition> parseCondition(const QString &condition)
{
    if (condition.trimmed().isEmpty())
        return Condition{};
    static const QRegularExpression form(QStringLiteral(R"(^\s*\[([^\[\]]*)\]\s*(=|<>)\s*'((?:[^']|'')*)'\s*$)"));
    const QRegularExpressionMatch match = form.match(condition);
    if (!match.hasMatch() || match.captured(1).trimmed().isEmpty())
        return std::nullopt;
    Condition c;
    c.subject = name(match.captured(1));
    // Conditions are decided while the pages are laid out, before their
    // number is known.
    if (c.subject->kind == Segment::TotalPages)
        return std::nullopt;
    c.equal = match.captured(2) == QLatin1String("=");
    c.text = match.captured(3).replace(QStringLiteral("''"), QStringLiteral("'"));
    return c;
}

} // namespace trasovka::ReportExpression
