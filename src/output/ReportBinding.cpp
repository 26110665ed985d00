/*
 * Turns report expressions into pieces bound once against the data, then expands them for each row
 * and page. The constructor fixes the date and time text once, so every page prints the same
 * stamp. bind(expression) parses the text and binds each segment: a name or field that matches a
 * column (ignoring case) becomes a Field piece, and names without a column and variables become
 * Literal text, already formatted. expand builds the output from those pieces and a PrintContext,
 * reading the row, page and page count only for the kinds that need them.
 */
#include "output/ReportBinding.h"

namespace trasovka {

using ReportExpression::Segment;

ReportBinding::ReportBinding(const ReportData &data) : m_data(data)
{
    // When no print time is set, the current time is used.
    const QDateTime printed = data.printed.isValid() ? data.printed : QDateTime::currentDateTime();
    m_date = printed.toString(QStringLiteral("dd.MM.yyyy"));
    m_time = printed.toString(QStringLiteral("hh:mm:ss"));
}

BoundPiece ReportBinding::bind(const Segment &segment) const
{
    // A field of -1 means the piece has no column.
    BoundPiece piece{segment.kind, segment.text, -1, segment.format};
    switch (segment.kind) {
    case Segment::Name:
        piece.field = fieldIndex(segment.text);
        if (piece.field < 0)
            piece.text = m_data.value(-1, segment.text);
        break;
    case Segment::Field:
        piece.field = fieldIndex(segment.text);
        // The field text is cleared, so a field with no column binds to an empty literal.
        piece.text.clear();
        break;
    case Segment::Variable:
        piece.kind = Segment::Literal;
        piece.text = variable(segment.text);
        break;
    default:
        break;
    }
    if (piece.field >= 0) {
        piece.kind = Segment::Field;
    } else if (piece.kind == Segment::Name || piece.kind == Segment::Field || segment.kind == Segment::Variable) {
        // A text that every row prints alike: formatted once.
        piece.kind = Segment::Literal;
        piece.text = ReportExpression::formatted(piece.text, piece.format);
        piece.format = ReportExpression::Format::Plain;
    } else if (piece.kind == Segment::Malformed) {
        // A malformed segment prints as its own text.
        piece.kind = Segment::Literal;
    }
    return piece;
}

QList<BoundPiece> ReportBinding::bind(const QString &expression) const
{
    const QList<Segment> segments = ReportExpression::parse(expression);
    QList<BoundPiece> pieces;
    pieces.reserve(segments.size());
    for (const Segment &s : segments)
        pieces.append(bind(s));
    return pieces;
}

void ReportBinding::append(QString &out, const BoundPiece &piece, const PrintContext &c) const
{
    QString value;
    switch (piece.kind) {
    case Segment::Literal:
        out += piece.text;
        return;
    case Segment::Field:
        // A row outside the data, or a row too short for the column, gives an empty value, which
        // is still formatted.
        if (c.row >= 0 && c.row < m_data.rows.size() && piece.field < m_data.rows[c.row].size())
            value = m_data.rows[c.row][piece.field];
        break;
    case Segment::Page:
        value = QString::number(c.page);
        break;
    case Segment::TotalPages:
        value = QString::number(c.pages);
        break;
    case Segment::Date:
        value = m_date;
        break;
    case Segment::Time:
        value = m_time;
        break;
    case Segment::Line:
        // Lines count from 1, so row 0 prints "1"; a negative row prints nothing.
        if (c.row >= 0)
            value = QString::number(c.row + 1);
        break;
    case Segment::Count:
        // Count is the number of rows in the whole report, not the number printed so far.
        value = QString::number(m_data.rows.size());
        break;
    case Segment::Name:
    case Segment::Variable:
    case Segment::Malformed:
        // bind turns these kinds into Field or Literal, so nothing is added for them here.
        return;
    }
    out += ReportExpression::formatted(value, piece.format);
}

QString ReportBinding::expand(const QList<BoundPiece> &pieces, const PrintContext &c) const
{
    // A single literal is returned as it is, without building a new string.
    if (pieces.size() == 1 && pieces.first().kind == Segment::Literal)
        return pieces.first().text;
    QString out;
    for (const BoundPiece &p : pieces)
        append(out, p, c);
    return out;
}

int ReportBinding::fieldIndex(const QString &name) const
{
    // A linear search where the first match, ignoring case, wins.
    for (int i = 0; i < m_data.fields.size(); ++i)
        if (m_data.fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString ReportBinding::variable(const QString &name) const
{
    // An exact key is tried first, then a scan ignoring case in key order; with no match the
    // result is empty, and a match goes through evaluateVariable.
    auto it = m_data.variables.constFind(name);
    if (it == m_data.variables.cend())
        for (it = m_data.variables.cbegin(); it != m_data.variables.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                break;
    return it == m_data.variables.cend() ? QString() : ReportData::evaluateVariable(*it);
}

} // namespace trasovka
