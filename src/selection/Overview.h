#pragma once
// The overview: the dispatcher's list of chosen document rows in the order
// they were chosen, with the totals of the units that have them. Each entry
// holds values (the document, its place and coordinates, the quantity as a
// number and its unit); the texts every window shows are made from them,
// and the lists the other windows read by index (prehl, prehldd, ...) are
// made from the one list of entries, so they cannot drift apart.

#include "app/TourStop.h"
#include "app/Units.h"
#include "selection/Vehicle.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace trasovka {

// What the marker selection reads of one document row.
struct OverviewRow {
    QString mnozstvi;   // as the database writes it (decimal point)
    QString mj;
    QString identrad;
    QString cislodokla;
    QString dealer;
    QString dokladd;
    QString odbPosta;
    QString gps;
};

// A document as the overview knows it: a delivery note's or order's number
// and dealer, or the document number without one.
struct DocumentRef {
    QString number;  // cislodokla; empty for a line without one
    QString dokladd; // the document it is known by then
    QString dealer;
    // "24067/D01", or "4711?/05" without a number.
    QString label() const;
    friend bool operator==(const DocumentRef &, const DocumentRef &) = default;
};

struct OverviewEntry {
    QString id;           // identrad
    DocumentRef document;
    QString place;        // the post office
    QString gps;          // "lat,lng"
    long double quantity = 0; // as read, not rounded
    QString unit;         // mj as the document has it

    // prehldd: the document's label.
    QString label() const { return document.label(); }
    // prehl: " 5,000 T ", the quantity pattern, a blank and the unit as two characters.
    QString quantityText() const;
    friend bool operator==(const OverviewEntry &, const OverviewEntry &) = default;
};

class Overview : public QObject {
    Q_OBJECT
public:
    // The units that have totals (Units::totals()), in the order of their
    // rows on the panel; the window lays out a total for each.
    static const QList<TotalUnit> &totalUnits();
    // The row of a unit in that table; -1 for a unit without a total.
    static int totalIndex(const QString &unit);

    explicit Overview(QObject *parent = nullptr);

    const QList<OverviewEntry> &entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // Appends the entry of a row and counts its quantity (not rounded) in its
    // unit's total.
    void append(const OverviewRow &row);
    // Removes the first entry with this id, taking its quantity off its
    // unit's total. False when no entry has the id.
    bool removeFirst(const QString &id);
    // Swaps an entry with its neighbour; the totals stay. False at the edge.
    bool moveUp(int index);
    bool moveDown(int index);
    // Moves the stop the entry at index belongs to (its run of entries of one
    // place, see tourStops()) past the stop before or after it, whole: the
    // place's lines stay together and keep their order, and so do the
    // totals. Returns the entry's row afterwards; -1 when nothing moves (the
    // first or the last stop, no such entry).
    int moveStopUp(int index);
    int moveStopDown(int index);
    // For each entry the number of the stop it belongs to (from 1), the
    // number the tour's stops are drawn with.
    QList<int> stopNumbers() const;
    // The places of the entries, each once, in the order they first appear.
    QStringList places() const;
    // The tour through the entries: one stop for each run of entries of one
    // place, in their order, with the coordinates of the place's first entry
    // (entries of one post office may carry other coordinates). What is
    // measured, ordered and drawn is always these stops.
    TourStops tourStops() const;
    // Entries grouped by place, the places in the given order; within a place
    // the entries keep their order, and places not named follow in theirs.
    // The totals stay. False when the order is the same as before.
    bool arrangeByPlace(const QStringList &places);
    // Every entry gone, every total 0 (its label " 0,000 T " and so on),
    // every lock and the order to go back to with them.
    void clear();

    // A locked place keeps its stop where it is when the order is optimised.
    // The lock is the place's: it stays while entries come and go elsewhere,
    // moves with the place when the dispatcher moves it, and goes with the
    // place's last entry. Locking does not change the tour, so it is
    // locksChanged(), not changed().
    bool isLocked(const QString &place) const { return m_locked.contains(place); }
    // False when nothing changes: no entry has the place, or it is so already.
    bool setLocked(const QString &place, bool locked);
    const QStringList &lockedPlaces() const { return m_locked; }

    // arrangeByPlace() for an optimised order, remembering the order before
    // it: one step back, until anything else changes the entries. An
    // optimisation that changes nothing is no step, and keeps the one before.
    bool arrangeOptimised(const QStringList &places);
    bool canRestoreOrder() const { return !m_orderBefore.isEmpty(); }
    // The order before the last optimisation; false when there is none.
    bool restoreOrder();

    QStringList prehl() const;
    QStringList prehlos() const;
    QStringList prehldd() const;
    QStringList prehlmisto() const;
    QStringList prehlgps() const;

    // A total by its row in totalUnits(), or by its unit's name.
    long double total(int index) const { return m_totals.value(index); }
    long double total(const QString &unit) const { return total(totalIndex(unit)); }
    // The caption of a total's label: "0,000 T " until the first change.
    QString totalLabel(int index) const { return m_labels.value(index); }
    QString totalLabel(const QString &unit) const { return totalLabel(totalIndex(unit)); }
    // Every total, by its row in totalUnits().
    const QList<long double> &totals() const { return m_totals; }
    long double soucet() const { return total(QStringLiteral("T")); }
    long double soucetvj() const { return total(QStringLiteral("VJ")); }
    long double soucetl() const { return total(QStringLiteral("L")); }
    long double soucetkg() const { return total(QStringLiteral("KG")); }

    // " 5,000 T ": the quantity pattern, a blank and the unit as two characters.
    static QString quantityText(long double quantity, const QString &mj);

    // The vehicle the tour is planned for; none: no capacity to hold the
    // load against. It stays when the entries change or go.
    const std::optional<Vehicle> &vehicle() const { return m_vehicle; }
    void setVehicle(const std::optional<Vehicle> &vehicle);

signals:
    void changed();
    // Another vehicle, or the same one with other values. The entries and
    // the tour stay as they are, so this is not changed().
    void vehicleChanged();
    void locksChanged();

private:
    void setTotal(int index, long double value);
    // The rows [first, end) of the run of one place the entry at index is in.
    std::pair<int, int> stopAround(int index) const;
    // The entries change otherwise than by an optimisation: no step back.
    void changeEntries() { m_orderBefore.clear(); }
    // The entries grouped by place, the places in the given order.
    QList<OverviewEntry> arranged(const QStringList &places) const;
    // Locks of places no entry has any more.
    void dropStaleLocks();

    QList<OverviewEntry> m_entries;
    QList<long double> m_totals;
    QStringList m_labels;
    QStringList m_locked;
    QList<OverviewEntry> m_orderBefore;
    std::optional<Vehicle> m_vehicle;
};

} // namespace trasovka
