#pragma once
// The load of a tour against its vehicle: which units are over the
// vehicle's capacity, the question asked before such a tour is printed, and
// the totals' captions with the capacity beside them. Whatever prints a tour
// asks the same question.

#include "selection/Vehicle.h"

#include <QList>
#include <QString>

#include <optional>

namespace trasovka {

class Overview;

namespace VehicleLoad {

// A unit whose total is over the vehicle's capacity.
struct Excess {
    int unit = -1;  // its row in Units::totals()
    long double total = 0;
    long double capacity = 0;
    friend bool operator==(const Excess &, const Excess &) = default;
};

// A unit's total against the vehicle's capacity in it.
struct Fill {
    int unit = -1; // its row in Units::totals()
    long double total = 0;
    long double capacity = 0;
    bool over = false;     // in thousandths, as isOver()
    long double share = 0; // total / capacity, 0..1 clamped; a zero capacity is full by any load
};

// The fill of the unit for the overview's vehicle; none without a vehicle
// or without a capacity in that unit.
std::optional<Fill> fill(const Overview &overview, int unit);
// The fill of each unit the vehicle has a capacity in, in table order.
QList<Fill> fills(const Overview &overview);
// The same for a vehicle and totals (one for each row of Units::totals()).
QList<Fill> fills(const Vehicle &vehicle, const QList<long double> &totals);
// "25,500 / 24,000 T (nad kapacitu), 3,000 / 10,000 VJ": the fills as printed.
QString fillText(const QList<Fill> &fills);

// The units over capacity, in the order of Units::totals(). totals holds a
// total for each row of that table. Compared in thousandths, as the
// quantities are shown: a sum that only the binary fractions put above the
// capacity is not over it.
QList<Excess> overCapacity(const Vehicle &vehicle, const QList<long double> &totals);
bool isOver(long double total, long double capacity);

// "Náklad překračuje kapacitu vozidla Avia: T 25,000 z 24,000. Pokračovat?"
QString question(const Vehicle &vehicle, const QList<Excess> &excess);

// The question for the overview's load and vehicle; empty when it fits (or
// there is no vehicle).
QString question(const Overview &overview);

// The quantity pattern without its leading blank: "25,000", "1 500,000".
QString quantityText(long double value);

// The caption of a total's label: the overview's own caption without a
// vehicle or without a capacity in the unit, else "25,000 / 24,000 T ".
QString totalCaption(const Overview &overview, int unit);

} // namespace VehicleLoad
} // namespace trasovka
