/*
 * Weighs a tour's totals against its vehicle's capacities, unit by unit, and turns the result into
 * text for captions, summaries and the question asked before printing. Every comparison goes
 * through isOver, which rounds both sides to thousandths, so fills, excesses and captions agree
 * with the three decimals the quantities are shown with. The Overview forms take the vehicle and
 * totals from the overview and build on the same per-unit steps. A unit without a capacity is left
 * out everywhere, so no limit never counts as over.
 */
#include "selection/VehicleLoad.h"

#include "app/NumberFormats.h"
#include "app/Units.h"
#include "selection/Overview.h"

#include <algorithm>
#include <cmath>

namespace trasovka::VehicleLoad {

namespace {

long long thousandths(long double value)
{
    // Rounds to the nearest thousandth, halves away from zero: 24.0004 gives 24000 and 24.0005
    // gives 24001.
    return std::llround(value * 1000);
}

Fill fillOf(int unit, long double total, long double capacity)
{
    Fill f;
    f.unit = unit;
    f.total = total;
    f.capacity = capacity;
    f.over = isOver(f.total, f.capacity);
    // A zero capacity gives no ratio: any positive total counts as full (1), none as empty (0).
    // Example: 25.5 against 24 gives 1.0625, which the next line clamps to 1.
    const long double share = f.capacity > 0 ? f.total / f.capacity : (f.total > 0 ? 1 : 0);
    f.share = std::clamp<long double>(share, 0, 1);
    return f;
}

} // namespace

bool isOver(long double total, long double capacity)
{
    // Example: a total of 24.0004 against a capacity of 24 compares 24000 with 24000, so it is not
    // over.
    return thousandths(total) > thousandths(capacity);
}

std::optional<Fill> fill(const Overview &overview, int unit)
{
    const std::optional<Vehicle> &vehicle = overview.vehicle();
    const std::optional<long double> capacity = vehicle ? vehicle->capacity(unit) : std::nullopt;
    if (!capacity || unit < 0 || unit >= overview.totals().size())
        return std::nullopt;
    return fillOf(unit, overview.total(unit), *capacity);
}

QList<Fill> fills(const Overview &overview)
{
    QList<Fill> all;
    for (int unit = 0; unit < overview.totals().size(); ++unit) {
        if (const std::optional<Fill> f = fill(overview, unit))
            all.append(*f);
    }
    return all;
}

QList<Fill> fills(const Vehicle &vehicle, const QList<long double> &totals)
{
    QList<Fill> all;
    for (int unit = 0; unit < totals.size(); ++unit) {
        if (const std::optional<long double> capacity = vehicle.capacity(unit))
            all.append(fillOf(unit, totals.at(unit), *capacity));
    }
    return all;
}

QString fillText(const QList<Fill> &fills)
{
    QStringList parts;
    for (const Fill &f : fills) {
        parts.append(quantityText(f.total) + QStringLiteral(" / ") + quantityText(f.capacity) + QLatin1Char(' ')
                     + Units::totals().value(f.unit).unit + (f.over ? QStringLiteral(" (nad kapacitu)") : QString()));
    }
    return parts.join(QStringLiteral(", "));
}

QList<Excess> overCapacity(const Vehicle &vehicle, const QList<long double> &totals)
{
    QList<Excess> excess;
    for (int unit = 0; unit < totals.size(); ++unit) {
        const std::optional<long double> capacity = vehicle.capacity(unit);
        if (capacity && isOver(totals.at(unit), *capacity))
            excess.append({unit, totals.at(unit), *capacity});
    }
    return excess;
}

QString quantityText(long double value)
{
    QString text = NumberFormats::quantity(value);
    // Only one leading blank is dropped; the rest of the pattern stays as NumberFormats gives it.
    if (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    return text;
}

QString question(const Vehicle &vehicle, const QList<Excess> &excess)
{
    QStringList parts;
    for (const Excess &e : excess) {
        parts.append(Units::totals().value(e.unit).unit + QLatin1Char(' ') + quantityText(e.total)
                     + QStringLiteral(" z ") + quantityText(e.capacity));
    }
    return QStringLiteral("Náklad překračuje kapacitu vozidla %1: %2. Pokračovat?")
        .arg(vehicle.name, parts.join(QStringLiteral(", ")));
}

QString question(const Overview &overview)
{
    const std::optional<Vehicle> &vehicle = overview.vehicle();
    if (!vehicle)
        return QString();
    const QList<Excess> excess = overCapacity(*vehicle, overview.totals());
    // An empty text stands for a load that fits, the same as for no vehicle.
    return excess.isEmpty() ? QString() : question(*vehicle, excess);
}

QString totalCaption(const Overview &overview, int unit)
{
    const std::optional<Fill> f = fill(overview, unit);
    if (!f)
        return overview.totalLabel(unit);
    // The unit's suffix is appended with no blank of its own before it, so any spacing comes from
    // the suffix.
    return quantityText(f->total) + QStringLiteral(" / ") + quantityText(f->capacity) + Units::totals().value(unit).suffix;
}

} // namespace trasovka::VehicleLoad
