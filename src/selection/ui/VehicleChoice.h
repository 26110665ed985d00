#pragma once
// The vehicle of the tour, chosen in the overview window: a box with the
// vehicles of the database ("bez vozidla" first) and the command "Vozidla…"
// that edits them. The choice goes into the overview, where the totals and
// the printout read it, and is remembered in the user's INI by the vehicle's
// id; a vehicle that is gone leaves the tour without a vehicle.

#include "app/Database.h"

#include <QWidget>

class QAction;
class QComboBox;

namespace trasovka {

class Overview;

class VehicleChoice : public QWidget {
    Q_OBJECT
public:
    VehicleChoice(DbConnection &connection, Overview &overview, QWidget *parent = nullptr);

    // The user's own INI, where the choice is kept: the vehicle chosen there
    // last time is chosen again once the vehicles are read.
    void setUserIni(const QString &path);
    // "Vozidla…", for the window's context menu too.
    QAction *editAction() const { return m_edit; }

    // Reads the vehicles anew. The chosen one stays chosen, with its values
    // as they are now, while it is there; a database that cannot be read
    // leaves everything as it was.
    void reload();
    // "Vozidla…": the dialog, after which the box follows what was changed.
    void editVehicles();

protected:
    // Shown again: other dispatchers may have changed the vehicles meanwhile.
    void showEvent(QShowEvent *event) override;

private:
    // The dispatcher chose the item at index.
    void choose(int index);

    DbConnection &m_connection;
    Overview &m_overview;
    QString m_userIni;
    qint64 m_chosen = 0; // the id to choose whenever the list is read; 0: none
    QComboBox *m_box;
    QAction *m_edit;
};

} // namespace trasovka
