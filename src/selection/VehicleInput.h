#pragma once
// What the dispatcher typed for a vehicle, checked before anything is
// stored: a refusal says what is wrong and what is expected, in the words of
// the dialog, and names the field to go back to.

#include "selection/Vehicle.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace trasovka {

struct VehicleInput {
    QString name;
    QString registration;
    QStringList capacities; // as typed, one for each row of Units::totals()
};

struct VehicleCheck {
    // The field a refusal is about: the name, the registration, or a
    // capacity by its unit's row (from 0).
    static constexpr int kName = -2;
    static constexpr int kRegistration = -1;

    QString message; // empty when the input is taken
    int field = kName;
    Vehicle vehicle; // the input as it is stored (trimmed, numbers read)

    bool ok() const { return message.isEmpty(); }
};

namespace VehicleInputs {

// Checks the input of the vehicle with the id (0 for a new one) against the
// vehicles there are: no other may have the same name, compared without
// regard to case.
VehicleCheck check(const VehicleInput &input, const QList<Vehicle> &vehicles, qint64 id);

// A capacity as typed: "24", "24,5", "1 000,250" (a decimal comma, blanks
// between thousands); empty is no limit. Nothing, with why in *why, when it
// is not such a number or not one the table can take.
std::optional<std::optional<long double>> readCapacity(const QString &text, const QString &unit, QString *why);

// A capacity as the dialog shows it, so that it reads back the same: "24,000",
// "1 000,250"; empty without a limit.
QString capacityText(const std::optional<long double> &capacity);

} // namespace VehicleInputs
} // namespace trasovka
