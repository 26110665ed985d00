/*
 * Keeps the overview's entries and the per-unit totals in step. append and removeFirst adjust the
 * total of the entry's unit through setTotal, which also rebuilds that total's label. Every change
 * of the entries except arrangeOptimised clears the remembered order first, so restoreOrder can
 * only undo the latest optimisation, and only while nothing else has touched the entries. Stops
 * are runs of adjacent entries with one place: stopAround finds a run, the stop moves rotate whole
 * runs, and stopNumbers reads the same runs from tourStops. Locks belong to places and are pruned
 * when a place's last entry goes.
 */
#include "selection/Overview.h"

#include "app/NumberFormats.h"
#include "app/Units.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <utility>

namespace trasovka {

namespace {

// Copies one QString member of every entry, chosen by a pointer to member, into a list in entry
// order.
QStringList column(const QList<OverviewEntry> &entries, QString OverviewEntry::*field)
{
    QStringList list;
    list.reserve(entries.size());
    for (const OverviewEntry &e : entries)
        list.append(e.*field);
    return list;
}

// The database writes decimals with a point whatever the locale; the C
// locale reads them so whatever the process's locale is.
long double databaseNumber(const QString &text)
{
    return QLocale::c().toDouble(text.trimmed());
}

} // namespace

QString DocumentRef::label() const
{
    // With a number: "24067/D01". Without one, the document it is known by and a question mark:
    // dokladd "4711" and dealer "05" give "4711?/05".
    return number.isEmpty() ? dokladd + QStringLiteral("?/") + dealer : number + QLatin1Char('/') + dealer;
}

QString OverviewEntry::quantityText() const
{
    return Overview::quantityText(quantity, unit);
}

const QList<TotalUnit> &Overview::totalUnits()
{
    return Units::totals();
}

int Overview::totalIndex(const QString &unit)
{
    return Units::totalIndex(unit);
}

Overview::Overview(QObject *parent) : QObject(parent)
{
    // Appends one total and one label per unit row, so setTotal can index both lists by the row in
    // totalUnits().
    for (const TotalUnit &unit : totalUnits()) {
        m_totals.append(0);
        m_labels.append(QStringLiteral("0,000") + unit.suffix);
    }
}

QString Overview::quantityText(long double quantity, const QString &mj)
{
    // The unit gets a trailing blank before left(2). "T" becomes "T ", "KG" stays "KG", a longer
    // unit is cut to two characters, and an empty unit gives a single blank.
    return NumberFormats::quantity(quantity) + QLatin1Char(' ') + (mj + QLatin1Char(' ')).left(2);
}

void Overview::setTotal(int index, long double value)
{
    // index must be a row of totalUnits(); both lists are written by it directly.
    m_totals[index] = value;
    m_labels[index] = NumberFormats::quantity(value) + totalUnits().at(index).suffix;
}

void Overview::append(const OverviewRow &row)
{
    OverviewEntry entry;
    entry.id = row.identrad;
    entry.document = {row.cislodokla, row.dokladd, row.dealer};
    entry.place = row.odbPosta;
    entry.gps = row.gps;
    entry.quantity = databaseNumber(row.mnozstvi);
    entry.unit = row.mj;
    changeEntries();
    m_entries.append(entry);
    // A unit without a total (index -1) is listed but counted in no total.
    if (const int index = totalIndex(entry.unit); index >= 0)
        setTotal(index, m_totals.at(index) + entry.quantity);
    emit changed();
}

bool Overview::removeFirst(const QString &id)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const OverviewEntry &entry = m_entries.at(i);
        if (entry.id != id)
            continue;
        // The total is taken off before removeAt, while entry still refers to the row being
        // removed.
        if (const int index = totalIndex(entry.unit); index >= 0)
            setTotal(index, m_totals.at(index) - entry.quantity);
        changeEntries();
        m_entries.removeAt(i);
        // If this was the place's last entry, its lock goes too, and locksChanged comes before
        // changed.
        dropStaleLocks();
        emit changed();
        return true;
    }
    return false;
}

bool Overview::moveUp(int index)
{
    // Row 0 has no neighbour above, and an index out of range is refused as well.
    if (index <= 0 || index >= count())
        return false;
    changeEntries();
    m_entries.swapItemsAt(index, index - 1);
    emit changed();
    return true;
}

bool Overview::moveDown(int index)
{
    // The last row has no neighbour below.
    if (index < 0 || index + 1 >= count())
        return false;
    changeEntries();
    m_entries.swapItemsAt(index, index + 1);
    emit changed();
    return true;
}

std::pair<int, int> Overview::stopAround(int index) const
{
    int first = index;
    // Walks outward while the neighbours share the place of index. For places A,B,B,C and index 2
    // this gives {1,3}.
    while (first > 0 && m_entries.at(first - 1).place == m_entries.at(index).place)
        --first;
    int end = index + 1;
    while (end < count() && m_entries.at(end).place == m_entries.at(index).place)
        ++end;
    return {first, end};
}

int Overview::moveStopUp(int index)
{
    if (index < 0 || index >= count())
        return -1;
    const auto [first, end] = stopAround(index);
    if (first == 0)
        return -1;
    // before is the first row of the preceding stop; the rotation brings [first,end) to it. For
    // A,A,B and index 2: first 2, end 3, before 0. The list becomes B,A,A and the result is
    // 2-(2-0)=0.
    const int before = stopAround(first - 1).first;
    changeEntries();
    std::rotate(m_entries.begin() + before, m_entries.begin() + first, m_entries.begin() + end);
    emit changed();
    return index - (first - before);
}

int Overview::moveStopDown(int index)
{
    if (index < 0 || index >= count())
        return -1;
    const auto [first, end] = stopAround(index);
    if (end == count())
        return -1;
    // after is the end of the next stop, which rotates in front of this one. For A,B,B and index
    // 0: first 0, end 1, after 3. The list becomes B,B,A and the result is 0+2=2.
    const int after = stopAround(end).second;
    changeEntries();
    std::rotate(m_entries.begin() + first, m_entries.begin() + end, m_entries.begin() + after);
    emit changed();
    return index + (after - end);
}

QList<int> Overview::stopNumbers() const
{
    // Read from the tour's stops, so that the list and the map cannot number
    // them differently: each stop's number from its first row to the next's.
    QList<int> numbers(m_entries.size(), 0);
    // A stop's row is 1-based and its rows run up to the next stop's row. With stops at rows 1 and
    // 3 in four entries, rows 0–1 get 1 and rows 2–3 get 2.
    const TourStops stops = tourStops();
    for (qsizetype i = 0; i < stops.size(); ++i) {
        const qsizetype end = i + 1 < stops.size() ? stops.at(i + 1).row - 1 : numbers.size();
        for (qsizetype row = stops.at(i).row - 1; row < end; ++row)
            numbers[row] = stops.at(i).order;
    }
    return numbers;
}

QStringList Overview::places() const
{
    QStringList result;
    for (const OverviewEntry &e : m_entries) {
        if (!result.contains(e.place))
            result.append(e.place);
    }
    return result;
}

TourStops Overview::tourStops() const
{
    // Takes the first coordinates of each place across the whole list, so a place that returns in
    // a later run gets the same coordinates there too.
    QHash<QString, QString> coordinates;
    for (const OverviewEntry &e : m_entries) {
        if (!coordinates.contains(e.place))
            coordinates.insert(e.place, e.gps);
    }
    TourStops stops;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const OverviewEntry &e = m_entries.at(i);
        // Only adjacent entries of one place merge. A place that comes back later makes a new
        // stop; order and row are both 1-based.
        if (!stops.isEmpty() && stops.last().place == e.place)
            continue;
        stops.append({e.place, coordinates.value(e.place), int(stops.size()) + 1, int(i) + 1});
    }
    return stops;
}

QList<OverviewEntry> Overview::arranged(const QStringList &places) const
{
    QStringList order = places;
    // Unnamed places follow in their first-appearance order; a named place that no entry has adds
    // nothing.
    for (const QString &place : this->places()) {
        if (!order.contains(place))
            order.append(place);
    }
    QList<OverviewEntry> result;
    result.reserve(m_entries.size());
    // Scans every entry once for each place, so the entries of a place keep their relative order.
    for (const QString &place : std::as_const(order)) {
        for (const OverviewEntry &e : std::as_const(m_entries)) {
            if (e.place == place)
                result.append(e);
        }
    }
    return result;
}

bool Overview::arrangeByPlace(const QStringList &places)
{
    QList<OverviewEntry> result = arranged(places);
    // An unchanged order returns before changeEntries, so the remembered order survives a no-op
    // arrangement.
    if (result == m_entries)
        return false;
    changeEntries();
    m_entries = std::move(result);
    emit changed();
    return true;
}

bool Overview::arrangeOptimised(const QStringList &places)
{
    QList<OverviewEntry> result = arranged(places);
    if (result == m_entries)
        return false;
    // std::exchange saves the old order into m_orderBefore and installs the new one. changeEntries
    // is not called, since it would empty what was just saved; a second optimisation replaces the
    // saved order.
    m_orderBefore = std::exchange(m_entries, std::move(result));
    emit changed();
    return true;
}

bool Overview::restoreOrder()
{
    if (m_orderBefore.isEmpty())
        return false;
    // Exchanging with an empty list empties the remembered order, so a second call returns false.
    m_entries = std::exchange(m_orderBefore, {});
    emit changed();
    return true;
}

bool Overview::setLocked(const QString &place, bool locked)
{
    // Asking for the current state emits nothing.
    if (locked == isLocked(place))
        return false;
    if (locked) {
        // A new lock is only taken for a place some entry has.
        const bool present = std::any_of(m_entries.cbegin(), m_entries.cend(),
                                         [&](const OverviewEntry &e) { return e.place == place; });
        if (!present)
            return false;
        m_locked.append(place);
    } else {
        m_locked.removeAll(place);
    }
    emit locksChanged();
    return true;
}

void Overview::dropStaleLocks()
{
    const qsizetype before = m_locked.size();
    // Keeps only the locks whose place still has an entry, and signals only when a lock was
    // removed.
    m_locked.removeIf([this](const QString &place) {
        return std::none_of(m_entries.cbegin(), m_entries.cend(), [&](const OverviewEntry &e) { return e.place == place; });
    });
    if (m_locked.size() != before)
        emit locksChanged();
}

void Overview::setVehicle(const std::optional<Vehicle> &vehicle)
{
    // Vehicle's operator== compares every field, so only a real difference emits vehicleChanged.
    if (vehicle == m_vehicle)
        return;
    m_vehicle = vehicle;
    emit vehicleChanged();
}

void Overview::clear()
{
    changeEntries();
    m_entries.clear();
    dropStaleLocks();
    // Zeroes every total through setTotal, so each label is rebuilt as well.
    for (int index = 0; index < m_totals.size(); ++index)
        setTotal(index, 0);
    emit changed();
}

QStringList Overview::prehl() const
{
    QStringList list;
    // Like the other prehl lists, one element per entry in entry order, so every list is read by
    // the same index.
    for (const OverviewEntry &e : m_entries)
        list.append(e.quantityText());
    return list;
}

QStringList Overview::prehlos() const
{
    return column(m_entries, &OverviewEntry::id);
}

QStringList Overview::prehldd() const
{
    QStringList list;
    for (const OverviewEntry &e : m_entries)
        list.append(e.label());
    return list;
}

QStringList Overview::prehlmisto() const
{
    return column(m_entries, &OverviewEntry::place);
}

QStringList Overview::prehlgps() const
{
    return column(m_entries, &OverviewEntry::gps);
}

} // namespace trasovka
