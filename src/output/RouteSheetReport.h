#pragma once
// The route sheet's report ("trasový list"), declared once for the program,
// its template and its tests: a row for every line of the tour in visiting
// order, with its stop's fields beside the line's own (the template's group
// header shows them once per stop), the variables of the sheet's title and
// summary (the vehicle and its fill are the sheet's), and the map's picture.

#include "output/ReportData.h"
#include "selection/TourSheet.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace trasovka::RouteSheetReport {

struct Input {
    TourSheet sheet;
    // The km of the leg to each stop, then of the way back, and their sum.
    QList<double> legKm;
    double totalKm = 0;
    QImage map;           // the map with the tour; null when there is none
    QDateTime printed;
};

// The rows' fields in their order.
QStringList fields();
// The names of the variables the template reads.
QStringList variables();
// The name the map's picture goes by ([mapa] in the template).
QString mapImage();

ReportData data(const Input &input);

} // namespace trasovka::RouteSheetReport
