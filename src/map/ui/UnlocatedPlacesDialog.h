#pragma once
// "Nenalezená místa": the places of the document set that are not on the map
// (document, customer, postal code, post office and why), and those placed by
// hand. The dispatcher picks one and puts it on the map, or takes a place by
// hand back to where the service puts it.

#include "map/ManualPlaces.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace trasovka {

class UnlocatedPlacesDialog : public QDialog {
    Q_OBJECT
public:
    enum Result { Closed = 0, Place = 1, Revert = 2 };

    explicit UnlocatedPlacesDialog(QWidget *parent = nullptr);

    void setPlaces(const QList<ManualPlaces::Place> &places);
    // The place the dialog ended with (Place or Revert).
    const ManualPlaces::Place &chosen() const { return m_chosen; }

private:
    void updateButtons();
    void finish(Result result);

    QTableWidget *m_table;
    QPushButton *m_place;
    QPushButton *m_revert;
    QList<ManualPlaces::Place> m_places;
    ManualPlaces::Place m_chosen;
};

} // namespace trasovka
