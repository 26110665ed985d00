#pragma once
// The narrow column beside the overview's place list: each stop's number on
// the row where the stop begins, in the look the map gives the tour's
// numbers, and a line down the further rows of the same stop. It follows the
// list's rows as they scroll and lets every click through to the lists
// beneath it.

#include <QWidget>

class QListWidget;

namespace trasovka {

class Overview;

class StopColumn : public QWidget {
    Q_OBJECT
public:
    StopColumn(const Overview &overview, QListWidget *places, QWidget *parent);

    // What the column shows beside a row: its stop's number where the stop
    // begins, nothing on the stop's further rows or past the entries.
    QString textAt(int row) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Overview &m_overview;
    QListWidget *m_places;
};

} // namespace trasovka
