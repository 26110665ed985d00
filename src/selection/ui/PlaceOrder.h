#pragma once
// The order of the overview's places by hand. The arrows beside the lists and
// Alt+Up / Alt+Down in the place list move the chosen row's stop (the run of
// lines of one place) past the stop before or after it, so that a place's
// lines stay together; Shift+Alt+Up / Shift+Alt+Down move the chosen line
// alone. The column of stop numbers beside the place list comes with them.

#include <QObject>

class QListWidget;
class QToolButton;
class QWidget;

namespace trasovka {

class Overview;
class StopColumn;

class PlaceOrder : public QObject {
    Q_OBJECT
public:
    // places: the list whose rows are the overview's entries, in its order;
    // the buttons and the column are made in window, for it to place.
    PlaceOrder(Overview &overview, QListWidget *places, QWidget *window);

    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }
    StopColumn *column() const { return m_column; }

    // Nothing moves while the tour is measured or ordered.
    void setEnabled(bool enabled);

    // -1 up, +1 down; the chosen row stays on the entry it was on.
    void moveStop(int direction);
    void moveLine(int direction);

signals:
    // The overview's order changed: the lists are to be filled anew (at
    // once; the chosen row is set on the new list afterwards).
    void moved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(int row);

    Overview &m_overview;
    QListWidget *m_places;
    QToolButton *m_up;
    QToolButton *m_down;
    StopColumn *m_column;
    bool m_enabled = true;
};

} // namespace trasovka
