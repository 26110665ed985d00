#pragma once
// The overview: the dispatcher's list of chosen document rows in the order
// they were chosen, with the totals of the four units. One list of entries;
// the lists the other windows read by index (prehl, prehldd, ...) are made
// from it, so they cannot drift apart.

#include "app/TourStop.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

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

struct OverviewEntry {
    QString quantity; // prehl: " 5,000 T "
    QString id;       // prehlos: identrad
    QString label;    // prehldd: "24067/D01", or "4711?/05" without a note number
    QString place;    // prehlmisto: the post office
    QString gps;      // prehlgps: "lat,lng"
    friend bool operator==(const OverviewEntry &, const OverviewEntry &) = default;
};

class Overview : public QObject {
    Q_OBJECT
public:
    enum Unit { T, VJ, L, KG, UnitCount, NoUnit = UnitCount };

    explicit Overview(QObject *parent = nullptr);

    const QList<OverviewEntry> &entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // Appends the entry of a row and counts its quantity (not rounded) in its
    // unit's total.
    void append(const OverviewRow &row);
    // Removes the first entry with this id, taking the quantity it shows off
    // its unit's total. False when no entry has the id.
    bool removeFirst(const QString &id);
    // Swaps an entry with its neighbour; the totals stay. False at the edge.
    bool moveUp(int index);
    bool moveDown(int index);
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
    // Every entry gone, every total 0 (its label " 0,000 T " and so on).
    void clear();

    QStringList prehl() const;
    QStringList prehlos() const;
    QStringList prehldd() const;
    QStringList prehlmisto() const;
    QStringList prehlgps() const;

    long double total(Unit unit) const { return m_totals[unit]; }
    long double soucet() const { return m_totals[T]; }
    long double soucetvj() const { return m_totals[VJ]; }
    long double soucetl() const { return m_totals[L]; }
    long double soucetkg() const { return m_totals[KG]; }
    // The caption of a total's label: "0,000 T " until the first change.
    QString totalLabel(Unit unit) const { return m_labels[unit]; }

    // "T", "vj" ... compared without regard to case; anything else is NoUnit.
    static Unit unitOf(const QString &unitText);
    static QString suffix(Unit unit);
    // " 5,000 T ": the quantity pattern, a blank and the unit as two characters.
    static QString quantityText(long double quantity, const QString &mj);
    static QString documentLabel(const QString &cislodokla, const QString &dealer, const QString &dokladd);

signals:
    void changed();

private:
    void setTotal(Unit unit, long double value);

    QList<OverviewEntry> m_entries;
    long double m_totals[UnitCount] = {0, 0, 0, 0};
    QString m_labels[UnitCount];
};

} // namespace trasovka
