#pragma once
// The variety list behind the "filtr" box as the search dialog and the filter
// command see it: rows of crop, variety and generation with their display
// text, a current row, and an optional phrase filter over the display texts.
// It owns its query; nobody else moves its cursor.

#include "app/Database.h"
#include "data/DocumentSetBuilder.h"

#include <QString>

#include <functional>
#include <optional>

namespace trasovka {

struct Variety {
    QString druh;
    QString odruda;
    QString gener;
    QString nodruda; // display text: variety, crop, generation
};

class VarietyList {
public:
    explicit VarietyList(DbConnection &connection);
    VarietyList(const VarietyList &) = delete;
    VarietyList &operator=(const VarietyList &) = delete;

    // Builds the list for the header (VarietyFilter::buildList) and opens it on
    // its first row. False, and the list closed, without centres. Throws DbError.
    bool build(const DocumentFilter &header);
    void close();
    bool isOpen() const { return m_query.isOpen(); }

    // Rows that pass the filter, counted from 0.
    int rowCount() const;
    QString displayText(int row) const;
    // -1 when there is no current row.
    int currentRow() const;
    void setCurrentRow(int row);
    std::optional<Variety> current() const;

    // While set, only rows whose display text passes are visible, and the first
    // of them is current. Clearing it keeps the row that was current.
    using RowFilter = std::function<bool(const QString &displayText)>;
    void setFilter(RowFilter filter);
    bool isFiltered() const { return m_query.isFiltered(); }
    // Runs the list statement again and applies the filter anew, staying on the
    // same row where it is still there. Throws DbError.
    void reread();

    // Sees every statement text just before it runs (tests).
    void setStatementObserver(std::function<void(const QString &)> observer) { m_observer = std::move(observer); }

private:
    DbQuery m_query; // ZQuery3
    RowFilter m_filter;
    std::function<void(const QString &)> m_observer;
};

} // namespace trasovka
