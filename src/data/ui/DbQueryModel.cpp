/*
 * Presents one field of a DbQuery as a single-column, read-only table and caches the row count, so
 * views see a stable size until reload resets the model. attachView ties a view's selection model
 * to the query: a current-row change in the view moves the query to that record, and
 * selectQueryRow pushes the query's record back to the view. m_syncing is set around the model's
 * own changes, so those pushes are not sent back to the query as moves.
 */
#include "data/ui/DbQueryModel.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace trasovka {

DbQueryModel::DbQueryModel(DbQuery &query, const QString &field, QObject *parent)
    : QAbstractTableModel(parent), m_query(query), m_field(field)
{
    m_rows = m_query.isOpen() ? m_query.recordCount() : 0;
}

int DbQueryModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : m_rows;
}

int DbQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant DbQueryModel::data(const QModelIndex &index, int role) const
{
    // Rows beyond the cached count are refused, in case the query has changed before reload.
    if (!index.isValid() || index.row() >= m_rows || index.column() != 0)
        return {};
    // The same text also serves as the tooltip.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    if (!m_query.isOpen() || !m_query.hasField(m_field))
        return {};
    return m_query.textAt(index.row(), m_field);
}

QVariant DbQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return m_field;
    return {};
}

Qt::ItemFlags DbQueryModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void DbQueryModel::reload()
{
    m_syncing = true;
    beginResetModel();
    m_rows = m_query.isOpen() ? m_query.recordCount() : 0;
    endResetModel();
    m_syncing = false;
    selectQueryRow();
}

void DbQueryModel::attachView(QAbstractItemView *view)
{
    m_view = view;
    view->setModel(this);
    // The connection is made after setModel, because setModel gives the view a new selection
    // model.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (m_syncing || !current.isValid())
                    return;
                // View row 0 is query record 1.
                m_query.moveTo(current.row() + 1);
            });
    selectQueryRow();
}

void DbQueryModel::selectQueryRow()
{
    if (!m_view || !m_view->selectionModel())
        return;
    // Record 1 is row 0, and a closed query gives -1, which clears the view's selection.
    const int row = m_query.isOpen() ? m_query.recNo() - 1 : -1;
    m_syncing = true;
    if (row >= 0 && row < m_rows)
        m_view->selectionModel()->setCurrentIndex(index(row, 0), QItemSelectionModel::ClearAndSelect
                                                                     | QItemSelectionModel::Rows);
    else
        m_view->selectionModel()->clear();
    m_syncing = false;
}

} // namespace trasovka
