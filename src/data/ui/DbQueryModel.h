#pragma once
// One field of a query's visible rows as a read-only list for an item view,
// with the query's current row following the view's current row (the way a
// data grid bound to a data set behaves).

#include "app/Database.h"

#include <QAbstractTableModel>
#include <QPointer>

class QAbstractItemView;

namespace trasovka {

class DbQueryModel : public QAbstractTableModel {
    Q_OBJECT

public:
    DbQueryModel(DbQuery &query, const QString &field, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The query was opened, closed, refreshed or refiltered: rows are read anew
    // and the view's current row is set to the query's.
    void reload();

    // Moving in the view moves the query's current row; reload() moves the view
    // to the query's current row.
    void attachView(QAbstractItemView *view);

private:
    void selectQueryRow();

    DbQuery &m_query;
    QString m_field;
    int m_rows = 0;
    QPointer<QAbstractItemView> m_view;
    bool m_syncing = false;
};

} // namespace trasovka
