/*
 * Presents a VarietyList as a read-only, one-column table for an item view and keeps the list's
 * current row and the view's current row in step in both directions. The row count is held in
 * m_rows and changes only inside reload()'s reset, so the view never sees a count the model has
 * not announced. A move in the view reaches VarietyList::setCurrentRow through the selection
 * model's currentRowChanged signal. A move in the list reaches the view through selectListRow(),
 * with m_syncing set so the change is not written back to the list.
 */
#include "data/ui/VarietyListModel.h"

#include "data/VarietyList.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QTextDocument>

namespace trasovka {

VarietyListModel::VarietyListModel(VarietyList &list, QObject *parent)
    : QAbstractTableModel(parent), m_list(list), m_rows(list.rowCount())
{
}

int VarietyListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int VarietyListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant VarietyListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() != 0)
        return {};
    if (role == Qt::DisplayRole)
        return m_list.displayText(index.row());
    // A variety's name is shown as its characters, in the tip too.
    if (role == Qt::ToolTipRole)
        return Qt::convertFromPlainText(m_list.displayText(index.row()));
    return {};
}

QVariant VarietyListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("nodruda");
    return {};
}

Qt::ItemFlags VarietyListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void VarietyListModel::reload()
{
    // m_syncing keeps the lambda in attachView() from passing any current-row change raised during
    // the reset back to the list.
    m_syncing = true;
    beginResetModel();
    m_rows = m_list.rowCount();
    endResetModel();
    m_syncing = false;
    selectListRow();
}

void VarietyListModel::attachView(QAbstractItemView *view)
{
    m_view = view;
    view->setModel(this);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (m_syncing || !current.isValid())
                    return;
                m_list.setCurrentRow(current.row());
            });
    selectListRow();
}

void VarietyListModel::selectListRow()
{
    if (!m_view || !m_view->selectionModel())
        return;
    const int row = m_list.currentRow();
    m_syncing = true;
    // Row -1, or a row past the count (for example 5 with m_rows 3), clears the view's selection
    // instead of pointing at a row that does not exist.
    if (row >= 0 && row < m_rows)
        m_view->selectionModel()->setCurrentIndex(index(row, 0), QItemSelectionModel::ClearAndSelect
                                                                     | QItemSelectionModel::Rows);
    else
        m_view->selectionModel()->clear();
    m_syncing = false;
}

} // namespace trasovka
