#pragma once
// The grid of the choice dialog: a table view that reports every left click
// on a cell, the second click of a double click included, and Space on the
// current cell, and that draws a tick column as check boxes.

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTableView>

namespace trasovka {

class ChoiceGrid : public QTableView {
    Q_OBJECT

public:
    explicit ChoiceGrid(QWidget *parent = nullptr);

signals:
    // A left button went down and up again on this cell. Emitted after the
    // grid has moved to the cell.
    void cellClicked(const QModelIndex &index);
    // Space without modifiers on the current cell (which may be invalid).
    void tickKeyPressed(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPersistentModelIndex m_pressed;
};

// Draws a cell as usual and covers it with the style's check box, filling the
// cell: ticked exactly when the cell's text is the ticked value.
class TickDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    TickDelegate(const QString &tickedText, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QString m_tickedText;
};

} // namespace trasovka
