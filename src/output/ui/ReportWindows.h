#pragma once
// How a printout is shown: its report in the preview, from which the
// dispatcher prints, exports or opens the designer; or, when the program was
// started for design, in the designer at once. The designer saves the
// template where it is read from next time: the program folder, or the
// dispatcher's own copy when that folder takes no new files (said once).

#include <QString>

class QWidget;

namespace trasovka {

struct ReportData;
struct ReportTemplate;

namespace ReportWindows {

struct Template {
    QString programFolder; // ends with '/'
    QString dataFolder;    // the user's own copies
    QString name;          // "seznam.fr3"
};

// The template's file as the program reads it (the user's copy first).
QString readPath(const Template &file);
// Runs the preview (or the designer) modally over window.
void show(QWidget *window, const ReportTemplate &report, const ReportData &data, const Template &file, bool designer);

} // namespace ReportWindows
} // namespace trasovka
