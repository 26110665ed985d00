#pragma once
// The choice of documents of one map place: a grid over the choice table that
// the marker selection has just made, one row per document line, each with a
// tick that starts set. Every tick the user changes is in the choice table at
// once, so the marker selection reads the ticked rows from the table after the
// dialog. Ends with 1 ("potvrdit", or Enter) or 2 ("storno", Escape, or the
// window closed). Space turns the current row's tick over; a click on the tick
// column's heading or Ctrl+A ticks every row, or clears them all when all are
// ticked. The dialog opens beside the pointer, off the place just clicked.

#include <QDialog>

#include <memory>

class QPushButton;
class QTableView;
class QWidget;

namespace trasovka {

class ChoiceRowsModel;
class DbConnection;
class DbQuery;

class TForm2 : public QDialog {
    Q_OBJECT

public:
    enum Result { Confirmed = 1, Cancelled = 2 };

    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    // Reads the rows of the choice table through the given connection
    // ("select * from " and the name). The name goes into statements as it
    // is, so only letters, digits and underscores are accepted. Raises
    // DbError; the grid is then empty.
    void open(DbConnection &connection, const QString &choiceTable);
    using QDialog::open;

public slots:
    void suiButton1Click();
    void suiButton2Click();
    // A click on a tick turns it over and writes it into the choice table; a
    // database error is shown and the tick stays as it was.
    void suiDBGrid1CellClick(const QModelIndex &index);

protected:
    void showEvent(QShowEvent *event) override;
    // Every way of closing without "potvrdit" ends as "storno" does.
    void done(int result) override;

private:
    // A tick that the database refuses is shown and stays as it was.
    bool toggleRow(int row);
    void toggleAll();

    QTableView *suiDBGrid1;
    QWidget *Panel1;
    QPushButton *suiButton1; // "potvrdit"
    QPushButton *suiButton2; // "storno"
    std::unique_ptr<DbQuery> ZQuery1;
    ChoiceRowsModel *m_model;
};

} // namespace trasovka
