#pragma once
// How full the vehicle is: a bar beside each total whose unit has a
// capacity in the chosen vehicle, red when the load is over it. Without a
// vehicle, or for a unit without a capacity, no bar shows.

#include <QList>
#include <QObject>

class QLabel;
class QProgressBar;
class QWidget;

namespace trasovka {

class Overview;

class VehicleFill : public QObject {
    Q_OBJECT
public:
    // A bar for each total's label (one per unit with a total, in their
    // order), beside it in panel; named "fill" and the unit ("fillT").
    VehicleFill(Overview &overview, const QList<QLabel *> &totals, QWidget *panel);

    // The bars as the overview and its vehicle are now.
    void refresh();

private:
    Overview &m_overview;
    QList<QProgressBar *> m_bars;
};

} // namespace trasovka
