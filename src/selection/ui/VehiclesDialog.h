#pragma once
// "Vozidla…": the vehicles of the database listed, added, changed and
// removed. What the dispatcher types is checked first (VehicleInputs); a
// refusal says why and leaves the fields as they were typed.

#include "app/Database.h"
#include "selection/Vehicle.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace trasovka {

class VehiclesDialog : public QDialog {
    Q_OBJECT
public:
    explicit VehiclesDialog(DbConnection &connection, QWidget *parent = nullptr);

    // Reads the vehicles anew; the one with this id is chosen and shown when
    // it is there, else the form is empty for a new one.
    void reload(qint64 chosen = 0);
    const QList<Vehicle> &vehicles() const { return m_vehicles; }

    // "Nové": an empty form for a new vehicle.
    void startNew();
    // "Uložit": the form as a new vehicle or over the chosen one.
    void saveVehicle();
    // "Odebrat": the chosen vehicle, after asking.
    void removeVehicle();

signals:
    // A vehicle was added, changed or removed (by this dialog or, as it
    // turned out, by another dispatcher).
    void vehiclesChanged();

private:
    // Refills the list and chooses the vehicle with the id, leaving the form
    // alone; false when it is not there (or the list could not be read).
    bool readList(qint64 chosen);
    void showChosen();
    void refuse(const QString &message, QLineEdit *field);
    // The units the table keeps no capacity of: their fields off, and said once above the commands.
    void showUnitsWithoutColumn(const QList<int> &units, const QString &text);
    QLineEdit *fieldOf(int field) const;

    DbConnection &m_connection;
    QList<Vehicle> m_vehicles;
    qint64 m_editing = 0; // the vehicle in the form; 0 for a new one
    QListWidget *m_list;
    QLineEdit *m_name;
    QLineEdit *m_registration;
    QList<QLineEdit *> m_capacities; // one for each unit with a total
    QLabel *m_unitsWithoutColumn;
    QPushButton *m_remove;
};

} // namespace trasovka
