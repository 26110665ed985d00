#include "selection/Overview.h"

#include "app/NumberFormats.h"

#include <QHash>
#include <QLocale>

namespace trasovka {

namespace {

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

Overview::Overview(QObject *parent) : QObject(parent)
{
    for (int u = 0; u < UnitCount; ++u)
        m_labels[u] = QStringLiteral("0,000") + suffix(Unit(u));
}

Overview::Unit Overview::unitOf(const QString &unitText)
{
    static const char *const names[UnitCount] = {"T", "VJ", "L", "KG"};
    for (int u = 0; u < UnitCount; ++u)
        if (unitText.compare(QLatin1String(names[u]), Qt::CaseInsensitive) == 0)
            return Unit(u);
    return NoUnit;
}

QString Overview::suffix(Unit unit)
{
    switch (unit) {
    case T:
        return QStringLiteral(" T ");
    case VJ:
        return QStringLiteral(" VJ");
    case L:
        return QStringLiteral(" L ");
    case KG:
        return QStringLiteral(" KG");
    default:
        return QString();
    }
}

QString Overview::quantityText(long double quantity, const QString &mj)
{
    return NumberFormats::quantity(quantity) + QLatin1Char(' ') + (mj + QLatin1Char(' ')).left(2);
}

QString Overview::documentLabel(const QString &cislodokla, const QString &dealer, const QString &dokladd)
{
    return cislodokla.isEmpty() ? dokladd + QStringLiteral("?/") + dealer : cislodokla + QLatin1Char('/') + dealer;
}

void Overview::setTotal(Unit unit, long double value)
{
    m_totals[unit] = value;
    m_labels[unit] = NumberFormats::quantity(value) + suffix(unit);
}

void Overview::append(const OverviewRow &row)
{
    const long double quantity = databaseNumber(row.mnozstvi);
    m_entries.append({quantityText(quantity, row.mj), row.identrad,
                      documentLabel(row.cislodokla, row.dealer, row.dokladd), row.odbPosta, row.gps});
    if (const Unit unit = unitOf(row.mj); unit != NoUnit)
        setTotal(unit, m_totals[unit] + quantity);
    emit changed();
}

bool Overview::removeFirst(const QString &id)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).id != id)
            continue;
        const QString text = m_entries.at(i).quantity;
        // The entry's own text: the number, a blank and two unit characters.
        const Unit unit = unitOf(text.right(2).trimmed());
        if (unit != NoUnit) {
            if (const auto shown = NumberFormats::parseQuantity(text.left(text.size() - 3)))
                setTotal(unit, m_totals[unit] - *shown);
        }
        m_entries.removeAt(i);
        emit changed();
        return true;
    }
    return false;
}

bool Overview::moveUp(int index)
{
    if (index <= 0 || index >= count())
        return false;
    m_entries.swapItemsAt(index, index - 1);
    emit changed();
    return true;
}

bool Overview::moveDown(int index)
{
    if (index < 0 || index + 1 >= count())
        return false;
    m_entries.swapItemsAt(index, index + 1);
    emit changed();
    return true;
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
    QHash<QString, QString> coordinates;
    for (const OverviewEntry &e : m_entries) {
        if (!coordinates.contains(e.place))
            coordinates.insert(e.place, e.gps);
    }
    TourStops stops;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const OverviewEntry &e = m_entries.at(i);
        if (!stops.isEmpty() && stops.last().place == e.place)
            continue;
        stops.append({e.place, coordinates.value(e.place), int(stops.size()) + 1, int(i) + 1});
    }
    return stops;
}

bool Overview::arrangeByPlace(const QStringList &places)
{
    QStringList order = places;
    for (const QString &place : this->places()) {
        if (!order.contains(place))
            order.append(place);
    }
    QList<OverviewEntry> arranged;
    arranged.reserve(m_entries.size());
    for (const QString &place : std::as_const(order)) {
        for (const OverviewEntry &e : std::as_const(m_entries)) {
            if (e.place == place)
                arranged.append(e);
        }
    }
    if (arranged == m_entries)
        return false;
    m_entries = std::move(arranged);
    emit changed();
    return true;
}

void Overview::clear()
{
    m_entries.clear();
    for (int u = 0; u < UnitCount; ++u)
        setTotal(Unit(u), 0);
    emit changed();
}

QStringList Overview::prehl() const
{
    return column(m_entries, &OverviewEntry::quantity);
}

QStringList Overview::prehlos() const
{
    return column(m_entries, &OverviewEntry::id);
}

QStringList Overview::prehldd() const
{
    return column(m_entries, &OverviewEntry::label);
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
