/*
 * Wraps the one DbQuery that holds the variety list built by VarietyFilter and converts between
 * the query's 1-based record numbers and the 0-based rows callers use. A phrase filter is
 * installed as a record filter that tests each raw row's display text. Before the filter is
 * cleared, the texts of the current row's fields are read; once the whole list is back, the query
 * moves to the first row with the same texts.
 */
#include "data/VarietyList.h"

#include "data/VarietyFilter.h"

#include <QStringList>

namespace trasovka {

namespace {

const QString kDisplayField = QStringLiteral("nodruda");

QStringList rowTexts(const DbQuery &query)
{
    QStringList texts;
    // A record number of 0 counts as no current row, and the empty result makes the later move do
    // nothing.
    if (!query.isOpen() || query.recNo() == 0)
        return texts;
    for (const QString &field : query.fieldNames())
        texts.append(query.text(field));
    return texts;
}

void moveToRowWithTexts(DbQuery &query, const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    const QStringList fields = query.fieldNames();
    // The first row whose every field matches wins, and texts are compared in the field order in
    // which they were read.
    for (int row = 0; row < query.recordCount(); ++row) {
        bool same = true;
        for (int f = 0; same && f < fields.size(); ++f)
            same = query.textAt(row, fields.at(f)) == texts.at(f);
        if (same) {
            // Rows count from 0 and records from 1, so row 2 is record 3.
            query.moveTo(row + 1);
            return;
        }
    }
}

} // namespace

VarietyList::VarietyList(DbConnection &connection) : m_query(connection) {}

bool VarietyList::build(const DocumentFilter &header)
{
    return VarietyFilter::buildList(header, m_query, m_observer);
}

void VarietyList::close()
{
    m_query.close();
}

int VarietyList::rowCount() const
{
    return m_query.isOpen() ? m_query.recordCount() : 0;
}

QString VarietyList::displayText(int row) const
{
    if (!m_query.isOpen() || !m_query.hasField(kDisplayField))
        return QString();
    return m_query.textAt(row, kDisplayField);
}

int VarietyList::currentRow() const
{
    // Record 3 gives row 2; a closed or empty query gives -1.
    return m_query.isOpen() && !m_query.isEmpty() ? m_query.recNo() - 1 : -1;
}

void VarietyList::setCurrentRow(int row)
{
    m_query.moveTo(row + 1);
}

std::optional<Variety> VarietyList::current() const
{
    // A cursor past the last record also gives no variety.
    if (!m_query.isOpen() || m_query.isEmpty() || m_query.eof())
        return std::nullopt;
    return Variety{m_query.text(QStringLiteral("druh")), m_query.text(QStringLiteral("odruda")),
                   m_query.text(QStringLiteral("gener")), m_query.text(kDisplayField)};
}

void VarietyList::setFilter(RowFilter filter)
{
    if (filter) {
        m_filter = std::move(filter);
        // The lambda reads m_filter each time it tests a row, so the filter is stored first; it
        // tests raw rows, so rows currently hidden are judged as well.
        m_query.setFilterRecord([this](const DbQuery &query, int rawRow) {
            return m_filter(query.rawText(rawRow, kDisplayField));
        });
        m_query.setFiltered(true);
        return;
    }
    // The caller reads the chosen row of the whole list.
    const QStringList chosen = rowTexts(m_query);
    m_query.setFiltered(false);
    m_query.setFilterRecord({});
    m_filter = {};
    moveToRowWithTexts(m_query, chosen);
}

void VarietyList::reread()
{
    if (m_query.isOpen())
        m_query.refresh();
}

} // namespace trasovka
