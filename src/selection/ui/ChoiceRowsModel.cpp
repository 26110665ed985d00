/*
 * Shows the rows of a selection table in a fixed set of columns and writes the tick column,
 * vybral, straight back to that table. load reads every row of an already opened query into memory
 * and keeps the connection and table name for later writes; toggle and setAllTicked run an update,
 * then change the cached rows and report dataChanged. The current row lives only here, drawn as an
 * arrow in the vertical header. clear drops the connection, after which tick changes do nothing.
 */
#include "selection/ui/ChoiceRowsModel.h"

#include "app/Database.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace trasovka {

namespace {

// One grid column: the field it is read from, its header text and its alignment.
struct ColumnInfo {
    const char *field;
    const char *title; // UTF-8
    Qt::Alignment alignment;
};

// Indexed by the model's column enum, so the order here must follow it; the last entry, vybral, is
// the tick column and is read apart from the cells.
const ColumnInfo kColumns[ChoiceRowsModel::ColumnCount] = {
    {"cislodokla", "doklad", Qt::AlignLeft},
    {"dealer", "dlr", Qt::AlignLeft},
    {"odb_podnik", "odběratel", Qt::AlignLeft},
    {"odb_psc", "psč", Qt::AlignLeft},
    {"odb_posta", "pošta", Qt::AlignLeft},
    {"nazevosiva", "osivo", Qt::AlignLeft},
    {"mnozstvi", "mnozstvi", Qt::AlignRight},
    {"stavskladu", "stav", Qt::AlignRight},
    {"mj", "mj", Qt::AlignLeft},
    {"vybral", " ", Qt::AlignLeft},
};

bool isNumberColumn(int column)
{
    // Only these two columns go through numberText in load.
    return column == ChoiceRowsModel::Mnozstvi || column == ChoiceRowsModel::Stav;
}

// A quantity as a data grid shows a number field without a display pattern:
// the shortest form of the value, with the decimal comma of the Czech settings
// ("12.500" from the server shows as 12,5).
QString numberText(const QString &serverText)
{
    bool ok = false;
    // The C locale reads the server's decimal point; text it cannot read is shown unchanged.
    const double value = QLocale::c().toDouble(serverText, &ok);
    if (!ok)
        return serverText;
    // Shortest form up to 15 significant digits, then the point becomes a comma: "12.500" shows as
    // "12,5", "3.000" as "3".
    return QString::number(value, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

ChoiceRowsModel::ChoiceRowsModel(QObject *parent) : QAbstractTableModel(parent) {}

QString ChoiceRowsModel::fieldOf(int column)
{
    if (column < 0 || column >= ColumnCount)
        return {};
    return QString::fromLatin1(kColumns[column].field);
}

QStringList ChoiceRowsModel::requiredFields()
{
    // ident is read by load but is not a grid column, so it is added ahead of the column fields.
    QStringList fields{QStringLiteral("ident")};
    for (const ColumnInfo &c : kColumns)
        fields.append(QString::fromLatin1(c.field));
    return fields;
}

bool ChoiceRowsModel::isPlainTableName(const QString &name)
{
    // Letters, digits and underscore only, at least one, because the name is pasted into
    // statements without quotes.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    return plain.match(name).hasMatch();
}

int ChoiceRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ChoiceRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant ChoiceRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return {};
    const Row &row = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // cells stops before the tick column, so that column is served from row.tick.
        return column == Vybral ? row.tick : row.cells.at(column);
    case Qt::TextAlignmentRole:
        return int(kColumns[column].alignment | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ChoiceRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The row indicator: an arrow at the current row, nothing else.
        if (role == Qt::DisplayRole)
            return section == m_currentRow ? QStringLiteral("\u25B6") : QString();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    if (section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(kColumns[section].title);
    if (role == Qt::TextAlignmentRole)
        return int(kColumns[section].alignment | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && section == Vybral)
        return QStringLiteral("Zaškrtnout všechny řádky, nebo je všechny odškrtnout, když už zaškrtnuté jsou (Ctrl+A)");
    return {};
}

Qt::ItemFlags ChoiceRowsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The tick changes by a click on its cell, not through an editor.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ChoiceRowsModel::load(const DbQuery &query, DbConnection &connection, const QString &table)
{
    // Checked before any row is read, so a refused name leaves the previous rows and table in
    // place.
    if (!isPlainTableName(table))
        throw DbError(QStringLiteral("Neplatný název tabulky výběru: \"%1\".").arg(table), 0);
    QList<Row> rows;
    for (int r = 0; r < query.recordCount(); ++r) {
        Row row;
        const QString identText = query.textAt(r, QStringLiteral("ident"));
        bool ok = false;
        row.ident = identText.toLongLong(&ok);
        // One row without a numeric ident throws for the whole load; rows are built in a local
        // list and swapped in only after all have been read.
        if (!ok)
            throw DbError(QStringLiteral("Řádek tabulky %1 nemá číslo v poli ident (\"%2\").").arg(table, identText),
                          0);
        for (int c = 0; c < Vybral; ++c) {
            const QString text = query.textAt(r, fieldOf(c));
            row.cells.append(isNumberColumn(c) && !text.isEmpty() ? numberText(text) : text);
        }
        row.tick = query.textAt(r, fieldOf(Vybral));
        rows.append(row);
    }
    beginResetModel();
    m_rows = rows;
    m_connection = &connection;
    m_table = table;
    // The first row becomes current after a load; none when there are no rows.
    m_currentRow = m_rows.isEmpty() ? -1 : 0;
    endResetModel();
}

void ChoiceRowsModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_connection = nullptr;
    m_table.clear();
    m_currentRow = -1;
    endResetModel();
}

QString ChoiceRowsModel::tick(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).tick : QString();
}

bool ChoiceRowsModel::isTicked(int row) const
{
    return tick(row) == QLatin1String(kTicked);
}

void ChoiceRowsModel::toggle(int row)
{
    if (row < 0 || row >= m_rows.size() || !m_connection)
        return;
    // Any text other than kTicked counts as unticked, so it becomes kTicked.
    const QString value = QLatin1String(isTicked(row) ? kCleared : kTicked);
    // The table is written before the cached row, so the grid shows the new tick only after the
    // statement has run.
    m_connection->execute(QStringLiteral("update %1 set vybral = \"%2\" where ident = %3")
                              .arg(m_table, m_connection->escape(value), QString::number(m_rows.at(row).ident)));
    m_rows[row].tick = value;
    const QModelIndex cell = index(row, Vybral);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

bool ChoiceRowsModel::allTicked() const
{
    // An empty grid is not all ticked, though all_of over no rows would say it is.
    if (m_rows.isEmpty())
        return false;
    return std::all_of(m_rows.cbegin(), m_rows.cend(),
                       [](const Row &row) { return row.tick == QLatin1String(kTicked); });
}

void ChoiceRowsModel::setAllTicked(bool ticked)
{
    if (m_rows.isEmpty() || !m_connection)
        return;
    // By the rows' idents: exactly the rows the grid shows, whatever else the
    // table may hold.
    QStringList idents;
    for (const Row &row : std::as_const(m_rows))
        idents.append(QString::number(row.ident));
    const QString value = QLatin1String(ticked ? kTicked : kCleared);
    m_connection->execute(QStringLiteral("update %1 set vybral = \"%2\" where ident in (%3)")
                              .arg(m_table, m_connection->escape(value), idents.join(QLatin1Char(','))));
    for (Row &row : m_rows)
        row.tick = value;
    // One signal covering the tick column from the first row to the last.
    emit dataChanged(index(0, Vybral), index(int(m_rows.size()) - 1, Vybral), {Qt::DisplayRole});
}

void ChoiceRowsModel::setCurrentRow(int row)
{
    // The same row again sends no signal.
    if (row == m_currentRow)
        return;
    const int old = m_currentRow;
    m_currentRow = row;
    // Both the old and the new row's header repaint; a row outside the list, -1 included, is
    // stored but not signalled.
    if (old >= 0 && old < m_rows.size())
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < m_rows.size())
        emit headerDataChanged(Qt::Vertical, row, row);
}

} // namespace trasovka
