#pragma once
// The expressions of a template bound to the report's data once, so that each
// row only looks up its cell: a field becomes its column, a variable its text.
// The layout's part; the names themselves are in ReportExpression.h.

#include "output/ReportData.h"
#include "output/ReportExpression.h"

#include <QList>
#include <QString>

namespace trasovka {

struct BoundPiece {
    ReportExpression::Segment::Kind kind = ReportExpression::Segment::Literal;
    QString text;   // Literal: the text, formatted already
    int field = -1; // Field: the column
    ReportExpression::Format format = ReportExpression::Format::Plain;
};

// Where a piece is printed: the row (-1 for none) and the page of how many.
struct PrintContext {
    int row = -1;
    int page = 0; // from 1
    int pages = 0;
};

class ReportBinding {
public:
    explicit ReportBinding(const ReportData &data);

    BoundPiece bind(const ReportExpression::Segment &segment) const;
    QList<BoundPiece> bind(const QString &expression) const;

    void append(QString &out, const BoundPiece &piece, const PrintContext &context) const;
    QString expand(const QList<BoundPiece> &pieces, const PrintContext &context) const;

private:
    int fieldIndex(const QString &name) const;
    QString variable(const QString &name) const;

    const ReportData &m_data;
    QString m_date;
    QString m_time;
};

} // namespace trasovka
