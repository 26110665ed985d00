/*
 * A modal editor over VehicleStore. The list on the left mirrors m_vehicles row for row, and the
 * form on the right shows the vehicle whose id is m_editing, or a blank one when that is 0.
 * Choosing a row fills the form, "Nové" clears it, "Uložit" checks the typed text with
 * VehicleInputs before adding or updating, and "Odebrat" asks before removing. After a store write
 * the list is read again and vehiclesChanged is emitted, so the window outside can follow the
 * database too.
 */
#include "selection/ui/VehiclesDialog.h"

#include "app/Units.h"
#include "app/ui/AppIcon.h"
#include "app/ui/MessageBoxes.h"
#include "selection/VehicleInput.h"
#include "selection/VehicleStore.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace trasovka {

namespace {

const QString kCaptionText = QString::fromLatin1(kCaption);

QPushButton *makeButton(const char *name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Without auto-default, Enter in a field triggers only the dialog's default button, Uložit,
    // and not whichever button last had focus.
    button->setAutoDefault(false);
    return button;
}

} // namespace

VehiclesDialog::VehiclesDialog(DbConnection &connection, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_connection(connection)
{
    setObjectName(QStringLiteral("VehiclesDialog"));
    setWindowTitle(QStringLiteral("Vozidla"));
    setWindowIcon(applicationIcon());
    setModal(true);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("vehicleList"));
    m_list->setMinimumWidth(200);

    auto *form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameEdit"));
    m_name->setMaxLength(VehicleStore::kNameLength + 20); // longer is refused with a word, not cut
    form->addRow(QStringLiteral("&Název:"), m_name);
    m_registration = new QLineEdit(this);
    m_registration->setObjectName(QStringLiteral("registrationEdit"));
    form->addRow(QStringLiteral("&SPZ:"), m_registration);
    // One capacity field per total unit, in Units::totals order, so a field's index is the unit
    // index used by Vehicle::capacity and showUnitsWithoutColumn.
    for (const TotalUnit &unit : Units::totals()) {
        auto *capacity = new QLineEdit(this);
        capacity->setObjectName(QStringLiteral("capacity") + unit.unit);
        capacity->setPlaceholderText(QStringLiteral("bez omezení"));
        capacity->setToolTip(QStringLiteral("Kolik vozidlo uveze v jednotce %1, s desetinnou čárkou (např. 24,5); "
                                            "prázdné pole: bez omezení.")
                                 .arg(unit.unit));
        capacity->setAlignment(Qt::AlignRight);
        form->addRow(QStringLiteral("Kapacita %1:").arg(unit.unit), capacity);
        m_capacities.append(capacity);
    }
    auto *newButton = makeButton("newButton", QStringLiteral("&Nové"), this);
    auto *saveButton = makeButton("saveButton", QStringLiteral("&Uložit"), this);
    m_remove = makeButton("removeButton", QStringLiteral("&Odebrat"), this);
    auto *closeButton = makeButton("closeButton", QStringLiteral("&Zavřít"), this);
    saveButton->setDefault(true);

    m_unitsWithoutColumn = new QLabel(this);
    m_unitsWithoutColumn->setObjectName(QStringLiteral("unitsWithoutColumn"));
    m_unitsWithoutColumn->setWordWrap(true);
    m_unitsWithoutColumn->hide();

    auto *edits = new QVBoxLayout;
    edits->addLayout(form);
    edits->addWidget(m_unitsWithoutColumn);
    auto *commands = new QHBoxLayout;
    commands->addWidget(newButton);
    commands->addWidget(saveButton);
    commands->addWidget(m_remove);
    edits->addLayout(commands);
    edits->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(closeButton);
    edits->addLayout(bottom);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(edits, 1);

    connect(m_list, &QListWidget::currentRowChanged, this, &VehiclesDialog::showChosen);
    connect(newButton, &QPushButton::clicked, this, &VehiclesDialog::startNew);
    connect(saveButton, &QPushButton::clicked, this, &VehiclesDialog::saveVehicle);
    connect(m_remove, &QPushButton::clicked, this, &VehiclesDialog::removeVehicle);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    // The dialog opens on an empty form; the list stays empty until reload is called.
    startNew();
}

bool VehiclesDialog::readList(qint64 chosen)
{
    QList<Vehicle> vehicles;
    QList<int> without;
    QString withoutText;
    // All three reads finish before anything is changed, so a failure part-way also leaves
    // m_vehicles and the disabled fields untouched.
    if (!RunGuarded([&] {
            VehicleStore store(m_connection);
            vehicles = store.list();
            without = store.unitsWithoutColumn();
            withoutText = store.unitsWithoutColumnText();
        }))
        return false; // the list stays as it was; the error has been shown
    m_vehicles = vehicles;
    showUnitsWithoutColumn(without, withoutText);
    // Blocked so that clearing and refilling send no currentRowChanged, which would call
    // showChosen and overwrite the form; filling the form is left to the caller.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    int row = -1;
    for (const Vehicle &v : std::as_const(m_vehicles)) {
        // An id of 0 never matches, so reload() with no id leaves row at -1 and no row current.
        if (chosen != 0 && v.id == chosen)
            row = m_list->count();
        m_list->addItem(v.caption());
    }
    m_list->setCurrentRow(row);
    // False makes reload empty the form instead of showing a vehicle.
    return row >= 0;
}

void VehiclesDialog::showUnitsWithoutColumn(const QList<int> &units, const QString &text)
{
    for (int unit = 0; unit < m_capacities.size(); ++unit) {
        // A unit listed here has no column to store a capacity in, so its field is disabled and
        // its placeholder says it cannot be saved.
        const bool kept = !units.contains(unit);
        m_capacities.at(unit)->setEnabled(kept);
        m_capacities.at(unit)->setPlaceholderText(kept ? QStringLiteral("bez omezení") : QStringLiteral("nelze uložit"));
    }
    m_unitsWithoutColumn->setText(text);
    m_unitsWithoutColumn->setVisible(!text.isEmpty());
}

void VehiclesDialog::reload(qint64 chosen)
{
    // readList leaves the form alone, so one of these refills it: with the chosen vehicle's
    // values, or empty.
    if (readList(chosen))
        showChosen();
    else
        startNew();
}

void VehiclesDialog::showChosen()
{
    const int row = m_list->currentRow();
    // Nothing to show when no row is current or the row lies beyond m_vehicles.
    if (row < 0 || row >= m_vehicles.size())
        return;
    const Vehicle &v = m_vehicles.at(row);
    m_editing = v.id;
    m_name->setText(v.name);
    m_registration->setText(v.registration);
    for (int unit = 0; unit < m_capacities.size(); ++unit)
        m_capacities.at(unit)->setText(VehicleInputs::capacityText(v.capacity(unit)));
    m_remove->setEnabled(true);
}

void VehiclesDialog::startNew()
{
    m_editing = 0;
    {
        // Blocked so that clearing the selection sends no currentRowChanged.
        const QSignalBlocker quiet(m_list);
        m_list->setCurrentRow(-1);
    }
    m_name->clear();
    m_registration->clear();
    for (QLineEdit *capacity : std::as_const(m_capacities))
        capacity->clear();
    m_remove->setEnabled(false);
    m_name->setFocus();
}

QLineEdit *VehiclesDialog::fieldOf(int field) const
{
    if (field == VehicleCheck::kName)
        return m_name;
    if (field == VehicleCheck::kRegistration)
        return m_registration;
    // Any other index is taken as a capacity field; one outside the list falls back to the name
    // field, so refuse always gets a field to focus.
    return m_capacities.value(field, m_name);
}

void VehiclesDialog::refuse(const QString &message, QLineEdit *field)
{
    MessageBox::warning(this, kCaptionText, message);
    // What was typed stays, for the dispatcher to mend.
    field->setFocus();
    // With the whole text selected, the dispatcher can retype it at once.
    field->selectAll();
}

void VehiclesDialog::saveVehicle()
{
    VehicleInput input{m_name->text(), m_registration->text(), {}};
    for (const QLineEdit *capacity : std::as_const(m_capacities))
        input.capacities.append(capacity->text());
    // The check sees the list as last read and which vehicle is in the form, so the one being
    // edited can be told from the others.
    const VehicleCheck checked = VehicleInputs::check(input, m_vehicles, m_editing);
    if (!checked.ok()) {
        refuse(checked.message, fieldOf(checked.field));
        return;
    }
    VehicleStore store(m_connection);
    qint64 saved = 0;
    try {
        // m_editing of 0 means the form holds a new vehicle; add returns the id it was stored
        // under.
        if (m_editing == 0) {
            saved = store.add(checked.vehicle);
        } else {
            // The vehicle as last read is passed along with the edited one; when it is no longer
            // in the list, the edited values are passed for both.
            const auto read = std::find_if(m_vehicles.cbegin(), m_vehicles.cend(),
                                           [this](const Vehicle &v) { return v.id == m_editing; });
            store.update(read != m_vehicles.cend() ? *read : checked.vehicle, checked.vehicle);
            saved = m_editing;
        }
    } catch (const VehicleRefused &e) {
        // The list is read anew and the form keeps what was typed: a vehicle
        // removed meanwhile becomes a new one, and one changed meanwhile is
        // overwritten, only when it is saved again.
        if (e.reason() == VehicleRefused::Reason::Gone)
            m_editing = 0;
        // After Gone, m_editing is 0 and no row is chosen; otherwise the same vehicle is chosen
        // again and the typed form stays as it is.
        readList(m_editing);
        m_remove->setEnabled(m_editing != 0);
        refuse(e.message(), m_name);
        // Only a vanished vehicle counts as a change to the list, so the window outside rereads;
        // other refusals emit nothing.
        if (e.reason() == VehicleRefused::Reason::Gone)
            emit vehiclesChanged();
        return;
    } catch (const Error &e) {
        ShowError(e.message(), kCaptionText);
        return;
    }
    // Rereads the list and chooses the saved id, which refills the form with what the store now
    // holds.
    reload(saved);
    emit vehiclesChanged();
}

void VehiclesDialog::removeVehicle()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_vehicles.size())
        return;
    const Vehicle vehicle = m_vehicles.at(row);
    if (MessageBox::question(this, kCaptionText,
                             QStringLiteral("Odebrat vozidlo %1 ze seznamu vozidel? Zmizí ze seznamu všem dispečerům.")
                                 .arg(QStringLiteral("„") + vehicle.caption() + QStringLiteral("“")),
                             MessageBox::Yes | MessageBox::No, MessageBox::No)
        != MessageBox::Yes)
        return;
    bool removed = false;
    // On failure RunGuarded has already dealt with the error and the list stays as it was; false
    // from remove means another dispatcher removed the vehicle first.
    if (!RunGuarded([&] { removed = VehicleStore(m_connection).remove(vehicle.id); }))
        return;
    if (!removed)
        MessageBox::information(this, kCaptionText,
                                QStringLiteral("Vozidlo „%1“ už mezitím odebral jiný dispečer.").arg(vehicle.name));
    // With no id, reload empties the form, since the removed vehicle can no longer be chosen.
    reload();
    // Emitted even when nothing was removed here, because the list changed anyway.
    emit vehiclesChanged();
}

} // namespace trasovka
