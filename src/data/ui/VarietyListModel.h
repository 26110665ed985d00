#pragma once
// The variety list's display texts as a read-only list for an item view, with
// the list's current row following the view's current row (the way a data
// grid bound to a data set behaves).

#include <QAbstractTableModel>
#include <QPointer>

class QAbstractItemView;

namespace trasovka {

class VarietyList;

class VarietyListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit VarietyListModel(VarietyList &list, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The list was built, closed, reread or refiltered: rows are read anew and
    // the view's current row is set to the list's.
    void reload();

    // Moving in the view moves the list's current row; reload() moves the view
    // to the list's current row.
    void attachView(QAbstractItemView *view);

private:
    void selectListRow();

    VarietyList &m_list;
    int m_rows = 0;
    QPointer<QAbstractItemView> m_view;
    bool m_syncing = false;
};

} // namespace trasovka
