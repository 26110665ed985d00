#pragma once
// The centres box read for a refresh: centre numbers separated by commas.
// Blanks around a number and empty places between commas do not count, so
// " 12 , 13 ", "12,,13" and "12," are what they look like; anything else in a
// place is no centre number and the whole box is refused, with a message
// that names it.

#include <QString>
#include <QStringList>

namespace trasovka {

struct CentreList {
    QStringList centres; // each one digits only, in the order typed, once each
    QString problem;     // empty, or why the box cannot be used (Czech)

    bool ok() const { return problem.isEmpty(); }
    // The centres as the document set takes them: "12,13".
    QString joined() const { return centres.join(QLatin1Char(',')); }

    static CentreList parse(const QString &typed);
};

} // namespace trasovka
