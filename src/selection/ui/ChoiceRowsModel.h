#pragma once
// The rows of a choice table as the choice dialog's grid shows them: nine
// read-only columns and the tick. The rows are read once from the dialog's
// query; a tick that the user changes is written into the choice table's row
// with the same ident before the grid shows it, so the table always holds what
// the grid shows.

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

namespace trasovka {

class DbConnection;
class DbQuery;

class ChoiceRowsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        Doklad,
        Dealer,
        Odberatel,
        Psc,
        Posta,
        Osivo,
        Mnozstvi,
        Stav,
        Mj,
        Vybral,
        ColumnCount
    };

    // The value of a ticked row; every other value is no tick.
    static constexpr const char *kTicked = "A";
    static constexpr const char *kCleared = "N";

    explicit ChoiceRowsModel(QObject *parent = nullptr);

    // The field that a column shows.
    static QString fieldOf(int column);
    // Every field a choice table has to have for the grid, ident included.
    static QStringList requiredFields();
    // A choice table name the program makes: letters, digits and underscores.
    static bool isPlainTableName(const QString &name);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Reads the rows of an open query over the choice table `table`; the
    // ticks are written through the given connection. A table name that is not
    // a plain one is refused with DbError: it goes into statements as it is.
    void load(const DbQuery &query, DbConnection &connection, const QString &table);
    // No rows, and nowhere to write.
    void clear();

    QString tick(int row) const;
    bool isTicked(int row) const;
    // Turns a tick over: "A" becomes "N", anything else "A". The table's row is
    // changed first; when the database refuses, DbError is raised and the row
    // keeps the tick it showed.
    void toggle(int row);

    // True when there are rows and every one is ticked.
    bool allTicked() const;
    // Ticks every row ("A") or clears every row ("N") in one statement; when
    // the database refuses, DbError is raised and the rows keep their ticks.
    void setAllTicked(bool ticked);

    // The row the grid's indicator column points at.
    void setCurrentRow(int row);

private:
    struct Row {
        qlonglong ident = 0;
        QStringList cells; // shown texts of the nine read-only columns
        QString tick;
    };

    QList<Row> m_rows;
    DbConnection *m_connection = nullptr;
    QString m_table;
    int m_currentRow = -1;
};

} // namespace trasovka
