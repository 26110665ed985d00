#pragma once
// The variety search dialog: shows the variety list that the filter command
// has built, narrows it to rows containing a typed phrase once the typing
// pauses, and ends with OK on the chosen row or with Cancel. The list's current
// row is the grid's; the caller reads the chosen row from the list.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace trasovka {

class VarietyList;
class VarietyListModel;

class TFhledat : public QDialog {
    Q_OBJECT

public:
    explicit TFhledat(VarietyList &list, QWidget *parent = nullptr);

    // Display text of the row taken; empty after a cancelled dialog.
    const QString &vyhl() const { return m_vyhl; }
    // The caller sets 1 before showing the dialog; only then is a row taken.
    void setTag(int tag) { m_tag = tag; }
    int tag() const { return m_tag; }

    // The phrase test: the list's filter while the dialog is shown.
    bool FDQuery2FilterRecord(const QString &displayText) const;

public slots:
    void FormShow();
    void FormClose();
    // Keys reach the dialog before its controls; true when the key was used up.
    bool FormKeyDown(int key);
    void Edit1KeyDown();
    void Edit1KeyUp();
    void Timer1Timer();
    void DBGrid1DblClick();
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The grid shows the query anew and follows its current row.
    void showList();

    QLabel *Label1;
    QLineEdit *Edit1;
    QTableView *DBGrid1;
    QPushButton *Button1;
    QPushButton *Button2;
    QTimer *Timer1;
    QString m_vyhl;
    int m_tag = 0;

    VarietyList &m_list;
    VarietyListModel *m_model;
};

} // namespace trasovka
