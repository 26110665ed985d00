#pragma once
// What a report is filled with: the rows of its query and its variables.

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace trasovka {

class DbQuery;

struct ReportData {
    QStringList fields;       // field names of the rows, as the query names them
    QList<QStringList> rows;  // one text per field; NULL is empty
    // Variables as the program sets them: expressions of their own, for the
    // list a quoted text ("'příkazy'"); see evaluateVariable().
    QHash<QString, QString> variables;
    QDateTime printed;        // [Date]
    // Pictures the program hands over (a route's map), by name: an image item
    // whose expression is "[mapa]" shows images["mapa"] (the name in any case).
    QHash<QString, QImage> images;

    // The rows of an open query, walked from its first row.
    static ReportData fromQuery(DbQuery &query);
    // The value of a variable's expression: 'text' gives text (two quotes
    // inside stand for one); anything else is taken as it stands.
    static QString evaluateVariable(const QString &expression);
    // A field (case-insensitive) of a row, or a variable; empty when unknown.
    QString value(int row, const QString &name) const;
    // The picture of that name (case-insensitive); a null image when unknown.
    QImage image(const QString &name) const;
};

} // namespace trasovka
